/*
 * Checks operation queues, serial dispatch queues and dispatch to the main thread, using real
 * threads. Work writes its label to a locked Journal or sets atomics, and the tests wait for the
 * queue or run the GUI thread's event loop before they judge the outcome. Several tests suspend a
 * queue while operations and dependencies are put together, since an added operation may otherwise
 * start at once. LaterOperation keeps its place in a queue until a dispatch queue ends it, and
 * ThreadNotingOperation also notes where it was started.
 */
#include "platform/foundation/OVBlockOperation.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVDispatchQueue.h"
#include "platform/foundation/OVOperationQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>

namespace {

// Gives up after five seconds and returns the condition's last value, so work that does not arrive
// fails an expectation instead of hanging the test.
bool processEventsUntil(const std::function<bool()> &condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// Records the order in which work ran, from any thread.
struct Journal
{
    QMutex mutex;
    QStringList entries;
    void add(const QString &entry)
    {
        QMutexLocker lock(&mutex);
        entries.append(entry);
    }
    // Returns a copy made under the lock, so a caller can compare it while other threads go on
    // adding.
    QStringList all()
    {
        QMutexLocker lock(&mutex);
        return entries;
    }
};

// The label is noted after the sleep, so the journal shows the order in which operations ended,
// not started. The block refers to the journal, which must outlive the run, but has its own copy
// of the label.
std::shared_ptr<OVBlockOperation> recording(Journal &journal, const QString &label, int sleepMs = 0)
{
    auto operation = OVBlockOperation::blockOperationWithBlock([&journal, label, sleepMs] {
        if (sleepMs)
            QThread::msleep(sleepMs);
        journal.add(label);
    });
    operation->setName(label);
    return operation;
}

// Ends its work later on a serial queue of its own, as a network operation would.
class LaterOperation : public OVOperation
{
public:
    explicit LaterOperation(OVDispatchQueue *queue) : m_queue(queue) {}
    bool isAsynchronous() const override { return true; }
    void start() override
    {
        // A cancelled operation still has to become finished here, as no later step would do it
        // and anything waiting for it would stay blocked.
        if (isCancelled()) {
            setFinished(true);
            return;
        }
        setExecuting(true);
        m_queue->after(30, [this] {
            // Set before finish(), because finish() releases waiting threads and dependent
            // operations, and those read this flag.
            ended = true;
            finish();
        });
    }
    std::atomic<bool> ended{false};

private:
    // Not owned: the dispatch queue has to outlive the operation's delayed work, so the tests
    // declare it first.
    OVDispatchQueue *m_queue;
};

}

TEST(FoundationOperationQueue, DependenciesHoldBackAnOperationUntilAllHaveFinished)
{
    Journal journal;
    OVOperationQueue queue;
    OVOperationQueue other;
    auto slow = recording(journal, "slow", 60);
    auto fast = recording(journal, "fast");
    auto elsewhere = recording(journal, "elsewhere", 30);
    auto last = recording(journal, "last");
    last->addDependency(slow);
    last->addDependency(fast);
    last->addDependency(elsewhere);
    EXPECT_FALSE(last->isReady());

    // The operation named last is handed over first, so only its dependencies can hold it back.
    // One of them runs in the other queue, yet waiting for this queue is enough: last cannot
    // finish before elsewhere has.
    queue.addOperations({last, slow, fast});
    other.addOperation(elsewhere);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(journal.all().size(), 4);
    EXPECT_EQ(journal.all().last(), QStringLiteral("last"));
    EXPECT_TRUE(last->isFinished());
    EXPECT_EQ(queue.operationCount(), 0);
}

TEST(FoundationOperationQueue, CancellingBeforeStartFinishesWithoutRunning)
{
    Journal journal;
    OVOperationQueue queue;
    queue.setSuspended(true);
    auto cancelled = recording(journal, "cancelled");
    std::atomic<int> completions{0};
    cancelled->setCompletionBlock([&] { ++completions; });
    auto dependent = recording(journal, "dependent");
    dependent->addDependency(cancelled);
    auto waiting = recording(journal, "waiting");
    auto never = recording(journal, "never");
    waiting->addDependency(never); // never added to any queue
    queue.addOperations({cancelled, dependent, waiting});

    cancelled->cancel();
    waiting->cancel(); // a cancelled operation no longer waits for its dependencies
    EXPECT_TRUE(waiting->isReady());
    EXPECT_FALSE(cancelled->isFinished()) << "a suspended queue starts nothing";
    queue.setSuspended(false);
    queue.waitUntilAllOperationsAreFinished();

    EXPECT_TRUE(cancelled->isFinished());
    EXPECT_TRUE(waiting->isFinished());
    // Cancelling skips the block but still finishes the operation: its completion block runs once,
    // and the dependent operation is released and becomes the journal's only entry.
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(journal.all(), QStringList{"dependent"});
}

TEST(FoundationOperationQueue, CancelAllLeavesRunningWorkAndDropsTheRest)
{
    Journal journal;
    OVOperationQueue queue;
    // With one place, the five operations added below stay queued behind the running one.
    queue.setMaxConcurrentOperationCount(1);
    std::atomic<bool> started{false};
    auto running = OVBlockOperation::blockOperationWithBlock([&] {
        started = true;
        QThread::msleep(50);
        journal.add("running");
    });
    queue.addOperation(running);
    for (int i = 0; i < 5; ++i)
        queue.addOperation(recording(journal, QString::number(i)));
    // Cancelling must come after the first block has begun; otherwise that operation could be
    // dropped too and the journal would stay empty.
    while (!started)
        QThread::msleep(1);
    queue.cancelAllOperations();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(journal.all(), QStringList{"running"});
}

TEST(FoundationOperationQueue, WidthBoundsConcurrencyAndWidthOneKeepsOrder)
{
    for (int width : {1, 3}) {
        SCOPED_TRACE(width);
        Journal journal;
        OVOperationQueue queue;
        queue.setMaxConcurrentOperationCount(width);
        EXPECT_EQ(queue.maxConcurrentOperationCount(), width);
        std::atomic<int> active{0};
        std::atomic<int> peak{0};
        QStringList expected;
        for (int i = 0; i < 12; ++i) {
            const QString label = QString::number(i);
            expected.append(label);
            queue.addOperationWithBlock([&, label] {
                const int now = ++active;
                int seen = peak;
                // Raises peak to now unless it is already as high. A failed exchange reloads seen:
                // with now 3 and seen 1, if another thread has stored 2, the exchange fails, seen
                // becomes 2 and the next round stores 3.
                while (now > seen && !peak.compare_exchange_weak(seen, now)) {
                }
                QThread::msleep(5);
                journal.add(label);
                --active;
            });
        }
        queue.waitUntilAllOperationsAreFinished();
        // An upper bound only, since how many blocks really overlap depends on the threads at
        // hand. For the same reason the order of ends is compared only for width 1.
        EXPECT_LE(peak, width);
        EXPECT_EQ(journal.all().size(), 12);
        if (width == 1) {
            EXPECT_EQ(journal.all(), expected);
        }
    }
}

TEST(FoundationOperationQueue, MainQueueRunsOperationsOnTheGuiThread)
{
    QThread *gui = QCoreApplication::instance()->thread();
    std::atomic<bool> onGui{false};
    std::atomic<bool> onWorker{false};
    std::atomic<OVOperationQueue *> seenQueue{nullptr};
    OVOperationQueue worker;
    worker.addOperationWithBlock([&] {
        onWorker = QThread::currentThread() != gui;
        // Handing work to the main queue from a worker, as a finished download would.
        OVOperationQueue::mainQueue()->addOperationWithBlock([&] {
            onGui = QThread::currentThread() == gui;
            seenQueue = OVOperationQueue::currentQueue();
        });
    });
    // The order of the two waits matters: once the worker queue is done, the main queue surely
    // holds its operation. The second wait is made on the GUI thread itself and still has to get
    // that operation run there.
    worker.waitUntilAllOperationsAreFinished();
    OVOperationQueue::mainQueue()->waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(onWorker);
    EXPECT_TRUE(onGui);
    EXPECT_EQ(seenQueue.load(), OVOperationQueue::mainQueue());
    EXPECT_EQ(OVOperationQueue::currentQueue(), nullptr);
}

TEST(FoundationOperationQueue, AsynchronousOperationHoldsItsPlaceUntilItFinishes)
{
    OVDispatchQueue network(QStringLiteral("network"));
    OVOperationQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    auto later = std::make_shared<LaterOperation>(&network);
    std::atomic<bool> endedBeforeNext{false};
    std::atomic<int> completions{0};
    later->setCompletionBlock([&] { ++completions; });
    queue.setSuspended(true);
    // Added ahead of the operation it depends on, in a queue of width 1, so it is the dependency
    // and not the order of adding that puts it second.
    auto next = queue.addOperationWithBlock([&] { endedBeforeNext = later->ended.load(); });
    queue.addOperation(later);
    next->addDependency(later);
    queue.setSuspended(false);

    later->waitUntilFinished();
    // Read straight after the wait: the completion block has run by the time waitUntilFinished()
    // returns.
    EXPECT_EQ(completions, 1);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(endedBeforeNext);
    EXPECT_FALSE(later->isExecuting());

    // Re-adding a finished operation, or one already queued, is refused.
    EXPECT_FALSE(queue.addOperation(later));
    auto held = std::make_shared<OVBlockOperation>();
    // Suspended so that the second add meets an operation that is still queued, not one that has
    // already finished.
    queue.setSuspended(true);
    EXPECT_TRUE(queue.addOperation(held));
    EXPECT_FALSE(queue.addOperation(held));
    queue.setSuspended(false);
    queue.waitUntilAllOperationsAreFinished();
}

// Records the thread its start ran on; ends later on the given queue.
class ThreadNotingOperation : public LaterOperation
{
public:
    using LaterOperation::LaterOperation;
    void start() override
    {
        // Noted before the base start, which may finish a cancelled operation at once and so
        // release a test that reads this value.
        startedOn = QThread::currentThread();
        LaterOperation::start();
    }
    std::atomic<QThread *> startedOn{nullptr};
};

TEST(FoundationOperationQueue, StarterStartsAsynchronousOperationsOnTheThreadThatFreedTheRoom)
{
    OVDispatchQueue network(QStringLiteral("network"));
    QThread *networkThread = network.thread();
    OVOperationQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    std::atomic<int> offered{0};
    // The starter either calls start() on the current thread and returns true, or returns false
    // and leaves the start to the pool. This one accepts only on the network queue's thread, which
    // is where a LaterOperation ends and frees its place.
    queue.setAsynchronousStarter([&](const OVOperation::Pointer &, const std::function<void()> &start) {
        ++offered;
        if (QThread::currentThread() != networkThread)
            return false;
        start();
        return true;
    });
    QList<std::shared_ptr<ThreadNotingOperation>> chain;
    for (int i = 0; i < 3; ++i)
        chain.append(std::make_shared<ThreadNotingOperation>(&network));
    Journal journal;
    auto block = recording(journal, QStringLiteral("block"));
    auto blockThread = std::make_shared<std::atomic<QThread *>>(nullptr);
    block->addExecutionBlock([blockThread] { *blockThread = QThread::currentThread(); });
    auto cancelled = std::make_shared<ThreadNotingOperation>(&network);
    auto afterCancelled = std::make_shared<ThreadNotingOperation>(&network);
    cancelled->cancel();

    queue.setSuspended(true);
    for (const auto &operation : chain)
        queue.addOperation(operation);
    queue.addOperation(cancelled);
    queue.addOperation(afterCancelled);
    queue.addOperation(block);
    queue.setSuspended(false);
    queue.waitUntilAllOperationsAreFinished();

    // The first start comes from this thread and goes to the pool; the others start where the
    // operation before them ended.
    EXPECT_NE(chain[0]->startedOn.load(), networkThread);
    EXPECT_EQ(chain[1]->startedOn.load(), networkThread);
    EXPECT_EQ(chain[2]->startedOn.load(), networkThread);
    // A synchronous operation is never offered: it runs on the pool.
    EXPECT_EQ(journal.all(), QStringList{QStringLiteral("block")});
    EXPECT_NE(blockThread->load(), networkThread);
    EXPECT_NE(blockThread->load(), nullptr);
    // An operation that finishes within the start it was given (cancelled) does not start the
    // next one nested in it: that one goes to the pool.
    EXPECT_EQ(cancelled->startedOn.load(), networkThread);
    EXPECT_TRUE(cancelled->isFinished());
    EXPECT_FALSE(cancelled->ended);
    EXPECT_TRUE(afterCancelled->ended);
    EXPECT_NE(afterCancelled->startedOn.load(), networkThread);
    // Three offers were accepted, for chain[1], chain[2] and the cancelled operation, which all
    // started on the network queue's thread. The fourth was declined, as no other operation
    // started there.
    EXPECT_EQ(offered.load(), 4);

    // Without a starter every start goes to the pool again.
    queue.setAsynchronousStarter({});
    auto plain = std::make_shared<ThreadNotingOperation>(&network);
    queue.addOperation(plain);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_NE(plain->startedOn.load(), networkThread);
    EXPECT_EQ(offered.load(), 4);
}

TEST(FoundationDispatch, MainQueueWorkFromWorkersRunsOnTheGuiThread)
{
    QThread *gui = QCoreApplication::instance()->thread();
    EXPECT_TRUE(OVDispatch::isMainThread());
    std::atomic<int> asyncRan{0};
    std::atomic<bool> syncOnGui{false};
    // Starts as true so that the expected false can only come from the worker's own call.
    std::atomic<bool> workerSawMain{true};
    std::unique_ptr<QThread> worker(QThread::create([&] {
        workerSawMain = OVDispatch::isMainThread();
        // A run on the wrong thread gives -1, which ends the wait below at once and fails the
        // comparison, where a plain flag would look like work that had not run.
        OVDispatch::async([&] { asyncRan = QThread::currentThread() == gui ? 1 : -1; });
        OVDispatch::sync([&] { syncOnGui = QThread::currentThread() == gui; });
    }));
    worker->start();
    // The worker's sync call needs this thread's event loop.
    EXPECT_TRUE(processEventsUntil([&] { return worker->isFinished(); }));
    EXPECT_FALSE(workerSawMain);
    EXPECT_TRUE(syncOnGui);
    EXPECT_TRUE(processEventsUntil([&] { return asyncRan != 0; }));
    EXPECT_EQ(asyncRan, 1);

    std::atomic<int> delayed{0};
    auto context = std::make_unique<QObject>();
    QElapsedTimer timer;
    timer.start();
    OVDispatch::after(40, [&] { delayed += 1; });
    // The amounts tell the outcomes apart: 1 means only the free work ran, 10 only the tied work,
    // 11 both. The tied work is due first, at 10 ms, so it would have shown up before the free
    // work at 40 ms.
    OVDispatch::after(10, [&] { delayed += 10; }, context.get());
    context.reset();
    EXPECT_TRUE(processEventsUntil([&] { return delayed != 0; }));
    // Five milliseconds of slack, as a timer may fire slightly early.
    EXPECT_GE(timer.elapsed(), 35);
    QCoreApplication::processEvents();
    EXPECT_EQ(delayed, 1) << "work tied to a destroyed context is dropped";
}

TEST(FoundationDispatch, SerialQueueRunsInOrderOnItsOwnThreadAndDrainsOnDestruction)
{
    Journal journal;
    QThread *queueThread = nullptr;
    std::atomic<bool> nestedRan{false};
    {
        OVDispatchQueue queue(QStringLiteral("com.orvanta.fts"));
        EXPECT_EQ(queue.name(), QStringLiteral("com.orvanta.fts"));
        EXPECT_FALSE(queue.isCurrent());
        for (int i = 0; i < 50; ++i)
            queue.async([&journal, i] {
                // The pause in every tenth block gives the blocks after it time to overtake, which
                // would show in the journal if the queue were not serial.
                if (i % 10 == 0)
                    QThread::msleep(2);
                journal.add(QString::number(i));
            });
        // Queued behind the 50 blocks above, so when it returns all of them have run and the
        // journal can be counted without another wait.
        queue.sync([&] {
            queueThread = QThread::currentThread();
            // A sync call from the queue itself runs at once instead of waiting for itself.
            queue.sync([&] { nestedRan = queue.isCurrent(); });
        });
        EXPECT_EQ(journal.all().size(), 50);
        // The scope ends right after these ten are queued, so they reach the journal only if the
        // queue's destructor runs what is left before it returns. The journal is declared outside
        // the scope to be there for them.
        for (int i = 50; i < 60; ++i)
            queue.async([&journal, i] { journal.add(QString::number(i)); });
    }
    EXPECT_TRUE(nestedRan);
    EXPECT_NE(queueThread, QThread::currentThread());
    QStringList expected;
    for (int i = 0; i < 60; ++i)
        expected.append(QString::number(i));
    EXPECT_EQ(journal.all(), expected);
}
