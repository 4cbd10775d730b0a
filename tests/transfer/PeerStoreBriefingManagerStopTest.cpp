// Stopping the briefings manager on the main thread while one of its operations waits for the
// main context: the stop serves that wait instead of waiting for the operation (the way a test's
// teardown or the app's logout drops the manager), and the events it serves meanwhile find the
// manager whole.
#include "model/OVPersistency.h"
#include "peerstore/PeerStoreTestSupport.h"
#include "platform/foundation/OVOperationQueue.h"
#include "platform/peerstore/OVPeerStore.h"
#include "platform/store/OVManagedObjectContext.h"
#include "store/briefings/OVPeerStoreBriefingManager.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

// Ends the process with a message when the guarded code has not returned in time: a hang fails
// the test instead of holding the run.
class ManagerStopWatchdog
{
public:
    explicit ManagerStopWatchdog(int seconds)
        : m_thread([this, seconds] {
              std::unique_lock lock(m_mutex);
              if (!m_done.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_finished; })) {
                  std::fprintf(stderr, "stopping the briefings manager deadlocked\n");
                  std::_Exit(3);
              }
          })
    {
    }
    ~ManagerStopWatchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

class PeerStoreBriefingManagerStop : public TestAppHomeFixture
{
};

TEST_F(PeerStoreBriefingManagerStop, AnOperationWaitingForTheMainContextDoesNotHoldTheStop)
{
    const quint16 port = PeerStoreTestSupport::freeUdpPorts(1).at(0);
    OVError error;
    std::unique_ptr<OVPeerStore> store = OVPeerStore::open(
        PeerStoreTestSupport::configuration(appHome().path(QStringLiteral("stopStore")), QStringLiteral("iPad S"), port, {port}), &error);
    ASSERT_TRUE(store) << error.description().toStdString();
    OVManagedObjectContext *main = OVPersistency::sharedPersistency()->managedObjectContext();
    for (int round = 0; round < 3; ++round) {
        auto manager = std::make_unique<OVPeerStoreBriefingManager>(store.get());
        std::atomic<bool> started{false};
        std::atomic<bool> go{false};
        std::atomic<bool> served{false};
        manager->operationQueue()->addOperationWithBlock([&] {
            started = true;
            while (!go)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            main->performBlockAndWait([&] { served = true; });
        });
        ASSERT_TRUE(TestWait::until([&] { return started.load(); }));
        // From here this thread runs no event until the manager is gone: its operation asks for
        // the main context while the stop is under way.
        go = true;
        {
            ManagerStopWatchdog watchdog(30);
            manager.reset();
        }
        EXPECT_TRUE(served) << "round " << round;
    }
}

TEST_F(PeerStoreBriefingManagerStop, ADeliveryServedDuringTheStopFindsTheManagerWhole)
{
    const quint16 port = PeerStoreTestSupport::freeUdpPorts(1).at(0);
    OVError error;
    std::unique_ptr<OVPeerStore> store = OVPeerStore::open(
        PeerStoreTestSupport::configuration(appHome().path(QStringLiteral("stopStore")), QStringLiteral("iPad S"), port, {port}), &error);
    ASSERT_TRUE(store) << error.description().toStdString();
    auto manager = std::make_unique<OVPeerStoreBriefingManager>(store.get());
    manager->finishInitialCollectionSetup();
    ASSERT_TRUE(TestWait::until([&] { return manager->liveQueryDeliveries() >= 1; }));
    std::atomic<bool> started{false};
    std::atomic<bool> go{false};
    manager->operationQueue()->addOperationWithBlock([&] {
        started = true;
        for (int waited = 0; !go && waited < 20000; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    ASSERT_TRUE(TestWait::until([&] { return started.load(); }));
    // Another device activates a briefing; the delivery of its row comes while the stop waits
    // for the operation, which goes on once the delivery has been served.
    ASSERT_TRUE(store->execute(QStringLiteral("INSERT INTO OrvantaBriefings DOCUMENTS (:doc) ON ID CONFLICT DO MERGE"),
                               {{QStringLiteral("doc"), QVariantMap{{QStringLiteral("_id"), QStringLiteral("OV-P-p")},
                                                                    {QStringLiteral("ovID"), QStringLiteral("OV-P")},
                                                                    {QStringLiteral("serverPath"), QStringLiteral("p")},
                                                                    {QStringLiteral("state"), QStringLiteral("2")},
                                                                    {QStringLiteral("isCurrentBriefing"), true}}}},
                               &error))
        << error.description().toStdString();
    int deliveries = 0;
    QObject::connect(manager.get(), &OVPeerStoreCollectionManager::liveQueryDelivered, [&] {
        ++deliveries;
        go = true;
    });
    {
        ManagerStopWatchdog watchdog(30);
        manager.reset();
    }
    EXPECT_EQ(deliveries, 1);
}

} // namespace
