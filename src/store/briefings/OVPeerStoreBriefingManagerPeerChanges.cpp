// Applying the rows other devices write: each change set of the live query is matched against
// the local briefings, a matched row's state values are applied, an unmatched activated row is
// handed to the offer, and a newer version in use elsewhere marks the active briefing out of sync.
#include "store/briefings/OVPeerStoreBriefingManager.h"
#include "store/briefings/OVPeerStoreBriefingReceiver.h"

#include "core/OVAlertPresenter.h"
#include "core/OVDateFormatter.h"
#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "model/Briefing.h"
#include "model/BriefingDefinition.h"
#include "model/BriefingDescription.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVOperationQueue.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferencesUtilities.h"
#include "store/OVPeerStoreManager.h"
#include "store/briefings/OVPeerStoreBriefingRowWriter.h"

#include <QCoreApplication>
#include <QThread>
#include <set>

namespace {

// A missing field, a null and a value of another type all come back as an empty string, so the
// tests below need only isEmpty() to reject a row that lacks the text.
QString briefingPeerChangesText(const QVariantMap &row, const QString &field)
{
    const QVariant value = row.value(field);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// Only a real boolean counts: a missing field, the number 1 or the text "true" all read as false.
bool briefingPeerChangesBool(const QVariantMap &row, const QString &field)
{
    const QVariant value = row.value(field);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

// True only for a main-queue context used on the application's thread. A context of any other
// concurrency type gives false, whichever thread asks, and so takes the perform-and-wait route.
bool briefingPeerChangesOnContextThread(OVManagedObjectContext *context)
{
    return context->concurrencyType() == OVManagedObjectContext::MainQueueConcurrencyType && QThread::currentThread() == qApp->thread();
}

// The context queue rule: directly on the context's own thread, else inside its perform-and-wait.
bool briefingPeerChangesEvaluate(OVManagedObjectContext *context, const std::function<bool()> &predicate)
{
    if (briefingPeerChangesOnContextThread(context))
        return predicate();
    // The block may write to this local by reference because the call returns only after the block
    // has run.
    bool result = false;
    context->performBlockAndWait([&] { result = predicate(); });
    return result;
}

// A failed save is logged and not reported back, so callers go on as if it had worked. The
// operation text is put directly before the error description and therefore brings its own colon
// and space.
void briefingPeerChangesSave(OVManagedObjectContext *context, const char *operation)
{
    OVError error;
    if (!OVPersistency::sharedPersistency()->saveChildContext(context, &error))
        OVLog::info(QString::fromLatin1(operation) + error.description());
}

// In milliseconds: the same briefing is not warned about again until 45 seconds have passed.
constexpr qint64 briefingPeerChangesWarningIntervalMs = 45000;

} // namespace

// ---- Predicates ----------------------------------------------------------------------------------

bool OVPeerStoreBriefingManager::isStateChangeFromOtherDevice(const QVariantMap &peerStoreValues)
{
    // Compares the name in the row with this device's generated name. If either is empty the
    // origin can't be told, and the change counts as foreign: row "A" on device "A" gives false,
    // row "B" or a row without a name gives true.
    const QString by = briefingPeerChangesText(peerStoreValues, QStringLiteral("stateChangedByUser"));
    const QString device = OVPreferencesUtilities::generatedDeviceName();
    if (!by.isEmpty() && !device.isEmpty())
        return by != device;
    return true;
}

// Strictly later only. With a local change at 10:00, a row of 10:00 is not newer and one of 10:01
// is. A missing or unreadable date on either side gives false, so an undated row never wins by
// date.
bool OVPeerStoreBriefingManager::isPeerStateChangeNewer(const QVariantMap &peerStoreValues, const Briefing *briefing)
{
    const QDateTime rowDate = OVDateFormatter::synchronizer20DateFormatterCreateDateFromString(
        briefingPeerChangesText(peerStoreValues, QStringLiteral("stateChangedDate")));
    if (!rowDate.isValid() || !briefing || !briefing->stateChangeDate().isValid())
        return false;
    return rowDate > briefing->stateChangeDate();
}

namespace {

// The version branch of the supersede test, with the active briefing at hand.
bool briefingPeerChangesVersionBranch(const QVariantMap &v, Briefing *active)
{
    // Both paths must be known, since an empty one would differ from any real path and make a row
    // without a path look like another version.
    const QString rowPath = briefingPeerChangesText(v, QStringLiteral("serverPath"));
    const QString localPath = active->serverPath();
    return !rowPath.isEmpty() && !localPath.isEmpty() && rowPath != localPath
           && OVPeerStoreBriefingManager::isPeerStoreVersionNewer(v, active);
}

// Covers the active version itself: the row says it is no longer the current one, while the local
// description still points to it.
bool briefingPeerChangesCurrentBranch(const QVariantMap &v, Briefing *briefing, Briefing *active)
{
    const QString rowPath = briefingPeerChangesText(v, QStringLiteral("serverPath"));
    // With a null briefing this branch is always false. Callers that pass nullptr therefore ask
    // only about another, newer version.
    if (!briefing || briefing != active || rowPath != active->serverPath())
        return false;
    // A row without this flag reads as false here as well, and so counts as no longer current.
    if (briefingPeerChangesBool(v, QStringLiteral("isCurrentBriefing")))
        return false;
    // If the local description has already moved on to another briefing, there is nothing left for
    // the row to supersede.
    const BriefingDescription *description = active->briefingDescription();
    if (!description || description->currentBriefing() != active)
        return false;
    if (!OVPeerStoreBriefingManager::isStateChangeFromOtherDevice(v))
        return false;
    // A foreign change is not enough by itself: either the active version is known not to be the
    // latest, or the row's state change is later than the local one.
    return OVPeerStoreBriefingManager::isNotLatestVersion(active) || OVPeerStoreBriefingManager::isPeerStateChangeNewer(v, active);
}

// The active briefing concerned by the row, or null.
Briefing *briefingPeerChangesActiveFor(const QVariantMap &v, OVManagedObjectContext *context)
{
    // The returned object belongs to the given context, so it may be used only on that context's
    // queue. A row without an ovID concerns no briefing and gives null.
    Briefing *active = CoreDataHelper::activeBriefingInContext(context);
    if (!active || !briefingStateIsActive(active->state()))
        return nullptr;
    const QString ovID = briefingPeerChangesText(v, QStringLiteral("ovID"));
    if (ovID.isEmpty() || active->ovID() != ovID)
        return nullptr;
    return active;
}

} // namespace

// Tells whether the row must be kept away from the local briefing; callers skip assigning its
// values when this is true. It reads managed objects directly, so it has to run on the queue of
// the context.
bool OVPeerStoreBriefingManager::peerSupersedesActiveBriefing(const QVariantMap &peerStoreValues, Briefing *briefing,
                                                              OVManagedObjectContext *context)
{
    if (!context)
        return false;
    Briefing *active = briefingPeerChangesActiveFor(peerStoreValues, context);
    if (!active)
        return false;
    return briefingPeerChangesVersionBranch(peerStoreValues, active)
           || briefingPeerChangesCurrentBranch(peerStoreValues, briefing, active);
}

// Narrower than peerSupersedesActiveBriefing: every row that warns also supersedes, but not the
// reverse. A newer version whose row is archived supersedes the active briefing, so its values are
// skipped, yet it raises no warning.
bool OVPeerStoreBriefingManager::shouldWarnAboutNewerPeerVersion(const QVariantMap &peerStoreValues, Briefing *briefing,
                                                                 OVManagedObjectContext *context)
{
    if (!peerSupersedesActiveBriefing(peerStoreValues, briefing, context))
        return false;
    // Not null here: the test above is true only if it found an active briefing for the same row
    // and context.
    Briefing *active = briefingPeerChangesActiveFor(peerStoreValues, context);
    const QString rowPath = briefingPeerChangesText(peerStoreValues, QStringLiteral("serverPath"));
    // Another version: the warning says it is being used elsewhere, so the row must say so too.
    // A row of a version no device uses (an archived or handed-away copy, one of this device's
    // own server downloads published without a user's state change, a version this device no
    // longer holds) is no newer version in use.
    if (!rowPath.isEmpty() && !active->serverPath().isEmpty() && rowPath != active->serverPath())
        return isStateChangeFromOtherDevice(peerStoreValues) && isPeerStoreVersionNewer(peerStoreValues, active)
               && briefingStateIsActive(briefingStateFromText(briefingPeerChangesText(peerStoreValues, QStringLiteral("state"))));
    // With equal paths the version branch can't have held, so the answer comes from the branch for
    // the active version itself.
    return briefingPeerChangesCurrentBranch(peerStoreValues, briefing, active);
}

// ---- Out of sync and the warning -------------------------------------------------------------------

void OVPeerStoreBriefingManager::markActiveBriefingOutOfSync(OVManagedObjectContext *context)
{
    // Reads and changes managed objects, so the caller must already be on the context's queue.
    // Without a context or an active briefing nothing happens.
    Briefing *active = context ? CoreDataHelper::activeBriefingInContext(context) : nullptr;
    if (!active)
        return;
    const bool wasMarked = active->peerStoreOutOfSync();
    if (!wasMarked)
        active->setPeerStoreOutOfSync(true);
    // The description's updated date is set from the briefing's own dates, the modification date
    // first and the creation date as the fallback. This happens even if the mark was already
    // there.
    const QDateTime date = active->modificationDate().isValid() ? active->modificationDate() : active->creationDate();
    if (date.isValid()) {
        if (BriefingDescription *description = active->briefingDescription())
            description->setUpdatedDate(date);
    } else if (wasMarked) {
        // Already marked and no date to pass on: nothing was changed, so there is nothing to save.
        // A newly set mark goes on to the save even without a date.
        return;
    }
    // The main-queue context is saved through saveContext(), any other one as a child context.
    // Sending a worker context down the first path would leave its mark unsaved.
    if (context->concurrencyType() == OVManagedObjectContext::MainQueueConcurrencyType)
        OVPersistency::sharedPersistency()->saveContext();
    else
        briefingPeerChangesSave(context, "Error saving the out-of-sync mark: ");
}

// Decides on the context's queue, marks and saves there, and only then queues the alert for the
// main queue. The null briefing limits the test to another version of the active briefing.
void OVPeerStoreBriefingManager::handleNewerPeerVersion(const QVariantMap &peerStoreValues, OVManagedObjectContext *context)
{
    if (!context)
        return;
    if (!briefingPeerChangesEvaluate(context, [&] { return shouldWarnAboutNewerPeerVersion(peerStoreValues, nullptr, context); }))
        return;
    // Waiting here puts the mark in place before the warning is queued.
    if (briefingPeerChangesOnContextThread(context))
        markActiveBriefingOutOfSync(context);
    else
        context->performBlockAndWait([context] { markActiveBriefingOutOfSync(context); });
    // The alert runs later, when the manager may be gone; the guarded pointer is then null and the
    // warning is dropped.
    QPointer<OVPeerStoreBriefingManager> self(this);
    OVDispatch::async([self, peerStoreValues] {
        if (self)
            self->showNewerVersionWarning(peerStoreValues);
    });
}

void OVPeerStoreBriefingManager::showNewerVersionWarning(const QVariantMap &peerStoreValues)
{
    // The table of last warnings is read and written here without a lock, which holds only as long
    // as all calls come on the main thread. The worker code therefore queues its calls instead of
    // making them directly.
    OV_ASSERT_MAIN_THREAD();
    const QString ovID = briefingPeerChangesText(peerStoreValues, ovIDAttributeName);
    if (ovID.isEmpty())
        return;
    const QDateTime now = OVClock::now();
    const auto last = m_lastPeerNewerVersionWarningShownAtByOvID.constFind(ovID);
    // After a warning at 10:00:00, one at 10:00:30 is 30000 ms later and is suppressed, while one
    // at 10:00:45 is shown because 45000 is not below the limit. If the clock was set back the
    // difference is negative, and the warning is shown rather than held back until the clock
    // catches up.
    if (last != m_lastPeerNewerVersionWarningShownAtByOvID.constEnd() && last->msecsTo(now) < briefingPeerChangesWarningIntervalMs
        && last->msecsTo(now) >= 0)
        return;
    m_lastPeerNewerVersionWarningShownAtByOvID.insert(ovID, now);
    OVAlertPresenter::presentAlert(
        OVLocalizedString("Attention"),
        OVLocalizedString("A newer briefing version is being used on another device. Please synchronize the briefing module or "
                          "have the latest version transferred from the other device."));
}

// ---- The change set --------------------------------------------------------------------------------

void OVPeerStoreBriefingManager::handlePeerStoreBriefingQueryDiff(const QList<qint64> &indicesInNewItems,
                                                                  const QList<OVPeerStoreQueryResultItem> &newItems,
                                                                  const QList<qint64> &deletedIndicesInOldItems,
                                                                  const QList<OVPeerStoreQueryResultItem> &oldItems)
{
    // Runs on the main thread and only copies what the worker needs. The lists are captured by
    // value because the references may be gone when the block starts.
    QPointer<OVPeerStoreBriefingManager> self(this);
    // The sets drop repeated indices, so each row is handled once, in ascending order.
    std::set<qint64> changed(indicesInNewItems.begin(), indicesInNewItems.end());
    std::set<qint64> deleted(deletedIndicesInOldItems.begin(), deletedIndicesInOldItems.end());
    // Read here, on the main thread that writes it.
    const bool workflowRuns = m_receiver->activeBriefingWorkflow() != nullptr;
    OVDispatch::asyncGlobal([self, changed, deleted, newItems, oldItems, workflowRuns] {
        // Each change set gets a child context of its own. If none can be created, the whole
        // change set is dropped.
        std::unique_ptr<OVManagedObjectContext> child = OVPersistency::sharedPersistency()->createChildManagedObjectContext();
        if (!child)
            return;
        OVManagedObjectContext *context = child.get();
        // Waiting keeps the child context and the locals captured by reference alive until the
        // block is done.
        context->performBlockAndWait([&] {
            // The manager is not touched on this thread: whatever needs it goes to the main queue,
            // where it is looked at again.
            // A device that holds no briefing yet still takes one activated nearby: only the
            // matching of rows to local briefings needs any.
            const QList<Briefing *> briefings = CoreDataHelper::allUnArchivedBriefingsInManagedObjectContext(context);
            for (qint64 index : changed) {
                // An index outside the list is skipped, and the other rows of the change set are
                // still handled.
                if (index < 0 || index >= newItems.size())
                    continue;
                const QVariantMap v = newItems.at(index).value();
                if (v.value(QStringLiteral("_id")).typeId() != QMetaType::QString)
                    continue;
                const QString id = v.value(QStringLiteral("_id")).toString();
                // The stored row ID has priority over all briefings before the derived one is
                // tried.
                Briefing *match = nullptr;
                for (Briefing *b : briefings)
                    if (b->peerStoreID() == id) {
                        match = b;
                        break;
                    }
                // The fallback builds the ID from ovID and server path and so finds a briefing
                // whose stored row ID is missing or different. Both parts must be present, as an
                // ID built from an empty part would not identify a version.
                if (!match)
                    for (Briefing *b : briefings)
                        if (!b->ovID().isEmpty() && !b->serverPath().isEmpty() && peerStoreRowID(b->ovID(), b->serverPath()) == id) {
                            match = b;
                            break;
                        }
                if (match) {
                    // A superseding row is not assigned, whether or not it deserves a warning: the
                    // continue below applies to both cases.
                    if (peerSupersedesActiveBriefing(v, match, context)) {
                        if (shouldWarnAboutNewerPeerVersion(v, match, context)) {
                            markActiveBriefingOutOfSync(context);
                            OVDispatch::async([self, v] {
                                if (self)
                                    self->showNewerVersionWarning(v);
                            });
                        }
                        continue;
                    }
                    // Queued from the main queue, in the order of the change sets; the queue's
                    // operations run only while the manager lives (its destructor waits for them).
                    const OVManagedObjectID objectID = match->objectID();
                    OVDispatch::async([self, v, objectID] {
                        if (!self || !self->m_operationQueue)
                            return;
                        OVPeerStoreBriefingManager *manager = self.data();
                        manager->m_operationQueue->addOperationWithBlock([manager, v, objectID] {
                            manager->assignValuesSafely(v, objectID);
                        });
                    });
                    continue;
                }
                const std::optional<BriefingState> state = briefingStateFromText(briefingPeerChangesText(v, QStringLiteral("state")));
                // An offer needs all three: an active state, the current flag and no activation
                // already under way. If one is missing, the row is still checked for a newer
                // version in the else branch.
                if (briefingStateIsActive(state) && briefingPeerChangesBool(v, QStringLiteral("isCurrentBriefing"))
                    && !workflowRuns) {
                    OVDispatch::async([self, v] {
                        if (!self)
                            return;
                        // The peer count is taken at the time of the offer, since peers may have
                        // come or gone while the row waited in the queue.
                        if (OVPeerStoreManager::shared()->connectedPeersCount() < 1) {
                            OVLog::info(QStringLiteral("PeerStore briefing receive prompt skipped: no remote PeerStore peers "
                                                       "(nothing can supply attachment bytes)."));
                            return;
                        }
                        OVManagedObjectContext *main = OVPersistency::sharedPersistency()->managedObjectContext();
                        if (!main)
                            return;
                        // Tested again on the main context, because the active briefing may have
                        // changed since the worker looked. A newer version of the active briefing
                        // leads to the warning instead of an offer.
                        if (shouldWarnAboutNewerPeerVersion(v, nullptr, main)) {
                            self->handleNewerPeerVersion(v, main);
                            return;
                        }
                        // Superseding but not worth a warning: the row is not offered either.
                        if (peerSupersedesActiveBriefing(v, nullptr, main))
                            return;
                        self->receiver().handlePeerActivatedBriefing(v);
                    });
                } else if (shouldWarnAboutNewerPeerVersion(v, nullptr, context)) {
                    // Marked in the worker's context at once; only the alert has to wait for the
                    // main queue.
                    markActiveBriefingOutOfSync(context);
                    OVDispatch::async([self, v] {
                        if (self)
                            self->showNewerVersionWarning(v);
                    });
                }
            }
            for (qint64 index : deleted) {
                if (index < 0 || index >= oldItems.size())
                    continue;
                const QVariant id = oldItems.at(index).value().value(QStringLiteral("_id"));
                OVLog::info(QStringLiteral("PeerStore briefing query removed row _id=")
                            + (id.typeId() == QMetaType::QString ? id.toString() : QStringLiteral("?"))
                            + QStringLiteral(" (no local Core Data eviction in this path yet)"));
            }
            OVError error;
            // The mark is saved where it is set, so this save picks up only what is still pending.
            if (context->hasChanges() && !context->save(&error))
                OVLog::info(QStringLiteral("Save error in handlePeerStoreBriefingQueryDiff: ") + error.description());
        });
    });
}

// Opens its own child context on the operation queue and fetches the briefing anew by its ID. If
// the briefing no longer exists by then, the row is dropped without effect.
void OVPeerStoreBriefingManager::assignValuesSafely(const QVariantMap &peerStoreValues, const OVManagedObjectID &briefingID)
{
    std::unique_ptr<OVManagedObjectContext> child = OVPersistency::sharedPersistency()->createChildManagedObjectContext();
    if (!child)
        return;
    OVManagedObjectContext *context = child.get();
    context->performBlockAndWait([&] {
        auto *briefing = dynamic_cast<Briefing *>(context->existingObjectWithID(briefingID));
        if (!briefing)
            return;
        assignValues(peerStoreValues, briefing);
        // assignValues returns early on some paths without saving, possibly after
        // assignDefinitionValues has already switched the definition. This save keeps that change.
        if (context->hasChanges())
            briefingPeerChangesSave(context, "Error saving context in assignValuesSafely: ");
    });
}

void OVPeerStoreBriefingManager::assignValues(const QVariantMap &peerStoreValues, Briefing *briefing)
{
    if (!briefing)
        return;
    OVManagedObjectContext *context = briefing->managedObjectContext();
    BriefingDescription *description = briefing->briefingDescription();
    const bool localCurrent = description && description->currentBriefing() == briefing;
    const bool rowCurrent = briefingPeerChangesBool(peerStoreValues, isCurrentBriefingAttributeName);
    // Taken before anything is assigned. A briefing that is archived and current both here and in
    // the row may still get its definition updated, but its master user, origin and state stay as
    // they are.
    const bool archivedCurrent = briefing->state() == BriefingState::Archived && localCurrent && rowCurrent;

    const auto save = [context] {
        if (!context)
            return;
        if (context->concurrencyType() == OVManagedObjectContext::MainQueueConcurrencyType)
            OVPersistency::sharedPersistency()->saveContext();
        else
            briefingPeerChangesSave(context, "Error saving the assigned briefing: ");
    };

    // False means that the row's definition could not be adopted here. The briefing is then marked
    // out of sync, and neither master user nor state is taken, as they would belong to a
    // definition this device does not show.
    if (!assignDefinitionValues(peerStoreValues, briefing)) {
        briefing->setPeerStoreOutOfSync(true);
        if (description) {
            BriefingDefinition *definition = briefing->briefingDefinition();
            QDateTime date = definition ? definition->modificationDate() : QDateTime();
            if (!date.isValid() && definition)
                date = definition->creationDate();
            // The definition's modification date is preferred, then its creation date; the current
            // time is used only if both are missing.
            description->setUpdatedDate(date.isValid() ? date : OVClock::now());
        }
        save();
        return;
    }
    // The same test as in the change set, repeated because this may run later from the operation
    // queue, when another briefing may have become active.
    if (context && peerSupersedesActiveBriefing(peerStoreValues, briefing, context)) {
        if (shouldWarnAboutNewerPeerVersion(peerStoreValues, briefing, context)) {
            markActiveBriefingOutOfSync(context);
            QPointer<OVPeerStoreBriefingManager> self(this);
            OVDispatch::async([self, peerStoreValues] {
                if (self)
                    self->showNewerVersionWarning(peerStoreValues);
            });
        }
        return;
    }
    const QString rowBy = briefingPeerChangesText(peerStoreValues, stateChangedByUserAttributeName);
    // The local state has a known author and the row has none, so the row does not overwrite it;
    // the local briefing is handed over for updating the row instead.
    if (!briefing->stateChangedByUser().isEmpty() && rowBy.isEmpty()) {
        updateBriefingValuesInPeerStoreWith(briefing);
        return;
    }
    if (archivedCurrent)
        return;
    if (briefing->origin_() == QLatin1String("device"))
        briefing->setOrigin_(QStringLiteral("service"));
    // Must come before assignStateValues, which picks the master or non-master form of a state
    // from the flag set here. In the reverse order, a device that has just become master would get
    // ActiveNotMaster.
    assignMasterUserValues(peerStoreValues, briefing);
    if (!rowBy.isEmpty() && rowBy != briefing->stateChangedByUser())
        briefing->setStateChangedByUser(rowBy);
    assignStateValues(peerStoreValues, briefing);
    save();
}

// ---- Reconciliation --------------------------------------------------------------------------------

void OVPeerStoreBriefingManager::reconcileOutOfSyncWithPeerBriefingsInPeerStoreStore(std::function<void()> completion)
{
    QPointer<OVPeerStoreBriefingManager> self(this);
    // The shared copy keeps the row writer alive until the block has run, even if the manager is
    // destroyed first.
    std::shared_ptr<OVPeerStoreBriefingRowWriter> rows = m_rows;
    const QString statement = QStringLiteral("SELECT * FROM ") + briefingPeerStoreCollectionName;
    rows->runInLane(QStringLiteral("\x1F" "reconcile"), [self, rows, statement, completion] {
        OVError error;
        const std::optional<OVPeerStoreQueryResult> result = rows->query(statement, {}, &error);
        // A failed query says nothing about the peers, so the mark stays as it is. The completion
        // is still called, on the main queue as on the normal path.
        if (!result) {
            OVLog::info(QStringLiteral("reconcileOutOfSyncWithPeerBriefingsInPeerStoreStore: PeerStore query failed"));
            OVDispatch::async([completion] {
                if (completion)
                    completion();
            });
            return;
        }
        // Filled inside the waiting block below. If it stays empty, no warning follows.
        QVariantMap warningRow;
        std::unique_ptr<OVManagedObjectContext> child = OVPersistency::sharedPersistency()->createChildManagedObjectContext();
        if (child) {
            OVManagedObjectContext *context = child.get();
            context->performBlockAndWait([&] {
                Briefing *active = CoreDataHelper::activeBriefingInContext(context);
                if (!active || !briefingStateIsActive(active->state()))
                    return;
                bool found = false;
                for (const OVPeerStoreQueryResultItem &item : result->items) {
                    // The null briefing restricts the test to other versions, and the first row
                    // that warrants a warning settles the result.
                    if (shouldWarnAboutNewerPeerVersion(item.value(), nullptr, context)) {
                        warningRow = item.value();
                        found = true;
                        break;
                    }
                }
                // The mark follows the result both ways: set if a newer version is in use, cleared
                // if none is. Writing only on a difference keeps the context unchanged otherwise,
                // and then neither the date nor the save below is reached.
                if (active->peerStoreOutOfSync() != found)
                    active->setPeerStoreOutOfSync(found);
                if (context->hasChanges()) {
                    const QDateTime date = active->modificationDate().isValid() ? active->modificationDate() : active->creationDate();
                    if (date.isValid() && active->briefingDescription())
                        active->briefingDescription()->setUpdatedDate(date);
                    briefingPeerChangesSave(context, "Error saving the reconciled out-of-sync mark: ");
                }
            });
        }
        // The warning comes before the completion. The completion does not depend on the manager
        // and runs even if that is gone or no child context could be created.
        OVDispatch::async([self, completion, warningRow] {
            if (self && !warningRow.isEmpty())
                self->showNewerVersionWarning(warningRow);
            if (completion)
                completion();
        });
    });
}
