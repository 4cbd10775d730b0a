/*
 * Lets two transfer devices in separate processes find each other, connect and talk, once over
 * loopback on clocks the test moves and once by real broadcast between two network namespaces. In
 * the loopback test this process is one device and drives the other through text commands; in the
 * namespace test both devices are peer processes and the test only sends commands and reads their
 * output lines. Each step waits for its visible result before the next command, because the
 * devices run independently and a later step builds on the state the earlier one left.
 */
#include "TransferPeerProcess.h"
#include "TransferTestSupport.h"

#include "core/OVUtilities.h"
#include "platform/foundation/OVClock.h"
#include "preferences/OVPreferences.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "transfer/devices/OVDeviceConnectionManager.h"
#include "transfer/devices/OVDeviceTransferSettings.h"
#include "transfer/devices/OVProtocolMessageHandlerImpl.h"

#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QRandomGenerator>
#include <atomic>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// This process is the device at 127.0.0.2 on a clock the test moves; the peer process is the
// device at 127.0.0.3 on a clock of its own that the test moves by command. They find each other
// through 127.255.255.255.
class TransferTwoDevices : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // Time starts at the real moment and then stands still until advance() is called, so no
        // timeout on this side runs out because the machine is slow.
        nowMs = QDateTime::currentMSecsSinceEpoch();
        OVClock::setTimeSource([this] { return QDateTime::fromMSecsSinceEpoch(nowMs.load(), Qt::UTC); });
        udpPort = transferFreeUdpPort();
        tcpPort = transferFreeTcpPort();
        OVPreferences *preferences = OVPreferences::sharedInstance();
        preferences->setSignedInUser(QStringLiteral("alpha"));
        preferences->setString(QStringLiteral("127.0.0.2"), OVDeviceTransferSettings::localAddressKey());
        preferences->setString(QStringLiteral("127.255.255.255"), OVDeviceTransferSettings::broadcastAddressKey());
        // Both devices use the same port numbers, which works because each has its own loopback
        // address. peerArguments() hands these numbers to the peer.
        preferences->setString(QString::number(udpPort), OVDeviceTransferSettings::udpPortKey());
        preferences->setString(QString::number(tcpPort), OVDeviceTransferSettings::tcpPortKey());
    }
    void TearDown() override
    {
        // The manager goes first: its queue still reads the clock, and the time source reaches
        // into this fixture. Only then is the source taken away.
        OVDeviceConnectionManager::resetShared();
        OVClock::setTimeSource({});
        TestAppHomeFixture::TearDown();
    }
    // The new time is stored before the notice goes out, so whoever reacts to the notice already
    // reads the later time.
    void advance(int milliseconds)
    {
        nowMs += milliseconds;
        OVClock::timeDidChange();
    }
    // Call it after SetUp has chosen the ports; before that both are 0.
    QStringList peerArguments() const
    {
        return {"--local", "127.0.0.3", "--broadcast", "127.255.255.255", "--udp-port", QString::number(udpPort),
                "--tcp-port", QString::number(tcpPort), "--user", "bravo", "--fake-clock"};
    }
    // Takes the same mutex as the handler that appends. It counts over the whole test, so a check
    // for a further message compares with a growing number.
    int statusCount(int status)
    {
        QMutexLocker lock(&mutex);
        return int(statuses.count(status));
    }

    // Read by the clock from the transfer queue.
    std::atomic<qint64> nowMs{0};
    quint16 udpPort = 0;
    quint16 tcpPort = 0;
    QMutex mutex;
    QList<int> statuses;
    TransferRecordingPresenter presenter;
};

TEST_F(TransferTwoDevices, FindConnectSendAFileKeepAliveAndEndOnSilence)
{
    TransferPeerProcess bravo(peerArguments());
    ASSERT_TRUE(bravo.isReady());
    bravo.command("advertise");
    // The printed line shows that the peer has handled the command, so its clock is not moved too
    // early.
    ASSERT_FALSE(bravo.waitFor("advertising").isEmpty());

    OVDeviceConnectionManager *alpha = OVDeviceConnectionManager::shared();
    // Serves as context for both connections, so they end with the test body although the manager
    // lives on until TearDown.
    QObject owner;
    QStringList heard;
    QObject::connect(alpha, &OVDeviceConnectionManager::discoveryHeard, &owner,
                     [&heard](const QString &address, const QString &name) { heard << address + " " + name; });
    QObject::connect(alpha->protocolMessageHandler(), &OVProtocolMessageHandlerImpl::messageReceived, &owner,
                     [this](int status, const QVariantMap &) {
                         QMutexLocker lock(&mutex);
                         statuses << status;
                     });
    alpha->startConnection();
    // The start is carried out on the manager's queue. Without this wait the peer's single
    // broadcast tick could come before this side listens, and its halted clock would send no
    // second one.
    alpha->waitForQueue();

    // Discovery: one tick of the peer's broadcast timer.
    bravo.command("clock 1000");
    ASSERT_TRUE(TestWait::until([&heard] { return !heard.isEmpty(); }));
    // Only the start is compared; the text inside the parentheses is left open.
    EXPECT_TRUE(heard.first().startsWith("127.0.0.3 bravo (")) << heard.first().toStdString();

    // Request and acceptance.
    alpha->connectTCPClient("127.0.0.3");
    const QString request = bravo.waitFor("request ");
    EXPECT_TRUE(request.startsWith("request alpha (")) << request.toStdString();
    bravo.command("accept");
    ASSERT_TRUE(TestWait::until([alpha] { return alpha->isTCPConnected(); }));
    EXPECT_TRUE(alpha->connectedDeviceName().startsWith("bravo ("));

    // Offer 7, ready 5 asking for the raw bytes alone, the status-1 message without its JSON copy,
    // the raw bytes straight behind it (no 1.0 s pause: this receiver cuts them apart), 8.
    QByteArray file(300 * 1024, Qt::Uninitialized);
    // Random content holds every byte value, about 1200 times 0x04 in these 307200 bytes, so the
    // transfer fails if the receiver looks for the end-of-message byte inside the payload instead
    // of counting.
    for (qsizetype i = 0; i < file.size(); ++i)
        file[i] = char(QRandomGenerator::global()->bounded(256));
    alpha->protocolMessageHandler()->sendFile(file, "brief ing.zip", "briefing");
    EXPECT_FALSE(bravo.waitFor("status 7").isEmpty());
    ASSERT_TRUE(TestWait::until([this] { return statusCount(5) == 1; }));
    EXPECT_FALSE(bravo.waitFor("status 1").isEmpty());
    const QString raw = bravo.waitFor("raw ");
    EXPECT_TRUE(raw.endsWith(QString::number(file.size()))) << raw.toStdString();
    // The digest is computed here from the bytes sent, so an equal line proves content as well as
    // length.
    EXPECT_EQ(bravo.waitFor("file "), QStringLiteral("file %1 %2").arg(OVUtilities::md5FromData(file)).arg(file.size()));
    ASSERT_TRUE(TestWait::until([this] { return statusCount(8) == 1; }));

    // Pings every 7 s keep the session past the 15 s of the watchdog.
    for (int round = 1; round <= 3; ++round) {
        advance(7000);
        EXPECT_FALSE(bravo.waitFor("status 9").isEmpty()) << "round " << round;
        bravo.command("clock 7000");
        ASSERT_TRUE(TestWait::until([this, round] { return statusCount(9) >= round; })) << "round " << round;
    }
    EXPECT_TRUE(alpha->isTCPConnected());

    // The peer falls silent: 15 s later this side closes with a status 10.
    advance(15000);
    EXPECT_FALSE(bravo.waitFor("status 10").isEmpty());
    EXPECT_FALSE(bravo.waitFor("lost").isEmpty());
    EXPECT_TRUE(TestWait::until([alpha] { return !alpha->hasTCPSession(); }));
}

// The default broadcast (255.255.255.255, port 15000, TCP 1027) between two network namespaces
// joined by a veth pair: a real broadcast that reaches nothing outside them.
class TransferNamespaces : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // A skip here leaves out the test body, but TearDown still runs.
        if (getuid() != 0)
            GTEST_SKIP() << "network namespaces need root";
        // The process id keeps parallel runs apart. Linux allows 15 characters in an interface
        // name, and "ovA" with a seven-digit id takes 10.
        const QString tag = QString::number(getpid());
        nsA = "ovtA" + tag;
        nsB = "ovtB" + tag;
        const QString vethA = "ovA" + tag, vethB = "ovB" + tag;
        const QList<QStringList> steps = {
            {"netns", "add", nsA},
            {"netns", "add", nsB},
            {"link", "add", vethA, "type", "veth", "peer", "name", vethB},
            {"link", "set", vethA, "netns", nsA},
            {"link", "set", vethB, "netns", nsB},
            {"-n", nsA, "addr", "add", "10.213.0.1/24", "brd", "10.213.0.255", "dev", vethA},
            {"-n", nsB, "addr", "add", "10.213.0.2/24", "brd", "10.213.0.255", "dev", vethB},
            {"-n", nsA, "link", "set", vethA, "up"},
            {"-n", nsB, "link", "set", vethB, "up"},
            {"-n", nsA, "link", "set", "lo", "up"},
            {"-n", nsB, "link", "set", "lo", "up"},
            {"-n", nsA, "route", "add", "default", "dev", vethA},
            {"-n", nsB, "route", "add", "default", "dev", vethB},
        };
        for (const QStringList &step : steps) {
            QProcess ip;
            ip.start("ip", step);
            // A missing ip program, a step over 5 s and an error code all end in a skip, after
            // removing the namespaces made so far.
            if (!ip.waitForFinished(5000) || ip.exitCode() != 0) {
                cleanUp();
                GTEST_SKIP() << "cannot set up network namespaces (ip " << step.join(' ').toStdString()
                             << "): " << ip.readAllStandardError().toStdString();
            }
        }
        ready = true;
    }
    void TearDown() override
    {
        cleanUp();
        TestAppHomeFixture::TearDown();
    }
    // May run twice, or with names that are empty or already deleted; the result of ip is ignored
    // for that reason. Deleting a namespace also removes the veth end inside it, and with that its
    // partner.
    void cleanUp()
    {
        for (const QString &ns : {nsA, nsB})
            QProcess::execute("ip", {"netns", "del", ns});
    }

    QString nsA, nsB;
    bool ready = false;
};

TEST_F(TransferNamespaces, DefaultBroadcastFindsTheOtherDevice)
{
    ASSERT_TRUE(ready);
    // The second argument is put before the peer's command line, so each peer runs inside its
    // namespace while the test stays outside. No ports are passed, which leaves the defaults in
    // force.
    TransferPeerProcess alpha({"--real-network", "--user", "alpha"}, {"ip", "netns", "exec", nsA});
    TransferPeerProcess bravo({"--real-network", "--user", "bravo"}, {"ip", "netns", "exec", nsB});
    ASSERT_TRUE(alpha.isReady());
    ASSERT_TRUE(bravo.isReady());
    alpha.command("advertise");
    EXPECT_EQ(alpha.waitFor("advertising"), "advertising 1027");
    bravo.command("look");
    // These peers run without "--fake-clock", so the broadcast comes in real time and gets up to
    // 10 s.
    const QString heard = bravo.waitFor("heard ", 10000);
    EXPECT_TRUE(heard.startsWith("heard 10.213.0.1 alpha (")) << heard.toStdString();
    bravo.command("connect 10.213.0.1");
    EXPECT_TRUE(alpha.waitFor("request ").startsWith("request bravo ("));
    alpha.command("accept");
    // The acceptance is checked at the asking side, first as the message received and then as the
    // connection it leads to.
    EXPECT_FALSE(bravo.waitFor("status 3").isEmpty());
    EXPECT_FALSE(bravo.waitFor("connected alpha (").isEmpty());
}

}
