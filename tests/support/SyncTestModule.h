#pragma once

#include "module/OVSynchronizeModule.h"
#include "platform/foundation/OVOperationQueue.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

// A synchronisation module for tests of the run: it works on an operation queue of its own in a
// number of steps (progress after each), may wait at a gate until the test releases it, runs an
// optional piece of work per step, and ends finished, failed with a given error, or cancelled
// when stopped. Its name is given, so two of them take part in one run side by side.
class SyncTestModule : public OVSynchronizeModule
{
    Q_OBJECT
public:
    explicit SyncTestModule(const QString &name, double weight = 1.0, QObject *parent = nullptr);
    ~SyncTestModule() override;

    QString name() const override { return m_name; }

    int steps = 2;
    std::optional<OVError> failure;
    std::optional<OVError> moduleWarning;
    // Step work on the module's worker thread (step index from 0).
    std::function<void(SyncTestModule *module, int step)> work;
    // When set, the module waits at the gate before its first step until release() or stop().
    bool holdAtGate = false;

    void synchronize() override;
    void stop() override;
    void release();
    int synchronizeCount() const { return m_synchronizeCount.load(); }
    bool isWaitingAtGate() const;

private:
    void run();

    QString m_name;
    OVOperationQueue m_queue;
    mutable std::mutex m_mutex;
    std::condition_variable m_gate;
    bool m_released = false;
    bool m_stopRequested = false;
    bool m_waiting = false;
    std::atomic<int> m_synchronizeCount{0};
};
