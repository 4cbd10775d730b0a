#include "sync/OVSynchronizationManager.h"

#include "core/module/OVSynchronizeModule.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVSharedInstance.h"
#include "preferences/OVPreferences.h"
#include "sync/OVServerStatusManager.h"

OVSynchronizationManager *OVSynchronizationManager::shared()
{
    return OVSharedInstance<OVSynchronizationManager>::get([] { return new OVSynchronizationManager; });
}

void OVSynchronizationManager::resetShared()
{
    OVSharedInstance<OVSynchronizationManager>::reset();
}

OVSynchronizationManager::OVSynchronizationManager() = default;

void OVSynchronizationManager::setSyncState(int state)
{
    if (!OVDispatch::isMainThread()) {
        QPointer<OVSynchronizationManager> self = this;
        OVDispatch::async([self, state] {
            if (self)
                self->setSyncState(state);
        });
        return;
    }
    if (m_syncState == state)
        return;
    const int old = m_syncState;
    m_syncState = state;
    Q_EMIT syncStateChanged(old, state);
}

bool OVSynchronizationManager::canSynchronize() const
{
    if (m_syncState == OVSyncStateSynchronizing || m_stopping || m_unreachable)
        return false;
    OVPreferences *preferences = OVPreferences::sharedInstance();
    return !preferences->user().isEmpty() || !preferences->signedInUser().isEmpty();
}

void OVSynchronizationManager::registerSynchronizeModule(OVSynchronizeModule *module)
{
    if (!module)
        return;
    for (const QPointer<OVSynchronizeModule> &known : std::as_const(m_modules))
        if (known == module)
            return;
    m_modules.append(module);
    module->setDelegate(this);
}

QList<OVSynchronizeModule *> OVSynchronizationManager::synchronizeModules() const
{
    QList<OVSynchronizeModule *> modules;
    for (const QPointer<OVSynchronizeModule> &module : m_modules)
        if (module)
            modules.append(module);
    return modules;
}

void OVSynchronizationManager::synchronizeEnvironemntIfNeeded()
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    if (!preferences->checkServerStatusEnabled() || preferences->isEnvironmentVarsAutomatedSyncEnabled())
        return;
    const std::optional<OVServerStatus> status = OVServerStatusManager::sharedServerStatusManager()->latestServerStatus();
    if (status && status->newContentEnvironment() > 0)
        Q_EMIT environmentSynchronizationRequested();
}

void OVSynchronizationManager::synchronizeDidSynchWithError(OVSynchronizeModule *, const std::optional<OVError> &error)
{
    if (error)
        m_error = error;
}
