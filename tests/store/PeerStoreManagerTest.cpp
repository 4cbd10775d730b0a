// The store manager against real store instances on loopback: start and stop, the triggers that
// start it, the switches of the other modes, presence counting and its notifications.
#include "core/OVAlertPresenter.h"
#include "core/OVPathUtilities.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "preferences/OVPreferences.h"
#include "store/OVPeerStoreFolder.h"
#include "store/OVPeerStoreBriefingTransfers.h"
#include "store/OVPeerStoreManager.h"
#include "store/briefings/OVPeerStoreBriefingManager.h"
#include "support/TestAppHome.h"
#include "support/TestLogCapture.h"
#include "support/TestWait.h"

#include <QDir>
#include <QFile>
#include <QUdpSocket>
#include <gtest/gtest.h>

namespace {

// The briefings collection as its maker makes it, counting the cancelled receives.
class PeerStoreManagerCountingBriefings : public OVPeerStoreCollectionManager
{
public:
    // The collection name comes from the manager's own function, so this double and the code under
    // test cannot drift apart on which collection they mean.
    explicit PeerStoreManagerCountingBriefings(OVPeerStore *peerStore)
        : OVPeerStoreCollectionManager(peerStore, OVPeerStoreManager::peerStoreBriefingCollectionName())
    {
    }
    // Counts the call instead of cancelling anything; the presence test reads the counter to see
    // that losing the connection cancels a running receive once.
    void cancelActiveBriefingWorkflow() override { ++cancelledWorkflows; }
    int cancelledWorkflows = 0;
};

// Stands between the manager and the rest of the app: starting the radio session or TCP mode just
// raises a counter here. The fixture owns the object and the manager gets a bare pointer, so
// TearDown takes the pointer back before the fixture's members go.
class PeerStoreManagerRecordingHooks : public OVPeerStoreManagerHooks
{
public:
    void startMultiPeerHandler() override { ++multiPeerStarts; }
    void startTCPMode() override { ++tcpStarts; }
    void ensureBriefingReceiveObserverRegistered() override { ++receiverRegistrations; }
    // Text and image are joined with a bar so that one string comparison covers both, for example
    // "Connection lost|xmark.circle".
    void showSnackbar(const QString &text, const QString &imageName) override { snackbars << text + "|" + imageName; }
    void showAlertToSettings(const QString &title, const QString &) override { settingsAlerts << title; }

    int multiPeerStarts = 0;
    int tcpStarts = 0;
    int receiverRegistrations = 0;
    QStringList snackbars;
    QStringList settingsAlerts;
};

// Catches the alerts that would otherwise wait for a person, which would block a test run.
class PeerStoreManagerRecordingAlerts : public OVAlertPresenter
{
public:
    void showAlertWithTitle(const QString &title, const QString &message) override { alerts << title + "|" + message; }
    void confirmWithTitle(const QString &, const QString &, const QString &, const QString &,
                          std::function<void(bool)> completion) override
    {
        // Answers no before the call returns, so a question counts as declined and nobody is left
        // waiting. The check is needed because calling an empty std::function throws.
        if (completion)
            completion(false);
    }
    void showMessageAlertOnTop() override {}
    QStringList alerts;
};

// Gives the manager a loopback store, a signed-in user, an app id and a key, but leaves the store
// switch to the test. A test turns it on with enableStore(), or sets it itself when the switch is
// what it examines. Up to two further crew devices can be opened beside the manager's own.
class PeerStoreManagerTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // The three sockets stay open together until SetUp returns, so the system has to hand out
        // three different ports. Their destruction at the end frees the ports for the stores to
        // bind.
        QList<std::shared_ptr<QUdpSocket>> sockets;
        for (int i = 0; i < 3; ++i) {
            auto socket = std::make_shared<QUdpSocket>();
            // Port 0 asks the system for a free port; the number it chose is read back on the next
            // line.
            socket->bind(QHostAddress::LocalHost, 0);
            ports << socket->localPort();
            sockets << socket;
        }
        const QList<quint16> all = ports;
        const QString folder = appHome().path(QStringLiteral("managerStore"));
        // Called when the manager opens a store, so the counter tells how many openings were
        // tried. The folder override is read at that moment through this, which lets a test change
        // it between two starts.
        OVPeerStoreManager::setConfigurationProvider([this, all, folder](const QString &appID, const QByteArray &key) {
            ++openings;
            OVPeerStore::Configuration c = configuration(folder, all.at(0), appID, key);
            if (!folderOverride.isEmpty())
                c.folder = folderOverride;
            return c;
        });
        OVPeerStoreManager::setHooks(&hooks);
        // The makers are shared by the whole program, so they are emptied before the one maker
        // these tests need is put in.
        OVPeerStoreCollectionMakers::shared() = {};
        OVPeerStoreCollectionMakers::shared().makeBriefingManager = [](OVPeerStore *peerStore) -> std::unique_ptr<OVPeerStoreCollectionManager> {
            return std::make_unique<PeerStoreManagerCountingBriefings>(peerStore);
        };
        OVAlertPresenter::setCurrent(&alerts);
        OVPreferences *preferences = OVPreferences::sharedInstance();
        preferences->setSignedInUser(QStringLiteral("crew1"));
        // setString takes the value first and the preference's name second. Tests blank the app id
        // or the shared key later to reach the refusals.
        preferences->setString(QStringLiteral("orvanta-test-app"), QStringLiteral("peerStoreAppID"));
        preferences->setString(QStringLiteral("crew-shared-key"), QStringLiteral("peerStoreSharedKey"));
        OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
        // The three connection notifications are recorded in the order they arrive; others the
        // manager may post do not show up in posted.
        for (const QString &name : {OVPeerStoreManager::peerStoreGainConnectionNotification(),
                                    OVPeerStoreManager::peerStoreLostConnectionNotification(),
                                    OVPeerStoreManager::peerStoreSynchronizeFinished()})
            tokens << center->addObserver(nullptr, name, [this](const OVNotification &n) {
                posted << n.name;
                // The manager posts these without a sender, so an observer that filters by object
                // would have nothing to match.
                EXPECT_EQ(n.object, nullptr);
            });
    }
    void TearDown() override
    {
        // The observers hold this fixture's address, so they go first; whatever the manager posts
        // while it is taken down then reaches nobody.
        for (int token : tokens)
            OVNotificationCenter::defaultCenter()->removeObserver(token);
        // The manager is dropped while the hooks, provider and alert presenter are still in place,
        // since stopping it may still use them. They are cleared afterwards because they point
        // into this fixture, which is about to be destroyed.
        OVPeerStoreManager::resetShared();
        OVPeerStoreManager::setHooks(nullptr);
        OVPeerStoreCollectionMakers::shared() = {};
        OVPeerStoreManager::setConfigurationProvider({});
        OVPeerStoreManager::setStatementInterceptor({});
        OVPeerStoreManager::setBluetoothAuthorizationSource({});
        OVAlertPresenter::setCurrent(nullptr);
        // The peers keep their folders inside the test's home, so they are closed before the base
        // fixture has its turn.
        peers.clear();
        TestAppHomeFixture::TearDown();
    }

    // Builds the same kind of configuration for the manager and for the peers. Devices meet when
    // app id and key agree and their ports are among the targets; folder and port have to differ,
    // as they run in one process.
    OVPeerStore::Configuration configuration(const QString &folder, quint16 own, const QString &appID,
                                             const QByteArray &key) const
    {
        OVPeerStore::Configuration c;
        c.appID = appID;
        c.sharedKey = key;
        c.deviceName = QStringLiteral("Device %1").arg(own);
        c.folder = folder;
        c.discoveryPort = own;
        // The targets are the three loopback ports, the device's own included, so the order in
        // which the devices open does not matter.
        for (quint16 port : ports)
            c.discoveryTargets.append({QHostAddress(QHostAddress::LocalHost), port});
        // Ten announcements a second let the devices find each other well inside the ten seconds
        // the tests wait.
        c.announceIntervalMs = 100;
        return c;
    }
    // A second (or third) crew device in this process.
    OVPeerStore &openPeer(int index)
    {
        OVError error;
        // Index 1 or 2: port 0 in the list belongs to the manager's own store. App id and key
        // equal those SetUp puts in the preferences, otherwise the two would not connect.
        auto store = OVPeerStore::open(configuration(appHome().path(QStringLiteral("peer%1").arg(index)), ports.at(index),
                                                     QStringLiteral("orvanta-test-app"), "crew-shared-key"),
                                       &error);
        EXPECT_TRUE(store) << error.description().toStdString();
        peers.push_back(std::move(store));
        // The reference stays good when another peer is added: the vector may move its pointers,
        // but the stores themselves stay where they are. It ends with peers.clear().
        return *peers.back();
    }

    OVPeerStoreManager *manager() { return OVPeerStoreManager::shared(); }
    // Sets the switch and returns without waiting. A manager that already exists opens its store
    // on this change alone, without a start() call.
    void enableStore()
    {
        OVPreferences *preferences = OVPreferences::sharedInstance();
        preferences->setPeerStoreEnabled(true);
    }
    // Waits for the instance and for the end of the opening, so a test continues with a settled
    // manager. Returns false when the wait runs out, which the callers assert on.
    bool startAndWait()
    {
        manager()->start();
        return TestWait::until([this] { return manager()->hasStoreInstance() && !manager()->isPeerStoreInitializing(); });
    }

    // Index 0 is the manager's own port, 1 and 2 are for the peers.
    QList<quint16> ports;
    PeerStoreManagerRecordingHooks hooks;
    PeerStoreManagerRecordingAlerts alerts;
    QList<int> tokens;
    QStringList posted;
    int openings = 0;
    // Empty means the normal folder in the test's home; a test sets a path here to make the
    // opening fail.
    QString folderOverride;
    std::vector<std::unique_ptr<OVPeerStore>> peers;
};

TEST_F(PeerStoreManagerTest, StartTwiceOpensOneInstanceAndLogoutDuringOpeningStopsItAfterwards)
{
    manager(); // made while the store is still off: nothing starts
    enableStore();
    // No start() was called up to here: turning the switch on is what opened the store.
    ASSERT_TRUE(TestWait::until([this] { return manager()->hasStoreInstance(); }));
    EXPECT_EQ(openings, 1);
    manager()->start();
    manager()->start();
    // Gives anything the two extra starts may have queued a chance to run before the openings are
    // counted again.
    QCoreApplication::processEvents();
    EXPECT_EQ(openings, 1);
    EXPECT_EQ(hooks.receiverRegistrations, 1);
    ASSERT_NE(manager()->peerStoreBriefingManager(), nullptr);
    ASSERT_NE(manager()->peerStoreBriefingTransferManager(), nullptr);
    EXPECT_TRUE(manager()->peerStoreBriefingTransferManager()->isObserving());
    // The live query is set up after the instance exists, so it is waited for instead of checked
    // at once.
    ASSERT_TRUE(TestWait::until([this] { return bool(manager()->peerStoreBriefingManager()->peerStoreLiveQuery()); }));
    EXPECT_TRUE(manager()->peerStoreBriefingManager()->subscription());

    manager()->stop();
    ASSERT_FALSE(manager()->hasStoreInstance());
    // Both calls fall before the opening has ended; the second must join the first. Together with
    // the opening at the top that makes two, the number checked below.
    manager()->start();
    manager()->start();
    ASSERT_TRUE(manager()->isPeerStoreInitializing());
    // The logout arrives in the middle of the opening. The opening is not broken off: it still
    // reports success, and the new instance is then dropped, so a logged-out user is left with no
    // running store and no collection manager.
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("OVUserDidLogoutNotification"));
    bool opened = false;
    QObject::connect(manager(), &OVPeerStoreManager::initializationFinished, [&](bool o) { opened = o; });
    ASSERT_TRUE(TestWait::until([this] { return !manager()->isPeerStoreInitializing(); }));
    EXPECT_TRUE(opened);
    EXPECT_EQ(openings, 2);
    EXPECT_FALSE(manager()->hasStoreInstance());
    EXPECT_EQ(manager()->peerStoreBriefingManager(), nullptr);
}

TEST_F(PeerStoreManagerTest, StopEvictsTheFourCollectionsInOrderEvenWhenOneFailsAndPostsNoLostConnection)
{
    enableStore();
    ASSERT_TRUE(startAndWait());
    OVPeerStore &peer = openPeer(1);
    ASSERT_TRUE(peer.startSync());
    // A live connection is needed first. Without one, the missing lost-connection notification at
    // the end would prove nothing.
    ASSERT_TRUE(TestWait::until([this] { return manager()->connectedPeersCount() == 1; }, 10000));
    posted.clear();

    QStringList statements;
    // Returning an error makes that statement fail, while nullopt lets it run. The ending matches
    // just the second statement: "EVICT FROM OrvantaBriefingDefinitions" and "EVICT FROM
    // OrvantaBriefingDocuments" end differently.
    OVPeerStoreManager::setStatementInterceptor([&](const QString &statement) -> std::optional<OVError> {
        statements << statement;
        if (statement.endsWith(QLatin1String("OrvantaBriefings")))
            return OVError(QStringLiteral("test"), 1, QStringLiteral("eviction refused"));
        return std::nullopt;
    });
    manager()->stop();
    // The refusal comes at the second statement, so seeing the third and fourth shows that one
    // failed eviction does not keep the rest of the data on the device.
    EXPECT_EQ(statements, QStringList({"EVICT FROM OrvantaBriefingDefinitions", "EVICT FROM OrvantaBriefings",
                                       "EVICT FROM OrvantaBriefingDocuments", "EVICT FROM OrvantaArincDocuments"}));
    EXPECT_FALSE(manager()->peerStoreIsConnected());
    EXPECT_FALSE(manager()->hasStoreInstance());
    EXPECT_EQ(manager()->peerStoreBriefingTransferManager(), nullptr);
    // A notification could still be queued after stop() returns; it has to be delivered before the
    // empty list means anything.
    QCoreApplication::processEvents();
    EXPECT_TRUE(posted.isEmpty()) << posted.join(',').toStdString();

    // Without an instance only the managers go; no statement runs.
    statements.clear();
    manager()->stop();
    EXPECT_TRUE(statements.isEmpty());
}

TEST_F(PeerStoreManagerTest, PresenceCountsPeersAndTellsEveryChange)
{
    enableStore();
    ASSERT_TRUE(startAndWait());
    // The instance's own presence stays still while the graphs below are fed in.
    manager()->stopSync();
    // The condition is never true, so this simply runs the event loop for 200 ms. Presence reports
    // already on their way land before the lists are cleared.
    TestWait::until([] { return false; }, 200);
    posted.clear();
    hooks.snackbars.clear();
    OVPeerStorePresenceGraph graph;
    OVPeerStorePeer one{QStringLiteral("k1"), QStringLiteral("One"), QStringLiteral("127.0.0.1"), {}};
    OVPeerStorePeer two{QStringLiteral("k2"), QStringLiteral("Two"), QStringLiteral("127.0.0.1"), {}};
    // The counts go 1, 2, 2, 0. From 0 to 1 and from 1 to 2 is a gain each, 2 to 2 is silent, and
    // 2 to 0 is a single loss followed by the finished notification, although two peers left.
    for (const QList<OVPeerStorePeer> &remote : {QList<OVPeerStorePeer>{one}, QList<OVPeerStorePeer>{one, two},
                                                 QList<OVPeerStorePeer>{one, two}, QList<OVPeerStorePeer>{}}) {
        graph.remotePeers = remote;
        manager()->handlePresenceChange(graph);
        // Run after each graph, so that the notifications of one step arrive before the next step
        // begins.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(posted, QStringList({"peerStoreGainConnectionNotification", "peerStoreGainConnectionNotification",
                                   "peerStoreLostConnectionNotification", "peerStoreSynchronizeFinished"}));
    // Three snackbars for four notifications: the finished notification shows the crew nothing.
    EXPECT_EQ(hooks.snackbars, QStringList({"Connection established|checkmark.circle", "Connection established|checkmark.circle",
                                            "Connection lost|xmark.circle"}));
    // The cast holds because the fixture's maker built this manager. Two peers left at once, yet
    // the receive is cancelled one time.
    EXPECT_EQ(static_cast<PeerStoreManagerCountingBriefings *>(manager()->peerStoreBriefingManager())->cancelledWorkflows, 1);

    // A real second device: seen, then gone.
    posted.clear();
    // The last graph left the count at 0, so the real peer's arrival counts as a gain again once
    // synchronisation is back on.
    manager()->start();
    ASSERT_TRUE(TestWait::until([this] { return manager()->isSyncActive(); }));
    OVPeerStore &peer = openPeer(1);
    ASSERT_TRUE(peer.startSync());
    ASSERT_TRUE(TestWait::until([this] { return manager()->connectedPeersCount() == 1; }, 10000));
    EXPECT_TRUE(manager()->peerStoreIsConnected());
    // Destroying the store is how the second device disappears; the manager has to notice that by
    // itself.
    peers.clear();
    ASSERT_TRUE(TestWait::until([this] { return manager()->connectedPeersCount() == 0; }, 10000));
    EXPECT_EQ(posted, QStringList({"peerStoreGainConnectionNotification", "peerStoreLostConnectionNotification",
                                   "peerStoreSynchronizeFinished"}));
}

TEST_F(PeerStoreManagerTest, OnlyTheEndOfAServerSynchronisationStartsTheStore)
{
    struct Case
    {
        // Names the case in the failure message, since the check sits in a loop.
        const char *name;
        QVariantMap change;
        bool starts;
    };
    // By the case names, 2 stands for synchronising and 3 for done. Just the step from 2 to 3
    // starts the store; a 3 without an old value does not, because nothing shows that a run has
    // ended.
    const Case cases[] = {
        {"synchronisingToDone", {{"old", 2}, {"new", 3}}, true},
        {"idleToSynchronising", {{"old", 1}, {"new", 2}}, false},
        {"withoutOldValue", {{"new", 3}}, false},
        {"synchronisingToSynchronising", {{"old", 2}, {"new", 2}}, false},
    };
    manager();
    OVPreferences::sharedInstance()->setBool(true, QStringLiteral("peerStoreEnabled"));
    // Writing the preference may already set off an opening. It is allowed to finish and then
    // stopped, so the first case begins without an instance.
    ASSERT_TRUE(TestWait::until([this] { return !manager()->isPeerStoreInitializing(); }));
    manager()->stop();
    for (const Case &c : cases) {
        manager()->syncStateDidChange(c.change);
        // Read before the event loop runs again: a start raises the initializing flag at once,
        // while the opening itself ends later.
        EXPECT_EQ(manager()->isPeerStoreInitializing(), c.starts) << c.name;
        ASSERT_TRUE(TestWait::until([this] { return !manager()->isPeerStoreInitializing(); }));
        // Drops the instance a starting case has opened, so the next case is not answered by a
        // store that is already running.
        manager()->stop();
    }
}

TEST_F(PeerStoreManagerTest, TheStoreSwitchTurnsTheOtherModesOffAndOn)
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    manager();
    // On without a shared key: back off, with the administrator alert.
    preferences->setString(QString(), QStringLiteral("peerStoreSharedKey"));
    preferences->setPeerStoreEnabled(true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(preferences->peerStoreEnabled());
    // Asserted, not just expected, because first() below must not be called on an empty list.
    ASSERT_EQ(alerts.alerts.size(), 1);
    EXPECT_TRUE(alerts.alerts.first().startsWith("Error|Automated briefing transfer is not available."));
    EXPECT_FALSE(manager()->isPeerStoreInitializing());
    EXPECT_FALSE(manager()->hasStoreInstance());

    // On with a key: the radio session and TCP mode go off.
    preferences->setString(QStringLiteral("crew-shared-key"), QStringLiteral("peerStoreSharedKey"));
    // Both modes are put on while the store is off, so finding them off afterwards is the work of
    // the store switch.
    preferences->setMultiPeerModeEnabled(true);
    preferences->setTcpModeEnabled(true);
    preferences->setPeerStoreEnabled(true);
    EXPECT_FALSE(preferences->multiPeerModeEnabled());
    EXPECT_FALSE(preferences->tcpModeEnabled());
    ASSERT_TRUE(TestWait::until([this] { return manager()->hasStoreInstance(); }));

    // Off: the store stops, the radio session comes back and TCP mode restarts when its switch is on.
    hooks.multiPeerStarts = 0;
    // Set while the store still runs, so that the switch-off finds TCP mode wanted. The TCP
    // counter was not reset, so the single start checked below also shows that setting this
    // preference does not call the hook.
    preferences->setTcpModeEnabled(true);
    preferences->setPeerStoreEnabled(false);
    EXPECT_FALSE(manager()->hasStoreInstance());
    EXPECT_TRUE(preferences->multiPeerModeEnabled());
    EXPECT_EQ(hooks.multiPeerStarts, 1);
    EXPECT_EQ(hooks.tcpStarts, 1);
}

TEST_F(PeerStoreManagerTest, BluetoothDeniedLeavesTheSwitchOffAndStartsNothing)
{
    // The source is static and outlives this test, which is why TearDown clears it.
    OVPeerStoreManager::setBluetoothAuthorizationSource([] { return OVBluetoothAuthorization::Denied; });
    OVPreferences *preferences = OVPreferences::sharedInstance();
    manager();
    // With the radio session off beforehand, finding it on below shows that the refused store
    // switch brought it back.
    preferences->setMultiPeerModeEnabled(false);
    preferences->setPeerStoreEnabled(true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(preferences->peerStoreEnabled());
    EXPECT_TRUE(preferences->multiPeerModeEnabled());
    EXPECT_EQ(hooks.settingsAlerts, QStringList({"Bluetooth permissions needs to be activated for Automatic Briefing Transfer"}));
    EXPECT_FALSE(manager()->isPeerStoreInitializing());
    EXPECT_FALSE(manager()->hasStoreInstance());
}

TEST_F(PeerStoreManagerTest, ForegroundRestartsSyncOnTheSameInstanceAndRestartClearsReceivedDocuments)
{
    enableStore();
    ASSERT_TRUE(startAndWait());
    // Kept for comparison: the same address after the restart means synchronisation resumed
    // without opening the store again.
    OVPeerStore *instance = manager()->peerStore();
    manager()->stopSync();
    EXPECT_FALSE(manager()->isSyncActive());
    manager()->start();
    ASSERT_TRUE(TestWait::until([this] { return manager()->isSyncActive(); }));
    EXPECT_EQ(manager()->peerStore(), instance);
    EXPECT_EQ(openings, 1);

    OVPeerStoreFolder folders(OVPathUtilities::applicationDocumentsFolderPath());
    // A received document is faked with an empty file, which is enough to see whether the folder
    // is cleared.
    ASSERT_TRUE(QDir().mkpath(folders.folderPath() + "/received"));
    QFile file(folders.folderPath() + "/received/briefing.pdf");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    bool done = false;
    manager()->restartPeerStoreCollections([&] { done = true; });
    // The callback and the reopened instance are awaited together, so the test does not depend on
    // which of them comes first.
    ASSERT_TRUE(TestWait::until([&] { return done && manager()->hasStoreInstance(); }));
    EXPECT_FALSE(QFileInfo::exists(folders.folderPath() + "/received"));
}

TEST_F(PeerStoreManagerTest, MissingAppIDOrFailedOpeningLeavesNoGuardBehind)
{
    TestLogCapture log;
    enableStore();
    OVPreferences::sharedInstance()->setString(QString(), QStringLiteral("peerStoreAppID"));
    // Started twice: a guard left standing by the first refusal would keep the wait below from
    // ending. It also shows that the reason is logged once for two attempts.
    for (int i = 0; i < 2; ++i) {
        manager()->start();
        ASSERT_TRUE(TestWait::until([this] { return !manager()->isPeerStoreInitializing(); }));
    }
    EXPECT_FALSE(manager()->hasStoreInstance());
    EXPECT_EQ(log.lines.filter("PeerStore not started: no app id is configured").size(), 1);

    OVPreferences::sharedInstance()->setString(QStringLiteral("orvanta-test-app"), QStringLiteral("peerStoreAppID"));
    // A plain file in the place of a parent folder makes the opening fail for every user, which a
    // folder without write permission would not do for root.
    const QString blocker = appHome().path(QStringLiteral("blocker"));
    QFile block(blocker);
    ASSERT_TRUE(block.open(QIODevice::WriteOnly));
    block.close();
    folderOverride = blocker + "/store"; // below a file: cannot be made
    manager()->start();
    ASSERT_TRUE(TestWait::until([this] { return !manager()->isPeerStoreInitializing(); }));
    EXPECT_FALSE(manager()->hasStoreInstance());
    EXPECT_TRUE(log.contains("PeerStore could not be created"));
    // The failure message must not carry the shared key into the log.
    EXPECT_FALSE(log.contains("crew-shared-key"));
    folderOverride.clear();
    // The same manager opens normally once the folder is usable, so the failed attempt left
    // nothing behind that blocks a later one.
    EXPECT_TRUE(startAndWait());
}

TEST_F(PeerStoreManagerTest, NotificationTextsEqualTheirNames)
{
    // The expected texts are written out as literals, so changing a constant's value fails here
    // even when the code that uses the constant still agrees with itself.
    const QList<QPair<QString, QString>> names = {
        {OVPeerStoreManager::peerStoreReceiveBriefingPackageNotification(), "peerStoreReceiveBriefingPackageNotification"},
        {OVPeerStoreManager::peerStoreGainConnectionNotification(), "peerStoreGainConnectionNotification"},
        {OVPeerStoreManager::peerStoreLostConnectionNotification(), "peerStoreLostConnectionNotification"},
        {OVPeerStoreManager::peerStoreCollectionUpdated(), "peerStoreCollectionUpdated"},
        {OVPeerStoreManager::peerStoreSynchronizeProgressUpdated(), "peerStoreSynchronizeProgressUpdated"},
        {OVPeerStoreManager::peerStoreSynchronizeFinished(), "peerStoreSynchronizeFinished"},
        {OVPeerStoreManager::peerStoreReceivingBriefingProgress(), "peerStoreReceivingBriefingProgress"},
        {OVPeerStoreManager::peerStoreUpdatedArincDocument(), "peerStoreUpdatedArincDocument"},
        {manager()->briefingServerPathAttributeName(), "serverPath"},
        {manager()->downloadPercentageAttributeName(), "downloadPercentage"},
        {manager()->briefingOVIDAttributeName(), "briefingOVID"},
        {manager()->arincDocumentIDAttributeName(), "arincDocumentID"},
        {manager()->briefingDocumentPdfGeneratedFileNameAttributeName(), "briefingDocumentPdfGeneratedFileName"},
        {OVPeerStoreBriefingManager::constPeerStoreLocalURLAttributeName(), "localURL"},
        {OVPeerStoreBriefingManager::constPeerStoreReceivedFromAttributeName(), "receivedFrom"},
        {OVPeerStoreBriefingManager::constPeerStorePackageHashAttributeName(), "packageHash"},
        {OVPeerStoreBriefingManager::constPeerStoreIDAttributeName(), "peerStoreID"},
        {OVPeerStoreBriefingManager::constPeerStoreBriefingAttributesAttributeName(), "briefingAttributes"},
    };
    // EXPECT carries on after a mismatch, so one run lists every name that differs.
    for (const auto &[actual, expected] : names)
        EXPECT_EQ(actual, expected);
}

}
