// The peer program listens in TCP mode; this process plays devices that misbehave against it on
// plain sockets: one stops halfway through its request, one never asks and pushes bytes, one
// sends garbage. Each must leave the listener free for an honest device, small and quiet.
#include "TransferPeerProcess.h"
#include "TransferTestSupport.h"

#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Resident memory of a process in KiB, from its status file.
qint64 boundedPeersRssKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

class TransferBoundedPeers : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        tcpPort = transferFreeTcpPort();
        bravo = std::make_unique<TransferPeerProcess>(QStringList{
            "--local", "127.0.0.1", "--broadcast", "127.255.255.255", "--udp-port",
            QString::number(transferFreeUdpPort()), "--tcp-port", QString::number(tcpPort),
            "--user", "bravo", "--fake-clock", "--log", logs.filePath(QStringLiteral("bravo.log"))});
        ASSERT_TRUE(bravo->isReady());
        bravo->command(QStringLiteral("advertise"));
        ASSERT_FALSE(bravo->waitFor(QStringLiteral("advertising")).isEmpty());
    }
    void TearDown() override
    {
        bravo.reset();
        TestAppHomeFixture::TearDown();
    }
    // An honest device asks for the session; the peer's user accepts.
    bool honestDeviceGetsTheSession()
    {
        TransferRawPeer honest;
        if (!honest.connectTo(tcpPort))
            return false;
        honest.sendMessage(0, {{"DeviceName", "honest (1)"}});
        if (bravo->waitFor(QStringLiteral("request honest"), 5000).isEmpty())
            return false;
        bravo->command(QStringLiteral("accept"));
        return honest.waitForStatus(3).value("Status", -1) == 3;
    }
    int logLines(const QString &text) const
    {
        QFile file(logs.filePath(QStringLiteral("bravo.log")));
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        return int(file.readAll().count(text.toUtf8()));
    }

    QTemporaryDir logs;
    quint16 tcpPort = 0;
    std::unique_ptr<TransferPeerProcess> bravo;
};

TEST_F(TransferBoundedPeers, APeerThatStopsHalfwayLosesTheSlotAtTheDeadline)
{
    TransferRawPeer quiet;
    ASSERT_TRUE(quiet.connectTo(tcpPort));
    quiet.send(R"({"Status":0,"CustomProperties":{"DeviceName":"qu)");
    TestWait::processEventsFor(300);
    // Half a request holds nothing: an honest device is asked for and let in meanwhile.
    EXPECT_TRUE(honestDeviceGetsTheSession());
    EXPECT_TRUE(quiet.isConnected());

    bravo->command(QStringLiteral("clock 15000"));
    EXPECT_TRUE(quiet.waitForDisconnect(5000));
}

TEST_F(TransferBoundedPeers, ASilentConnectionLosesTheSlotAtTheDeadline)
{
    TransferRawPeer silent;
    ASSERT_TRUE(silent.connectTo(tcpPort));
    TestWait::processEventsFor(300);
    bravo->command(QStringLiteral("clock 15000"));
    EXPECT_TRUE(silent.waitForDisconnect(5000));
    EXPECT_TRUE(honestDeviceGetsTheSession());
}

TEST_F(TransferBoundedPeers, AStrangerThatPushesBytesIsCutOffWithoutBeingBuffered)
{
    const qint64 idle = boundedPeersRssKiB(bravo->processId());
    ASSERT_GT(idle, 0);
    TransferRawPeer stranger;
    ASSERT_TRUE(stranger.connectTo(tcpPort));
    const QByteArray chunk(1024 * 1024, 'A');
    for (int i = 0; i < 64 && stranger.isConnected(); ++i) {
        stranger.send(chunk);
        TestWait::processEventsFor(5);
    }
    EXPECT_TRUE(stranger.waitForDisconnect(10000));
    EXPECT_LT(boundedPeersRssKiB(bravo->processId()) - idle, 32 * 1024) << "KiB above idle";
    EXPECT_TRUE(honestDeviceGetsTheSession());
}

TEST_F(TransferBoundedPeers, GarbageIsLoggedAFewTimesOnly)
{
    TransferRawPeer noisy;
    ASSERT_TRUE(noisy.connectTo(tcpPort));
    QByteArray garbage;
    for (int i = 0; i < 800; ++i)
        garbage += QByteArray(249, char('a' + i % 26)) + '\x04';
    noisy.send(garbage);
    ASSERT_TRUE(TestWait::until([&] { return logLines(QStringLiteral("no more of them are logged")) == 1; }, 10000));
    TestWait::processEventsFor(500);
    EXPECT_LE(logLines(QStringLiteral("is not JSON")), 4);
}

} // namespace
