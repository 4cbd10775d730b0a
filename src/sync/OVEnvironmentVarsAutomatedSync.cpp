/*
 * Decides when an environment refresh is due and runs it for the active server generation.
 * startTask records the start and marks the task as running; the second generation then goes
 * through a token request and synchronizeEnvironment, while the first sends its request directly.
 * Both routes finish in endRefresh, which makes the next start possible.
 */
#include "sync/OVEnvironmentVarsAutomatedSync.h"

#include "authentication/OVAuthenticationController.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVError.h"
#include "preferences/OVPreferences.h"
#include "sync/OVEnvironmentSynchronizer.h"
#include "sync/OVServerStatus.h"
#include "sync/OVServerStatusManager.h"
#include "sync/OVSynchronizeEnvironment.h"

#include <QPointer>

// Defined here because destroying the unique_ptr member needs the complete type, which the header
// only forward-declares.
OVEnvironmentVarsAutomatedSync::~OVEnvironmentVarsAutomatedSync() = default;

bool OVEnvironmentVarsAutomatedSync::canPerformTask()
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    const bool ready = OVAutomatedSync::canPerformTask() && !m_isRunning && preferences->isEnvironmentVarsAutomatedSyncEnabled();
    if (!ready)
        return false;
    if (preferences->isOrvanta20()) {
        const QDateTime last = lastStarted();
        // With the default of 120 seconds, more than 120000 ms must have passed since the last
        // start; a task that never started is due at once.
        return !last.isValid() || last.msecsTo(OVClock::now()) > static_cast<qint64>(m_repeatIntervalOrvanta20 * 1000);
    }
    const std::optional<OVServerStatus> status = OVServerStatusManager::lastServerStatus();
    return status && status->newContentEnvironment() > 0;
}

void OVEnvironmentVarsAutomatedSync::startTask()
{
    // Recorded before the token is known, so a failed second-generation attempt also waits out the
    // interval.
    setLastStarted(OVClock::now());
    m_isRunning = true;
    // The callbacks may outlive this object; the guarded pointer is null by then and they do
    // nothing.
    QPointer<OVEnvironmentVarsAutomatedSync> self = this;
    if (OVPreferences::sharedInstance()->isOrvanta20()) {
        OVAuthenticationController::sharedAuthenticationController()->acquireTokenWithCompletionHandler(
            [self](const std::optional<QString> &token, const std::optional<OVError> &error) {
                OVDispatch::async([self, token, error] {
                    if (self)
                        self->synchronizeEnvironment(token, error);
                });
            });
        return;
    }
    m_environmentVarsSynchronizer = std::make_unique<OVSynchronizeEnvironment>();
    m_environmentVarsSynchronizer->requestEnvironmentVarsWithCompletionHandler([self](const std::optional<OVError> &) {
        if (!self)
            return;
        // Cleared also after a failure: the next attempt waits for the server to report changes.
        std::optional<OVServerStatus> status = OVServerStatusManager::lastServerStatus();
        if (status) {
            status->setNewContentEnvironment(0);
            OVServerStatusManager::sharedServerStatusManager()->setLatestServerStatus(status);
        }
        self->endRefresh();
    });
}

void OVEnvironmentVarsAutomatedSync::synchronizeEnvironment(const std::optional<QString> &token, const std::optional<OVError> &error)
{
    // Without a token the run still has to end through endRefresh, or m_isRunning would stay set
    // and block later starts.
    if (error || !token || token->isEmpty()) {
        endRefresh();
        return;
    }
    m_environmentVarsSynchronizer20 = std::make_shared<OVEnvironmentSynchronizer>();
    QPointer<OVEnvironmentVarsAutomatedSync> self = this;
    m_environmentVarsSynchronizer20->synchronizeWithCompletion([self](const QList<OVError> &, const std::optional<OVError> &) {
        OVDispatch::async([self] {
            if (self)
                self->endRefresh();
        });
    });
}

void OVEnvironmentVarsAutomatedSync::endRefresh()
{
    // Cleared before the signal, so a receiver that asks canPerformTask is not held back by the
    // run that just ended.
    m_isRunning = false;
    Q_EMIT refreshEnded();
}
