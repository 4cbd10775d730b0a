/*
 * Ties a screen's refresh control to the synchronisation state of one module. A pull enters at
 * begin(), which passes execute() and end() on as callbacks, while state changes arrive through
 * the connection made in followRuns(). Both meet in update(), which reads the module's state
 * afresh.
 */
#include "authentication/screens/OVPullSynchronization.h"

#include "authentication/screens/OVSynchronizeOnPull.h"
#include "module/OVSyncState.h"
#include "module/OVSynchronizeModule.h"
#include "platform/foundation/OVSeams.h"
#include "ui/OVRefreshControl.h"

#include <QPointer>

OVPullSynchronization::OVPullSynchronization(QObject *screen, OVRefreshControl *refresh, const Seams &seams, QString moduleClass)
    : QObject(screen)
    , m_screen(screen)
    , m_refresh(refresh)
    , m_seams(seams)
    , m_moduleClass(std::move(moduleClass))
{
}

OVSynchronizeModule *OVPullSynchronization::synchronization() const
{
    return OVSeams::filled(m_seams.synchronization, m_seams.synchronizationName) ? m_seams.synchronization() : nullptr;
}

void OVPullSynchronization::followRuns(std::function<void()> started)
{
    OVSynchronizeModule *module = synchronization();
    if (!module)
        return;
    // Only entering or leaving the synchronising state counts; other changes are ignored. A given
    // started callback replaces update(false). With the screen as context, the connection ends
    // when the screen does.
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
    // With no seam to start a run, no state change would follow to end the refresh, so it is ended
    // here.
    if (OVSeams::filled(m_seams.synchronizeModules, m_seams.synchronizeModulesName))
        m_seams.synchronizeModules({m_moduleClass});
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
    // No module counts as not synchronising.
    const bool synchronizing = module && module->syncState() == OVSyncStateSynchronizing;
    if (m_followed)
        m_followed(synchronizing);
    m_refresh->followSynchronization(synchronizing, restart);
}
