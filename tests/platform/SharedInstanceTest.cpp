/*
 * Checks the life of instances made through OVSharedInstance<T>: made once on first use, dropped
 * in reverse order of making, kept when made for the process, and stopped when a maker asks for
 * itself. The small types serve as distinct template arguments and report through two globals, a
 * list of names filled by destructors and hooks and a counter raised by a constructor. Both
 * globals outlive a test, so a test that reads one clears it first.
 */
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVSharedInstance.h"
#include "support/TestAppHome.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Who was dropped, in order; each kind below records itself when destroyed.
QStringList &dropped()
{
    static QStringList names;
    return names;
}

// Atomic because a second construction, the very thing the race test looks for, could run on
// another thread at the same moment.
std::atomic<int> g_sharedInstanceTestMade{0};

struct SharedFirst
{
    ~SharedFirst() { dropped() << QStringLiteral("first"); }
};

// Its construction uses the first: it must go before the first does.
struct SharedSecond
{
    // The first is complete before this constructor ends, so it counts as made earlier. One get()
    // for the second therefore registers two instances.
    SharedSecond() { OVSharedInstance<SharedFirst>::get([] { return new SharedFirst; }); }
    ~SharedSecond() { dropped() << QStringLiteral("second"); }
};

struct SharedForProcess
{
};

class SharedWorkerObject : public QObject
{
public:
    SharedWorkerObject() { ++g_sharedInstanceTestMade; }
};

struct SharedAskingForItself
{
    SharedAskingForItself() { OVSharedInstance<SharedAskingForItself>::get([] { return new SharedAskingForItself; }); }
};

using SharedInstance = TestAppHomeFixture;

TEST_F(SharedInstance, MadeOnceEvenWhenThreadsRaceAndAQObjectBelongsToTheMainThread)
{
    g_sharedInstanceTestMade = 0;
    std::vector<SharedWorkerObject *> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] {
            seen[i] = OVSharedInstance<SharedWorkerObject>::get([] { return new SharedWorkerObject; });
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(g_sharedInstanceTestMade.load(), 1);
    for (SharedWorkerObject *instance : seen)
        EXPECT_EQ(instance, seen.front());
    // A QObject starts out in the thread that constructs it, here possibly a worker that has
    // already ended.
    EXPECT_EQ(seen.front()->thread(), QCoreApplication::instance()->thread());
    EXPECT_EQ(OVSharedInstance<SharedWorkerObject>::peek(), seen.front());
}

TEST_F(SharedInstance, RegistryDropsTheLatestMadeFirstThenRunsHooksAndKeepsProcessInstances)
{
    dropped().clear();
    SharedForProcess *kept = OVSharedInstance<SharedForProcess>::getForProcess([] { return new SharedForProcess; });
    // Counted after the process instance exists, so the difference of 2 below comes from the
    // second and first alone.
    const int before = OVSharedInstances::registeredCount();
    OVSharedInstance<SharedSecond>::get([] { return new SharedSecond; });
    EXPECT_EQ(OVSharedInstances::registeredCount(), before + 2);
    const int token = OVSharedInstances::addResetHook([] { dropped() << QStringLiteral("hook"); });

    TestAppHome::runResetHooks();
    OVSharedInstances::removeResetHook(token);
    EXPECT_EQ(dropped(), (QStringList{"second", "first", "hook"}));
    EXPECT_EQ(OVSharedInstances::registeredCount(), 0);
    EXPECT_EQ(OVSharedInstance<SharedFirst>::peek(), nullptr);
    EXPECT_EQ(OVSharedInstance<SharedForProcess>::peek(), kept);

    // The next use makes a new one, registered again.
    OVSharedInstance<SharedFirst>::get([] { return new SharedFirst; });
    EXPECT_EQ(OVSharedInstances::registeredCount(), 1);
    OVSharedInstance<SharedFirst>::reset();
    EXPECT_EQ(OVSharedInstances::registeredCount(), 0);
}

TEST_F(SharedInstance, AMakerThatAsksForItsOwnInstanceStopsWithItsName)
{
    // The threadsafe style runs the test binary anew for the child process instead of only forking
    // it, which matters once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(OVSharedInstance<SharedAskingForItself>::get([] { return new SharedAskingForItself; }),
                 "SharedAskingForItself.*being made");
}

}
