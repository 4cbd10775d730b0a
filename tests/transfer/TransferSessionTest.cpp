/*
 * Tests the device connection manager over real loopback sockets, with the test acting as the
 * remote device. The peer sends JSON messages that each end with the byte 0x04; a session opens
 * with status 0 and a device name, answered by 3 when accepted and 4 when refused. What the
 * manager does is seen in three places: the status replies, its own state, and the notifications
 * the fixture counts and collects. Replies and state changes arrive later than the bytes that
 * cause them, so the tests poll for them.
 */
#include "TransferTestSupport.h"

#include "platform/foundation/OVNotificationCenter.h"
#include "preferences/OVPreferences.h"
#include "support/TestAppHome.h"
#include "support/TestLogCapture.h"
#include "support/TestWait.h"
#include "transfer/devices/OVDeviceConnectionManager.h"
#include "transfer/devices/OVDeviceTransferSettings.h"
#include "transfer/devices/OVProtocolMessageHandlerImpl.h"

#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

// One device in this process, advertising on the loopback network; the test plays the other
// device with a plain socket, well-behaved or not.
class TransferSession : public TestAppHomeFixture
{
protected:
    // The discovery ports are switched here, before a test can start advertising, and the
    // observers are in place before the first connection, so no notification is missed.
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        OVPreferences::sharedInstance()->setSignedInUser(QStringLiteral("alpha"));
        // Nobody listens on this port; the advertising only has to go somewhere harmless.
        transferUseFreeDiscoveryPorts();
        center = OVNotificationCenter::defaultCenter();
        center->addObserver(&owner, QStringLiteral("TCPLostConnectionNotification"), [this](const OVNotification &) { ++lost; });
        center->addObserver(&owner, QStringLiteral("DidReceiveProtocolMessageFileNotification"),
                            [this](const OVNotification &n) { received << n.userInfo.value("protocolMessage").toMap(); });
    }

    // Starting is handed to the manager's queue; waiting for that queue makes the port readable on
    // return. The port check is an EXPECT because an ASSERT cannot be used in a function that
    // returns a value.
    OVDeviceConnectionManager *startAdvertising()
    {
        OVDeviceConnectionManager *manager = OVDeviceConnectionManager::shared();
        manager->startSendingBroadcastMessagesAndCreateTCPServer();
        manager->waitForQueue();
        EXPECT_NE(manager->serverPort(), 0);
        return manager;
    }

    // Connects, asks for the session and sees it accepted.
    void openSession(TransferRawPeer &peer, OVDeviceConnectionManager *manager)
    {
        // A failed ASSERT leaves this helper but not the calling test, which then runs on without
        // a session.
        ASSERT_TRUE(peer.connectTo(manager->serverPort()));
        peer.sendMessage(0, {{"DeviceName", "eve (1)"}});
        const nlohmann::json accepted = peer.waitForStatus(3);
        ASSERT_EQ(accepted.value("Status", -1), 3);
        // The peer can read the reply before the manager's connected state is visible here, so the
        // state is polled separately.
        ASSERT_TRUE(TestWait::until([manager] { return manager->isTCPConnected(); }));
    }

    TransferRecordingPresenter presenter;
    OVNotificationCenter *center = nullptr;
    QObject owner;
    // Tests ask for at least one, not for an exact number of reports.
    int lost = 0;
    QList<QVariantMap> received;
};

TEST_F(TransferSession, GarbageIsLoggedAndTheSessionStillOpens)
{
    TestLogCapture log;
    OVDeviceConnectionManager *manager = startAdvertising();
    TransferRawPeer peer;
    ASSERT_TRUE(peer.connectTo(manager->serverPort()));
    // Two broken messages in one write: plain text, then JSON cut off after its key, each closed
    // by 0x04.
    peer.send("this is no JSON\x04{\"Status\":\x04");
    // The length is given explicitly; the first two bytes are not valid UTF-8 either.
    peer.send(QByteArray("\xff\xfe\x04", 3));
    ASSERT_TRUE(TestWait::until([&] { return log.contains(QStringLiteral("is not JSON")); }));
    peer.sendMessage(0, {{"DeviceName", "<b>eve</b>"}});
    EXPECT_EQ(peer.waitForStatus(3).value("Status", -1), 3);
    // The name reaches the presenter exactly as sent, markup included.
    EXPECT_EQ(presenter.requests, QStringList({"<b>eve</b>"}));
    EXPECT_TRUE(TestWait::until([manager] { return manager->isTCPConnected(); }));
    EXPECT_EQ(manager->connectedDeviceName(), "<b>eve</b>");
}

TEST_F(TransferSession, RefusingClosesTheConnection)
{
    // The recording presenter now answers the request with a refusal, which the peer sees as
    // status 4 before the socket closes.
    presenter.autoAnswer = false;
    OVDeviceConnectionManager *manager = startAdvertising();
    TransferRawPeer peer;
    ASSERT_TRUE(peer.connectTo(manager->serverPort()));
    peer.sendMessage(0, {{"DeviceName", "eve"}});
    EXPECT_EQ(peer.waitForStatus(4).value("Status", -1), 4);
    EXPECT_TRUE(peer.waitForDisconnect());
    EXPECT_TRUE(TestWait::until([this] { return lost >= 1; }));
    EXPECT_FALSE(manager->isTCPConnected());
}

// One way to break an open session. The name becomes part of the test's name, so it may hold only
// letters, digits and underscores.
struct BadInputCase
{
    const char *name;
    std::function<void(TransferRawPeer &)> send;
};

class TransferSessionBadInput : public TransferSession, public ::testing::WithParamInterface<BadInputCase>
{
};

TEST_P(TransferSessionBadInput, EndsTheSessionAsConnectionLost)
{
    // The limit is 4 MiB and must be set before the session opens. Ten chunks of 1 MiB without an
    // end byte exceed it in the fifth chunk, and an announced size of 2 to the 40th, about 1.1
    // million MiB, exceeds it at once.
    OVPreferences::sharedInstance()->setInteger(4 * 1024 * 1024, OVDeviceTransferSettings::maximumMessageBytesKey());
    TestLogCapture log;
    OVDeviceConnectionManager *manager = startAdvertising();
    TransferRawPeer peer;
    openSession(peer, manager);
    GetParam().send(peer);
    EXPECT_TRUE(peer.waitForDisconnect(10000));
    EXPECT_TRUE(TestWait::until([manager] { return !manager->hasTCPSession(); }));
    EXPECT_TRUE(TestWait::until([this] { return presenter.snackbars.contains("Connection lost"); }));
    EXPECT_FALSE(manager->protocolMessageHandler()->connectionAccepted()) << "acceptance ends with its connection";
    EXPECT_TRUE(log.contains(QStringLiteral("closing it")));
    // Nothing of the bad message may have been handed on as a received file or message.
    EXPECT_TRUE(received.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TransferSessionBadInput,
    ::testing::Values(BadInputCase{"negativeSize", [](TransferRawPeer &p) { p.sendMessage(1, {{"RequestId", "R"}}, -1); }},
                      BadInputCase{"sizeTwoToTheForty",
                                   [](TransferRawPeer &p) { p.sendMessage(1, {{"RequestId", "R"}}, 1LL << 40); }},
                      BadInputCase{"tenMegabytesWithoutEnd",
                                   [](TransferRawPeer &p) {
                                       // No 0x04 is ever sent, so the receiver cannot find the end
                                       // of a message and has to give up on the amount alone.
                                       for (int i = 0; i < 10; ++i)
                                           p.send(QByteArray(1024 * 1024, 'x'));
                                   }}),
    [](const ::testing::TestParamInfo<BadInputCase> &badInput) { return std::string(badInput.param.name); });

TEST_F(TransferSession, AFileArrivesAsRawBytesAfterItsOffer)
{
    OVDeviceConnectionManager *manager = startAdvertising();
    TransferRawPeer peer;
    openSession(peer, manager);
    // These 27 bytes contain 0x04 three times, the last at the very end. A receiver that split on
    // that byte would cut the file, so it has to count by the announced size.
    const QByteArray file = QByteArrayLiteral("PK\x03\x04 payload with \x04 inside\x04");
    peer.sendMessage(7, {{"RequestId", "R7"}, {"FileName", "brief ing.zip"}}, file.size());
    const nlohmann::json ready = peer.waitForStatus(5);
    ASSERT_EQ(ready.value("Status", -1), 5);
    // The reply repeats the offer's id, which ties it to this file.
    EXPECT_EQ(ready["CustomProperties"]["RequestId"], "R7");
    // The JSON copy announces the size; the raw bytes follow, together with the next message.
    peer.sendMessage(1, {{"RequestId", "R7"}}, file.size());
    // One write carries the 27 file bytes and a complete next message, so the receiver must stop
    // after exactly 27 and read the rest as JSON.
    peer.send(file + "{\"Status\":9}\x04");
    ASSERT_TRUE(TestWait::until([this] { return !received.isEmpty(); }));
    EXPECT_EQ(received.first().value("Data").toByteArray(), file);
    // The space in the offered name is dropped: "brief ing.zip" arrives as "briefing.zip".
    EXPECT_EQ(received.first().value("FileName").toString(), "briefing.zip");
    EXPECT_EQ(peer.waitForStatus(8).value("Status", -1), 8);
    EXPECT_TRUE(manager->isTCPConnected());
}

TEST_F(TransferSession, CustomMessagesOnlyCountInsideAnAcceptedSession)
{
    OVDeviceConnectionManager *manager = startAdvertising();
    TransferRawPeer early;
    ASSERT_TRUE(early.connectTo(manager->serverPort()));
    early.sendMessage(1, {{"MessageType", "1"}});
    // That nothing arrives cannot be polled for, so the test gives the message a fixed 300 ms to
    // show up.
    TestWait::processEventsFor(300);
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(TransferSession, FurtherConnectionsDuringASessionAreClosed)
{
    OVDeviceConnectionManager *manager = startAdvertising();
    TransferRawPeer peer;
    openSession(peer, manager);
    int refused = 0;
    QObject::connect(manager, &OVDeviceConnectionManager::connectionRefusedDuringSession, &owner, [&refused] { ++refused; });
    TransferRawPeer intruder;
    // The connection may already be gone by the time the socket reports it open.
    intruder.connectTo(manager->serverPort());
    intruder.sendMessage(0, {{"DeviceName", "mallory"}});
    EXPECT_TRUE(TestWait::until([&refused] { return refused == 1; }));
    EXPECT_TRUE(intruder.waitForDisconnect());
    // The one request is the first peer's; the second device's name never reached the presenter.
    EXPECT_EQ(presenter.requests.size(), 1);
    EXPECT_TRUE(manager->isTCPConnected());
    // Pings and messages go to the session's peer only.
    manager->protocolMessageHandler()->sendCustomMessage("briefing", {{"MessageType", "2"}});
    EXPECT_EQ(peer.waitForStatus(1).value("Status", -1), 1);
}

TEST_F(TransferSession, ThePeersCloseEndsTheSessionAndAdvertisingResumes)
{
    OVPreferences::sharedInstance()->setTcpModeEnabled(true);
    OVDeviceConnectionManager *manager = startAdvertising();
    TransferRawPeer peer;
    openSession(peer, manager);
    // Status 10 without properties is how the peer ends the session.
    peer.sendMessage(10);
    EXPECT_TRUE(peer.waitForDisconnect());
    EXPECT_TRUE(TestWait::until([this] { return lost >= 1; }));
    EXPECT_TRUE(TestWait::until([manager] { return manager->isBroadcasting() && manager->serverPort() != 0; }));
    // A new session starts clean.
    TransferRawPeer next;
    // The port is read again, since the listener opened after the session need not use the earlier
    // one.
    ASSERT_TRUE(next.connectTo(manager->serverPort()));
    EXPECT_FALSE(manager->protocolMessageHandler()->connectionAccepted());
}

TEST_F(TransferSession, TcpModeOffClosesTheListenerToo)
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    preferences->setTcpModeEnabled(true);
    OVDeviceConnectionManager *manager = OVDeviceConnectionManager::shared();
    manager->startTCPMode();
    ASSERT_TRUE(TestWait::until([manager] { return manager->serverPort() != 0; }));
    // Kept now, because the manager reports 0 once the listener is closed.
    const quint16 port = manager->serverPort();
    // Changing the preference is enough; no stop call is made on the manager.
    preferences->setTcpModeEnabled(false);
    manager->waitForQueue();
    EXPECT_EQ(manager->serverPort(), 0);
    EXPECT_FALSE(manager->isBroadcasting());
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_FALSE(probe.waitForConnected(1000));
    preferences->setPeerStoreEnabled(true);
    preferences->setTcpModeEnabled(true);
    EXPECT_TRUE(TestWait::until([manager] { return manager->serverPort() != 0; }));
    // Switching TCP mode on has switched the peer store off again.
    EXPECT_FALSE(preferences->peerStoreEnabled());
}

}
