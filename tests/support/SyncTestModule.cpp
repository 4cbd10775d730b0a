/*
 * Plays a synchronisation as one block on a queue of its own. synchronize() clears the flags and
 * queues run(), which passes the gate, does its steps, sets the final state and then tells the
 * delegate. stop() and release() just set a flag under m_mutex and wake the gate, so the test's
 * thread can call them while the worker runs.
 */
#include "support/SyncTestModule.h"

#include "module/OVSynchronizeModuleDelegate.h"

SyncTestModule::SyncTestModule(const QString &name, double weight, QObject *parent)
    : OVSynchronizeModule(parent), m_name(name)
{
    setTotalDuration(weight);
    m_queue.setMaxConcurrentOperationCount(1);
}

SyncTestModule::~SyncTestModule()
{
    // Wakes a worker held at the gate, without which the wait below would not end. The wait is
    // needed because run() uses members that are about to be destroyed.
    stop();
    m_queue.waitUntilAllOperationsAreFinished();
}

void SyncTestModule::synchronize()
{
    {
        // Reset before the block is queued, so a stop() that follows this call is not wiped out.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopRequested = false;
        m_released = !holdAtGate;
    }
    ++m_synchronizeCount;
    setSyncState(OVSyncStateSynchronizing);
    setReport(QStringLiteral("synchronizing ") + m_name);
    m_queue.addOperationWithBlock([this] { run(); });
}

void SyncTestModule::stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopRequested = true;
    m_gate.notify_all();
}

void SyncTestModule::release()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_released = true;
    m_gate.notify_all();
}

bool SyncTestModule::isWaitingAtGate() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_waiting;
}

void SyncTestModule::run()
{
    bool stopped = false;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_waiting = true;
        m_gate.wait(lock, [this] { return m_released || m_stopRequested; });
        m_waiting = false;
        stopped = m_stopRequested;
    }
    // work runs without m_mutex held, so it may call stop() itself. With 2 steps, a stop in step 0
    // still reports progress 0.5, then ends as cancelled.
    for (int step = 0; step < steps && !stopped; ++step) {
        if (work)
            work(this, step);
        setProgress(double(step + 1) / steps);
        std::lock_guard<std::mutex> lock(m_mutex);
        stopped = m_stopRequested;
    }
    if (stopped) {
        setSyncState(OVSyncStateCancelled);
    } else if (failure) {
        setError(failure);
        setSyncState(OVSyncStateFailed);
    } else {
        setWarning(moduleWarning);
        setSyncState(OVSyncStateFinished);
    }
    // Told last, when the final state is set. A cancelled run passes no error, even if failure is
    // given.
    if (OVSynchronizeModuleDelegate *owner = delegate())
        owner->synchronizeDidSynchWithError(this, stopped ? std::nullopt : failure);
}
