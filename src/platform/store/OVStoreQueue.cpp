#include "platform/store/OVStoreQueue_p.h"

#include "platform/foundation/OVOperationQueue.h"

#include <QObject>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

struct OVStoreQueue::Job
{
    std::function<void()> asyncBlock;
    const std::function<void()> *syncBlock = nullptr; // the caller waits for it
    // Asked from inside a block of another private queue: a wait nested in running work, which a
    // thread waiting on that work may run out of turn (otherwise the two would wait on each other).
    // A plain wait, such as one that wants the queue's earlier blocks done, keeps its turn.
    bool nested = false;
    bool done = false;
};

// One lock over every queue's state: the waits of one thread depend on the queues of others,
// and the work under it is only a few list operations.
struct OVStoreQueueScheduler
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<OVStoreQueue *> mainQueues;

    static OVStoreQueueScheduler &instance()
    {
        static OVStoreQueueScheduler *s = new OVStoreQueueScheduler();
        return *s;
    }
};

namespace {
// The private queues whose blocks the current thread runs, innermost last.
thread_local std::vector<const OVStoreQueue *> t_storeQueuesHeld;

QThreadPool *storeQueuePool()
{
    // Own pool, and no practical cap: a busy queue holds one thread, and a queue that waits for a
    // thread while others run long blocks would starve (or lock up when they wait for it).
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool();
        p->setMaxThreadCount(4096);
        p->setExpiryTimeout(30000);
        OVOperationQueue::addWorkerPoolToWaitFor(p);
        return p;
    }();
    return pool;
}

struct StoreQueueHold
{
    explicit StoreQueueHold(const OVStoreQueue *q) { t_storeQueuesHeld.push_back(q); }
    ~StoreQueueHold() { t_storeQueuesHeld.pop_back(); }
};
}

OVStoreQueue::OVStoreQueue(Kind kind, QObject *mainThreadObject) : m_kind(kind), m_mainThreadObject(mainThreadObject)
{
    if (kind == Kind::Main) {
        m_mainThread = mainThreadObject ? mainThreadObject->thread() : QThread::currentThread();
        auto &s = OVStoreQueueScheduler::instance();
        std::lock_guard<std::mutex> g(s.mutex);
        s.mainQueues.push_back(this);
    }
}

OVStoreQueue::~OVStoreQueue()
{
    if (m_kind == Kind::Private && !isCurrent())
        waitForIdle();
    auto &s = OVStoreQueueScheduler::instance();
    std::vector<Job *> left;
    {
        std::lock_guard<std::mutex> g(s.mutex);
        if (m_drainEnded)
            *m_drainEnded = true;
        s.mainQueues.erase(std::remove(s.mainQueues.begin(), s.mainQueues.end(), this), s.mainQueues.end());
        for (Job *j : m_jobs)
            if (!j->syncBlock)
                left.push_back(j);
        m_jobs.clear();
    }
    // Outside the lock: what a block holds may be the last of another context, whose queue's
    // teardown takes the lock.
    for (Job *j : left)
        delete j;
}

bool OVStoreQueue::heldByCurrentThread() const
{
    if (m_kind == Kind::Main)
        return QThread::currentThread() == m_mainThread;
    return std::find(t_storeQueuesHeld.begin(), t_storeQueuesHeld.end(), this) != t_storeQueuesHeld.end();
}

bool OVStoreQueue::isCurrent() const
{
    return heldByCurrentThread();
}

void OVStoreQueue::async(std::function<void()> block)
{
    auto &s = OVStoreQueueScheduler::instance();
    std::lock_guard<std::mutex> g(s.mutex);
    auto *job = new Job;
    job->asyncBlock = std::move(block);
    m_jobs.push_back(job);
    if (!m_held && !m_workerScheduled) {
        m_workerScheduled = true;
        storeQueuePool()->start([this] { drain(); });
    }
}

void OVStoreQueue::drain()
{
    auto &s = OVStoreQueueScheduler::instance();
    std::unique_lock<std::mutex> lk(s.mutex);
    m_workerScheduled = false;
    if (m_held)
        return; // a waiting caller runs on the queue; it hands the rest back when it lets go
    m_held = true;
    bool ended = false;
    m_drainEnded = &ended;
    {
        StoreQueueHold hold(this);
        while (!m_jobs.empty()) {
            Job *job = m_jobs.front();
            m_jobs.pop_front();
            lk.unlock();
            if (job->syncBlock) {
                (*job->syncBlock)();
            } else {
                job->asyncBlock();
                // The block and what it holds go before the lock is taken again: that may be the
                // last reference to another context, whose queue's teardown takes the lock, or to
                // this queue's own context, which then is gone.
                delete job;
                job = nullptr;
            }
            lk.lock();
            if (ended) {
                s.changed.notify_all();
                return;
            }
            if (job) {
                job->done = true;
                s.changed.notify_all();
            }
        }
    }
    m_drainEnded = nullptr;
    m_held = false;
    s.changed.notify_all();
}

void OVStoreQueue::sync(const std::function<void()> &block)
{
    if (heldByCurrentThread()) {
        block();
        return;
    }
    auto &s = OVStoreQueueScheduler::instance();
    std::unique_lock<std::mutex> lk(s.mutex);
    auto runHere = [&](const std::function<void()> &b) {
        // The queue is idle: run on this thread, holding it.
        m_held = true;
        lk.unlock();
        {
            StoreQueueHold hold(this);
            b();
        }
        lk.lock();
        m_held = false;
        if (!m_jobs.empty() && !m_workerScheduled) {
            m_workerScheduled = true;
            storeQueuePool()->start([this] { drain(); });
        }
        s.changed.notify_all();
    };
    if (m_kind == Kind::Private && !m_held && m_jobs.empty() && !m_workerScheduled) {
        runHere(block);
        return;
    }
    Job job;
    job.syncBlock = &block;
    job.nested = !t_storeQueuesHeld.empty();
    m_jobs.push_back(&job);
    s.changed.notify_all();
    if (m_kind == Kind::Main && m_mainThreadObject) {
        lk.unlock();
        // The GUI thread may be in its event loop rather than in a wait of its own.
        QMetaObject::invokeMethod(m_mainThreadObject, [this] { runSyncJobsOfMainQueues(); }, Qt::QueuedConnection);
        lk.lock();
    }
    waitServing(lk, [&] {
        // Our turn on an idle private queue: run it here rather than wait for a pool thread.
        if (m_kind == Kind::Private && !job.done && !m_held && !m_workerScheduled && !m_jobs.empty() && m_jobs.front() == &job) {
            m_jobs.pop_front();
            runHere(block);
            job.done = true;
        }
        return job.done;
    });
}

void OVStoreQueue::waitServing(std::unique_lock<std::mutex> &lk, const std::function<bool()> &finished)
{
    auto &s = OVStoreQueueScheduler::instance();
    while (!finished()) {
        // Serve the waits of others on the queues this thread holds: nested ones are part of the
        // work this thread waits for, and nobody else can run them; on the GUI thread, every wait
        // on its main queues.
        Job *served = nullptr;
        OVStoreQueue *servedQueue = nullptr;
        auto take = [&](OVStoreQueue *q, bool all) {
            for (auto it = q->m_jobs.begin(); it != q->m_jobs.end(); ++it) {
                if ((*it)->syncBlock && (all || (*it)->nested)) {
                    served = *it;
                    servedQueue = q;
                    q->m_jobs.erase(it);
                    return;
                }
            }
        };
        for (auto it = t_storeQueuesHeld.rbegin(); it != t_storeQueuesHeld.rend() && !served; ++it)
            take(const_cast<OVStoreQueue *>(*it), false);
        for (OVStoreQueue *q : s.mainQueues) {
            if (served)
                break;
            if (q->m_mainThread == QThread::currentThread())
                take(q, true);
        }
        if (served) {
            lk.unlock();
            if (servedQueue->m_kind == Kind::Main) {
                (*served->syncBlock)();
            } else {
                StoreQueueHold hold(servedQueue);
                (*served->syncBlock)();
            }
            lk.lock();
            served->done = true;
            s.changed.notify_all();
            continue;
        }
        s.changed.wait(lk);
    }
}

void OVStoreQueue::runSyncJobsOfMainQueues()
{
    auto &s = OVStoreQueueScheduler::instance();
    std::unique_lock<std::mutex> lk(s.mutex);
    for (;;) {
        Job *served = nullptr;
        for (OVStoreQueue *q : s.mainQueues) {
            if (q->m_mainThread != QThread::currentThread())
                continue;
            for (auto it = q->m_jobs.begin(); it != q->m_jobs.end(); ++it) {
                if ((*it)->syncBlock) {
                    served = *it;
                    q->m_jobs.erase(it);
                    break;
                }
            }
            if (served)
                break;
        }
        if (!served)
            return;
        lk.unlock();
        (*served->syncBlock)();
        lk.lock();
        served->done = true;
        s.changed.notify_all();
    }
}

void OVStoreQueue::waitForIdle()
{
    auto &s = OVStoreQueueScheduler::instance();
    if (m_kind == Kind::Main) {
        // Waits of other threads still pending: serve them from here (we are the GUI thread).
        if (QThread::currentThread() == m_mainThread)
            runSyncJobsOfMainQueues();
        return;
    }
    std::unique_lock<std::mutex> lk(s.mutex);
    waitServing(lk, [this] { return !m_held && m_jobs.empty() && !m_workerScheduled; });
}
