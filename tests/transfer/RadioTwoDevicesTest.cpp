/*
 * Runs the radio transfer between two real processes, with the peer steered by text commands and
 * observed through the event lines it prints. The fixture collects this side's notifications in
 * lists, which the tests compare with what the peer reports. Finding, connecting and sending take
 * real time and are awaited, while the invitation time-out is reached by moving the clock. Where
 * this side invites, the peer must first have started, reported its key and been found.
 */
#include "TransferPeerProcess.h"
#include "TransferTestSupport.h"

#include "core/OVUtilities.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/peersession/OVPeerSessionProgress.h"
#include "preferences/OVPreferences.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "transfer/devices/OVMultiPeerHandler.h"
#include "transfer/devices/OVPeerSessionSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>
#include <atomic>
#include <gtest/gtest.h>

namespace {

// This process is the device of "alpha" on a clock the test moves; the peer process is the
// device of "bravo". They find each other by multicast on the loopback interface.
class RadioTwoDevices : public TestAppHomeFixture
{
protected:
    // The observers are registered before a test starts the handler, so no early report is lost.
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        nowMs = QDateTime::currentMSecsSinceEpoch();
        OVClock::setTimeSource([this] { return QDateTime::fromMSecsSinceEpoch(nowMs.load(), Qt::UTC); });
        // Fills group and port, which peerArguments() then hands to the peer; both processes need
        // the same pair to find each other.
        transferConfigureRadio(QStringLiteral("alpha"), 43, &group, &port);
        OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
        // Every state is appended in order of arrival, so a test can check the exact sequence as
        // well as the presence of a value.
        center->addObserver(&observer, QStringLiteral("MCDidChangeStateNotification"),
                            [this](const OVNotification &n) { states << n.userInfo.value(QStringLiteral("state")).toInt(); });
        center->addObserver(&observer, QStringLiteral("MCDidReceiveDataNotification"),
                            [this](const OVNotification &n) { data << n.userInfo.value(QStringLiteral("data")).toByteArray(); });
        center->addObserver(&observer, QStringLiteral("DidReceiveProtocolMessageFileNotification"), [this](const OVNotification &n) {
            messages << n.userInfo.value(QStringLiteral("protocolMessage")).toMap();
        });
        center->addObserver(&observer, QStringLiteral("MCDidStartReceivingResourceNotification"), [this](const OVNotification &n) {
            started << n.userInfo.value(QStringLiteral("resourceName")).toString();
            // The object travels as a QObject pointer inside a variant. The cast gives null when
            // the entry is missing or of another type, so it is tested before connecting.
            progress = qobject_cast<OVPeerSessionProgress *>(n.userInfo.value(QStringLiteral("progress")).value<QObject *>());
            if (progress)
                QObject::connect(progress, &OVPeerSessionProgress::changed, &observer, [this](double f) { fractions << f; });
        });
        center->addObserver(&observer, QStringLiteral("MCdidFinishReceivingResourceNotification"),
                            [this](const OVNotification &n) { finished << n.userInfo; });
    }
    // The handler goes while the clock and the home are still in place. The clock source captures
    // this fixture, so it must be removed before the fixture is destroyed.
    void TearDown() override
    {
        OVMultiPeerHandler::resetShared();
        OVClock::setTimeSource({});
        TestAppHomeFixture::TearDown();
    }
    // The first eight characters of the device id reappear in the peer's display name:
    // BRAVO0000001 gives "bravo (BRAVO000)", which the tests look for.
    QStringList peerArguments() const
    {
        return {"--user", "bravo", "--radio-group", group, "--radio-discovery-port", port, "--radio-interval", "200",
                "--radio-device-id", "BRAVO0000001"};
    }
    // Moves the time of this process alone; the peer process has its own clock. Alerts that result
    // may still be queued, so callers process events or wait before checking.
    void advance(int milliseconds)
    {
        nowMs += milliseconds;
        OVClock::timeDidChange();
    }
    static OVMultiPeerHandler *handler() { return OVMultiPeerHandler::shared(); }
    // Alpha browses until it found the peer key.
    bool alphaFinds(const QString &key)
    {
        // Gives false after 5 s without the key. Callers assert the result before they take the
        // peer from foundedPeerDict(), since value() would return a default-constructed peer for a
        // missing key.
        handler()->startBrowsingForPeers();
        return TestWait::until([&] { return handler()->foundedPeerDict().contains(key); }, 5000);
    }

    std::atomic<qint64> nowMs{0};
    QString group;
    QString port;
    QObject observer;
    TransferRecordingPresenter presenter;
    QList<int> states;
    QList<QByteArray> data;
    QList<QVariantMap> messages;
    QStringList started;
    QList<QVariantMap> finished;
    // The fixture does not own the progress object; the pointer turns null if the object is
    // deleted.
    QPointer<OVPeerSessionProgress> progress;
    QList<double> fractions;
};

// Takes one connection from the invitation to the disconnect, with messages, a text and a file in
// each direction in between. Each step relies on the one before it, so a failure that would make
// the rest meaningless stops the test.
TEST_F(RadioTwoDevices, InviteAcceptAndEveryKindOfPayload)
{
    TransferPeerProcess peer(peerArguments());
    ASSERT_TRUE(peer.isReady());
    handler()->start();
    const QString alphaKey = handler()->myPeerId().peerKey();
    peer.command(QStringLiteral("radio-start"));
    const QString started0 = peer.waitFor(QStringLiteral("radio-started"));
    ASSERT_FALSE(started0.isEmpty()) << peer.events().join('\n').toStdString();
    // The line reads "radio-started", then the key, then the name, separated by spaces. The name
    // contains a space itself, so it is taken from the third section to the end and not as one
    // section.
    const QString bravoKey = started0.section(QLatin1Char(' '), 1, 1);
    const QString bravoName = started0.section(QLatin1Char(' '), 2);
    EXPECT_TRUE(bravoName.startsWith(QStringLiteral("bravo (BRAVO000)"))) << bravoName.toStdString();
    ASSERT_TRUE(alphaFinds(bravoKey));
    EXPECT_EQ(handler()->foundedPeerDict().value(bravoKey).displayName(), bravoName);

    // Invite; bravo's user accepts; both reach state 2 and say so.
    handler()->invitePeer(handler()->foundedPeerDict().value(bravoKey));
    const QString request = peer.waitFor(QStringLiteral("request "));
    ASSERT_TRUE(request.startsWith(QStringLiteral("request alpha ("))) << request.toStdString();
    peer.command(QStringLiteral("accept"));
    ASSERT_TRUE(TestWait::until([&] { return states.contains(2); }));
    ASSERT_FALSE(peer.waitFor(QStringLiteral("radio-state 2 ") + alphaKey).isEmpty());
    EXPECT_FALSE(peer.waitFor(QStringLiteral("snackbar Connection established")).isEmpty());
    ASSERT_TRUE(TestWait::until([&] { return presenter.snackbars.contains(QStringLiteral("Connection established")); }));
    ASSERT_EQ(handler()->connectedPeersDict().size(), 1);
    EXPECT_TRUE(handler()->peerForDisplayName(bravoName).has_value());
    // Long after the invitation's time the answer stands: no failure alert.
    advance(20000);
    // 20 s is well past the 10.1 s of an invitation, so a time-out that had outlived the answer
    // would be due by now. Draining the events lets its alert show up before the check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(presenter.alerts.isEmpty());

    // A protocol message (ending in 0x04) and a control text.
    peer.command(QStringLiteral("radio-message hello"));
    ASSERT_TRUE(TestWait::until([&] { return !messages.isEmpty(); }));
    EXPECT_EQ(messages.first().value(QStringLiteral("Module")).toString(), QStringLiteral("briefing"));
    EXPECT_EQ(messages.first().value(QStringLiteral("CustomProperties")).toMap().value(QStringLiteral("Text")).toString(),
              QStringLiteral("hello"));
    peer.command(QStringLiteral("radio-text <OVMessage>take over</OVMessage>"));
    ASSERT_TRUE(TestWait::until([&] { return !data.isEmpty(); }));
    EXPECT_EQ(data.first(), QByteArray("<OVMessage>take over</OVMessage>"));

    // A resource from bravo, with its start, progress and finish.
    QTemporaryDir files;
    // 2097157 bytes: the odd size leaves a short last piece for any power-of-two block of two
    // bytes or more, so a transfer that handled full blocks alone would fail.
    QByteArray content(2 * 1024 * 1024 + 5, Qt::Uninitialized);
    // The first term repeats every 256 bytes; mixing in i >> 8 changes the pattern from one such
    // stretch to the next, so swapped or repeated blocks are noticed. For example, i = 1 gives 7,
    // while i = 257 gives 1799 ^ 1 = 1798, whose low byte is 6.
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = char((i * 7) ^ (i >> 8));
    const QString path = files.filePath(QStringLiteral("Briefing.zip"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Closing writes out what is still buffered; without it the peer could read a file with its
    // end missing.
    file.close();
    peer.command(QStringLiteral("radio-resource ") + path);
    ASSERT_TRUE(TestWait::until([&] { return !finished.isEmpty(); }, 15000));
    EXPECT_EQ(started, QStringList{QStringLiteral("Briefing.zip")});
    EXPECT_EQ(finished.first().value(QStringLiteral("resourceName")).toString(), QStringLiteral("Briefing.zip"));
    EXPECT_FALSE(finished.first().contains(QStringLiteral("error")));
    QFile arrived(finished.first().value(QStringLiteral("localURL")).toUrl().toLocalFile());
    ASSERT_TRUE(arrived.open(QIODevice::ReadOnly));
    EXPECT_EQ(arrived.readAll(), content);
    ASSERT_FALSE(fractions.isEmpty());
    EXPECT_DOUBLE_EQ(fractions.last(), 1.0);
    EXPECT_FALSE(peer.waitFor(QStringLiteral("radio-resource-sent")).isEmpty());

    // And one the other way.
    handler()->transferFileWithFileURL(QUrl::fromLocalFile(path), QStringLiteral("Briefing.zip"), QString(),
                                       handler()->connectedPeersDict().values());
    const QString received = peer.waitFor(QStringLiteral("radio-resource-finish"), 15000);
    // The peer answers with the name and the MD5 of what it received, so the content is compared
    // without being sent back.
    EXPECT_EQ(received.trimmed(), QStringLiteral("radio-resource-finish Briefing.zip ") + OVUtilities::md5FromData(content));

    // Disconnecting ends it on both sides.
    handler()->disconnect();
    EXPECT_FALSE(peer.waitFor(QStringLiteral("radio-state 0 ") + alphaKey).isEmpty());
    EXPECT_TRUE(handler()->connectedPeersDict().isEmpty());
}

// Sends two invitations that end differently: a refusal gives state 0 in silence, no answer gives
// state 0 with an alert. The refusal must leave no pending time-out, or the clock moved in the
// second part could raise an alert for the first invitation.
TEST_F(RadioTwoDevices, RefusalAndNoAnswer)
{
    TransferPeerProcess peer(peerArguments());
    ASSERT_TRUE(peer.isReady());
    handler()->start();
    peer.command(QStringLiteral("radio-start"));
    const QString bravoKey = peer.waitFor(QStringLiteral("radio-started")).section(QLatin1Char(' '), 1, 1);
    ASSERT_TRUE(alphaFinds(bravoKey));

    // Refused: state 0 and no alert.
    handler()->invitePeer(handler()->foundedPeerDict().value(bravoKey));
    ASSERT_FALSE(peer.waitFor(QStringLiteral("request ")).isEmpty());
    peer.command(QStringLiteral("refuse"));
    ASSERT_TRUE(TestWait::until([&] { return states.contains(0); }));
    EXPECT_FALSE(states.contains(2));
    EXPECT_TRUE(handler()->inviteTimeoutKeys().isEmpty());

    // Not answered: after 10.1 s on the clock, "Connection failed" and state 0 for the found peer.
    states.clear();
    handler()->invitePeer(handler()->foundedPeerDict().value(bravoKey));
    ASSERT_FALSE(peer.waitFor(QStringLiteral("request ")).isEmpty());
    // The clock stood still while the request travelled, so the invitation is now exactly 10000 ms
    // old, 100 ms short of its end, and nothing may happen yet. The next step makes it 10100 ms.
    advance(10000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(presenter.alerts.isEmpty());
    advance(100);
    ASSERT_TRUE(TestWait::until([&] { return !presenter.alerts.isEmpty(); }));
    EXPECT_EQ(presenter.alerts, QStringList{QStringLiteral("Connection failed / No response from selected device.")});
    // The list was emptied after the refusal, so this single 0 belongs to the time-out, and a
    // second report of it would fail the comparison.
    EXPECT_EQ(states, QList<int>{0});
    // The late answer finds nothing to connect.
    peer.command(QStringLiteral("accept"));
    // That something does not happen cannot be awaited by a condition, so 300 ms of real time give
    // the late answer the chance to arrive.
    TestWait::processEventsFor(300);
    EXPECT_TRUE(handler()->connectedPeersDict().isEmpty());
}

// The roles are reversed: bravo invites and alpha is asked. The test starts no search on alpha's
// side, since being started is enough for bravo to find it by the key passed below.
TEST_F(RadioTwoDevices, ReconnectionOnStartInvitesTheStoredPeer)
{
    TransferPeerProcess peer(peerArguments());
    ASSERT_TRUE(peer.isReady());
    handler()->start();
    const QString alphaKey = handler()->myPeerId().peerKey();
    // Bravo starts again remembering alpha; alpha's user accepts (the presenter answers yes).
    peer.command(QStringLiteral("radio-reconnect ") + alphaKey);
    ASSERT_FALSE(peer.waitFor(QStringLiteral("radio-started")).isEmpty());
    // The limit is 10 s because finding, inviting and accepting all fall within this one wait.
    ASSERT_TRUE(TestWait::until([&] { return states.contains(2); }, 10000)) << peer.events().join('\n').toStdString();
    // One entry shows that bravo asked a single time and did not repeat the invitation on the way
    // to the connection.
    EXPECT_EQ(presenter.requests.size(), 1);
    EXPECT_TRUE(presenter.requests.first().startsWith(QStringLiteral("bravo (BRAVO000)")));
    EXPECT_FALSE(peer.waitFor(QStringLiteral("radio-state 2 ") + alphaKey).isEmpty());
}

}
