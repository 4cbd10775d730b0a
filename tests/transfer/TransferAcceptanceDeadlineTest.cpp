// Three devices: the peer program "bravo" advertises in TCP mode on 127.0.0.2 (on a clock the test
// moves), a second peer program "charlie" on 127.0.0.3 is an honest device, and this process plays
// hostile ones on plain sockets. A socket that was not let in has one deadline from its start,
// whatever it trickles meanwhile, and blocks neither discovery nor an honest device.
#include "TransferPeerProcess.h"
#include "TransferTestSupport.h"

#include "core/OVUtilities.h"
#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray acceptanceDeadlineBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 977) & 0xff);
    return bytes;
}

class TransferAcceptanceDeadline : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        ASSERT_TRUE(scratch.isValid());
        udpPort = transferFreeUdpPort();
        tcpPort = transferFreeTcpPort();
        bravo = std::make_unique<TransferPeerProcess>(arguments("127.0.0.2", "bravo", true));
        ASSERT_TRUE(bravo->isReady());
    }
    void TearDown() override
    {
        charlie.reset();
        bravo.reset();
        TestAppHomeFixture::TearDown();
    }
    QStringList arguments(const QString &address, const QString &user, bool fakeClock) const
    {
        QStringList list{"--local", address, "--broadcast", "127.255.255.255", "--udp-port", QString::number(udpPort),
                         "--tcp-port", QString::number(tcpPort), "--user", user,
                         "--log", QDir(scratch.path()).filePath(user + QStringLiteral(".log"))};
        if (fakeClock)
            list << "--fake-clock";
        return list;
    }
    void advertise()
    {
        bravo->command(QStringLiteral("advertise"));
        ASSERT_FALSE(bravo->waitFor(QStringLiteral("advertising")).isEmpty());
    }
    void moveBravosClock(int milliseconds)
    {
        bravo->command(QStringLiteral("clock %1").arg(milliseconds));
        ASSERT_FALSE(bravo->waitFor(QStringLiteral("clock")).isEmpty());
    }
    // Charlie listens for discovery datagrams (bravo's ticks come as its clock moves).
    void charlieLooks()
    {
        charlie = std::make_unique<TransferPeerProcess>(arguments("127.0.0.3", "charlie", false));
        ASSERT_TRUE(charlie->isReady());
        charlie->command(QStringLiteral("look"));
        ASSERT_FALSE(charlie->waitFor(QStringLiteral("looking")).isEmpty());
    }
    // Charlie has heard bravo, connects and is let in.
    void charlieFindsAndJoinsBravo()
    {
        ASSERT_FALSE(charlie->waitFor(QStringLiteral("heard 127.0.0.2 "), 10000).isEmpty());
        charlie->command(QStringLiteral("connect 127.0.0.2"));
        ASSERT_FALSE(bravo->waitFor(QStringLiteral("request charlie")).isEmpty());
        bravo->command(QStringLiteral("accept"));
        ASSERT_FALSE(charlie->waitFor(QStringLiteral("connected")).isEmpty());
    }

    QTemporaryDir scratch;
    quint16 udpPort = 0;
    quint16 tcpPort = 0;
    std::unique_ptr<TransferPeerProcess> bravo;
    std::unique_ptr<TransferPeerProcess> charlie;
};

TEST_F(TransferAcceptanceDeadline, TricklingAndSilentPeersAreClosedAtTheDeadlineWhileAnHonestDeviceFindsJoinsAndSends)
{
    advertise();
    charlieLooks();
    TransferRawPeer trickler;
    TransferRawPeer pinger;
    ASSERT_TRUE(trickler.connectTo(tcpPort, QStringLiteral("127.0.0.2")));
    ASSERT_TRUE(pinger.connectTo(tcpPort, QStringLiteral("127.0.0.2")));
    // One whole message (a ping, not a request), then nothing; and a request one byte at a time.
    pinger.sendMessage(9, {{"DeviceName", "pinger (9)"}});
    const QByteArray request = R"({"Status":0,"CustomProperties":{"DeviceName":"slow"}})";
    trickler.send(request.left(1));
    TestWait::processEventsFor(200);
    moveBravosClock(5000);
    trickler.send(request.mid(1, 1));
    TestWait::processEventsFor(200);
    moveBravosClock(5000);
    trickler.send(request.mid(2, 1));
    TestWait::processEventsFor(200);
    EXPECT_TRUE(trickler.isConnected());
    EXPECT_TRUE(pinger.isConnected());

    // Meanwhile the device was heard (its ticks above), and an honest device gets in and sends a file.
    charlieFindsAndJoinsBravo();
    const QByteArray bytes = acceptanceDeadlineBytes(200 * 1024);
    const QString path = QDir(scratch.path()).filePath(QStringLiteral("checklist.pdf"));
    ASSERT_TRUE(FixtureBuilders::writeFile(path, bytes));
    charlie->command(QStringLiteral("send-transfer ") + path);
    EXPECT_EQ(bravo->waitFor(QStringLiteral("file "), 20000),
              QStringLiteral("file %1 %2").arg(OVUtilities::md5FromData(bytes)).arg(bytes.size()));

    // 15 s after they connected, both hostile sockets are gone; the accepted session stays.
    moveBravosClock(5000);
    EXPECT_TRUE(trickler.waitForDisconnect(5000));
    EXPECT_TRUE(pinger.waitForDisconnect(5000));
    TestWait::processEventsFor(300);
    EXPECT_FALSE(bravo->hasSeen(QStringLiteral("lost")));
    EXPECT_FALSE(charlie->hasSeen(QStringLiteral("lost")));
}

TEST_F(TransferAcceptanceDeadline, AnUnansweredRequestGoesWithItsSocketAndItsAlertWithIt)
{
    advertise();
    charlieLooks();
    TransferRawPeer asker;
    ASSERT_TRUE(asker.connectTo(tcpPort, QStringLiteral("127.0.0.2")));
    asker.sendMessage(0, {{"DeviceName", "asker (0)"}});
    ASSERT_FALSE(bravo->waitFor(QStringLiteral("request asker")).isEmpty());
    moveBravosClock(15000);
    EXPECT_TRUE(asker.waitForDisconnect(5000));
    EXPECT_FALSE(bravo->waitFor(QStringLiteral("request-withdrawn")).isEmpty());
    // Answering now lets nobody in; the slot is free for the next device.
    bravo->command(QStringLiteral("accept"));
    EXPECT_FALSE(bravo->waitFor(QStringLiteral("error no request")).isEmpty());
    charlieFindsAndJoinsBravo();
}

} // namespace
