/*
 * Checks how a concurrent operation tells its delegate of its end, both when it is cancelled
 * before its start and when an operation queue runs it. RequestOperation ends either inside its
 * own logic or later on a dispatch queue, and RecordingDelegate notes the calls and the
 * operation's state under a mutex. The queue may count an operation as finished before the
 * delegate has heard of it, so the queue test polls the recorder instead of reading it straight
 * after the queue's wait.
 */
#include "core/OVBasicConcurrentOperation.h"
#include "platform/foundation/OVDispatchQueue.h"
#include "platform/foundation/OVOperationQueue.h"

#include <QMutex>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>

namespace {

struct RecordingDelegate : OVBasicConcurrentOperationDelegate
{
    QMutex mutex;
    QStringList calls;
    std::optional<OVError> error;
    // Starts as true so that a later false proves two things: willFinishOperation() ran, and the
    // operation was not yet finished at that moment.
    bool finishedWhenWillFinish = true;
    void willFinishOperation(OVBasicConcurrentOperation *operation) override
    {
        QMutexLocker lock(&mutex);
        calls.append("willFinish");
        finishedWhenWillFinish = operation->isFinished();
    }
    void operation(OVBasicConcurrentOperation *operation, const std::optional<OVError> &didFinishWithError) override
    {
        QMutexLocker lock(&mutex);
        // A call that comes in the wrong state gets another label, so one comparison of the list
        // checks state as well as order.
        calls.append(operation->isFinished() && !operation->isExecuting() ? "didFinish" : "didFinish-not-finished");
        error = didFinishWithError;
    }
    // The delegate hears of the end after queues do, on the thread that ended the work.
    QStringList waitForCalls(int count)
    {
        // 500 rounds of 10 ms give up after about five seconds and return what is there, so the
        // caller's comparison shows which call is absent. The lock is released before each sleep,
        // or the delegate's thread could not append.
        for (int i = 0; i < 500; ++i) {
            {
                QMutexLocker lock(&mutex);
                if (calls.size() >= count)
                    return calls;
            }
            QThread::msleep(10);
        }
        QMutexLocker lock(&mutex);
        return calls;
    }
};

// Ends its work on another thread, or at once when asked to.
class RequestOperation : public OVBasicConcurrentOperation
{
public:
    RequestOperation(OVDispatchQueue *queue, bool endAtOnce, bool fail)
        : m_queue(queue), m_endAtOnce(endAtOnce), m_fail(fail) {}
    std::atomic<int> logicRuns{0};

protected:
    void executeOperationLogic() override
    {
        ++logicRuns;
        // The error has to be set before done(), which ends the operation and leads to the report.
        // The closure holds a bare this, so the caller keeps the operation alive until the queue
        // has run it.
        auto end = [this] {
            if (m_fail)
                setError(OVError(OVError::appDomain(), 500, "Finalisation failed", "Server error"));
            done();
        };
        if (m_endAtOnce)
            end();
        else
            m_queue->async(end);
    }

private:
    OVDispatchQueue *m_queue;
    bool m_endAtOnce;
    bool m_fail;
};

}

TEST(FoundationBasicConcurrentOperation, CancelledStartFinishesAtOnceAndStillTellsTheDelegate)
{
    OVDispatchQueue worker;
    auto operation = std::make_shared<RequestOperation>(&worker, false, false);
    RecordingDelegate delegate;
    operation->setDelegate(&delegate);
    QStringList keys;
    QObject::connect(operation.get(), &OVOperation::didChangeValue, [&](const QString &key) { keys.append(key); });
    EXPECT_TRUE(operation->isConcurrent());

    operation->cancel();
    operation->start();
    EXPECT_TRUE(operation->isFinished());
    EXPECT_FALSE(operation->isExecuting());
    EXPECT_EQ(operation->logicRuns, 0);
    // Read without waiting, as a cancelled start makes both calls before start() returns.
    EXPECT_EQ(delegate.calls, (QStringList{"willFinish", "didFinish"}));
    EXPECT_FALSE(delegate.finishedWhenWillFinish);
    EXPECT_FALSE(delegate.error.has_value());
    EXPECT_TRUE(keys.contains("isFinished"));
    EXPECT_TRUE(keys.contains("isExecuting"));

    // An operation runs once: a second start changes nothing.
    operation->start();
    EXPECT_EQ(delegate.calls.size(), 2);
}

TEST(FoundationBasicConcurrentOperation, RunsOnAQueueAndReportsTheOutcome)
{
    struct Case
    {
        const char *label;
        bool endAtOnce;
        bool fail;
    };
    const Case cases[] = {
        {"ends later", false, false},
        {"ends later with an error", false, true},
        {"ends inside its logic", true, false},
    };
    OVDispatchQueue worker;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        OVOperationQueue queue;
        auto operation = std::make_shared<RequestOperation>(&worker, c.endAtOnce, c.fail);
        RecordingDelegate delegate;
        operation->setDelegate(&delegate);
        std::atomic<bool> followerSawFinished{false};
        // Suspended while the operations are put together: the follower is added first and would
        // otherwise be free to start before it has its dependency.
        queue.setSuspended(true);
        auto follower = queue.addOperationWithBlock([&] { followerSawFinished = operation->isFinished(); });
        follower->addDependency(operation);
        queue.addOperation(operation);
        queue.setSuspended(false);
        queue.waitUntilAllOperationsAreFinished();

        EXPECT_EQ(operation->logicRuns, 1);
        EXPECT_TRUE(operation->isFinished());
        EXPECT_FALSE(operation->isExecuting()) << "never left executing after it finished";
        EXPECT_TRUE(followerSawFinished);
        EXPECT_EQ(delegate.waitForCalls(2), (QStringList{"willFinish", "didFinish"}));
        EXPECT_EQ(delegate.error.has_value(), c.fail);
        if (c.fail) {
            EXPECT_EQ(delegate.error->code(), 500);
        }

        // A late second end (a cancellation path racing the completion) is not reported again.
        operation->cancelled();
        // Two calls are already there, so this returns at once; a repeated report would make the
        // size 3 or more.
        EXPECT_EQ(delegate.waitForCalls(2).size(), 2) << "cancelled() reports on the calling thread";
    }
}
