#include "support/TestAppHome.h"
#include "support/TestPaths.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

using AppStart = TestAppHomeFixture;

TEST_F(AppStart, StartsAndQuitsCleanlyOffscreenWithEveryServiceInstalled)
{
    QProcess app;
    // The child lives in this test's home (secret store in files, managed configuration inside);
    // its log goes to the standard error, where the test reads it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("ORVANTA_LOG_QUIET"));
    app.setProcessEnvironment(env);
    app.start(TestPaths::appBinary(), {QStringLiteral("--quit-after-start")});
    ASSERT_TRUE(app.waitForStarted(10000));
    ASSERT_TRUE(app.waitForFinished(60000));
    const QString log = QString::fromUtf8(app.readAllStandardError());
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0) << log.toStdString();

    ASSERT_TRUE(log.contains(QStringLiteral("==== Starting OrvantaApp ===="))) << log.toStdString();
    // The app installs every service of its core: nothing is left to name.
    EXPECT_FALSE(log.contains(QStringLiteral("not installed"))) << log.toStdString();
}

}
