// Two devices on loopback hand an active briefing over through the store, both sides the app's
// own: this process publishes its active briefing through the briefings manager (row, hash and
// attachment as the app writes them); the peer program follows the collection with the app's
// receiving side and imports what it fetches.
#include "TransferPeerProcess.h"
#include "TransferTestSupport.h"

#include "briefings/model/BriefingPackage.h"
#include "core/OVDateFormatter.h"
#include "core/OVUtilities.h"
#include "model/Briefing.h"
#include "model/BriefingDescription.h"
#include "model/OVPersistency.h"
#include "peerstore/PeerStoreTestSupport.h"
#include "platform/foundation/OVOperationQueue.h"
#include "platform/peerstore/OVPeerStore.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "store/briefings/OVPeerStoreBriefingManager.h"
#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

class PeerStoreHandOverTwoDevices : public TestAppHomeFixture
{
protected:
    void TearDown() override
    {
        if (manager)
            manager->waitForRowTasks(10000);
        manager.reset();
        store.reset();
        TestAppHomeFixture::TearDown();
    }
    std::unique_ptr<OVPeerStore> store;
    std::unique_ptr<OVPeerStoreBriefingManager> manager;
};

// Asks the peer for its briefings until one line matches (or the time is up).
QString peerStoreHandOverWaitForBriefing(TransferPeerProcess &peer, const QString &line, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        peer.command(QStringLiteral("briefing-list"));
        QString seen;
        while (!(seen = peer.waitFor(QStringLiteral("briefing"), 2000)).isEmpty() && seen != QLatin1String("briefing-list-end"))
            if (seen.startsWith(line))
                return seen;
        TestWait::processEventsFor(300);
    }
    return QString();
}

TEST_F(PeerStoreHandOverTwoDevices, ADeviceWithoutBriefingsImportsTheSharedBriefingForAnotherMaster)
{
    const QList<quint16> ports = PeerStoreTestSupport::freeUdpPorts(2);
    const quint16 own = ports.at(0);
    const quint16 other = ports.at(1);
    OVError error;
    store = OVPeerStore::open(PeerStoreTestSupport::configuration(appHome().path(QStringLiteral("senderStore")), QStringLiteral("iPad A"), own, ports),
                              &error);
    ASSERT_TRUE(store && store->startSync(&error)) << error.description().toStdString();
    auto subscription = store->registerSubscription(QStringLiteral("SELECT * FROM OrvantaBriefings"));
    manager = std::make_unique<OVPeerStoreBriefingManager>(store.get());
    OVPreferences::sharedInstance()->setSignedInUser(QStringLiteral("crew1"));

    // The active briefing of this device, downloaded once (its hash is that of the server's
    // package) and unpacked into its working folder since.
    OVManagedObjectContext *main = OVPersistency::sharedPersistency()->managedObjectContext();
    const QByteArray original = transferBriefingPackage(appHome().path(QStringLiteral("scratch")),
                                                        {{QStringLiteral("eff.xml"), transferBriefingEffXml({QStringLiteral("metar.txt")})},
                                                         {QStringLiteral("metar.txt"), "EDDF 050620Z handed over"}});
    Briefing *b = Briefing::insertNewObjectInContext(main);
    b->setOvID(QStringLiteral("OVHAND"));
    b->setServerPath(QStringLiteral("DAXYZ_XY7_F2403050600"));
    b->setState(BriefingState::ActiveMaster);
    b->setIsUUpdate(false);
    b->setPackageHash(OVUtilities::md5FromData(original));
    b->setStateChangeDate(OVDateFormatter::synchronizer20DateFormatterCreateDateFromString("2024-03-05 06:00:00"));
    BriefingDescription *description = BriefingDescription::insertNewObjectInContext(main);
    description->setOvID(b->ovID());
    description->setMasterUser(QStringLiteral("crew1"));
    description->setIsMaster(true);
    b->setBriefingDescription(description);
    description->setCurrentBriefing(b);
    QDir().mkpath(QFileInfo(BriefingPackage::localPath(b)).absolutePath());
    ASSERT_TRUE(FixtureBuilders::writeFile(BriefingPackage::localPath(b), original));
    b->setLocalURL_(BriefingPackage::localPath(b));
    ASSERT_TRUE(BriefingPackage::expandArchiveWithError(b, &error)) << error.description().toStdString();
    OVPeerStoreBriefingManager::ensurePeerStoreID(b);
    ASSERT_TRUE(main->save());

    // The other device holds no briefing at all: it takes this one at once.
    TransferPeerProcess peer({QStringLiteral("--user"), QStringLiteral("crew2")});
    ASSERT_TRUE(peer.isReady());
    peer.command(QStringLiteral("store-open %1 %2").arg(other).arg(own));
    ASSERT_FALSE(peer.waitFor(QStringLiteral("store-ready"), 10000).isEmpty());
    peer.command(QStringLiteral("store-receive"));
    ASSERT_FALSE(peer.waitFor(QStringLiteral("store-receiving"), 10000).isEmpty());
    ASSERT_TRUE(TestWait::until([&] { return !store->presenceGraph().remotePeers.isEmpty(); }, 20000));
    ASSERT_FALSE(peer.waitFor(QStringLiteral("store-peers 1"), 20000).isEmpty());

    manager->updateBriefingValuesInPeerStoreWith(b);
    ASSERT_TRUE(TestWait::until([&] { return manager->operationQueue()->operationCount() == 0; }, 20000));
    ASSERT_TRUE(manager->waitForRowTasks(20000));

    // The row announces the hash of the bytes it carries, and the import takes them.
    const QString id = QStringLiteral("OVHAND-DAXYZ_XY7_F2403050600");
    const QString package = peer.waitFor(QStringLiteral("store-package ") + id, 60000);
    ASSERT_FALSE(package.isEmpty()) << peer.events().join('\n').toStdString();
    const auto row = store->execute(QStringLiteral("SELECT * FROM OrvantaBriefings WHERE _id = :id"), {{"id", id}});
    ASSERT_TRUE(row && !row->items.isEmpty());
    EXPECT_EQ(package.section(QLatin1Char(' '), 2), row->items.first().value().value(QStringLiteral("packageHash")).toString());
    // Active on the other device, which is not the master's: "3", never a second "2".
    EXPECT_FALSE(peerStoreHandOverWaitForBriefing(peer, QStringLiteral("briefing OVHAND 3"), 30000).isEmpty())
        << peer.events().join('\n').toStdString();
    EXPECT_FALSE(peer.hasSeen(QStringLiteral("briefing OVHAND 2")));

    peer.command(QStringLiteral("store-close"));
    peer.command(QStringLiteral("quit"));
}

} // namespace
