#include "authentication/screens/OVPullSynchronization.h"

#include "authentication/screens/OVSynchronizeOnPull.h"
#include "module/OVSyncState.h"
#include "module/OVSynchronizeModule.h"
#include "ui/OVRefreshControl.h"

#include <QPointer>

OVPullSynchronization::OVPullSynchronization(QObject *screen, OVRefreshControl *refresh, const Synchronization &synchronization,
                                             const SynchronizeModules &synchronizeModules, QString moduleClass)
    : QObject(screen)
    , m_screen(screen)
    , m_refresh(refresh)
    , m_synchronization(synchronization)
    , m_synchronizeModules(synchronizeModules)
    , m_moduleClass(std::move(moduleClass))
{
}

OVSynchronizeModule *OVPullSynchronization::synchronization() const
{
    return m_synchronization ? m_synchronization() : nullptr;
}

void OVPullSynchronization::followRuns(std::function<void()> started)
{
    OVSynchronizeModule *module = synchronization();
    if (!module)
        return;
    connect(module, &OVSynchronizeModule::syncStateChanged, m_screen, [this, started](int oldState, int newState) {
        if (oldState != OVSyncStateSynchronizing && newState == OVSyncStateSynchronizing) {
            if (started)
                started();
            else
                update(false);
        } else if (oldState == OVSyncStateSynchronizing && newState != OVSyncStateSynchronizing)
            end();
    });
}

void OVPullSynchronization::begin()
{
    QPointer<OVPullSynchronization> guard(this);
    ovSynchronizeOnPull(m_screen, synchronization(), [guard] { guard->execute(); }, [guard] { guard->end(); });
}

void OVPullSynchronization::execute()
{
    if (m_synchronizeModules)
        m_synchronizeModules({m_moduleClass});
    else
        end();
}

void OVPullSynchronization::end()
{
    m_refresh->endRefreshing();
    update(false);
}

void OVPullSynchronization::update(bool restart)
{
    OVSynchronizeModule *module = synchronization();
    const bool synchronizing = module && module->syncState() == OVSyncStateSynchronizing;
    if (m_followed)
        m_followed(synchronizing);
    m_refresh->followSynchronization(synchronizing, restart);
}
