#pragma once

#include "module/OVSynchronizeModuleDelegate.h"

#include <QList>
#include <atomic>
#include <optional>

// The owner of a synchronisation module under test: notes each end of a run in order (the error
// of each finished run) and the stops. The module may end its run on a worker.
class TestModuleRunRecorder : public OVSynchronizeModuleDelegate
{
public:
    QList<std::optional<OVError>> ends;
    int stops = 0;

    // Whether a run finished or stopped.
    bool ended() const { return m_ended.load(); }
    // The error the last finished run ended with (none before a run finished).
    std::optional<OVError> lastError() const { return ends.isEmpty() ? std::nullopt : ends.last(); }

    void synchronizeDidSynchWithError(OVSynchronizeModule *, const std::optional<OVError> &error) override
    {
        ends.append(error);
        m_ended = true;
    }
    void synchronizeDidStopWithError(OVSynchronizeModule *, const std::optional<OVError> &) override
    {
        ++stops;
        m_ended = true;
    }
    void synchronizeWillSynchItem(OVSynchronizeModule *, const QVariant &) override {}
    void synchronizeDidSynchItem(OVSynchronizeModule *, const QVariant &, const std::optional<OVError> &) override {}

private:
    std::atomic<bool> m_ended{false};
};
