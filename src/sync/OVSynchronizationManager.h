#pragma once

#include "core/module/OVSynchronizeModuleDelegate.h"
#include "core/module/OVSyncState.h"
#include "platform/foundation/OVError.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <optional>

class OVSynchronizeModule;

// The one synchronisation controller. This is its start-up face: the state that the app core
// observes, the registration of the modules' synchronisation modules and the question whether a
// synchronisation may start; the step machine builds on it.
class OVSynchronizationManager : public QObject, public OVSynchronizeModuleDelegate
{
    Q_OBJECT
    Q_PROPERTY(int syncState READ syncState NOTIFY syncStateChanged)
public:
    static OVSynchronizationManager *shared();
    static void resetShared();

    int syncState() const { return m_syncState; }
    // Changes the state on the main thread and reports old and new value.
    void setSyncState(int state);
    const std::optional<OVError> &error() const { return m_error; }
    void setError(const std::optional<OVError> &error) { m_error = error; }
    bool isStopping() const { return m_stopping; }
    bool isInternetReportedUnreachable() const { return m_unreachable; }
    void setInternetReportedUnreachable(bool value) { m_unreachable = value; }

    // No synchronisation running, not stopping, credentials present, internet not reported
    // unreachable.
    bool canSynchronize() const;
    // Adds the module once and becomes its delegate.
    void registerSynchronizeModule(OVSynchronizeModule *module);
    QList<OVSynchronizeModule *> synchronizeModules() const;
    // Runs the environment synchronisation when status checks are on, the environment is not
    // synchronised automatically and the latest status reports a changed environment.
    void synchronizeEnvironemntIfNeeded();

    void synchronizeDidSynchWithError(OVSynchronizeModule *module, const std::optional<OVError> &error) override;

Q_SIGNALS:
    void syncStateChanged(int oldState, int newState);
    // The environment synchronisation was asked for (synchronizeEnvironemntIfNeeded).
    void environmentSynchronizationRequested();

private:
    OVSynchronizationManager();
    int m_syncState = OVSyncStateNone;
    std::optional<OVError> m_error;
    bool m_stopping = false;
    bool m_unreachable = false;
    QList<QPointer<OVSynchronizeModule>> m_modules;
};
