#include "support/TestAppHome.h"
#include "support/TestPaths.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Services of the app core that a normal start may leave to the core's own fallback, or that
// no part of the app offers yet. Any other one missing after a start is a wiring fault.
const QStringList kServicesThatMayStayUnset = {
    QStringLiteral("openObjectStore"),            // the core opens the object store itself
    QStringLiteral("saveMainContextIfChanged"),   // the core saves the main context itself
    QStringLiteral("configureCredentialsItems"),  // no first-generation credential copy yet
    QStringLiteral("authenticateWithBioMetrics"), // no passcode gate yet
    QStringLiteral("previousRunCrashed"),         // no crash reporter yet
    QStringLiteral("startCrashReporter"),         // no crash reporter yet
    QStringLiteral("configureAppIcon"),           // the core asks the theme manager itself
    QStringLiteral("deleteAllObjectsOfEntities"), // the home module deletes through the store itself
    QStringLiteral("profileExpirationDateText"),  // the core reads the profile itself
};

using AppStart = TestAppHomeFixture;

TEST_F(AppStart, StartsAndQuitsCleanlyOffscreenWithEveryNeededServiceInstalled)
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
    static const QRegularExpression line(QStringLiteral("App core services not installed: ([^\\n]*)"));
    const QRegularExpressionMatch match = line.match(log);
    const QStringList missing = match.hasMatch() ? match.captured(1).trimmed().split(QStringLiteral(", ")) : QStringList();
    for (const QString &service : missing)
        EXPECT_TRUE(kServicesThatMayStayUnset.contains(service)) << service.toStdString() << " is not installed";
    EXPECT_EQ(log.count(QStringLiteral("App core services not installed")), match.hasMatch() ? 1 : 0);
}

}
