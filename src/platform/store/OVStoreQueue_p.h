#pragma once

#include <deque>
#include <functional>
#include <mutex>

class QObject;
class QThread;

// The serial queue of a context. Blocks run one after another, never two at once.
//
// A private queue runs its asynchronous blocks on a thread of its own pool; the pool grows with
// the number of busy queues, so a long block never keeps another context from running.
// A main queue belongs to the GUI thread; its asynchronous blocks go through the event loop (the
// context posts them), and this class only carries the waits of other threads on it.
//
// Waiting (sync) never needs a free thread: an idle private queue runs the block on the caller's
// own thread, and a thread that waits keeps serving the waits of others on the queues it holds
// (the block it is running, or the GUI thread's main queues). So two contexts that wait on each
// other from inside their blocks don't lock up: the nested wait runs inline on the thread that
// already holds the queue.
class OVStoreQueue
{
public:
    enum class Kind { Private, Main };

    // A main queue posts its waits to the event loop of mainThreadObject's thread.
    explicit OVStoreQueue(Kind kind = Kind::Private, QObject *mainThreadObject = nullptr);
    ~OVStoreQueue();
    OVStoreQueue(const OVStoreQueue &) = delete;
    OVStoreQueue &operator=(const OVStoreQueue &) = delete;

    Kind kind() const { return m_kind; }
    // Private queues only.
    void async(std::function<void()> block);
    // Runs the block on the queue and waits; inside a block of this queue it runs at once.
    void sync(const std::function<void()> &block);
    // Whether the calling thread holds the queue (runs one of its blocks, or is the GUI thread for
    // a main queue).
    bool isCurrent() const;
    void waitForIdle();

private:
    struct Job;
    friend struct OVStoreQueueScheduler;

    void drain();
    // Waits until finished() (called under the lock) says so, running meanwhile the waits of
    // others that only this thread can run.
    static void waitServing(std::unique_lock<std::mutex> &lock, const std::function<bool()> &finished);
    bool heldByCurrentThread() const;
    void runSyncJobsOfMainQueues();

    Kind m_kind;
    QObject *m_mainThreadObject = nullptr;
    QThread *m_mainThread = nullptr;
    // Guarded by the scheduler's mutex.
    std::deque<Job *> m_jobs;
    bool m_held = false;
    bool m_workerScheduled = false;
    // Set while a worker drains the queue: the teardown of a queue whose last block let go of its
    // own context (a completion holding the last reference to its owner) tells that worker to
    // touch nothing of the queue any more.
    bool *m_drainEnded = nullptr;
};
