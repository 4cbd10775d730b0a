// Two devices on loopback: the peer program activates briefings and publishes their rows with the
// package; this process, with the briefings collection's manager following the collection, takes
// the briefing at once while it is free (fetched, imported, then given the state of the row) and
// offers it while it is busy.
#include "TransferPeerProcess.h"
#include "TransferTestSupport.h"

#include "briefings/OVBriefingWorkflow.h"
#include "core/OVAlertPresenter.h"
#include "model/Briefing.h"
#include "model/BriefingDescription.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "peerstore/PeerStoreTestSupport.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/peerstore/OVPeerStore.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "store/OVPeerStoreManager.h"
#include "store/briefings/OVPeerStoreBriefingManager.h"
#include "store/briefings/OVPeerStoreBriefingReceiver.h"
#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "transfer/devices/OVBriefingIOSDeviceCommunication.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Plays the user's side of alerts. A plain alert becomes one line of text; a confirmation leaves
// its title and its completion here, and nothing answers it until the test calls pending. That
// keeps an offer open for as long as the test needs to change the row beneath it.
class TwoDevicesAlerts : public OVAlertPresenter
{
public:
    void showAlertWithTitle(const QString &title, const QString &message) override { alerts << title + QStringLiteral(": ") + message; }
    void confirmWithTitle(const QString &title, const QString &, const QString &, const QString &,
                          std::function<void(bool)> completion) override
    {
        confirmations << title;
        // Holds one completion: a second confirmation would replace the unanswered first, so the
        // test checks that the count is still 1 before it answers.
        pending = std::move(completion);
    }
    void showMessageAlertOnTop() override {}
    QStringList alerts;
    QStringList confirmations;
    std::function<void(bool)> pending;
};

class PeerStoreBriefingReceiveTwoDevices : public TestAppHomeFixture
{
protected:
    void TearDown() override
    {
        // The presenter is a local of the test body and is gone by now, so the global pointer to
        // it is cleared before the waiting below can lead to another alert.
        OVAlertPresenter::setCurrent(nullptr);
        // The peer count is kept by a shared object that outlasts this fixture; put back to 0, it
        // does not make the next test look connected.
        OVPeerStoreManager::shared()->setConnectedPeersCount(0);
        // The manager is still null when an assertion ended the test early. Otherwise its row
        // tasks, which work on the store, get up to ten seconds to end.
        if (manager)
            manager->waitForRowTasks(10000);
        // The manager was built on the bare pointer from store.get(), so it has to go before the
        // store does.
        manager.reset();
        store.reset();
        TestAppHomeFixture::TearDown();
    }
    std::unique_ptr<OVPeerStore> store;
    std::unique_ptr<OVPeerStoreBriefingManager> manager;
};

TEST_F(PeerStoreBriefingReceiveTwoDevices, AFreeDeviceTakesTheActivatedBriefingABusyOneOffersIt)
{
    const QList<quint16> ports = PeerStoreTestSupport::freeUdpPorts(2);
    const quint16 own = ports.at(0);
    const quint16 other = ports.at(1);
    OVError error;
    // Both ports go into the configuration beside this device's own one, so that the two stores on
    // one machine can find each other.
    store = OVPeerStore::open(PeerStoreTestSupport::configuration(appHome().path(QStringLiteral("receiverStore")), QStringLiteral("iPad B"), own, ports),
                              &error);
    ASSERT_TRUE(store && store->startSync(&error)) << error.description().toStdString();
    TwoDevicesAlerts alerts;
    OVAlertPresenter::setCurrent(&alerts);
    OVPreferences::sharedInstance()->setSignedInUser(QStringLiteral("crew2"));

    // A recent briefing of another flight: the device is free, and change sets are looked at.
    OVManagedObjectContext *main = OVPersistency::sharedPersistency()->managedObjectContext();
    Briefing *recent = Briefing::insertNewObjectInContext(main);
    recent->setOvID(QStringLiteral("OTHER"));
    recent->setServerPath(QStringLiteral("OTHER.eff"));
    recent->setState(BriefingState::Ready);
    recent->setIsUUpdate(false);
    BriefingDescription *description = BriefingDescription::insertNewObjectInContext(main);
    description->setOvID(QStringLiteral("OTHER"));
    recent->setBriefingDescription(description);
    description->setCurrentBriefing(recent);
    OVPeerStoreBriefingManager::ensurePeerStoreID(recent);
    ASSERT_TRUE(main->save());

    manager = std::make_unique<OVPeerStoreBriefingManager>(store.get());
    manager->finishInitialCollectionSetup();
    // The live query comes up some time after the set-up call. Waiting for it before the peer
    // starts means that the peer's rows arrive as changes to a collection already being followed.
    ASSERT_TRUE(TestWait::until([&] { return bool(manager->peerStoreLiveQuery()); }, 10000));
    QStringList received;
    int progressShown = 0;
    const int observer = OVNotificationCenter::defaultCenter()->addObserver(
        nullptr, OVPeerStoreManager::peerStoreReceiveBriefingPackageNotification(),
        [&](const OVNotification &n) {
            // One entry for each announcement, so the size of this list tells how many packages
            // have been received.
            received << n.userInfo.value(QStringLiteral("localURL")).toString();
            // The progress display runs until the receipt is announced.
            if (manager->receiver().activeBriefingWorkflow())
                ++progressShown;
        });

    TransferPeerProcess peer({QStringLiteral("--user"), QStringLiteral("crew1")});
    ASSERT_TRUE(peer.isReady());
    // The peer gets the same two ports in mirrored order: its own first, then this device's.
    peer.command(QStringLiteral("store-open %1 %2").arg(other).arg(own));
    ASSERT_FALSE(peer.waitFor(QStringLiteral("store-ready"), 10000).isEmpty());
    ASSERT_TRUE(TestWait::until([&] { return !store->presenceGraph().remotePeers.isEmpty(); }, 20000));
    // The test opened this store itself and not through the shared manager, so it hands over the
    // number of peers by hand, once the presence graph shows one.
    OVPeerStoreManager::shared()->setConnectedPeersCount(int(store->presenceGraph().remotePeers.size()));

    OVBriefingIOSDeviceCommunication::ensurePeerStoreBriefingReceiveObserverRegistered();
    const QString package = appHome().path(QStringLiteral("activated.eff"));
    // The package holds an eff.xml that names metar.txt, and that file with 3 * 1024 * 1024 =
    // 3145728 bytes of one letter.
    const QByteArray data = transferBriefingPackage(appHome().path(QStringLiteral("scratch")),
                                                    {{QStringLiteral("eff.xml"), transferBriefingEffXml({QStringLiteral("metar.txt")})},
                                                     {QStringLiteral("metar.txt"), QByteArray(3 * 1024 * 1024, 'm')}});
    ASSERT_TRUE(FixtureBuilders::writeFile(package, data));
    // The words are the briefing's id, its server path, the state "2" and the package file. Id and
    // path give the row id OVTAKE-TAKE.eff that is looked up below.
    peer.command(QStringLiteral("store-activate OVTAKE TAKE.eff 2 ") + package);
    ASSERT_FALSE(peer.waitFor(QStringLiteral("store-activated"), 10000).isEmpty());
    ASSERT_TRUE(TestWait::until([&] { return !received.isEmpty(); }, 30000));
    // No question was asked: the one local briefing belongs to another flight and is merely ready,
    // so the device counts as free.
    EXPECT_TRUE(alerts.confirmations.isEmpty());
    EXPECT_GT(progressShown, 0);
    EXPECT_TRUE(received.first().endsWith(QStringLiteral("/TAKE.eff")));

    // The import makes the taken briefing local under the row's id, active as "3": this device
    // is not the master's, whatever state the sender held it in. The row's next change keeps it.
    Briefing *taken = nullptr;
    // The announcement does not prove that the import has reached this context, so the lookup is
    // repeated until it finds the briefing.
    ASSERT_TRUE(TestWait::until([&] {
        taken = CoreDataHelper::briefingForPeerStoreID(QStringLiteral("OVTAKE-TAKE.eff"), main);
        return taken != nullptr;
    }, 20000));
    EXPECT_EQ(taken->ovID(), QStringLiteral("OVTAKE"));
    EXPECT_EQ(taken->state(), BriefingState::ActiveNotMaster);
    if (BriefingDescription *takenDescription = taken->briefingDescription())
        takenDescription->setIsMaster(false);
    ASSERT_TRUE(main->save());
    const QString repacked = appHome().path(QStringLiteral("repacked.eff"));
    ASSERT_TRUE(FixtureBuilders::writeFile(repacked, QByteArray(1024, 'r')));
    peer.command(QStringLiteral("store-attach OVTAKE TAKE.eff ") + repacked);
    ASSERT_FALSE(peer.waitFor(QStringLiteral("store-attached"), 10000).isEmpty());
    // That nothing happens cannot be waited for. The changed row gets one second to arrive, and
    // then the state must still be the local one, not the "2" the peer published.
    TestWait::processEventsFor(1000);
    EXPECT_EQ(taken->state(), BriefingState::ActiveNotMaster);

    // Busy now. The next activation is offered; a change of the row while the offer is up shows
    // nothing new; Accept receives.
    peer.command(QStringLiteral("store-activate OVOFFER OFFER.eff 3"));
    ASSERT_FALSE(peer.waitFor(QStringLiteral("store-activated"), 10000).isEmpty());
    // The taken briefing is now active here, which is what turns the second activation into a
    // question.
    ASSERT_TRUE(TestWait::until([&] { return alerts.confirmations.size() == 1; }, 20000));
    EXPECT_EQ(alerts.confirmations.first(), QStringLiteral("A briefing nearby was activated"));
    peer.command(QStringLiteral("store-attach OVOFFER OFFER.eff ") + package);
    ASSERT_FALSE(peer.waitFor(QStringLiteral("store-attached"), 10000).isEmpty());
    TestWait::processEventsFor(1000);
    EXPECT_EQ(alerts.confirmations.size(), 1);
    // Answering true is Accept. The activation carried no package, so what is received now is the
    // one attached while the offer was up.
    alerts.pending(true);
    ASSERT_TRUE(TestWait::until([&] { return received.size() == 2; }, 30000));
    EXPECT_TRUE(received.last().endsWith(QStringLiteral("/OFFER.eff")));

    OVNotificationCenter::defaultCenter()->removeObserver(observer);
    peer.command(QStringLiteral("store-close"));
    peer.command(QStringLiteral("quit"));
}

} // namespace
