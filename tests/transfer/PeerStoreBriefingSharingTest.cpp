// Two devices on loopback: this process publishes an active, downloaded briefing; the peer
// program, with a store of its own, sees the row and fetches the package.
#include "TransferPeerProcess.h"
#include "TransferTestSupport.h"

#include "briefings/model/BriefingPackage.h"
#include "core/OVDateFormatter.h"
#include "model/Briefing.h"
#include "model/BriefingDescription.h"
#include "model/OVPersistency.h"
#include "peerstore/PeerStoreTestSupport.h"
#include "platform/foundation/OVOperationQueue.h"
#include "platform/peerstore/OVPeerStore.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "shell/OVAppRoot.h"
#include "store/OVPeerStoreManager.h"
#include "store/briefings/OVPeerStoreBriefingManager.h"
#include "store/screens/OVPeerStoreTransferHooks.h"
#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Fixture for two kinds of test: the first builds its own store and briefing manager into the
// members, the second goes through the shared store manager and leaves both members null.
class PeerStoreBriefingSharing : public TestAppHomeFixture
{
protected:
    void TearDown() override
    {
        // Row tasks may still be running when a test ends, so they get up to 10 s to finish before
        // anything is destroyed. The manager was built on the raw store pointer and therefore goes
        // before the store.
        if (manager)
            manager->waitForRowTasks(10000);
        manager.reset();
        store.reset();
        TestAppHomeFixture::TearDown();
    }
    // Declared ahead of the manager, so that plain member destruction would also take the manager
    // down first.
    std::unique_ptr<OVPeerStore> store;
    std::unique_ptr<OVPeerStoreBriefingManager> manager;
};

TEST_F(PeerStoreBriefingSharing, ThePeerSeesTheRowAndFetchesAPackageThatUnzips)
{
    // The first port is this process's, the second goes to the peer program. This store's
    // configuration lists both, and the peer is told the same pair in reverse order.
    const QList<quint16> ports = PeerStoreTestSupport::freeUdpPorts(2);
    const quint16 own = ports.at(0);
    const quint16 other = ports.at(1);
    OVError error;
    store = OVPeerStore::open(PeerStoreTestSupport::configuration(appHome().path(QStringLiteral("sharingStore")), QStringLiteral("iPad A"), own, ports),
                              &error);
    ASSERT_TRUE(store && store->startSync(&error)) << error.description().toStdString();
    auto subscription = store->registerSubscription(QStringLiteral("SELECT * FROM OrvantaBriefings"));
    manager = std::make_unique<OVPeerStoreBriefingManager>(store.get());
    OVPreferences::sharedInstance()->setSignedInUser(QStringLiteral("crew1"));

    OVManagedObjectContext *main = OVPersistency::sharedPersistency()->managedObjectContext();
    Briefing *b = Briefing::insertNewObjectInContext(main);
    b->setOvID(QStringLiteral("OVSHARE"));
    b->setServerPath(QStringLiteral("DAXYZ_XY1_F2403050600"));
    b->setState(BriefingState::ActiveMaster);
    b->setIsUUpdate(false);
    b->setPackageHash(QStringLiteral("sharehash"));
    b->setStateChangeDate(OVDateFormatter::synchronizer20DateFormatterCreateDateFromString("2024-03-05 06:00:00"));
    BriefingDescription *description = BriefingDescription::insertNewObjectInContext(main);
    description->setOvID(b->ovID());
    description->setMasterUser(QStringLiteral("crew1"));
    b->setBriefingDescription(description);
    description->setCurrentBriefing(b);
    // The package must agree with itself: eff.xml names metar.txt, and metar.txt is packed beside
    // it.
    const QByteArray data = transferBriefingPackage(appHome().path(QStringLiteral("scratch")),
                                                    {{QStringLiteral("eff.xml"), transferBriefingEffXml({QStringLiteral("metar.txt")})},
                                                     {QStringLiteral("metar.txt"), "EDDF 050620Z"}});
    QDir().mkpath(QFileInfo(BriefingPackage::localPath(b)).absolutePath());
    ASSERT_TRUE(FixtureBuilders::writeFile(BriefingPackage::localPath(b), data));
    b->setLocalURL_(BriefingPackage::localPath(b));
    ASSERT_TRUE(BriefingPackage::expandArchiveWithError(b, &error)) << error.description().toStdString();
    // The store identifier is set before the save, so that it is saved with the briefing.
    OVPeerStoreBriefingManager::ensurePeerStoreID(b);
    ASSERT_TRUE(main->save());

    manager->updateBriefingValuesInPeerStoreWith(b);
    // Publishing is waited for in two stages: first the queue's operations, then the row tasks. In
    // this order a row task started by a late operation is waited for too.
    ASSERT_TRUE(TestWait::until([&] { return manager->operationQueue()->operationCount() == 0; }, 20000));
    ASSERT_TRUE(manager->waitForRowTasks(20000));

    TransferPeerProcess peer({QStringLiteral("--user"), QStringLiteral("crew2")});
    ASSERT_TRUE(peer.isReady());
    peer.command(QStringLiteral("store-open %1 %2").arg(other).arg(own));
    ASSERT_FALSE(peer.waitFor(QStringLiteral("store-ready"), 10000).isEmpty());
    // The row's identifier is ovID, a hyphen and serverPath: "OVSHARE" and
    // "DAXYZ_XY1_F2403050600".
    const QString id = QStringLiteral("OVSHARE-DAXYZ_XY1_F2403050600");
    QString seen;
    QElapsedTimer clock;
    clock.start();
    // The row may reach the peer late, or first in an earlier form, so each pass asks again and
    // keeps the last answer. The loop ends on state 2 with master crew1; after 20 s it gives up
    // and the comparison below shows what was last seen.
    while (clock.elapsed() < 20000 && !seen.endsWith(QStringLiteral(" 2 crew1"))) {
        TestWait::processEventsFor(200);
        peer.command(QStringLiteral("store-row ") + id);
        seen = peer.waitFor(QStringLiteral("store-row ") + id, 5000);
    }
    ASSERT_EQ(seen, QStringLiteral("store-row %1 2 crew1").arg(id));
    peer.command(QStringLiteral("store-fetch ") + id);
    QString fetched;
    // The wait is cut into slices of 100 ms, so that this process, which holds the package, can
    // handle its own events between them. "store-fetch" also matches the start of "store-fetched";
    // the next check tells success from another answer.
    ASSERT_TRUE(TestWait::until([&] {
        fetched = peer.waitFor(QStringLiteral("store-fetch"), 100);
        return !fetched.isEmpty();
    }, 30000));
    ASSERT_TRUE(fetched.startsWith(QStringLiteral("store-fetched "))) << fetched.toStdString();
    // The path is the second word of the answer, so it must hold no space.
    const QString path = fetched.section(QLatin1Char(' '), 1, 1);
    QProcess unzip;
    // With -t, unzip reads the entries and checks their checksums without extracting them; exit
    // code 0 means that it found no error.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-t"), path});
    ASSERT_TRUE(unzip.waitForFinished(20000));
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAll().toStdString();
    peer.command(QStringLiteral("store-close"));
    peer.command(QStringLiteral("quit"));
}

TEST_F(PeerStoreBriefingSharing, TheStoreManagerMakesTheFullManagerWhoseLiveQueryReportsChanges)
{
    const quint16 port = PeerStoreTestSupport::freeUdpPorts(1).at(0);
    const QString folder = appHome().path(QStringLiteral("managedStore"));
    transferUseLocalPeerStore(folder, port);
    OVAppRoot::fillSeams(OVAppRoot::SeamsOf::store);
    OVPreferences *preferences = OVPreferences::sharedInstance();
    preferences->setSignedInUser(QStringLiteral("crew1"));
    preferences->setString(QStringLiteral("orvanta-test-app"), QStringLiteral("peerStoreAppID"));
    preferences->setString(QStringLiteral("crew-shared-key"), QStringLiteral("peerStoreSharedKey"));
    preferences->setPeerStoreEnabled(true);
    OVPeerStoreManager::shared()->start();
    // The briefing manager is made some time after start() is called, so it is null until then.
    ASSERT_TRUE(TestWait::until([] { return OVPeerStoreBriefingManager::ofStoreManager() != nullptr; }));
    OVPeerStoreBriefingManager *briefings = OVPeerStoreBriefingManager::ofStoreManager();
    QList<QPair<int, int>> changes;
    QObject::connect(briefings, &OVPeerStoreBriefingManager::briefingQueryChanged, briefings,
                     [&](int changed, int removed) { changes << qMakePair(changed, removed); });
    // Waiting for the first delivery before inserting anything lets the later counts start from a
    // result that is already known.
    ASSERT_TRUE(TestWait::until([&] { return bool(briefings->peerStoreLiveQuery()) && briefings->liveQueryDeliveries() > 0; }));
    const auto subscription = briefings->subscription();
    ASSERT_TRUE(subscription);
    OVPeerStore *instance = OVPeerStoreManager::shared()->peerStore();
    for (const char *id : {"A-1", "B-1"})
        instance->execute(QStringLiteral("INSERT INTO OrvantaBriefings DOCUMENTS (:doc) ON ID CONFLICT DO MERGE"),
                          {{"doc", QVariantMap{{"_id", id}, {"state", "3"}}}});
    ASSERT_TRUE(TestWait::until([&] { return !changes.isEmpty() && changes.last().first == 2; }));
    // A reload starts over: its first delivery counts every row again; the subscription stays.
    changes.clear();
    OVPeerStoreManager::shared()->reloadPeerStoreCollections();
    ASSERT_TRUE(TestWait::until([&] { return changes.size() == 1; }));
    EXPECT_EQ(changes.first(), qMakePair(2, 0));
    EXPECT_EQ(briefings->subscription(), subscription);
    // The result goes from A-1, B-1 to B-1 alone. Place 0 now holds a different row, which is one
    // change, and place 1 is gone, which is one removal: (1, 1).
    instance->execute(QStringLiteral("DELETE FROM OrvantaBriefings WHERE _id = :id"), {{"id", "A-1"}});
    ASSERT_TRUE(TestWait::until([&] { return changes.size() == 2; }));
    // The row gone, and the one left moved to its place.
    EXPECT_EQ(changes.last(), qMakePair(1, 1));
    // An unchanged result hands nothing on.
    instance->execute(QStringLiteral("UPDATE OrvantaBriefings SET state = :s WHERE _id = :id"), {{"s", "3"}, {"id", "B-1"}});
    // A delivery that must not come cannot be waited for, so events run for 300 ms and the count
    // has to stay at 2.
    TestWait::processEventsFor(300);
    EXPECT_EQ(changes.size(), 2);

    // These are process-wide and would carry over into the next test. The shared manager goes
    // first, while the hooks, makers and configuration it was started with are still in place.
    OVPeerStoreManager::resetShared();
    OVPeerStoreManager::setHooks(nullptr);
    OVPeerStoreCollectionMakers::shared() = {};
    OVPeerStoreManager::setConfigurationProvider({});
}

} // namespace
