// A kill in the middle of writing: the reopened file holds every commit the writer saw finish,
// each document whole.
#include "platform/peerstore/OVPeerStore.h"
#include "support/TestAppHome.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>
#include <cstdio>

namespace {

const char *const kChildFolder = "ORVANTA_PEERSTORE_CRASH_CHILD_FOLDER";

OVPeerStore::Configuration crashConfiguration(const QString &folder)
{
    OVPeerStore::Configuration c;
    c.appID = QStringLiteral("app");
    c.sharedKey = QByteArrayLiteral("key");
    c.deviceName = QStringLiteral("writer");
    c.folder = folder;
    return c;
}

QVariantMap crashDocument(int i)
{
    return {{QStringLiteral("_id"), QStringLiteral("row-%1").arg(i)},
            {QStringLiteral("n"), i},
            {QStringLiteral("payload"), QString(2000, QLatin1Char('a' + i % 26))}};
}

class PeerStoreCrashTest : public TestAppHomeFixture
{
};

// Runs only as the child of the test below: writes until it is killed, reporting each commit.
TEST_F(PeerStoreCrashTest, childWritesUntilKilled)
{
    const QByteArray folder = qgetenv(kChildFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "the child of killedWriterKeepsEveryFinishedCommit";
    auto store = OVPeerStore::open(crashConfiguration(QString::fromUtf8(folder)));
    ASSERT_TRUE(store);
    for (int i = 0;; ++i) {
        ASSERT_TRUE(store->execute(QStringLiteral("INSERT INTO rows DOCUMENTS (:doc)"), {{QStringLiteral("doc"), crashDocument(i)}}));
        std::printf("committed %d\n", i);
        std::fflush(stdout);
    }
}

TEST_F(PeerStoreCrashTest, killedWriterKeepsEveryFinishedCommit)
{
    const QString folder = appHome().path(QStringLiteral("store"));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildFolder), folder);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=PeerStoreCrashTest.childWritesUntilKilled")});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray output;
    // Let it write a while, then kill it without warning.
    while (output.count("committed") < 300 && child.state() == QProcess::Running) {
        child.waitForReadyRead(5000);
        output += child.readAllStandardOutput();
    }
    child.kill();
    child.waitForFinished();
    output += child.readAllStandardOutput();
    const qsizetype lastLine = output.lastIndexOf("committed ");
    ASSERT_GE(lastLine, 0) << output.constData();
    const int lastReported = output.mid(lastLine + 10).split('\n').first().toInt();
    ASSERT_GE(lastReported, 299);

    auto store = OVPeerStore::open(crashConfiguration(folder));
    ASSERT_TRUE(store);
    const auto rows = store->execute(QStringLiteral("SELECT * FROM rows ORDER BY n"));
    ASSERT_TRUE(rows);
    // Every commit it reported is there (one more may have finished before the kill), and each
    // row is complete.
    ASSERT_GE(rows->items.size(), lastReported + 1);
    ASSERT_LE(rows->items.size(), lastReported + 2);
    for (qsizetype i = 0; i < rows->items.size(); ++i)
        EXPECT_EQ(rows->items.at(i).value(), crashDocument(int(i))) << i;
    // The file takes new commits after the crash.
    EXPECT_TRUE(store->execute(QStringLiteral("INSERT INTO rows DOCUMENTS (:doc)"),
                               {{QStringLiteral("doc"), crashDocument(int(rows->items.size()))}}));
}

}
