#pragma once

#include "platform/foundation/OVOperation.h"

#include <QList>
#include <QObject>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QThreadPool;

// Runs operations once they are ready, at most maxConcurrentOperationCount at a time (the
// width), on a thread pool of its own. With width 1 ready operations run one after the other in
// the order they were added. The queue holds an operation from addOperation until it finishes.
// mainQueue() runs its operations one at a time on the GUI thread.
class OVOperationQueue : public QObject
{
    Q_OBJECT
public:
    // The width of a queue that sets none: no limit of its own; the pool bounds the threads.
    static constexpr int DefaultMaxConcurrentOperationCount = -1;

    explicit OVOperationQueue(QObject *parent = nullptr);
    // Cancels what is left and waits for the operations that are running to finish.
    ~OVOperationQueue() override;

    static OVOperationQueue *mainQueue();
    // The queue whose operation the calling thread is running, or null.
    static OVOperationQueue *currentQueue();

    QString name() const;
    void setName(const QString &name);

    int maxConcurrentOperationCount() const;
    void setMaxConcurrentOperationCount(int count);

    // False (with a log line) for an operation that is null, finished, executing or already queued.
    // Subclasses that order their operations (by adding dependencies) override the adds;
    // addOperations and addOperationWithBlock go through addOperation.
    virtual bool addOperation(const OVOperation::Pointer &operation);
    virtual void addOperations(const QList<OVOperation::Pointer> &operations, bool waitUntilFinished = false);
    virtual std::shared_ptr<OVOperation> addOperationWithBlock(std::function<void()> block);

    // Running and waiting operations, in the order they were added.
    QList<OVOperation::Pointer> operations() const;
    int operationCount() const;
    // Those of operations() that have not finished yet.
    int unfinishedOperationCount() const;
    void cancelAllOperations();

    // Decides where an asynchronous operation that has become ready starts: a starter that calls
    // `start` itself (on the calling thread) and returns true takes the start; one that returns
    // false leaves it to the queue's pool. A queue whose operations only hand their work to another
    // thread's event loop starts them on that thread when it is the one that frees the queue's
    // room, instead of waking a pool thread that would hand straight back. Synchronous operations
    // always run on the pool. An empty starter (the default) leaves every start to the pool.
    using AsynchronousStarter = std::function<bool(const OVOperation::Pointer &operation, const std::function<void()> &start)>;
    void setAsynchronousStarter(AsynchronousStarter starter);

    // A suspended queue starts nothing new; running operations go on.
    void setSuspended(bool suspended);
    bool isSuspended() const;

    // Blocks until the queue holds no operation. On the GUI thread the main queue's operations
    // keep running meanwhile; a worker's queue must not wait for work that needs the waiting thread.
    void waitUntilAllOperationsAreFinished();

    // Waits, running the GUI thread's events meanwhile, until no queue that is not suspended holds
    // an unfinished operation and no task of the global pool is executing, or timeoutMs has
    // passed; true when all were idle.
    // Shared instances go after this, so no worker is left holding one that is being dropped.
    static bool waitForExecutingOperations(int timeoutMs);
    // A pool of workers outside any queue (the store's, say) that the wait above also waits for.
    static void addWorkerPoolToWaitFor(QThreadPool *pool);

Q_SIGNALS:
    void operationCountChanged(int count);

private:
    struct MainTag {};
    OVOperationQueue(MainTag);

    struct Slot
    {
        OVOperation::Pointer operation;
        bool started = false;
    };

    void operationChanged(OVOperation *operation, const QString &key);
    void schedule();
    void run(const OVOperation::Pointer &operation);

    const bool m_isMain = false;
    QThreadPool *m_pool = nullptr;
    mutable std::mutex m_mutex;
    std::condition_variable m_emptyCondition;
    QString m_name;
    int m_width = DefaultMaxConcurrentOperationCount;
    int m_running = 0;
    bool m_suspended = false;
    QList<Slot> m_slots;
    AsynchronousStarter m_starter;
};
