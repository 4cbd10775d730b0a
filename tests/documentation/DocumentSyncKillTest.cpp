#include "support/TestAppHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// A documentation run killed at any point during its downloads leaves only whole, verified files
// and downloaded marks that hold; the next start finishes with every file in place and fetches
// nothing that was already verified. The child (orvanta_document_sync_kill_child) does one run in
// an app home kept across starts; this test kills it at random points.
class DocumentSyncKillTest : public TestAppHomeFixture
{
protected:
    struct Child
    {
        int exitCode = -1;
        bool crashed = false;
        QString output;
    };

    QProcessEnvironment childEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString root = appHome().path(QStringLiteral("child"));
        for (const char *sub : {"data", "config", "cache"})
            QDir(root).mkpath(QString::fromLatin1(sub));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
        environment.insert(QStringLiteral("ORVANTA_SECRET_BACKEND"), QStringLiteral("file"));
        environment.insert(QStringLiteral("ORVANTA_MANAGED_CONFIGURATION"), root + QStringLiteral("/managed.plist"));
        environment.insert(QStringLiteral("ORVANTA_LOG_QUIET"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return environment;
    }

    static QString childProgram()
    {
        return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("orvanta_document_sync_kill_child"));
    }

    // Starts the child; with killAfterMs >= 0 kills it that long after it reported READY.
    Child runChild(int killAfterMs)
    {
        QProcess process;
        process.setProcessEnvironment(childEnvironment());
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(childProgram(), {});
        Child child;
        if (!process.waitForStarted(10000)) {
            child.output = QStringLiteral("did not start: ") + process.errorString();
            return child;
        }
        if (killAfterMs >= 0) {
            while (!child.output.contains(QStringLiteral("READY")) && process.state() == QProcess::Running) {
                process.waitForReadyRead(100);
                child.output += QString::fromUtf8(process.readAllStandardOutput());
            }
            QThread::msleep(static_cast<unsigned long>(killAfterMs));
            process.kill();
        }
        process.waitForFinished(60000);
        child.output += QString::fromUtf8(process.readAllStandardOutput());
        child.crashed = process.exitStatus() == QProcess::CrashExit;
        child.exitCode = process.exitCode();
        return child;
    }
};

TEST_F(DocumentSyncKillTest, KilledDownloadsLeaveWholeFilesAndTheNextStartFetchesOnlyWhatIsMissing)
{
    ASSERT_TRUE(QFile::exists(childProgram())) << childProgram().toStdString();
    const quint32 seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    QRandomGenerator random(seed);

    int killedAmongDownloads = 0;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        QDir(appHome().path(QStringLiteral("child"))).removeRecursively();
        // A whole run takes about a second: kills land in the metadata and among the downloads.
        const Child killed = runChild(static_cast<int>(100 + random.bounded(1200)));
        ASSERT_FALSE(killed.output.contains(QStringLiteral("BROKEN"))) << killed.output.toStdString();
        const Child next = runChild(-1);
        ASSERT_EQ(next.exitCode, 0) << next.output.toStdString();
        ASSERT_TRUE(next.output.contains(QStringLiteral("whole=30 of 30"))) << next.output.toStdString();
        const QRegularExpressionMatch fetched = QRegularExpression(QStringLiteral("DONE downloaded=(\\d+)")).match(next.output);
        ASSERT_TRUE(fetched.hasMatch()) << next.output.toStdString();
        if (fetched.captured(1).toInt() > 0 && fetched.captured(1).toInt() < 30)
            ++killedAmongDownloads;
        const Child again = runChild(-1);
        ASSERT_EQ(again.exitCode, 0) << again.output.toStdString();
        ASSERT_TRUE(again.output.contains(QStringLiteral("DONE downloaded=0"))) << again.output.toStdString();
    }
    // Most kills land while files arrive; the restart then fetched only the rest.
    EXPECT_GT(killedAmongDownloads, 0);
}

} // namespace
