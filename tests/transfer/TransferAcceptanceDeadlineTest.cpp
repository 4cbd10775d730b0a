// Three devices: the peer program "bravo" advertises in TCP mode on 127.0.0.2 (on a clock the test
// moves), a second peer program "charlie" on 127.0.0.3 is an honest device, and this process plays
// hostile ones on plain sockets. A socket that was not let in has one deadline from its start,
// whatever it trickles meanwhile, and blocks neither discovery nor an honest device.
#include "TransferPeerProcess.h"
#include "TransferTestSupport.h"

#include "core/OVUtilities.h"
#include "preferences/OVPreferences.h"
#include "transfer/devices/OVDeviceConnectionManager.h"
#include "transfer/devices/OVDeviceTransferSettings.h"
#include "transfer/devices/screens/OVDeviceConnectionViewController.h"
#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QDir>
#include <QLabel>
#include <QRegularExpression>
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
    ASSERT_NO_FATAL_FAILURE(advertise());
    ASSERT_NO_FATAL_FAILURE(charlieLooks());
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
    ASSERT_NO_FATAL_FAILURE(charlieFindsAndJoinsBravo());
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
    ASSERT_NO_FATAL_FAILURE(advertise());
    ASSERT_NO_FATAL_FAILURE(charlieLooks());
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
    ASSERT_NO_FATAL_FAILURE(charlieFindsAndJoinsBravo());
}

// This process is a third device that asks bravo from its connection screen while a hostile
// asker keeps its request pending and asks again, from a new address each time.
TEST_F(TransferAcceptanceDeadline, APendingAskerLocksNobodyOutAndAStrangerIsShownOnceAMinuteWhateverItsAddress)
{
    ASSERT_NO_FATAL_FAILURE(advertise());
    OVPreferences *preferences = OVPreferences::sharedInstance();
    preferences->setSignedInUser(QStringLiteral("alpha"));
    preferences->setString(QStringLiteral("127.0.0.4"), OVDeviceTransferSettings::localAddressKey());
    preferences->setString(QString::number(udpPort), OVDeviceTransferSettings::udpPortKey());
    preferences->setString(QString::number(tcpPort), OVDeviceTransferSettings::tcpPortKey());
    OVDeviceConnectionManager *alpha = OVDeviceConnectionManager::shared();
    OVDeviceConnectionViewController screen;
    screen.show();
    const auto report = [&screen] { return screen.reportLabel()->isVisible() ? screen.reportLabel()->text() : QString(); };
    QStringList reports;
    QObject::connect(alpha, &OVDeviceConnectionManager::ownConnectionRequestEnded, &screen,
                     [&reports](const QString &text) { reports << text; }, Qt::QueuedConnection);
    const auto alphaAsks = [&] {
        alpha->connectTCPClient(QStringLiteral("127.0.0.2"));
        alpha->waitForQueue();
    };
    int address = 1;
    const auto hostileAsks = [&](TransferRawPeer &hostile) {
        EXPECT_TRUE(hostile.connectTo(tcpPort, QStringLiteral("127.0.0.2"), QStringLiteral("127.0.100.%1").arg(++address)));
        hostile.sendMessage(0, {{"DeviceName", "hostile (0)"}});
    };
    const auto hostileShown = [&] { return bravo->events().filter(QRegularExpression(QStringLiteral("^request hostile"))).size(); };

    TransferRawPeer first;
    hostileAsks(first);
    ASSERT_FALSE(bravo->waitFor(QStringLiteral("request hostile")).isEmpty());
    // Asked while that request is shown: kept waiting, not turned away.
    alphaAsks();
    // The stranger asks again from another address: the same device, refused unseen at once.
    TransferRawPeer second;
    hostileAsks(second);
    EXPECT_EQ(second.waitForStatus(4).value("Status", -1), 4);
    EXPECT_TRUE(second.waitForDisconnect(5000));
    // Its user turns the stranger away; the waiting device is shown next, never told "busy".
    bravo->command(QStringLiteral("refuse"));
    EXPECT_EQ(first.waitForStatus(4).value("Status", -1), 4);
    ASSERT_FALSE(bravo->waitFor(QStringLiteral("request alpha"), 10000).isEmpty()) << bravo->events().join('\n').toStdString();
    EXPECT_FALSE(reports.contains(QStringLiteral("busy with another device"))) << reports.join(',').toStdString();

    // Left unanswered, this device's request goes at its deadline, and its screen says so;
    // asking again at once is refused unseen, and said as not answered too.
    ASSERT_NO_FATAL_FAILURE(moveBravosClock(15000));
    EXPECT_TRUE(TestWait::until([&] { return report() == QStringLiteral("not answered"); }, 10000)) << report().toStdString();
    EXPECT_FALSE(bravo->waitFor(QStringLiteral("request-withdrawn")).isEmpty());
    const qsizetype said = reports.size();
    alphaAsks();
    EXPECT_TRUE(TestWait::until([&] { return reports.size() > said; }, 10000));
    EXPECT_EQ(reports.value(said), QStringLiteral("not answered"));
    EXPECT_FALSE(bravo->hasSeen(QStringLiteral("request alpha")));

    // A minute on, the stranger is shown again, from yet another address; this device asks
    // meanwhile, waits, and is shown and let in as soon as the stranger is refused.
    ASSERT_NO_FATAL_FAILURE(moveBravosClock(60000));
    TransferRawPeer later;
    hostileAsks(later);
    ASSERT_FALSE(bravo->waitFor(QStringLiteral("request hostile")).isEmpty());
    alphaAsks();
    bravo->command(QStringLiteral("refuse"));
    EXPECT_EQ(later.waitForStatus(4).value("Status", -1), 4);
    ASSERT_FALSE(bravo->waitFor(QStringLiteral("request alpha"), 10000).isEmpty()) << bravo->events().join('\n').toStdString();
    bravo->command(QStringLiteral("accept"));
    EXPECT_TRUE(TestWait::until([alpha] { return alpha->isTCPConnected(); }, 10000));
    EXPECT_TRUE(TestWait::until([&] { return report().startsWith(QStringLiteral("Connected")); }, 10000)) << report().toStdString();
    // Shown twice in the 75 s, from three addresses.
    EXPECT_EQ(hostileShown(), 2);
    alpha->stopCommunication();
    alpha->waitForQueue();
}

} // namespace
