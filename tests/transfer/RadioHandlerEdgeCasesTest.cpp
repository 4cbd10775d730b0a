/*
 * Drives the radio-session handler without a second device, by emitting the signals of its own
 * browser and session and by moving the clock by hand. The fixture collects what comes out: posted
 * states and data, alerts and snackbars. Most situations are rows of one table, each a function
 * that acts, the exact lists expected afterwards and, where needed, a further look at the
 * handler's tables. Invitations have a test of their own, since there the user's answers must be
 * held back. Every step lets pending events run, because the results may arrive through the event
 * queue.
 */
#include "TransferTestSupport.h"

#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/peersession/OVPeerSession.h"
#include "platform/peersession/OVPeerSessionDiscovery.h"
#include "preferences/OVPreferences.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "transfer/devices/OVMultiPeerHandler.h"

#include <QCoreApplication>
#include <atomic>
#include <gtest/gtest.h>

namespace {

// The radio-session handler driven by the session's and browser's own reports, on a clock the
// test moves: what it posts, shows and keeps.
class RadioHandlerEdgeTest : public TestAppHomeFixture
{
public:
    // The members are public because the lambdas in the case table work on the fixture from
    // outside the class.
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        nowMs = QDateTime::currentMSecsSinceEpoch();
        OVClock::setTimeSource([this] { return QDateTime::fromMSecsSinceEpoch(nowMs.load(), Qt::UTC); });
        transferUseFreeDiscoveryPorts();
        // Session and browser have to exist before a test calls found(), lost(), state() or
        // receive(), which emit signals on them.
        handler()->setupPeerAndSession();
        OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
        center->addObserver(&observer, QStringLiteral("MCDidChangeStateNotification"), [this](const OVNotification &n) {
            // Both lists grow together, so the peer at an index belongs to the state at the same
            // index.
            states << n.userInfo.value(QStringLiteral("state")).toInt();
            statePeers << n.userInfo.value(QStringLiteral("peerID")).value<OVPeerSessionPeerID>().displayName();
        });
        center->addObserver(&observer, QStringLiteral("MCDidReceiveDataNotification"),
                            [this](const OVNotification &n) { data << n.userInfo.value(QStringLiteral("data")).toByteArray(); });
        center->addObserver(&observer, QStringLiteral("DidReceiveProtocolMessageFileNotification"),
                            [this](const OVNotification &) { ++protocolMessages; });
    }
    void TearDown() override
    {
        // The shared handler goes before the clock is put back, because the time source captures
        // this fixture and must not outlive it.
        OVMultiPeerHandler::resetShared();
        OVClock::setTimeSource({});
        TestAppHomeFixture::TearDown();
    }

    static OVMultiPeerHandler *handler() { return OVMultiPeerHandler::shared(); }
    void settle()
    {
        // One round may queue further events for the next, so several rounds let a short chain of
        // them run out.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    void found(const OVPeerSessionPeerID &peer) { Q_EMIT handler()->serviceBrowser()->foundPeer(peer); }
    void lost(const OVPeerSessionPeerID &peer) { Q_EMIT handler()->serviceBrowser()->lostPeer(peer); }
    void invite(const OVPeerSessionPeerID &peer) { handler()->invitePeer(peer); }
    void state(const OVPeerSessionPeerID &peer, int value)
    {
        // The values follow the session's states as the cases use them: 0 not connected, 1
        // connecting, 2 connected.
        Q_EMIT handler()->session()->peerDidChangeState(peer, value);
        settle();
    }
    void receive(const QByteArray &bytes)
    {
        // Data comes from iPad 7 in every case, whether or not a case has reported it as
        // connected.
        Q_EMIT handler()->session()->didReceiveData(bytes, ipad7);
        settle();
    }
    void advance(int milliseconds)
    {
        // Moving the time alone triggers nothing; timeDidChange() lets time-outs notice it, and
        // settle() delivers what they post.
        nowMs += milliseconds;
        OVClock::timeDidChange();
        settle();
    }

    // The number identifies the peer and its text is the key in the handler's tables, as in
    // "7777"; the name is for display.
    const OVPeerSessionPeerID ipad7{QStringLiteral("iPad 7"), 7777};
    const OVPeerSessionPeerID ipad8{QStringLiteral("iPad 8"), 8888};
    std::atomic<qint64> nowMs{0};
    QObject observer;
    TransferRecordingPresenter presenter;
    QList<int> states;
    QStringList statePeers;
    QList<QByteArray> data;
    int protocolMessages = 0;
};

// Has to stand above the case table: globals in one source file are initialised from top to
// bottom, and the table copies this text.
const QString RadioHandlerNoAnswer = QStringLiteral("Connection failed / No response from selected device.");

struct RadioHandlerCase
{
    const char *name;
    std::function<void(RadioHandlerEdgeTest &)> run;
    // The three lists are compared whole and in order, so an empty one states that nothing of that
    // kind may appear.
    QList<int> states;
    QStringList alerts;
    QStringList snackbars;
    std::function<void(RadioHandlerEdgeTest &)> check = {};
};

// Joins the fixture with the table's parameter, so the plain tests below can use the same fixture
// without one.
class RadioHandlerEdgeCases : public RadioHandlerEdgeTest, public ::testing::WithParamInterface<RadioHandlerCase>
{
};

TEST_P(RadioHandlerEdgeCases, PostsShowsAndKeeps)
{
    const RadioHandlerCase &c = GetParam();
    // Order matters here: run the steps, let the last events through, compare the lists, and only
    // then call the optional check, which is empty for rows that don't give one.
    c.run(*this);
    settle();
    EXPECT_EQ(states, c.states);
    EXPECT_EQ(presenter.alerts, c.alerts);
    EXPECT_EQ(presenter.snackbars, c.snackbars);
    if (c.check)
        c.check(*this);
}

const RadioHandlerCase RadioHandlerCases[] = {
    {"connecting then not connected before the time-out",
     [](RadioHandlerEdgeTest &t) {
         // The connecting report ends the invitation's time-out, so letting the full 10100 ms pass
         // afterwards brings no alert.
         t.found(t.ipad7);
         t.invite(t.ipad7);
         t.state(t.ipad7, 1);
         t.state(t.ipad7, 0);
         t.advance(10100);
     },
     {1, 0}, {}, {}},
    {"inviting twice leaves one time-out",
     [](RadioHandlerEdgeTest &t) {
         // The second invitation starts the wait again. At 10100 ms the first would be due, but
         // the second is only 5100 ms old; another 5000 ms make 10100 for it, and one alert
         // appears.
         t.found(t.ipad7);
         t.invite(t.ipad7);
         t.advance(5000);
         t.invite(t.ipad7);
         EXPECT_EQ(t.handler()->inviteTimeoutKeys(), QStringList{QStringLiteral("7777")});
         t.advance(5100); // the first one would have fired here
         EXPECT_TRUE(t.presenter.alerts.isEmpty());
         t.advance(5000);
     },
     {0}, {RadioHandlerNoAnswer}, {},
     [](RadioHandlerEdgeTest &t) { EXPECT_TRUE(t.handler()->inviteTimeoutKeys().isEmpty()); }},
    {"no answer waits 10.1 s",
     [](RadioHandlerEdgeTest &t) {
         // Tests both sides of the limit: nothing after 10099 ms, the alert with the one
         // millisecond that completes 10100.
         t.found(t.ipad7);
         t.invite(t.ipad7);
         t.advance(10099);
         EXPECT_TRUE(t.presenter.alerts.isEmpty());
         t.advance(1);
     },
     {0}, {RadioHandlerNoAnswer}, {}},
    {"time-out for a peer that left the found table",
     [](RadioHandlerEdgeTest &t) {
         // The alert still comes, but no state is posted, unlike in the case above where the peer
         // was still in the found table and a 0 followed.
         t.found(t.ipad7);
         t.invite(t.ipad7);
         t.lost(t.ipad7);
         t.advance(10100);
     },
     {}, {RadioHandlerNoAnswer}, {}},
    {"found twice keeps the first and never this device",
     [](RadioHandlerEdgeTest &t) {
         // The second report has another name but the same number 7777, so it counts as the same
         // peer and the first name stays. The device's own ID is not entered either.
         t.found(t.ipad7);
         t.found(OVPeerSessionPeerID(QStringLiteral("renamed"), 7777));
         t.found(t.handler()->myPeerId());
     },
     {}, {}, {},
     [](RadioHandlerEdgeTest &t) {
         const auto found = t.handler()->foundedPeerDict();
         ASSERT_EQ(found.size(), 1);
         EXPECT_EQ(found.value(QStringLiteral("7777")).displayName(), QStringLiteral("iPad 7"));
     }},
    {"connecting changes no table but posts and ends the time-out",
     [](RadioHandlerEdgeTest &t) {
         // The 20000 ms are well past the time-out, so the empty alert list shows that it was
         // ended and not just late.
         t.found(t.ipad7);
         t.invite(t.ipad7);
         t.state(t.ipad7, 1);
         t.advance(20000);
     },
     {1}, {}, {},
     [](RadioHandlerEdgeTest &t) {
         EXPECT_TRUE(t.handler()->connectedPeersDict().isEmpty());
         EXPECT_TRUE(t.handler()->inviteTimeoutKeys().isEmpty());
     }},
    {"snackbars follow the number of connected peers",
     [](RadioHandlerEdgeTest &t) {
         // Five reports, four messages: the repeated one for iPad 7 shows nothing, and when iPad 8
         // leaves, one peer remains and "Connection established" appears again. "Connection lost"
         // comes once nobody is left.
         t.state(t.ipad7, 2);
         t.state(t.ipad7, 2);
         t.state(t.ipad8, 2);
         t.state(t.ipad8, 0);
         t.state(t.ipad7, 0);
     },
     {2, 2, 2, 0, 0}, {},
     {QStringLiteral("Connection established"), QStringLiteral("Connection established"), QStringLiteral("Connection established"),
      QStringLiteral("Connection lost")}},
    {"a second connected report keeps the peer",
     [](RadioHandlerEdgeTest &t) {
         t.state(t.ipad7, 2);
         QHash<OVPeerSessionPeerID, OVPeer> peers = t.handler()->connectedPeersDict();
         peers[t.ipad7].state = 99; // marks the stored entry
         t.handler()->setConnectedPeersDict(peers);
         t.state(t.ipad7, 2);
     },
     {2, 2}, {}, {QStringLiteral("Connection established")},
     [](RadioHandlerEdgeTest &t) {
         // The table holds one entry after two reports. The lookup by name needs the whole name:
         // "iPad" does not find "iPad 7".
         EXPECT_EQ(t.handler()->connectedPeersDict().size(), 1);
         EXPECT_EQ(t.handler()->peerForDisplayName(QStringLiteral("iPad 7"))->peerID, t.ipad7);
         EXPECT_FALSE(t.handler()->peerForDisplayName(QStringLiteral("iPad")).has_value());
     }},
    {"disconnect with nobody connected",
     [](RadioHandlerEdgeTest &t) {
         // Disconnecting empties the found table even with nobody connected, but then shows no
         // message.
         t.found(t.ipad7);
         t.handler()->disconnect();
     },
     {}, {}, {}, [](RadioHandlerEdgeTest &t) { EXPECT_TRUE(t.handler()->foundedPeerDict().isEmpty()); }},
    {"disconnect with a connected peer",
     [](RadioHandlerEdgeTest &t) {
         // The expected states hold just the 2: disconnecting by hand clears the table and shows
         // its own text without posting a 0.
         t.state(t.ipad7, 2);
         t.handler()->disconnect();
     },
     {2}, {}, {QStringLiteral("Connection established"), QStringLiteral("Disconnected")},
     [](RadioHandlerEdgeTest &t) { EXPECT_TRUE(t.handler()->connectedPeersDict().isEmpty()); }},
    {"the single byte 0x04 is a message that does not read",
     [](RadioHandlerEdgeTest &t) { t.receive(QByteArray(1, '\x04')); }, {},
     {QStringLiteral("Error / Could not receive file from other device.")}, {},
     [](RadioHandlerEdgeTest &t) {
         // A final 0x04 marks a message. Here nothing is left in front of it to read, so the error
         // is shown and the bytes are passed on neither as data nor as a message.
         EXPECT_TRUE(t.data.isEmpty());
         EXPECT_EQ(t.protocolMessages, 0);
     }},
    {"empty data and control texts are plain data",
     [](RadioHandlerEdgeTest &t) {
         t.receive(QByteArray());
         t.receive("<OVMessage/>");
         t.receive(R"({"Status":1,"Module":"briefing"})" + QByteArray(1, '\x04'));
     },
     {}, {}, {},
     [](RadioHandlerEdgeTest &t) {
         // Without the final 0x04 even "<OVMessage/>" goes out as data, and so does an empty
         // array. Only the third input, which ends in that byte, counts as a message.
         EXPECT_EQ(t.data, (QList<QByteArray>{QByteArray(), "<OVMessage/>"}));
         EXPECT_EQ(t.protocolMessages, 1);
     }},
    {"reconnecting on start without a stored peer neither browses nor invites",
     [](RadioHandlerEdgeTest &t) {
         OVPreferences::sharedInstance()->setShouldReconnectOnStart(true);
         // An empty ID stands for no stored peer. The handler still advertises after start(), so
         // others can find it, but it has nobody to look for.
         OVPreferences::sharedInstance()->setLastConnectedPeerID(QString());
         t.handler()->start();
     },
     {}, {}, {},
     [](RadioHandlerEdgeTest &t) {
         EXPECT_FALSE(t.handler()->serviceBrowser()->isBrowsing());
         EXPECT_TRUE(t.handler()->inviteTimeoutKeys().isEmpty());
         EXPECT_TRUE(t.handler()->isAdvertising());
     }},
    {"switching the radio session on switches the store off",
     [](RadioHandlerEdgeTest &t) {
         OVPreferences *preferences = OVPreferences::sharedInstance();
         // The mode is off first, so that switching it on later is a real change that the running
         // handler can react to.
         preferences->setMultiPeerModeEnabled(false);
         t.handler()->start();
         // Writes the stored switch directly by its key; as with the other setters here, the value
         // comes first.
         preferences->setBool(true, QStringLiteral("peerStoreEnabled"));
         preferences->setMultiPeerModeEnabled(true);
         t.settle();
     },
     {}, {}, {},
     [](RadioHandlerEdgeTest &t) {
         EXPECT_FALSE(OVPreferences::sharedInstance()->peerStoreEnabled());
         EXPECT_TRUE(t.handler()->isAdvertising());
     }},
};

INSTANTIATE_TEST_SUITE_P(Radio, RadioHandlerEdgeCases, ::testing::ValuesIn(RadioHandlerCases),
                         [](const ::testing::TestParamInfo<RadioHandlerCase> &param) {
                             // Test names may hold only letters, digits and underscores, so "no
                             // answer waits 10.1 s" becomes "no_answer_waits_10_1_s". The names in
                             // the table have to stay different from each other after this change.
                             QString name = QString::fromLatin1(param.param.name);
                             for (QChar &c : name) {
                                 if (!c.isLetterOrNumber())
                                     c = QLatin1Char('_');
                             }
                             return name.toStdString();
                         });

TEST_F(RadioHandlerEdgeTest, InvitationsWaitForTheUserOneAtATime)
{
    // Without an automatic answer the presenter keeps the alert's reply in pendingAnswer until the
    // test calls it.
    presenter.autoAnswer.reset();
    QList<QPair<QString, bool>> answers;
    // Calling the session's own handler directly plays the part of an incoming invitation, with a
    // lambda in place of the session's reply.
    const OVPeerSession::InvitationHandler ask = handler()->session()->invitationHandler();
    ASSERT_TRUE(bool(ask));
    // Two invitations come in before the user answered the first: one alert at a time.
    ask(ipad7, [&](bool accept) { answers << qMakePair(QStringLiteral("iPad 7"), accept); });
    ask(ipad8, [&](bool accept) { answers << qMakePair(QStringLiteral("iPad 8"), accept); });
    settle();
    // The second invitation has come in but is not shown while the first is open.
    ASSERT_EQ(presenter.requests, QStringList{QStringLiteral("iPad 7")});
    // The slot is emptied before the answer is called, because answering may bring up the next
    // alert, which stores its own reply there.
    std::exchange(presenter.pendingAnswer, {})(false);
    settle();
    EXPECT_EQ(presenter.requests, (QStringList{QStringLiteral("iPad 7"), QStringLiteral("iPad 8")}));
    std::exchange(presenter.pendingAnswer, {})(true);
    settle();
    // Each answer reaches the invitation it was given for: refusing iPad 7 neither refuses nor
    // drops iPad 8, which is accepted on its own.
    EXPECT_EQ(answers, (QList<QPair<QString, bool>>{{QStringLiteral("iPad 7"), false}, {QStringLiteral("iPad 8"), true}}));
}

}
