#pragma once

#include "sync/OVAutomatedSync.h"

#include <QString>
#include <memory>
#include <optional>

class OVEnvironmentSynchronizer;
class OVError;
class OVSynchronizeEnvironment;

// Refreshes the environment variables by itself, with a request of its own instead of a module
// synchronisation, while the automated environment synchronisation is switched on and no such
// refresh is running. Second generation: at most once every repeatIntervalOrvanta20 seconds
// (after getting a valid token). First generation: while the stored server status reports
// changed environment variables; a finished request clears that count, also when it failed.
//
// GUI thread; the token and request completions are moved there.
class OVEnvironmentVarsAutomatedSync : public OVAutomatedSync
{
    Q_OBJECT
public:
    using OVAutomatedSync::OVAutomatedSync;
    ~OVEnvironmentVarsAutomatedSync() override;

    bool isRunning() const { return m_isRunning; }
    double repeatIntervalOrvanta20() const { return m_repeatIntervalOrvanta20; }
    void setRepeatIntervalOrvanta20(double seconds) { m_repeatIntervalOrvanta20 = seconds; }
    OVSynchronizeEnvironment *environmentVarsSynchronizer() const { return m_environmentVarsSynchronizer.get(); }
    OVEnvironmentSynchronizer *environmentVarsSynchronizer20() const { return m_environmentVarsSynchronizer20.get(); }

    bool canPerformTask() override;
    void startTask() override;
    // The continuation of a second-generation start once the token is known.
    void synchronizeEnvironment(const std::optional<QString> &token, const std::optional<OVError> &error);

Q_SIGNALS:
    // A refresh of this task ended (whatever its outcome).
    void refreshEnded();

private:
    void endRefresh();

    bool m_isRunning = false;
    double m_repeatIntervalOrvanta20 = 120.0;
    std::unique_ptr<OVSynchronizeEnvironment> m_environmentVarsSynchronizer;
    std::shared_ptr<OVEnvironmentSynchronizer> m_environmentVarsSynchronizer20;
};
