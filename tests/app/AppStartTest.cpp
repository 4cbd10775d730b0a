#include "support/TestAppHome.h"
#include "support/TestPaths.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

using AppStart = TestAppHomeFixture;

TEST_F(AppStart, StartsAndQuitsCleanlyOffscreen)
{
    QProcess app;
    // The child lives in this test's home: secret store in files, managed configuration inside.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    app.setProcessEnvironment(env);
    app.start(TestPaths::appBinary(), {QStringLiteral("--quit-after-start")});
    ASSERT_TRUE(app.waitForStarted(10000));
    ASSERT_TRUE(app.waitForFinished(60000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0) << app.readAllStandardError().toStdString();
}

}
