// The object-store side of the briefing rows: local inserts, changes and deletions are mirrored
// into the collection, the end of each server synchronisation compares every briefing with its
// row, and a new version carries the filled form data of the previous one over.
#include "store/briefings/OVPeerStoreBriefingManager.h"

#include "briefings/model/BriefingDescriptionOperations.h"
#include "briefings/model/BriefingStateOperations.h"
#include "core/OVDateFormatter.h"
#include "model/Briefing.h"
#include "model/BriefingDescription.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "model/arinc/ArincDocument.h"
#include "model/arinc/ArincTopic.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "store/OVPeerStoreManager.h"
#include "store/briefings/OVPeerStoreBriefingRowWriter.h"

namespace {

QString briefingObservationText(const QVariantMap &row, const QString &field)
{
    const QVariant value = row.value(field);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// Absent and absent are equal; absent and present are not.
bool briefingObservationSame(const QString &a, const QString &b)
{
    return a.isNull() == b.isNull() && a == b;
}

} // namespace

// ---- Local changes -------------------------------------------------------------------------------

void OVPeerStoreBriefingManager::controllerDidChangeObject(OVFetchedResultsController *controller, OVManagedObject *object,
                                                           const OVIndexPath &indexPath, ChangeType type,
                                                           const OVIndexPath &newIndexPath)
{
    Q_UNUSED(controller);
    Q_UNUSED(indexPath);
    Q_UNUSED(newIndexPath);
    auto *briefing = dynamic_cast<Briefing *>(object);
    if (!briefing || !OVPreferences::sharedInstance()->peerStoreEnabled()
        || OVPeerStoreManager::shared()->lastSyncState() == synchronizingSyncState)
        return;
    if (briefing->ovID().isNull() || briefing->serverPath().isNull() || !briefing->state())
        return;
    ensurePeerStoreID(briefing);
    const OVManagedObjectID objectID = briefing->objectID();
    const QString peerStoreID = briefing->peerStoreID();
    switch (type) {
    case Insert:
        handleInsertedBriefing(peerStoreID, objectID);
        break;
    case Delete:
        handleDeletedBriefing(peerStoreID, objectID, briefing->state());
        break;
    case Update:
        if (briefing->peerStoreOutOfSync())
            break;
        updateBriefingValuesInPeerStoreWith(briefing);
        if (!briefing->mergedFromBriefings().isEmpty())
            updateFormDataValuesToBriefing(briefing);
        break;
    case Move:
        break;
    }
}

void OVPeerStoreBriefingManager::handleInsertedBriefing(const QString &peerStoreID, const OVManagedObjectID &objectID)
{
    QPointer<OVPeerStoreBriefingManager> self(this);
    std::shared_ptr<OVPeerStoreBriefingRowWriter> rows = m_rows;
    rows->runInLane(peerStoreID, [self, rows, peerStoreID, objectID] {
        OVError error;
        const std::optional<OVPeerStoreQueryResult> found =
            rows->query(rows->selectRowStatement(), {{QStringLiteral("id"), peerStoreID}}, &error);
        if (!found)
            return;
        std::unique_ptr<OVManagedObjectContext> child = OVPersistency::sharedPersistency()->createChildManagedObjectContext();
        if (!child)
            return;
        OVManagedObjectContext *context = child.get();
        context->performBlockAndWait([&] {
            auto *briefing = dynamic_cast<Briefing *>(context->existingObjectWithID(objectID));
            if (!briefing)
                return;
            const QVariantMap row = found->items.isEmpty() ? QVariantMap() : found->items.first().value();
            if (!found->items.isEmpty() && row.value(rows->stateAttributeName).typeId() == QMetaType::QString) {
                const QString text = row.value(rows->stateAttributeName).toString();
                const std::optional<BriefingState> state = briefingStateFromText(text);
                if (!state) {
                    OVLog::info(QStringLiteral("handleInsertedBriefing: ignoring unknown state \"%1\" in PeerStore row of %2")
                                    .arg(text.left(32), peerStoreID));
                    return;
                }
                // Who edits is this device's own rule: an active or finished briefing is the
                // master's only where the master is signed in, whatever the row held.
                BriefingStateOperations::changeBriefingState(briefing, masterRuleState(*state, briefing));
                // Saved, or the state taken from the row would be lost with the worker context.
                if (context->hasChanges()) {
                    OVError saveError;
                    if (!OVPersistency::sharedPersistency()->saveChildContext(context, &saveError))
                        OVLog::info(QStringLiteral("handleInsertedBriefing: error saving: ") + saveError.description());
                }
                return;
            }
            ensurePeerStoreID(briefing);
            if (!briefing->isUUpdate().toBool() && !briefing->peerStoreID().isEmpty())
                rows->insertRow(rows->rowDocument(briefing));
        });
    });
}

void OVPeerStoreBriefingManager::handleDeletedBriefing(const QString &peerStoreID, const OVManagedObjectID &objectID,
                                                       std::optional<BriefingState> stateAtDeletion)
{
    QPointer<OVPeerStoreBriefingManager> self(this);
    std::shared_ptr<OVPeerStoreBriefingRowWriter> rows = m_rows;
    rows->runInLane(QStringLiteral("\x1F" "deleted-") + peerStoreID, [self, rows, peerStoreID, objectID, stateAtDeletion] {
        OVError error;
        const std::optional<OVPeerStoreQueryResult> found =
            rows->query(rows->selectRowStatement(), {{QStringLiteral("id"), peerStoreID}}, &error);
        if (!found || found->items.isEmpty())
            return;
        const QVariantMap row = found->items.first().value();
        const QVariant current = row.value(rows->isCurrentBriefingAttributeName);
        if (current.typeId() != QMetaType::Bool || !current.toBool())
            return;
        const QString serverPath = briefingObservationText(row, rows->serverPathAttributeName);
        std::unique_ptr<OVManagedObjectContext> child = OVPersistency::sharedPersistency()->createChildManagedObjectContext();
        if (!child)
            return;
        bool archived = false;
        OVManagedObjectContext *context = child.get();
        context->performBlockAndWait([&] {
            // Once the deletion has reached the store the object is gone; its state as the
            // deletion found it decides then.
            auto *briefing = dynamic_cast<Briefing *>(context->existingObjectWithID(objectID));
            archived = (briefing ? briefing->state() : stateAtDeletion) == BriefingState::Archived;
        });
        if (archived)
            rows->removeRows(peerStoreID, serverPath);
    });
}

// ---- The end of a synchronisation ----------------------------------------------------------------

void OVPeerStoreBriefingManager::syncStateDidChange(const QVariantMap &change)
{
    const std::optional<SyncStateChange> state = syncStateChange(change);
    if (!state || state->newState < 4 || state->newState > 6 || state->oldState != synchronizingSyncState)
        return;
    QPointer<OVPeerStoreBriefingManager> self(this);
    OVDispatch::async([self] {
        if (self)
            self->syncBriefingStatesWithPeerStore();
    });
}

void OVPeerStoreBriefingManager::syncBriefingStatesWithPeerStore()
{
    OV_ASSERT_MAIN_THREAD();
    m_childContext = OVPersistency::sharedPersistency()->createChildManagedObjectContext();
    if (!m_childContext)
        return;
    OVManagedObjectContext *context = m_childContext.get();
    QPointer<OVPeerStoreBriefingManager> self(this);
    context->performBlock([self, context] {
        // The manager is not touched on the context's queue: the briefings found go to the main
        // queue, where it is looked at again.
        const QList<Briefing *> briefings = CoreDataHelper::allUnArchivedBriefingsInManagedObjectContext(context);
        if (briefings.isEmpty() || !OVPreferences::sharedInstance()->peerStoreEnabled())
            return;
        struct Found
        {
            QString peerStoreID;
            OVManagedObjectID objectID;
            bool isUUpdate = false;
        };
        QList<Found> found;
        for (Briefing *briefing : briefings) {
            ensurePeerStoreID(briefing);
            if (!briefing->peerStoreID().isEmpty())
                found.append({briefing->peerStoreID(), briefing->objectID(), briefing->isUUpdate().toBool()});
        }
        OVDispatch::async([self, found] {
            if (!self)
                return;
            for (const Found &briefing : found)
                self->syncBriefingStateWithPeerStore(briefing.peerStoreID, briefing.objectID, briefing.isUUpdate);
        });
    });
}

void OVPeerStoreBriefingManager::syncBriefingStateWithPeerStore(const QString &peerStoreID, const OVManagedObjectID &objectID,
                                                                bool isUUpdate)
{
    OV_ASSERT_MAIN_THREAD();
    QPointer<OVPeerStoreBriefingManager> self(this);
    std::shared_ptr<OVPeerStoreBriefingRowWriter> rows = m_rows;
    rows->runInLane(peerStoreID, [self, rows, peerStoreID, objectID, isUUpdate] {
        OVError error;
        const std::optional<OVPeerStoreQueryResult> found =
            rows->query(rows->selectRowStatement(), {{QStringLiteral("id"), peerStoreID}}, &error);
        if (!found)
            return;
        if (found->items.isEmpty() && isUUpdate)
            return;
        std::unique_ptr<OVManagedObjectContext> child = OVPersistency::sharedPersistency()->createChildManagedObjectContext();
        if (!child)
            return;
        // What the manager is to do with the briefing once its changes here are saved. The task
        // may outlive the manager: the manager is reached on the main queue only, where it is
        // looked at again, and its work runs on its own queue (which its end waits for).
        enum class Then { Nothing, AssignRow, PublishBriefing };
        Then then = Then::Nothing;
        QVariantMap row;
        OVManagedObjectContext *context = child.get();
        context->performBlockAndWait([&] {
            auto *briefing = dynamic_cast<Briefing *>(context->existingObjectWithID(objectID));
            if (!briefing)
                return;
            if (!found->items.isEmpty()) {
                row = found->items.first().value();
                const QString rowBy = briefingObservationText(row, rows->stateChangedByUserAttributeName);
                const QDateTime rowDate = OVDateFormatter::synchronizer20DateFormatterCreateDateFromString(
                    briefingObservationText(row, rows->stateChangedDateAttributeName));
                const bool rowLater = rowDate.isValid() && (!briefing->stateChangeDate().isValid() || rowDate > briefing->stateChangeDate());
                then = (!rowBy.isEmpty() && briefing->stateChangedByUser().isEmpty()) || rowLater ? Then::AssignRow : Then::PublishBriefing;
            } else {
                rows->insertRow(rows->rowDocument(briefing));
                if (briefingStateIsActive(briefing->state())) {
                    briefing->setStateChangeDate(OVClock::now());
                    then = Then::PublishBriefing;
                }
            }
            if (context->hasChanges()) {
                OVError saveError;
                if (!OVPersistency::sharedPersistency()->saveChildContext(context, &saveError))
                    OVLog::info(QStringLiteral("syncBriefingStateWithPeerStore: error saving: ") + saveError.description());
            }
        });
        if (then == Then::Nothing)
            return;
        OVDispatch::async([self, then, row, objectID] {
            if (!self || !self->m_operationQueue)
                return;
            if (then == Then::PublishBriefing) {
                self->updateBriefingValuesInPeerStoreWithObjectID(objectID);
                return;
            }
            OVPeerStoreBriefingManager *manager = self.data();
            manager->m_operationQueue->addOperationWithBlock([manager, row, objectID] { manager->assignValuesSafely(row, objectID); });
        });
    });
}

// ---- Form data between versions --------------------------------------------------------------------

QString OVPeerStoreBriefingManager::formDataRowKey(const Briefing *briefing, const ArincDocument *document)
{
    const QString topic = document->topic() ? document->topic()->name() : QString();
    return document->id() + briefing->serverPath() + topic + document->file();
}

void OVPeerStoreBriefingManager::updateFormDataValuesToBriefing(Briefing *briefing)
{
    const QString ownID = briefing->peerStoreID().isEmpty() ? peerStoreRowID(briefing->ovID(), briefing->serverPath())
                                                            : briefing->peerStoreID();
    BriefingDescription *description = briefing->briefingDescription();
    if (!description || description->currentBriefing() != briefing)
        return;
    Briefing *previous = nullptr;
    for (Briefing *candidate : BriefingDescriptionOperations::sortedBriefings(description)) {
        if (!candidate->peerStoreID().isEmpty() && candidate->peerStoreID() == ownID)
            continue;
        if (candidate->state() != BriefingState::Archived || candidate->isUUpdate().toBool())
            continue;
        previous = candidate;
        break;
    }
    if (!previous)
        return;
    OVManagedObjectContext *main = OVPersistency::sharedPersistency()->managedObjectContext();
    const QList<ArincDocument *> documents = CoreDataHelper::arincDocumentsForBriefing(briefing, main);
    if (documents.isEmpty())
        return;
    const QList<ArincDocument *> previousDocuments = CoreDataHelper::arincDocumentsForBriefing(previous, main);
    if (previousDocuments.isEmpty())
        return;
    for (ArincDocument *document : documents) {
        if (document->type() != QLatin1String("text/xml"))
            continue;
        const QString topic = document->topic() ? document->topic()->name() : QString();
        for (ArincDocument *counterpart : previousDocuments) {
            const QString otherTopic = counterpart->topic() ? counterpart->topic()->name() : QString();
            if (briefingObservationSame(counterpart->file(), document->file()) && briefingObservationSame(otherTopic, topic)) {
                updateFormDataValues(previous, counterpart, briefing, document);
                break;
            }
        }
    }
}

void OVPeerStoreBriefingManager::updateFormDataValues(Briefing *fromBriefing, ArincDocument *fromDocument, Briefing *toBriefing,
                                                      ArincDocument *toDocument)
{
    const QString sourceKey = formDataRowKey(fromBriefing, fromDocument);
    const QString targetKey = formDataRowKey(toBriefing, toDocument);
    const QString peerStoreID = toBriefing->peerStoreID();
    const QString collection = QStringLiteral("OrvantaArincDocumentsXML");
    std::shared_ptr<OVPeerStoreBriefingRowWriter> rows = m_rows;
    rows->runInLane(QStringLiteral("\x1F" "form-") + targetKey, [rows, collection, sourceKey, targetKey, peerStoreID] {
        const QString select = QStringLiteral("SELECT * FROM %1 WHERE _id = :id").arg(collection);
        const auto fail = [](const OVError &error) {
            OVPeerStoreBriefingRowWriter::log("updateFormDataValues(fromBriefing:fromArincDocument:toBriefing:toArincDocument:)",
                                              __LINE__, QStringLiteral("error updating form data values: ") + error.description());
        };
        OVError error;
        const std::optional<OVPeerStoreQueryResult> source = rows->query(select, {{QStringLiteral("id"), sourceKey}}, &error);
        if (!source)
            return fail(error);
        if (source->items.isEmpty())
            return;
        const QVariantMap sourceRow = source->items.first().value();
        const QString fileName = briefingObservationText(sourceRow, QStringLiteral("fileName"));
        const QString templateFileName = briefingObservationText(sourceRow, QStringLiteral("templateFileName"));
        QVariantMap carried = sourceRow;
        for (const char *field : {"_id", "peerStoreID", "briefingPeerStoreID", "fileName", "templateFileName"})
            carried.remove(QString::fromLatin1(field));
        if (carried.isEmpty())
            return;
        const std::optional<OVPeerStoreQueryResult> target = rows->query(select, {{QStringLiteral("id"), targetKey}}, &error);
        if (!target)
            return fail(error);
        if (!target->items.isEmpty())
            return;
        QVariantMap document = carried;
        document.insert(QStringLiteral("_id"), targetKey);
        document.insert(QStringLiteral("briefingPeerStoreID"), peerStoreID);
        document.insert(QStringLiteral("fileName"), fileName);
        document.insert(QStringLiteral("templateFileName"), templateFileName);
        if (!rows->query(QStringLiteral("INSERT INTO %1 DOCUMENTS (:doc) ON ID CONFLICT DO MERGE").arg(collection),
                         {{QStringLiteral("doc"), document}}, &error))
            fail(error);
    });
}
