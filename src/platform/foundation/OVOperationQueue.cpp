/*
 * Keeps operations in a list ordered by when they were added and starts the ready ones as far as
 * the width allows. An added operation is connected to operationChanged() and put in a slot;
 * schedule() picks slots under m_mutex, and run() hands each pick to the pool, to a starter or to
 * the GUI thread. When an operation announces that it is ready or finished, operationChanged()
 * schedules again, so the queue needs no thread of its own to watch it. Starts, cancels and
 * signals happen with m_mutex released, because they can call back into the queue on the same
 * thread.
 */
#include "platform/foundation/OVOperationQueue.h"

#include "platform/foundation/OVBlockOperation.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVSharedInstance.h"
#include "platform/logging/OVLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSet>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace {

// Threads of a queue without a width of its own: enough for blocking work to overlap, few
// enough not to swamp the machine. Asynchronous operations hold a thread only while starting.
constexpr int unlimitedThreadCount = 64;

// Set by the task in run() for the length of start(); work that an asynchronous operation carries
// on later on another thread does not see it.
thread_local OVOperationQueue *runningQueue = nullptr;
// Set while a starter starts an operation on its own thread: an operation that finishes at once
// (cancelled, say) frees the room again, and the next start then goes to the pool instead of
// nesting ever deeper on this thread's stack.
thread_local bool operationQueueStartingInline = false;

// Every worker queue alive, for waitForExecutingOperations.
struct OVOperationQueuePools
{
    // Taken before a queue's m_mutex when both are needed, as the wait below does; code that holds
    // an m_mutex must not take this one.
    std::mutex mutex;
    QSet<OVOperationQueue *> queues;
    QSet<QThreadPool *> workerPools;
};

// The registry is never deleted, so a queue destroyed during static destruction still finds a live
// mutex.
OVOperationQueuePools &operationQueuePools()
{
    static OVOperationQueuePools *pools = new OVOperationQueuePools;
    return *pools;
}

}

OVOperationQueue::OVOperationQueue(QObject *parent)
    : QObject(parent)
    , m_pool(new QThreadPool(this))
{
    m_pool->setMaxThreadCount(unlimitedThreadCount);
    OVOperationQueuePools &pools = operationQueuePools();
    std::lock_guard lock(pools.mutex);
    pools.queues.insert(this);
}

// m_pool stays null and the queue is not registered, since the wait below dereferences the pool of
// each registered queue.
OVOperationQueue::OVOperationQueue(MainTag)
    : m_isMain(true)
    , m_name(QStringLiteral("main"))
    , m_width(1)
{
}

OVOperationQueue::~OVOperationQueue()
{
    // Unregistering comes first: a concurrent wait holds the same mutex while it looks at the
    // queues, so it cannot reach this one once it is being torn down.
    if (m_pool) {
        OVOperationQueuePools &pools = operationQueuePools();
        std::lock_guard lock(pools.mutex);
        pools.queues.remove(this);
    }
    cancelAllOperations();
    if (m_pool)
        m_pool->waitForDone();
    QList<Slot> remaining;
    {
        std::lock_guard lock(m_mutex);
        remaining.swap(m_slots);
    }
    // Slots can be left over, for example in a suspended queue, where schedule() starts nothing.
    // They are disconnected while the members still exist; ~QObject would do it only after m_mutex
    // is gone.
    for (const Slot &slot : std::as_const(remaining))
        disconnect(slot.operation.get(), nullptr, this, nullptr);
}

OVOperationQueue *OVOperationQueue::mainQueue()
{
    // Operations in flight keep their queue: it lives as long as the process.
    return OVSharedInstance<OVOperationQueue>::getForProcess([] { return new OVOperationQueue(MainTag{}); });
}

bool OVOperationQueue::waitForExecutingOperations(int timeoutMs)
{
    const bool onGuiThread = QCoreApplication::instance()
                             && QThread::currentThread() == QCoreApplication::instance()->thread();
    const auto executing = [] {
        if (QThreadPool::globalInstance()->activeThreadCount() > 0)
            return true;
        OVOperationQueuePools &pools = operationQueuePools();
        std::lock_guard lock(pools.mutex);
        if (std::any_of(pools.workerPools.cbegin(), pools.workerPools.cend(),
                        [](const QThreadPool *pool) { return pool->activeThreadCount() > 0; }))
            return true;
        return std::any_of(pools.queues.cbegin(), pools.queues.cend(), [](const OVOperationQueue *queue) {
            // A pool thread can still be busy after its operation has finished and left the slots,
            // so the threads are checked as well. Waiting operations of a suspended queue do not
            // count, but its busy threads do.
            return queue->m_pool->activeThreadCount() > 0
                   || (!queue->isSuspended() && queue->unfinishedOperationCount() > 0);
        });
    };
    QElapsedTimer timer;
    timer.start();
    while (executing()) {
        if (timer.elapsed() >= timeoutMs)
            return false;
        if (onGuiThread)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

// The registry keeps the bare pointer and has no removal, so the pool must outlive the last wait.
void OVOperationQueue::addWorkerPoolToWaitFor(QThreadPool *pool)
{
    OVOperationQueuePools &pools = operationQueuePools();
    std::lock_guard lock(pools.mutex);
    pools.workerPools.insert(pool);
}

OVOperationQueue *OVOperationQueue::currentQueue()
{
    return runningQueue;
}

QString OVOperationQueue::name() const
{
    std::lock_guard lock(m_mutex);
    return m_name;
}

void OVOperationQueue::setName(const QString &name)
{
    std::lock_guard lock(m_mutex);
    m_name = name;
}

int OVOperationQueue::maxConcurrentOperationCount() const
{
    std::lock_guard lock(m_mutex);
    return m_width;
}

void OVOperationQueue::setMaxConcurrentOperationCount(int count)
{
    if (m_isMain)
        return; // the GUI thread runs one thing at a time
    {
        std::lock_guard lock(m_mutex);
        // Any negative count becomes -1, no limit. Zero is kept and lets nothing new start. After
        // a cut from 4 to 2 with four running, starts resume when only one is left.
        m_width = count < 0 ? DefaultMaxConcurrentOperationCount : count;
        m_pool->setMaxThreadCount(m_width > 0 ? m_width : unlimitedThreadCount);
    }
    schedule();
}

bool OVOperationQueue::addOperation(const OVOperation::Pointer &operation)
{
    if (!operation) {
        OVLog::error(QStringLiteral("Operation queue: a null operation was added."));
        return false;
    }
    // The claim is tried last, so an operation refused for running or being finished is not
    // claimed.
    if (operation->isFinished() || operation->isExecuting() || !operation->claimForQueue()) {
        OVLog::error(QStringLiteral("Operation queue \"%1\": operation \"%2\" is running, finished or queued already.")
                         .arg(name(), operation->name()));
        return false;
    }
    OVOperation *raw = operation.get();
    // Connected before the slot exists: once it is in the list, another thread's schedule() could
    // start and finish it, and an unheard finish would leave the slot behind. The lambda holds a
    // bare pointer, as a shared one would make the operation keep itself alive.
    connect(
        raw, &OVOperation::didChangeValue, this, [this, raw](const QString &key) { operationChanged(raw, key); },
        Qt::DirectConnection);
    int count = 0;
    {
        std::lock_guard lock(m_mutex);
        m_slots.append(Slot{operation, false});
        count = m_slots.size();
    }
    Q_EMIT operationCountChanged(count);
    schedule();
    return true;
}

void OVOperationQueue::addOperations(const QList<OVOperation::Pointer> &operations, bool waitUntilFinished)
{
    QList<OVOperation::Pointer> added;
    for (const auto &operation : operations)
        if (addOperation(operation))
            added.append(operation);
    if (!waitUntilFinished)
        return;
    // Waiting begins after all have been added, so an operation may depend on a later one in the
    // list.
    for (const auto &operation : std::as_const(added))
        operation->waitUntilFinished();
}

std::shared_ptr<OVOperation> OVOperationQueue::addOperationWithBlock(std::function<void()> block)
{
    std::shared_ptr<OVOperation> operation = OVBlockOperation::blockOperationWithBlock(std::move(block));
    addOperation(operation);
    return operation;
}

QList<OVOperation::Pointer> OVOperationQueue::operations() const
{
    std::lock_guard lock(m_mutex);
    QList<OVOperation::Pointer> list;
    list.reserve(m_slots.size());
    for (const Slot &slot : m_slots)
        list.append(slot.operation);
    return list;
}

int OVOperationQueue::operationCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_slots.size());
}

int OVOperationQueue::unfinishedOperationCount() const
{
    const QList<OVOperation::Pointer> all = operations();
    return int(std::count_if(all.cbegin(), all.cend(), [](const OVOperation::Pointer &operation) { return !operation->isFinished(); }));
}

void OVOperationQueue::cancelAllOperations()
{
    // Works on a copy of the list: cancel() announces changes that can lead back into schedule(),
    // which locks m_mutex.
    for (const auto &operation : operations())
        operation->cancel();
}

void OVOperationQueue::setAsynchronousStarter(AsynchronousStarter starter)
{
    std::lock_guard lock(m_mutex);
    m_starter = std::move(starter);
}

void OVOperationQueue::setSuspended(bool suspended)
{
    {
        std::lock_guard lock(m_mutex);
        m_suspended = suspended;
    }
    // Ready announcements made during the suspension started nothing, so the list is gone through
    // again.
    if (!suspended)
        schedule();
}

bool OVOperationQueue::isSuspended() const
{
    std::lock_guard lock(m_mutex);
    return m_suspended;
}

// Must not be called from an operation of this queue, whose own slot would keep the queue from
// emptying.
void OVOperationQueue::waitUntilAllOperationsAreFinished()
{
    if (m_isMain && OVDispatch::isMainThread()) {
        // The operations need this very thread: keep its event loop turning while waiting.
        QEventLoop loop;
        // Connected before the count is checked, so a finish on another thread in between is not
        // missed. The count is read anew because the signal may arrive after further adds.
        connect(this, &OVOperationQueue::operationCountChanged, &loop, [&loop, this] {
            if (operationCount() == 0)
                loop.quit();
        });
        if (operationCount() > 0)
            loop.exec();
        return;
    }
    std::unique_lock lock(m_mutex);
    m_emptyCondition.wait(lock, [this] { return m_slots.isEmpty(); });
}

void OVOperationQueue::operationChanged(OVOperation *operation, const QString &key)
{
    if (key == OVOperation::readyKey) {
        schedule();
        return;
    }
    // The finished key is also announced when the flag is unchanged or cleared, hence the second
    // test.
    if (key != OVOperation::finishedKey || !operation->isFinished())
        return;
    bool removed = false;
    int count = 0;
    {
        std::lock_guard lock(m_mutex);
        for (qsizetype i = 0; i < m_slots.size(); ++i) {
            if (m_slots[i].operation.get() != operation)
                continue;
            // An operation may finish without this queue having started it; counting it down too
            // would let more than m_width run.
            if (m_slots[i].started)
                --m_running;
            m_slots.removeAt(i);
            removed = true;
            break;
        }
        count = int(m_slots.size());
        if (count == 0)
            m_emptyCondition.notify_all();
    }
    if (!removed)
        return;
    disconnect(operation, nullptr, this, nullptr);
    Q_EMIT operationCountChanged(count);
    schedule();
}

void OVOperationQueue::schedule()
{
    QList<OVOperation::Pointer> toRun;
    {
        std::lock_guard lock(m_mutex);
        if (m_suspended)
            return;
        // A full width ends the pass, while an unready operation is merely skipped. With width 2
        // and A running, B unready, C and D ready: B is passed over, C starts, and D waits.
        // Marking and counting under one lock keeps two threads from starting the same slot.
        for (Slot &slot : m_slots) {
            if (slot.started)
                continue;
            if (m_width >= 0 && m_running >= m_width)
                break;
            if (!slot.operation->isReady())
                continue;
            slot.started = true;
            ++m_running;
            toRun.append(slot.operation);
        }
    }
    for (const auto &operation : std::as_const(toRun))
        run(operation);
}

void OVOperationQueue::run(const OVOperation::Pointer &operation)
{
    auto task = [this, operation] {
        // The previous value is restored because a starter can run this task inside another
        // queue's operation.
        OVOperationQueue *previous = runningQueue;
        runningQueue = this;
        operation->start();
        runningQueue = previous;
    };
    if (m_isMain) {
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
        return;
    }
    AsynchronousStarter starter;
    {
        std::lock_guard lock(m_mutex);
        starter = m_starter;
    }
    if (starter && !operationQueueStartingInline && operation->isAsynchronous()) {
        operationQueueStartingInline = true;
        // The starter gets a copy of the task, which stays whole for the pool if it declines. It
        // must not return false after calling start, or the operation would be started twice.
        const bool started = starter(operation, task);
        operationQueueStartingInline = false;
        if (started)
            return;
    }
    // A started slot may still wait here for a thread: of 100 ready synchronous operations without
    // a width, all are marked started and 64 run at once.
    m_pool->start(std::move(task));
}
