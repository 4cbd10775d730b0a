/*
 * Gates and starts the timed synchronisation of one named module: each tick of the base's timer
 * asks canPerformTask(), and startTask() records the time from which later checks measure the
 * pause.
 */
#include "sync/OVAutomatedSync.h"

#include "module/OVSyncState.h"
#include "platform/foundation/OVClock.h"
#include "preferences/OVPreferences.h"
#include "sync/OVSynchronizationManager.h"

OVAutomatedSync::OVAutomatedSync(QObject *parent)
    : OVAutomatedTask(parent)
{
}

OVAutomatedSync::OVAutomatedSync(const QString &synchronizerName, QObject *parent)
    : OVAutomatedTask(parent), m_synchronizerName(synchronizerName)
{
    startTimer();
}

bool OVAutomatedSync::canPerformTask()
{
    if (m_synchronizerName.isEmpty() || !OVSynchronizationManager::shared()->canSynchronize())
        return false;
    OVPreferences *preferences = OVPreferences::sharedInstance();
    const qint64 lastState = preferences->synchronizeLastSyncState();
    if (lastState != OVSyncStateCancelled && lastState != OVSyncStateFailed)
        return true;
    // After a run that did not succeed the server gets a rest, from the run's end and from this
    // task's own last start.
    const QDateTime finished = preferences->synchronizeLastSyncFinishDate();
    // Without both times there is no pause to measure, so a failure from before this task's first
    // start does not hold it back.
    if (!finished.isValid() || !m_lastStarted.isValid())
        return true;
    const QDateTime now = OVClock::now();
    const qint64 pause = static_cast<qint64>(m_pauseInSeconds * 1000);
    // Both spans must have passed: with the default 300 s, a start 310 s ago whose run failed 290
    // s ago waits 10 s more.
    return finished.msecsTo(now) >= pause && m_lastStarted.msecsTo(now) >= pause;
}

void OVAutomatedSync::startTask()
{
    m_lastStarted = OVClock::now();
    OVSynchronizationManager::shared()->synchronizeSynchronizeModulesByName({m_synchronizerName});
}
