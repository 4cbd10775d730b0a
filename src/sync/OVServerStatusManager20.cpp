/*
 * Checks the modules' synchronizers for changes, by a repeating timer or within a background task,
 * and publishes the resulting counts through OVServerStatusManager. A tick gets a token, runChecks
 * fetches metadata through an operation queue, and the finish step rebuilds and stores the record.
 * The background route asks for changes one module at a time and ends at the first one found. Both
 * routes share m_queue, which holds the latest batch. m_checking keeps ticks from overlapping, and
 * m_checkSerial makes token answers from before a stop recognisable.
 */
#include "sync/OVServerStatusManager20.h"

#include "authentication/OVAuthenticationController.h"
#include "module/OVSynchronizer.h"
#include "platform/application/OVBackgroundTask.h"
#include "platform/foundation/OVBlockOperation.h"
#include "platform/foundation/OVClockTimer.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVOperationQueue.h"
#include "platform/foundation/OVSeams.h"
#include "platform/foundation/OVSharedInstance.h"
#include "platform/logging/OVLog.h"
#include "sync/OVCheckChangesOperation.h"
#include "sync/OVCheckServerChangesScheduler.h"
#include "sync/OVFetchMetadataOperation.h"
#include "sync/OVServerStatusManager.h"
#include "sync/OVSynchronizationManager.h"

#include <QPointer>
#include <atomic>

OVServerStatusManager20 *OVServerStatusManager20::shared()
{
    return OVSharedInstance<OVServerStatusManager20>::get([] { return new OVServerStatusManager20; });
}

void OVServerStatusManager20::resetShared()
{
    OVSharedInstance<OVServerStatusManager20>::reset();
}

OVServerStatusManager20::OVServerStatusManager20()
{
    // The checker pauses while a synchronisation runs and starts again when it has ended.
    connect(OVSynchronizationManager::shared(), &OVSynchronizeModule::syncStateChanged, this,
            [this](int oldState, int newState) {
                if (oldState == newState)
                    return;
                // A synchronisation that ends in one of these three states starts the checker
                // whether or not it ran before; leaving the synchronizing state for another one
                // does nothing.
                if (oldState == OVSyncStateSynchronizing
                    && (newState == OVSyncStateCancelled || newState == OVSyncStateFinished
                        || newState == OVSyncStateFailed))
                    startServerChangesChecker();
                else if (newState == OVSyncStateSynchronizing)
                    stopServerChangesChecker();
            });
}

void OVServerStatusManager20::cancelAllOperations()
{
    if (m_queue)
        m_queue->cancelAllOperations();
}

void OVServerStatusManager20::checkServerChangesInBackground(std::function<void(bool)> completion)
{
    // Whoever reports first wins; later reports are dropped.
    auto reported = std::make_shared<std::atomic<bool>>(false);
    // exchange returns the earlier value, so the first caller sees false and goes on, and later
    // ones see true. A found change is reported straight from an operation's completion block, so
    // completion must not count on the main thread.
    auto report = [reported, completion](bool changed) {
        if (!reported->exchange(true) && completion)
            completion(changed);
    };
    m_queue = std::make_shared<OVOperationQueue>();
    // One at a time, so that a change found in an early module spares the requests of the modules
    // still waiting.
    m_queue->setMaxConcurrentOperationCount(1);
    // Weak, because the completion blocks belong to operations that the queue holds; a shared
    // pointer in them would let queue and operations keep each other alive.
    std::weak_ptr<OVOperationQueue> queue = m_queue;
    auto finishOperation = OVBlockOperation::blockOperationWithBlock([report] {
        OVDispatch::async([report] { report(false); });
    });
    QList<OVOperation::Pointer> operations;
    for (const ModuleSource &module : std::as_const(m_modules)) {
        std::shared_ptr<OVSynchronizer> synchronizer = module.synchronizer ? module.synchronizer() : nullptr;
        if (!synchronizer)
            continue;
        auto operation = std::make_shared<OVCheckChangesOperation>(synchronizer);
        // A plain pointer is enough, as the block belongs to the operation itself; capturing the
        // shared pointer would make the operation own itself.
        OVCheckChangesOperation *raw = operation.get();
        operation->setCompletionBlock([raw, queue, report] {
            if (!raw->hasChanges())
                return;
            if (const std::shared_ptr<OVOperationQueue> running = queue.lock())
                running->cancelAllOperations();
            report(true);
        });
        finishOperation->addDependency(operation);
        operations.append(operation);
    }
    if (m_statusMessagesSynchronizer)
        if (std::shared_ptr<OVSynchronizer> synchronizer = m_statusMessagesSynchronizer()) {
            auto operation = std::make_shared<OVCheckChangesOperation>(synchronizer);
            finishOperation->addDependency(operation);
            operations.append(operation);
        }
    operations.append(finishOperation);
    m_queue->addOperations(operations, false);
}

// Calling this again restarts the wait from zero. The first check comes one full interval later,
// not at once, unlike checkStatusPeriodically in OVServerStatusManager.
void OVServerStatusManager20::startServerChangesChecker()
{
    if (m_timer)
        m_timer->stop();
    else {
        m_timer = new OVClockTimer(this);
        connect(m_timer, &OVClockTimer::timeout, this, [this] {
            // Started again before the conditions are looked at, so that a tick skipped for a
            // running check or a missing network does not end the series. An unset m_networkUsable
            // counts as a usable network.
            m_timer->start(qint64(m_repeatInterval) * 1000);
            if (m_checking || (m_networkUsable && !m_networkUsable()))
                return;
            OVLog::info(QStringLiteral("Check server status started"));
            // The check is in flight from here: further ticks wait for it.
            m_checking = true;
            // Capturing this is sound because of the true passed at the end: acquireToken then
            // calls back only while the manager exists and no stop has come in between.
            acquireToken([this](bool granted) {
                if (granted)
                    runChecks({});
                else
                    m_checking = false;
            }, true);
        });
    }
    m_timer->start(qint64(m_repeatInterval) * 1000);
}

void OVServerStatusManager20::stopServerChangesChecker()
{
    // Token answers on their way carry the older number: one asked for at 4 finds 5 and is
    // dropped. Its callback can then no longer clear m_checking, so that is done here.
    ++m_checkSerial;
    m_checking = false;
    if (m_timer)
        m_timer->stop();
    if (m_queue)
        m_queue->cancelAllOperations();
}

bool OVServerStatusManager20::isServerChangesCheckerRunning() const
{
    return m_timer && m_timer->isActive();
}

void OVServerStatusManager20::acquireToken(std::function<void(bool)> next, bool droppedByStop)
{
    QPointer<OVServerStatusManager20> self = this;
    const quint64 serial = m_checkSerial;
    // The answer is taken once, whatever the source does.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    TokenCompletion answer = [self, serial, droppedByStop, answered, next = std::move(next)](
                                 const std::optional<QString> &token, const std::optional<OVError> &error) {
        if (answered->exchange(true))
            return;
        const bool granted = !error && token && !token->isEmpty();
        // With droppedByStop false, next is called in either case, with false when the manager is
        // gone, so that a waiting background task can still end. With true, a stop or a destroyed
        // manager silences it.
        OVDispatch::async([self, serial, droppedByStop, next, granted] {
            if (!droppedByStop)
                next(granted && self);
            else if (self && self->m_checkSerial == serial)
                next(granted);
        });
    };
    if (m_tokenSource) {
        m_tokenSource(std::move(answer));
        return;
    }
    // The controller's probes and logins belong to the GUI thread, where the tick runs.
    OVAuthenticationController::sharedAuthenticationController()->acquireTokenWithCompletionHandler(std::move(answer));
}

void OVServerStatusManager20::runChecks(std::function<void()> done)
{
    m_checking = true;
    QPointer<OVServerStatusManager20> self = this;
    auto finish = [self, done = std::move(done)] {
        if (self) {
            // The record is published before the signal and before done, so that whoever reacts to
            // either finds the new counts in OVServerStatusManager. The flag is cleared first as
            // well, so a listener sees no check running.
            self->publishServerStatus();
            self->m_checking = false;
            Q_EMIT self->serverChangesChecked();
        }
        if (done)
            done();
    };
    if (m_checker)
        m_checker(finish);
    else
        fetchModules(finish);
}

void OVServerStatusManager20::fetchModules(std::function<void()> done)
{
    QList<std::shared_ptr<OVSynchronizer>> synchronizers;
    for (const ModuleSource &module : std::as_const(m_modules)) {
        if (module.synchronizer)
            if (std::shared_ptr<OVSynchronizer> synchronizer = module.synchronizer())
                synchronizers.append(synchronizer);
    }
    if (m_statusMessagesSynchronizer)
        if (std::shared_ptr<OVSynchronizer> synchronizer = m_statusMessagesSynchronizer())
            synchronizers.append(synchronizer);
    // With nothing to fetch, done runs before this method returns and no queue is made.
    if (synchronizers.isEmpty()) {
        done();
        return;
    }
    // A new queue for every check; the previous one may still be ending cancelled work.
    m_queue = std::make_shared<OVOperationQueue>();
    m_queue->setMaxConcurrentOperationCount(3);
    QPointer<OVServerStatusManager20> self = this;
    auto finishOperation = OVBlockOperation::blockOperationWithBlock([self, done] {
        OVDispatch::async([self, done] {
            if (self)
                done();
        });
    });
    QList<OVOperation::Pointer> operations;
    for (const std::shared_ptr<OVSynchronizer> &synchronizer : std::as_const(synchronizers)) {
        auto operation = std::make_shared<OVFetchMetadataOperation>(synchronizer);
        finishOperation->addDependency(operation);
        operations.append(operation);
    }
    operations.append(finishOperation);
    m_queue->addOperations(operations, false);
}

OVServerStatus OVServerStatusManager20::serverStatusFromModules() const
{
    // Built from zero, not from the stored record: counts without a module below, such as
    // environment or crew memo, are 0 in the result. The names decide the target, so the badge of
    // moduleHome becomes the news ticker count, and an unlisted name adds nothing.
    OVServerStatus status;
    for (const ModuleSource &module : m_modules) {
        if (!module.badgeNumber)
            continue;
        if (module.name == QLatin1String("moduleDocumentation"))
            status.setNewContentLibrary(module.badgeNumber());
        else if (module.name == QLatin1String("moduleHome"))
            status.setNewContentNewsTicker(module.badgeNumber());
        else if (module.name == QLatin1String("moduleBriefing"))
            status.setNewContentBriefing(module.badgeNumber());
        else if (module.name == QLatin1String("moduleEReporting"))
            status.setNewContentEForms(module.badgeNumber());
        else if (module.name == QLatin1String("moduleWebInterface"))
            status.setNewContentWebLinks(module.badgeNumber());
    }
    if (m_countNewMessages)
        status.setNewContentStatusMessages(m_countNewMessages());
    return status;
}

void OVServerStatusManager20::publishServerStatus()
{
    // Without modules to ask there is nothing to rebuild the record from.
    if (m_modules.isEmpty() && !m_countNewMessages) {
        OVSeams::reportEmpty("OVServerStatusManager20::setModules");
        return;
    }
    // Stores and announces the record only when it differs from the stored one.
    OVServerStatusManager::sharedServerStatusManager()->setLatestServerStatus(serverStatusFromModules());
    OVLog::info(QStringLiteral("Check server status was successfully executed"));
}

void OVServerStatusManager20::handleCheckServerChangesBackgroundTask(const std::shared_ptr<OVBackgroundTask> &task,
                                                                    OVCheckServerChangesScheduler *scheduler)
{
    // Shared by the ways out below, and the place where the next background run is requested. The
    // scheduler is held as a plain pointer, so it has to outlive the task.
    auto complete = [task, scheduler] {
        if (task)
            task->setTaskCompletedWithSuccess(true);
        if (scheduler)
            scheduler->scheduleCheckServerChangesBackgroundTask();
    };
    if (m_networkUsable && !m_networkUsable()) {
        complete();
        return;
    }
    // A custom checker, or a manager with nothing to ask, goes through runChecks without a token.
    // In the second case fetchModules finishes at once and so does the task.
    if (m_checker || (m_modules.isEmpty() && !m_statusMessagesSynchronizer)) {
        runChecks(complete);
        return;
    }
    // The task ends once: at the first change, when every module answered, or when it expires.
    QPointer<OVServerStatusManager20> self = this;
    auto ended = std::make_shared<std::atomic<bool>>(false);
    // Called from completion blocks, the expiry handler and the token answer, possibly on
    // different threads; the atomic lets one of them through. The task is completed even when the
    // manager no longer exists.
    auto end = [self, ended, complete](bool changed) {
        if (ended->exchange(true))
            return;
        OVDispatch::async([self, complete, changed] {
            if (self)
                Q_EMIT self->serverChangesFound(changed);
            complete();
        });
    };
    // Installed before the token is requested, so that an expiry during that wait ends the task
    // too. If a change was reported earlier, the false given here is ignored.
    if (task)
        task->setExpirationHandler([self, end] {
            if (self)
                self->cancelAllOperations();
            end(false);
        });
    // Without a token the task ends reporting no change.
    acquireToken([self, end](bool granted) {
        // The token was requested with droppedByStop false, so a synchronisation that stops the
        // periodic checker meanwhile does not lose this answer and leave the task open.
        if (granted && self)
            self->checkServerChangesInBackground(end);
        else
            end(false);
    }, false);
}

OV_SEAM(OVServerStatusManager20::setModules, OVServerStatusManager20::shared()->hasModules(),
        OVServerStatusManager20::shared()->setModules({}));
OV_SEAM(OVServerStatusManager20::setStatusMessages, OVServerStatusManager20::shared()->hasStatusMessages(),
        OVServerStatusManager20::shared()->setStatusMessages({}, {}));
