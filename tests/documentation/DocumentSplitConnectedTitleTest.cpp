// The documentation split screen's title against a second device in its own process (the peer
// program of the test support): plain while a TCP link waits for the other crew's accept, the
// connected title once it is accepted, plain again once the peer is gone; the same for a link
// over the radio session.
#include "documentation/screens/OVDocumentSplitViewController.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "preferences/OVPreferences.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "support/TransferPeerProcess.h"
#include "transfer/devices/OVDeviceConnectionManager.h"
#include "transfer/devices/OVDeviceTransferPresenter.h"
#include "transfer/devices/OVDeviceTransferSettings.h"
#include "transfer/devices/OVMultiPeerHandler.h"
#include "transfer/devices/OVPeerSessionSettings.h"
#include "transfer/devices/OVProtocolMessageHandlerImpl.h"
#include "ui/OVThemeManager.h"

#include <QDir>
#include <QLabel>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QUdpSocket>
#include <gtest/gtest.h>

namespace {

// This device's side of the hand-over shows nothing; it answers no requests (the peer asks).
class TitleTestPresenter : public OVDeviceTransferPresenter
{
public:
    // Registers itself as the current presenter for as long as it lives. As the first member of
    // the fixture it is there before SetUp runs and is destroyed after the split screen and the
    // other members, so the transfer code finds it during the whole test.
    TitleTestPresenter() { setCurrent(this); }
    ~TitleTestPresenter() override { setCurrent(nullptr); }
    void showConnectionRequest(const QString &, std::function<void(bool)> answer) override { answer(false); }
    void showAlert(const QString &, const QString &) override {}
    void showSnackbar(const QString &, const QString &) override {}
    void setActivityIndicatorVisible(bool) override {}
};

// Binding to port 0 lets the system pick an unused port, whose number is returned as text for the
// preferences and the peer's arguments. The socket closes on return, which leaves the port for the
// real users. An empty string means that the bind failed; both tests assert against it.
QString titleTestFreeUdpPort()
{
    QUdpSocket probe;
    return probe.bind(QHostAddress::LocalHost, 0) ? QString::number(probe.localPort()) : QString();
}

class DocumentSplitConnectedTitleTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        preferences()->setSignedInUser(QStringLiteral("alpha"));
        // What the app core installs: the radio session's peers or an accepted TCP link.
        OVDocumentSplitViewController::ConnectionHooks hooks;
        // Either link counts as a connection. The hooks look up the shared objects on each call
        // instead of holding pointers, so they follow what the tests do with those objects after
        // SetUp.
        hooks.isConnected = [] {
            return !OVMultiPeerHandler::shared()->connectedPeersDict().isEmpty() || OVDeviceConnectionManager::shared()->isTCPConnected();
        };
        // Without a protocol message handler there is nothing that could have been accepted, so
        // the answer is false. This is the part that keeps the title plain while a TCP link is up
        // but unanswered.
        hooks.tcpConnectionAccepted = [] {
            OVProtocolMessageHandlerImpl *handler = OVDeviceConnectionManager::shared()->protocolMessageHandler();
            return handler && handler->connectionAccepted();
        };
        OVDocumentSplitViewController::setConnectionHooks(hooks);
        // Made after the hooks are set, so the screen can ask them from its first title on.
        split = std::make_unique<OVDocumentSplitViewController>();
        split->resize(1180, 820);
        split->show();
        TestWait::processEventsFor(30);
    }
    // Goes from the asker to the asked: the screen first, then the hooks it calls, then the shared
    // radio and TCP objects that the hooks look up. Resetting those two gives the next test fresh
    // ones without an old connection.
    void TearDown() override
    {
        split.reset();
        OVDocumentSplitViewController::setConnectionHooks({});
        OVMultiPeerHandler::resetShared();
        OVDeviceConnectionManager::resetShared();
        TestAppHomeFixture::TearDown();
    }
    static OVPreferences *preferences() { return OVPreferences::sharedInstance(); }

    TitleTestPresenter presenter;
    std::unique_ptr<OVDocumentSplitViewController> split;
};

TEST_F(DocumentSplitConnectedTitleTest, ATcpLinkShowsInTheTitleOnlyOnceTheOtherDeviceAcceptedIt)
{
    // Finds a free TCP port the same way as the UDP helper. The probe has to be closed before the
    // connection starts, because a listening socket would keep the port for itself.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const QString tcpPort = QString::number(probe.serverPort());
    probe.close();
    const QString udpPort = titleTestFreeUdpPort();
    ASSERT_FALSE(udpPort.isEmpty());
    // Both devices run on one machine with the same port numbers. They are kept apart by their
    // loopback addresses, this one for alpha and another one passed to the peer process, and share
    // the loopback broadcast address for finding each other.
    preferences()->setString(QStringLiteral("127.0.0.2"), OVDeviceTransferSettings::localAddressKey());
    preferences()->setString(QStringLiteral("127.255.255.255"), OVDeviceTransferSettings::broadcastAddressKey());
    preferences()->setString(udpPort, OVDeviceTransferSettings::udpPortKey());
    preferences()->setString(tcpPort, OVDeviceTransferSettings::tcpPortKey());
    const QString plain = split->title();
    ASSERT_FALSE(plain.isEmpty());
    EXPECT_EQ(split->titleView(), nullptr);

    TransferPeerProcess bravo({"--local", "127.0.0.3", "--broadcast", "127.255.255.255", "--udp-port", udpPort, "--tcp-port", tcpPort,
                               "--user", "bravo"});
    ASSERT_TRUE(bravo.isReady());
    // The test waits for the peer's event after each of these two commands, so that bravo is ready
    // to answer before alpha starts to connect.
    bravo.command(QStringLiteral("briefing-handler"));
    ASSERT_FALSE(bravo.waitFor(QStringLiteral("briefing-handler")).isEmpty());
    bravo.command(QStringLiteral("advertise"));
    ASSERT_FALSE(bravo.waitFor(QStringLiteral("advertising")).isEmpty());
    OVDeviceConnectionManager *alpha = OVDeviceConnectionManager::shared();
    alpha->startConnection();
    // The connection manager works through a queue. Waiting for it makes sure that the start has
    // been carried out before the client connect is asked for.
    alpha->waitForQueue();
    alpha->connectTCPClient(QStringLiteral("127.0.0.3"));
    // The request names the user signed in by SetUp, so seeing it on the other side proves that
    // alpha's connect got through to the point where bravo's crew would be asked. On failure the
    // peer's events are printed.
    ASSERT_FALSE(bravo.waitFor(QStringLiteral("request alpha"), 10000).isEmpty()) << bravo.events().join('\n').toStdString();

    // The socket is up but bravo's crew has not answered: a connect notice changes nothing.
    EXPECT_TRUE(TestWait::until([&] { return alpha->hasTCPSession(); }, 5000));
    // Posted by hand to force the screen to look at its title again. Since the expectation is that
    // nothing changes, there is no condition to wait for; a fixed 200 ms gives a wrong title the
    // time to appear.
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("TCPDidConnectedNotification"));
    TestWait::processEventsFor(200);
    EXPECT_EQ(split->titleView(), nullptr);
    EXPECT_EQ(split->title(), plain);
    // Nor does a theme change, which sets the title anew.
    split->updateColorScheme();
    EXPECT_EQ(split->titleView(), nullptr);

    bravo.command(QStringLiteral("accept"));
    // An accepted link swaps one for the other: the plain title becomes empty and a title view
    // appears whose label carries the same text. The tests use titleView() being null as the sign
    // of the plain state.
    ASSERT_TRUE(TestWait::until([&] { return split->titleView() != nullptr; }, 15000));
    EXPECT_TRUE(alpha->isTCPConnected());
    EXPECT_TRUE(split->title().isEmpty());
    auto *label = split->titleView()->findChild<QLabel *>(QStringLiteral("titleLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), plain);

    // Bravo goes: the plain title comes back.
    bravo.command(QStringLiteral("quit"));
    ASSERT_TRUE(TestWait::until([&] { return split->titleView() == nullptr; }, 15000));
    EXPECT_EQ(split->title(), plain);
    EXPECT_FALSE(alpha->isTCPConnected());
}

TEST_F(DocumentSplitConnectedTitleTest, ARadioPeerShowsInTheTitleOnceConnectedInEveryMode)
{
    // bounded(1, 250) gives 1 to 249, so the last part of the group differs from run to run and,
    // together with the free discovery port, keeps test runs at the same time from hearing each
    // other. The peer gets the same group, port and interval, without which the two would not
    // meet.
    const QString group = QStringLiteral("239.255.82.%1").arg(QRandomGenerator::global()->bounded(1, 250));
    const QString port = titleTestFreeUdpPort();
    ASSERT_FALSE(port.isEmpty());
    preferences()->setMultiPeerModeEnabled(true);
    preferences()->setString(group, OVPeerSessionSettings::multicastGroupKey());
    preferences()->setString(port, OVPeerSessionSettings::discoveryPortKey());
    preferences()->setString(QStringLiteral("200"), OVPeerSessionSettings::discoveryIntervalKey());
    const QString plain = split->title();

    TransferPeerProcess bravo({"--user", "bravo", "--radio-group", group, "--radio-discovery-port", port, "--radio-interval", "200",
                               "--radio-device-id", "BRAVO0000082"});
    ASSERT_TRUE(bravo.isReady());
    OVMultiPeerHandler *radio = OVMultiPeerHandler::shared();
    radio->start();
    bravo.command(QStringLiteral("radio-start"));
    const QString started = bravo.waitFor(QStringLiteral("radio-started"), 10000);
    ASSERT_FALSE(started.isEmpty()) << bravo.events().join('\n').toStdString();
    // The event is one line of words separated by spaces, and section(' ', 1, 1) takes the second
    // one. From "radio-started abc" it would take "abc", the key under which bravo appears among
    // the found peers.
    const QString bravoKey = started.section(QLatin1Char(' '), 1, 1);
    radio->startBrowsingForPeers();
    ASSERT_TRUE(TestWait::until([&] { return radio->foundedPeerDict().contains(bravoKey); }, 5000));

    // Found and invited, not yet accepted: still the plain title.
    radio->invitePeer(radio->foundedPeerDict().value(bravoKey));
    ASSERT_FALSE(bravo.waitFor(QStringLiteral("request "), 10000).isEmpty());
    TestWait::processEventsFor(100);
    EXPECT_EQ(split->titleView(), nullptr);
    EXPECT_EQ(split->title(), plain);

    bravo.command(QStringLiteral("accept"));
    ASSERT_TRUE(TestWait::until([&] { return split->titleView() != nullptr; }, 10000));
    EXPECT_TRUE(split->title().isEmpty());
    // Another mode keeps the connected title, with that mode's text.
    split->switchViewToViewMode(2, {});
    ASSERT_NE(split->titleView(), nullptr);
    auto *label = split->titleView()->findChild<QLabel *>(QStringLiteral("titleLabel"));
    ASSERT_NE(label, nullptr);
    // The text is compared with the title of the first mode to show that the label was rebuilt for
    // mode 2 and not just kept from before.
    EXPECT_NE(label->text(), plain);
    EXPECT_FALSE(label->text().isEmpty());
    // Looked at in both themes.
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    const QString folder = qEnvironmentVariable("DOCUMENT_GRID_PNG_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
    QDir().mkpath(folder);
    // The day or night name is worked out before the switch at the end of the pass, so it fits the
    // picture. updateColorScheme sets the title anew, and the check after it guards against the
    // connected title getting lost on the way.
    for (int round = 0; round < 2; ++round) {
        const bool day = themes->currentTheme() == themes->dayTheme();
        split->updateColorScheme();
        ASSERT_NE(split->titleView(), nullptr) << "a theme change keeps the connected title";
        TestWait::processEventsFor(50);
        split->grab().save(QDir(folder).filePath(day ? QStringLiteral("connected-title-day.png") : QStringLiteral("connected-title-night.png")));
        themes->nextTheme();
    }
    themes->switchToDefaultTheme();

    // Bravo only leaves the radio session here, its process goes on. The title is not compared
    // with the one from the start, because the screen is in another mode by now.
    bravo.command(QStringLiteral("radio-disconnect"));
    ASSERT_TRUE(TestWait::until([&] { return split->titleView() == nullptr; }, 10000));
    EXPECT_FALSE(split->title().isEmpty());
}

} // namespace
