/*
 * Feeds hand-made network paths to the shared path monitor and checks what the reachability
 * classes make of them: handler calls, status answers and the posted notification. Separate tests
 * cover the flag mapping, the SSID lookup and the route table parser, which need no path. Reports
 * arrive asynchronously, so a test waits for a call count, or lets events run for a while when it
 * expects silence. The monitor is shared by the whole process, so the fixture detaches it from the
 * system first and puts the saved path back at the end.
 */
#include "network/OVInternetReachability.h"
#include "network/OVReachability.h"
#include "network/OVSSID.h"
#include "platform/foundation/OVDispatchQueue.h"
#include "platform/foundation/OVFirstPaintGate.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/network/OVNetworkPathMonitor.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace {

using Path = OVNetworkPathMonitor::Path;

bool waitFor(const std::function<bool()> &condition, int milliseconds)
{
    return TestWait::until(condition, milliseconds);
}

void settle(int milliseconds)
{
    TestWait::processEventsFor(milliseconds);
}

// Puts the machine's own path back after each test.
class ReachabilityTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        OVNetworkPathMonitor::shared()->setFollowsSystem(false); // the tests set the path
        m_saved = OVNetworkPathMonitor::shared()->currentPath();
    }
    void TearDown() override
    {
        // The tests' own watchers are locals and already destroyed here, so this last update does
        // not reach their handlers.
        OVNetworkPathMonitor::shared()->updatePath(m_saved);
        TestAppHomeFixture::TearDown();
    }
    Path m_saved;
};

TEST_F(ReachabilityTest, HandlerHearsEveryUpdateOnItsOwnQueue)
{
    // A known starting path fixes the first report at 0, whatever network the machine has.
    OVNetworkPathMonitor::shared()->updatePath({true, false});
    std::mutex mutex;
    QList<int> heard;
    // Starts true and can only drop to false, so a single call off the queue is remembered.
    bool onQueue = true;
    OVInternetReachability *watcher = nullptr;
    OVInternetReachability reachability([&](OVInternetReachabilityStatus status) {
        std::lock_guard lock(mutex);
        heard << int(status);
        if (watcher && !watcher->queue()->isCurrent())
            onQueue = false;
    });
    watcher = &reachability;
    // Takes the lock afresh for each poll and lets it go, so the handler can append between polls.
    auto count = [&] { std::lock_guard lock(mutex); return heard.size(); };
    // The report of the starting path must be in before the path changes, or the order of entries
    // below would not be fixed.
    ASSERT_TRUE(waitFor([&] { return count() == 1; }, 2000));

    OVNetworkPathMonitor::shared()->updatePath({false, false});
    OVNetworkPathMonitor::shared()->updatePath({true, false});
    // The repeated path is intended: the handler hears updates, not just changes, so this one adds
    // a fourth entry.
    OVNetworkPathMonitor::shared()->updatePath({true, false});
    ASSERT_TRUE(waitFor([&] { return count() == 4; }, 2000));
    std::lock_guard lock(mutex);
    // Here 0 is reachable and 1 is not: the start gives 0, the lost path 1, its return 0 and the
    // repeat 0 again.
    EXPECT_EQ(heard, (QList<int>{0, 1, 0, 0}));
    EXPECT_TRUE(onQueue);
}

TEST_F(ReachabilityTest, StoppedMonitorIsSilent)
{
    std::atomic<int> calls = 0;
    OVInternetReachability reachability([&](OVInternetReachabilityStatus) { ++calls; });
    ASSERT_TRUE(waitFor([&] { return calls == 1; }, 2000));
    reachability.stopMonitoring();
    OVNetworkPathMonitor::shared()->updatePath({false, false});
    // Silence has no condition to wait for, so a late call gets 100 ms to show itself.
    settle(100);
    EXPECT_EQ(calls, 1);
}

TEST_F(ReachabilityTest, AWatchMadeBeforeTheFirstPaintStartsAfterItAndAnswersMeanwhile)
{
    OVNetworkPathMonitor::shared()->updatePath({false, false});
    // From here until firstPaintDone() a new watch is held back, so the gate has to close before
    // the watchers are built.
    OVFirstPaintGate::awaitFirstPaint();
    std::atomic<int> calls = 0;
    std::atomic<int> last = -1;
    OVInternetReachability reachability([&](OVInternetReachabilityStatus status) {
        // Stored before the count goes up, so whoever sees the new count also sees the status that
        // belongs to it.
        last = int(status);
        ++calls;
    });
    std::atomic<int> stoppedCalls = 0;
    // One watcher is stopped and the next destroyed while both are still held back; they share a
    // counter that has to stay at 0.
    OVInternetReachability stopped([&](OVInternetReachabilityStatus) { ++stoppedCalls; });
    stopped.stopMonitoring();
    auto dropped = std::make_unique<OVInternetReachability>([&](OVInternetReachabilityStatus) { ++stoppedCalls; });
    dropped.reset();

    // Not watching yet, but asked it tells the path as it is.
    EXPECT_EQ(reachability.status(), OVInternetReachabilityStatus::notReachable);
    OVNetworkPathMonitor::shared()->updatePath({true, true});
    EXPECT_EQ(reachability.status(), OVInternetReachabilityStatus::reachable);
    EXPECT_TRUE(reachability.isCellular());
    settle(50);
    EXPECT_EQ(calls, 0);

    // The first paint starts the watch: it reports the path it starts on, then every change.
    OVFirstPaintGate::firstPaintDone();
    // One call, not two: the path change made while the watch was held back is not replayed, only
    // the current path is reported.
    ASSERT_TRUE(waitFor([&] { return calls == 1; }, 2000));
    EXPECT_EQ(last, int(OVInternetReachabilityStatus::reachable));
    OVNetworkPathMonitor::shared()->updatePath({false, false});
    ASSERT_TRUE(waitFor([&] { return calls == 2; }, 2000));
    EXPECT_EQ(last, int(OVInternetReachabilityStatus::notReachable));
    // One stopped or gone before then never starts.
    settle(50);
    EXPECT_EQ(stoppedCalls, 0);
}

TEST_F(ReachabilityTest, NetworkTextFollowsThePath)
{
    OVInternetReachability reachability;
    // Wi-Fi and cellular both have status 0; the text and isCellular() tell them apart.
    const struct { Path path; const char *text; int status; bool cellular; } cases[] = {
        {{true, false}, "wifi", 0, false},
        {{true, true}, "cellular", 0, true},
        {{false, false}, "disconnected", 1, false},
    };
    for (const auto &c : cases) {
        OVNetworkPathMonitor::shared()->updatePath(c.path);
        EXPECT_EQ(reachability.stringForReachability(), QString::fromUtf8(c.text));
        EXPECT_EQ(int(reachability.status()), c.status);
        EXPECT_EQ(reachability.isCellular(), c.cellular);
    }
}

TEST(ReachabilityFlagsTest, StatusOfFlagSets)
{
    using R = OVReachability;
    // These results are numbered differently from OVInternetReachabilityStatus: 0 is not
    // reachable, 1 reachable and 2 reachable over WWAN. ConnectionRequired alone still gives 1,
    // together with TransientConnection it gives 0, and IsWWAN without Reachable counts for
    // nothing.
    const struct { quint32 flags; int status; } cases[] = {
        {0, 0},
        {R::Reachable, 1},
        {R::Reachable | R::IsWWAN, 2},
        {R::Reachable | R::ConnectionRequired | R::TransientConnection, 0},
        {R::Reachable | R::ConnectionRequired, 1},
        {R::IsWWAN, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(R::status(c.flags, true), c.status) << c.flags;
    // The same flags gave 2 above; with false as second argument they give 0.
    EXPECT_EQ(R::status(R::Reachable | R::IsWWAN, false), 0);
}

TEST_F(ReachabilityTest, FlagsChangedIsPostedOncePerChangeOnTheMainThread)
{
    OVReachability *shared = OVReachability::shared();
    ASSERT_TRUE(shared->isRunning());
    // Delivers what is already queued, so an earlier change is not counted as a post of this test.
    QCoreApplication::processEvents();
    int posts = 0;
    bool onMain = true;
    // The block captures locals by reference, so the token is kept to remove the observer before
    // they go out of scope.
    const int token = OVNotificationCenter::defaultCenter()->addObserver(
        nullptr, QStringLiteral("FlagsChanged"), [&](const OVNotification &) {
            ++posts;
            onMain = onMain && QThread::currentThread() == QCoreApplication::instance()->thread();
        }, shared);
    const Path start = OVNetworkPathMonitor::shared()->currentPath();
    // The opposite of the current path, so the first update is a change on any machine. From a
    // satisfied start it is {false, false}, giving flags 0 and status 0; from an unsatisfied one
    // it gives Reachable and 1.
    const Path other{!start.satisfied, false};
    OVNetworkPathMonitor::shared()->updatePath(other);
    // The same path again leaves the flags as they were, so it must not post.
    OVNetworkPathMonitor::shared()->updatePath(other);
    settle(50);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(shared->reachabilityFlags(), other.satisfied ? quint32(OVReachability::Reachable) : 0u);
    EXPECT_EQ(shared->status(), other.satisfied ? 1 : 0);
    EXPECT_TRUE(onMain);
    OVNotificationCenter::defaultCenter()->removeObserver(token);
}

TEST(SSIDTest, NoNetworkServiceGivesEmptyName)
{
    // These machines run no NetworkManager: the name is empty, never an error or a wait.
    EXPECT_TRUE(OVSSID::fetchSSIDInfo().isEmpty());
}

TEST(NetworkPathMonitorTest, DefaultRouteTable)
{
    const QByteArray header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    // A default route has destination and mask zero and must be up. Flags 0003 are up plus
    // gateway; the last row below has 0002, a gateway that is not up, and the row between is a
    // plain subnet route.
    EXPECT_TRUE(OVNetworkPathMonitor::hasDefaultRoute(header + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"));
    EXPECT_FALSE(OVNetworkPathMonitor::hasDefaultRoute(header + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"));
    EXPECT_FALSE(OVNetworkPathMonitor::hasDefaultRoute(header + "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n"));
    EXPECT_FALSE(OVNetworkPathMonitor::hasDefaultRoute(header));
}

} // namespace
