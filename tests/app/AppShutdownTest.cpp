// The running app under a termination signal and under a kill: what it leaves on disk.
#include "platform/application/OVSingleInstance.h"
#include "support/TestAppHome.h"
#include "support/TestPaths.h"
#include "support/TestWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <csignal>

namespace {

class AppShutdown : public TestAppHomeFixture
{
protected:
    // Where the running app's single-instance socket lives.
    static QString socketPath() { return OVSingleInstance::defaultServerName(); }
};

TEST_F(AppShutdown, TerminationSignalsShutDownCleanlyAndAKillKeepsTheFlushedLog)
{
    struct Case
    {
        int signalNumber;
        bool clean;
    };
    const Case cases[] = {{SIGTERM, true}, {SIGINT, true}, {SIGKILL, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.signalNumber);
        QDir(homePath() + QStringLiteral("/Library/Private/Logs")).removeRecursively(); // each run reads its own log
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        app.setProcessEnvironment(env);
        app.start(TestPaths::appBinary(), {});
        ASSERT_TRUE(app.waitForStarted(10000));
        // The start-up lines reach the file while the app runs, without any flush from outside.
        ASSERT_TRUE(TestWait::until([&] { return logText().contains(QStringLiteral("Start-up finished")); }, 60000))
            << app.readAllStandardError().toStdString();
        EXPECT_TRUE(QFileInfo::exists(socketPath()));

        ASSERT_EQ(::kill(pid_t(app.processId()), c.signalNumber), 0);
        ASSERT_TRUE(app.waitForFinished(30000));
        if (c.clean) {
            EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(app.exitCode(), 0);
            EXPECT_TRUE(logText().contains(QStringLiteral("==== OrvantaApp stopped ====")));
            EXPECT_FALSE(QFileInfo::exists(socketPath())) << "the single-instance socket is removed";
        } else {
            EXPECT_EQ(app.exitStatus(), QProcess::CrashExit);
            EXPECT_TRUE(logText().contains(QStringLiteral("Start-up finished"))) << "what was flushed stays";
            QFile::remove(socketPath());
        }
    }
}

} // namespace
