/*
 * Keeps the briefings of the local database and the rows of the store's briefings collection in
 * step. Set-up walks the unarchived briefings in the background, gives them row ids and publishes
 * those whose row is missing. Later changes pass by object id through a queue that runs one
 * operation at a time, which gathers plain values, packs the briefing where needed and hands the
 * result to the row writer. Rows arriving from the live query are diffed against the previous
 * result before they are handled. The row writer is shared, because its tasks can outlive the
 * manager; the destructor therefore cuts its callback and its store in a fixed order. The static
 * helpers at the end decide whether a row stands for something newer than the local briefing.
 */
#include "store/briefings/OVPeerStoreBriefingManager.h"

#include "briefings/OVBriefingWorkflow.h"
#include "briefings/model/BriefingDescriptionOperations.h"
#include "briefings/model/BriefingOperations.h"
#include "briefings/model/BriefingPackage.h"
#include "core/OVBundle.h"
#include "core/OVDateFormatter.h"
#include "core/OVUtilities.h"
#include "model/Briefing.h"
#include "model/BriefingDefinition.h"
#include "model/BriefingDescription.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "platform/crypto/OVCrypto.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVOperationQueue.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVFetchedResultsController.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferencesUtilities.h"
#include "store/OVPeerStoreBriefingReceipts.h"
#include "store/OVPeerStoreManager.h"
#include "store/briefings/OVPeerStoreBriefingReceiver.h"
#include "store/briefings/OVPeerStoreBriefingRowWriter.h"
#include "transfer/devices/OVBriefingIOSDeviceCommunication.h"
#include "transfer/devices/OVProtocolMessageManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QFile>
#include <QFileInfo>

// A macro and not a function, so that __LINE__ is the line of the caller.
#define OV_BRIEFING_MANAGER_LOG(operation, text) OVPeerStoreBriefingRowWriter::log(operation, __LINE__, text)

namespace {

// The mutex guards the interceptor, which is set from one thread and read by the set-up's
// background task.
struct OVPeerStoreBriefingManagerStatics
{
    QMutex mutex;
    std::function<std::optional<OVError>(int, int)> setUpSaveInterceptor;
};

OVPeerStoreBriefingManagerStatics &briefingManagerStatics()
{
    static OVPeerStoreBriefingManagerStatics statics;
    return statics;
}

// Gives the field only when it really holds a string. A missing field or another type gives an
// empty string and is not converted: a row with the number 5 yields "", where QVariant::toString()
// alone would yield "5".
QString briefingManagerText(const QVariantMap &row, const QString &field)
{
    const QVariant value = row.value(field);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// A save of the set-up: through the interceptor first, then the context's own.
bool briefingManagerSetUpSave(OVManagedObjectContext *context, int batchStart, int count, OVError *error)
{
    // Copied under the lock and called outside it, so an interceptor that takes long or sets
    // another interceptor cannot block on this mutex.
    std::function<std::optional<OVError>(int, int)> interceptor;
    {
        QMutexLocker lock(&briefingManagerStatics().mutex);
        interceptor = briefingManagerStatics().setUpSaveInterceptor;
    }
    if (interceptor) {
        if (std::optional<OVError> failure = interceptor(batchStart, count))
            return OVError::fail(error, *failure);
    }
    // A negative batchStart marks the final save, which goes through the persistency; a batch
    // start of 0 or more saves the context directly.
    if (batchStart < 0)
        return OVPersistency::sharedPersistency()->saveChildContext(context, error);
    return context->save(error);
}

} // namespace

OVPeerStoreBriefingManager::OVPeerStoreBriefingManager(OVPeerStore *peerStore, QObject *parent)
    : OVPeerStoreCollectionManager(peerStore, collectionNameConstant(), parent),
      m_rows(std::make_shared<OVPeerStoreBriefingRowWriter>(peerStore)),
      m_operationQueue(std::make_unique<OVOperationQueue>())
{
    m_receiver = new OVPeerStoreBriefingReceiver(*this, m_rows);
    // One operation at a time: two updates of the same briefing are worked off one after the
    // other, and two packings of this manager never write the same package at once.
    m_operationQueue->setMaxConcurrentOperationCount(1);
    QPointer<OVPeerStoreBriefingManager> self(this);
    // The writer calls this to have a briefing's update run again from the start. The weak pointer
    // matters because the writer may still be held by its tasks when the manager has gone.
    m_rows->setReplay([self](const OVManagedObjectID &objectID) {
        if (self)
            self->updateBriefingValuesInPeerStoreWithObjectID(objectID);
    });
    // The end of each server synchronisation is told to the store manager from above.
    connect(OVPeerStoreManager::shared(), &OVPeerStoreManager::syncStateChangeReceived, this,
            &OVPeerStoreBriefingManager::syncStateDidChange);
}

OVPeerStoreBriefingManager::~OVPeerStoreBriefingManager()
{
    if (m_operationQueue) {
        m_operationQueue->cancelAllOperations();
        // An operation that runs now may wait for the main context, whose work runs on this
        // thread: it is served while the queue drains, so the queue's own wait below is short.
        // The events served meanwhile may reach this manager (a delivery of its live query, a
        // call queued for it): it is still whole then, its receiver and its store still there.
        QCoreApplication *application = QCoreApplication::instance();
        // Without an application object, or on another thread, there are no main-thread events to
        // serve here; the wait is then left to the reset of the queue below.
        if (application && QThread::currentThread() == application->thread()) {
            // Work queued meanwhile is cancelled too: nothing new starts, the loop ends.
            while (m_operationQueue->unfinishedOperationCount() > 0) {
                // Serves events for about 10 ms at most, then the count of unfinished operations
                // is looked at again.
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                m_operationQueue->cancelAllOperations();
            }
        }
    }
    // From here on no event is served. The receiver lets its flights go before the row tasks are
    // stopped.
    delete m_receiver;
    m_receiver = nullptr;
    // Tasks still running find the store gone and end; no replay reaches this manager.
    m_rows->setReplay({});
    // The tasks hold the writer by shared pointer, so it can live longer than the store it points
    // to; the pointer has to be cleared here.
    m_rows->setStore(nullptr);
    // Reset here and not left to the destruction of the members: an operation still running uses
    // the row writer and the set of logged packing failures, which must exist until the queue has
    // finished waiting.
    m_operationQueue.reset();
}

// Null when the store manager has no briefings manager or keeps it in its plain form, as the cast
// then fails; callers have to check.
OVPeerStoreBriefingManager *OVPeerStoreBriefingManager::ofStoreManager()
{
    return qobject_cast<OVPeerStoreBriefingManager *>(OVPeerStoreManager::shared()->peerStoreBriefingManager());
}

// The interceptor gets the index at which the batch starts, or -1 for the final save, and the
// number of briefings. An error it returns is reported in place of the real save, which then does
// not run. An empty function removes it.
void OVPeerStoreBriefingManager::setSetUpSaveInterceptor(std::function<std::optional<OVError>(int, int)> interceptor)
{
    QMutexLocker lock(&briefingManagerStatics().mutex);
    briefingManagerStatics().setUpSaveInterceptor = std::move(interceptor);
}

void OVPeerStoreBriefingManager::setRowStatementInterceptor(
    std::function<std::optional<OVError>(const QString &, const QVariantMap &)> interceptor)
{
    OVPeerStoreBriefingRowWriter::setStatementInterceptor(std::move(interceptor));
}

bool OVPeerStoreBriefingManager::isAttachmentInProgress(const QString &peerStoreID) const
{
    return m_rows->isAttachmentInProgress(peerStoreID);
}

bool OVPeerStoreBriefingManager::waitForRowTasks(int timeoutMs) const
{
    return m_rows->waitForTasks(timeoutMs);
}

// ---- Set-up ----------------------------------------------------------------------------------

void OVPeerStoreBriefingManager::setupFetchedResultsController()
{
    OV_ASSERT_MAIN_THREAD();
    OVManagedObjectContext *main = OVPersistency::sharedPersistency()->managedObjectContext();
    if (!main)
        return;
    OVFetchRequest request = Briefing::fetchRequest();
    request.setSortDescriptors({OVSortDescriptor(QStringLiteral("ovID"), false)});
    m_fetchedResultsController = std::make_unique<OVFetchedResultsController>(request, main, QString());
    m_fetchedResultsController->setDelegate(this);
    OVError error;
    // A failed fetch is only logged; the controller stays in place with its delegate set.
    if (!m_fetchedResultsController->performFetch(&error))
        OVLog::info(QStringLiteral("Failed to fetch entities: ") + error.description());
}

// Does its work on a background thread and queues the completion when the walk has ended. The
// completion is also called when no context could be made, when there are no briefings and when a
// save failed, so it says that set-up has ended, not that it succeeded.
void OVPeerStoreBriefingManager::setupPeerStoreCollection(CompletionHandler completionHandler)
{
    OV_ASSERT_MAIN_THREAD();
    // Counted by the base, whose own work (a queued completion) is replaced here.
    OVPeerStoreCollectionManager::setupPeerStoreCollection({});
    // The background task captures the writer and not the manager, which may be destroyed while
    // the walk is running.
    std::shared_ptr<OVPeerStoreBriefingRowWriter> rows = m_rows;
    OVDispatch::asyncGlobal([rows, completionHandler = std::move(completionHandler)] {
        std::unique_ptr<OVManagedObjectContext> child = OVPersistency::sharedPersistency()->createChildManagedObjectContext();
        if (child) {
            OVManagedObjectContext *context = child.get();
            // Publishing tasks may save the same row ids first; equal values, so ours may win.
            context->setMergePolicy(OVManagedObjectContext::MergeByPropertyObjectTrumpMergePolicy);
            context->performBlockAndWait([&] {
                const QList<Briefing *> briefings = CoreDataHelper::allUnArchivedBriefingsInManagedObjectContext(context);
                // Leaves only the context's block; the completion below is still queued.
                if (briefings.isEmpty())
                    return;
                const int count = int(briefings.size());
                // Works in batches so that row ids are saved along the way. Were the batch size
                // 20, 45 briefings would make the batches 0 to 19, 20 to 39 and 40 to 44.
                for (int start = 0; start < count; start += setUpBatchSize) {
                    const int end = std::min(count, start + setUpBatchSize);
                    for (int i = start; i < end; ++i) {
                        Briefing *briefing = briefings.at(i);
                        ensurePeerStoreID(briefing);
                        // A briefing without ovID has no row id and is not published.
                        if (briefing->peerStoreID().isEmpty())
                            continue;
                        const QString id = briefing->peerStoreID();
                        // Only the row id and the object id go to the lane's task. The briefing
                        // itself belongs to this context, which may be gone when the task runs.
                        const OVManagedObjectID objectID = briefing->objectID();
                        OVPeerStoreBriefingRowWriter *writer = rows.get(); // the lane's task keeps it alive
                        // The lookup and the insertion are one task in the lane of this row id, so
                        // they are not split over two tasks between which the row could be written
                        // by that lane.
                        rows->runInLane(id, [writer, id, objectID] {
                            OVPeerStoreBriefingRowWriter *rows = writer;
                            OVError error;
                            const std::optional<OVPeerStoreQueryResult> found =
                                rows->query(rows->selectRowStatement(), {{QStringLiteral("id"), id}}, &error);
                            // A failed lookup is not an empty result: as long as it is unknown
                            // whether the row is missing, nothing is published.
                            if (!found) {
                                if (error.code() == OVPeerStoreBriefingRowWriter::ErrorStoreGone)
                                    OV_BRIEFING_MANAGER_LOG("ensureBriefingRow(peerStoreID:objectID:)",
                                                            QStringLiteral("store gone before the row of %1 was looked up").arg(id));
                                return;
                            }
                            // A row that exists is left as it is, since it may carry a peer's
                            // later state. Set-up only fills in missing rows.
                            if (!found->items.isEmpty())
                                return;
                            // A context of its own, because the one of the walk is bound to the
                            // walk's block and lifetime.
                            std::unique_ptr<OVManagedObjectContext> publish =
                                OVPersistency::sharedPersistency()->createChildManagedObjectContext();
                            if (!publish)
                                return;
                            OVManagedObjectContext *publishContext = publish.get();
                            publishContext->setMergePolicy(OVManagedObjectContext::MergeByPropertyObjectTrumpMergePolicy);
                            publishContext->performBlockAndWait([&] { publishLocalBriefing(*rows, objectID, publishContext); });
                        });
                    }
                    // The last batch is skipped here, as the final save below covers it. A failed
                    // batch save is logged and the walk goes on.
                    if (end < count) {
                        OVError error;
                        if (!briefingManagerSetUpSave(context, start, count, &error))
                            OVLog::info(QStringLiteral("Error in setupPeerStore briefingManager when caching after batch %1/%2: %3")
                                            .arg(start)
                                            .arg(count)
                                            .arg(error.description()));
                    }
                }
                OVError error;
                if (!briefingManagerSetUpSave(context, -1, count, &error))
                    OVLog::info(QStringLiteral("Error in setupPeerStore briefingManager when saving: ") + error.description());
            });
        }
        OVDispatch::async([completionHandler] {
            if (completionHandler)
                completionHandler();
        });
    });
}

// Publishes one briefing found without a row, and tidies up copies of it on the way. It works on
// the writer and context passed in and not on the manager, so that it can run after the manager
// has gone.
void OVPeerStoreBriefingManager::publishLocalBriefing(OVPeerStoreBriefingRowWriter &rows, const OVManagedObjectID &objectID,
                                                      OVManagedObjectContext *context)
{
    // The briefing may have been deleted between the walk and this task; the cast then gives null
    // and nothing is published.
    auto *briefing = dynamic_cast<Briefing *>(context->existingObjectWithID(objectID));
    if (!briefing)
        return;
    BriefingDescription *description = briefing->briefingDescription();
    if (!description || description->briefings().isEmpty())
        return;
    // The result includes the briefing itself when the description lists it, which is why only a
    // size above 1 means that there are copies.
    const QList<Briefing *> duplicates = briefingsWithSameOVIDAndServerPath(description->briefings(), briefing);
    const auto publish = [&rows](Briefing *version) {
        // The id is made again here because this context may not see the one set by the walk,
        // whose save can come later. Both derive it from the same two fields, so they agree.
        ensurePeerStoreID(version);
        if (!version->isUUpdate().toBool() && !version->peerStoreID().isEmpty())
            rows.insertRow(rows.rowDocument(version));
    };
    if (duplicates.size() > 1) {
        for (Briefing *duplicate : duplicates) {
            // A copy without a state is neither deleted nor published.
            if (!duplicate->state())
                continue;
            // Copies share ovID and server path and so lead to the same row id. Of two such
            // copies, one archived and one active, the archived one is deleted from the
            // description and the active one is published.
            if (duplicate->state() == BriefingState::Archived)
                BriefingDescriptionOperations::deleteBriefing(description, duplicate);
            else
                publish(duplicate);
        }
    } else {
        publish(briefing);
    }
    OVError error;
    // Makes both the new row ids and the deletion of archived copies last; it runs even if nothing
    // was published.
    if (!OVPersistency::sharedPersistency()->saveChildContext(context, &error))
        OV_BRIEFING_MANAGER_LOG("publishLocalBriefing(objectID:context:)",
                                QStringLiteral("Error saving the published briefing: ") + error.description());
}

// The two are reset together: the differ's deletions are indices into the previous items, so one
// without the other would point at the wrong rows. The next result is then compared with an empty
// list.
void OVPeerStoreBriefingManager::resetLiveQueryState()
{
    m_briefingQueryDiffer = OVPeerStoreDiffer();
    m_previousBriefingQueryItems.clear();
}

// Reconciles first and resets afterwards, so the first live query result is compared with nothing
// and the base's step starts only when reconciling has ended. The manager may be destroyed
// meanwhile, hence the weak pointer.
void OVPeerStoreBriefingManager::finishInitialCollectionSetup()
{
    QPointer<OVPeerStoreBriefingManager> self(this);
    reconcileOutOfSyncWithPeerBriefingsInPeerStoreStore([self] {
        if (!self)
            return;
        self->resetLiveQueryState();
        // The call names the base class on purpose: an unqualified call would come back to this
        // override and reconcile again without end.
        self->OVPeerStoreCollectionManager::finishInitialCollectionSetup();
    });
}

// Follows the same order as the initial set-up, ending in the base's reload step.
void OVPeerStoreBriefingManager::finishCollectionReload()
{
    QPointer<OVPeerStoreBriefingManager> self(this);
    reconcileOutOfSyncWithPeerBriefingsInPeerStoreStore([self] {
        if (!self)
            return;
        self->resetLiveQueryState();
        self->OVPeerStoreCollectionManager::finishCollectionReload();
    });
}

void OVPeerStoreBriefingManager::handleLiveQueryItems(const QList<OVPeerStoreQueryResultItem> &items)
{
    OVPeerStoreCollectionManager::handleLiveQueryItems(items);
    // Deletions are indices into the old list, changes are indices into the new one, so both lists
    // are needed. From A, B, C to A and a changed C, the deletion 1 means B in the old list and
    // the change 1 means C in the new one.
    const QList<OVPeerStoreQueryResultItem> previous = m_previousBriefingQueryItems;
    const OVPeerStoreQueryItemsDiff diff = m_briefingQueryDiffer.diff(items);
    const QList<qint64> changed = diff.changedIndices();
    // Stored before the early return and before the handler, so that this list stays level with
    // the differ, which has already moved on to the new items.
    m_previousBriefingQueryItems = items;
    if (changed.isEmpty() && diff.deletions.empty())
        return;
    handlePeerStoreBriefingQueryDiff(changed, items, diff.deletedIndices(), previous);
    Q_EMIT briefingQueryChanged(int(changed.size()), int(diff.deletions.size()));
}

// ---- Publishing ----------------------------------------------------------------------------------

QVariantMap OVPeerStoreBriefingManager::peerStoreValues(Briefing *briefing) const
{
    return m_rows->rowDocument(briefing);
}

void OVPeerStoreBriefingManager::updateBriefingValuesInPeerStoreWith(Briefing *briefing)
{
    if (briefing)
        updateBriefingValuesInPeerStoreWithObjectID(briefing->objectID());
}

// Queues the update by object id; the briefing is read again when its turn comes, so the row gets
// the values saved by then and not those at the time of the call.
void OVPeerStoreBriefingManager::updateBriefingValuesInPeerStoreWithObjectID(const OVManagedObjectID &objectID)
{
    // The destructor empties this pointer; a call that comes later is dropped.
    if (!m_operationQueue)
        return;
    OVPeerStoreBriefingManager *manager = this; // alive while its queue runs: the queue waits in its destructor
    m_operationQueue->addOperationWithBlock([manager, objectID] {
        std::unique_ptr<OVManagedObjectContext> child = OVPersistency::sharedPersistency()->createChildManagedObjectContext();
        if (!child)
            return;
        OVManagedObjectContext *context = child.get();
        context->performBlockAndWait([&] {
            // A briefing deleted while the operation was waiting is passed over.
            if (auto *briefing = dynamic_cast<Briefing *>(context->existingObjectWithID(objectID)))
                manager->updateBriefingValuesInPeerStoreOperation(briefing);
        });
    });
}

// Runs inside the context's block and copies everything the row needs into plain values, so the
// writer's tasks need not touch the managed object.
void OVPeerStoreBriefingManager::updateBriefingValuesInPeerStoreOperation(Briefing *briefing)
{
    const QString peerStoreID = briefing->peerStoreID();
    // No id is made here: a briefing that has not got one from ensurePeerStoreID() has no row to
    // update.
    if (peerStoreID.isEmpty())
        return;
    if (briefing->isUUpdate().toBool())
        return;
    BriefingDescription *description = briefing->briefingDescription();
    const std::optional<BriefingState> state = briefing->state();
    const QString stateChangeDateText = briefing->stateChangeDate().isValid()
                                            ? OVDateFormatter::synchronizer20DateFormatterCreateStringFromDate(briefing->stateChangeDate())
                                            : QString();
    // An archived briefing never reaches the full update below. If it is not the current one, its
    // row gets the archived state; if it is still the description's current briefing, nothing is
    // written.
    if (state == BriefingState::Archived) {
        if (!description || description->currentBriefing() != briefing)
            // The date is taken here, inside the context's block, not by the task.
            m_rows->updateArchivedNonCurrent(peerStoreID, stateChangeDateText, briefing->stateChangedByUser());
        return;
    }

    OVPeerStoreBriefingUpdate update;
    update.peerStoreID = peerStoreID;
    update.state = state;
    update.serverPath = briefing->serverPath();
    update.isCurrentBriefing = description && description->currentBriefing() == briefing;
    update.masterUser = description ? description->masterUser() : QString();
    update.packageHash = briefing->packageHash();
    update.stateChangedByUser = briefing->stateChangedByUser();
    update.stateChangeDate = briefing->stateChangeDate();
    update.stateChangeDateText = stateChangeDateText;
    if (BriefingDefinition *definition = briefing->briefingDefinition()) {
        if (!definition->ovID().isNull())
            update.definitionOVID = definition->ovID();
        // The modification date counts, with the creation date in its place when it is not valid.
        // If neither is valid, the text stays empty.
        update.definitionDate = definition->modificationDate().isValid() ? definition->modificationDate() : definition->creationDate();
        if (update.definitionDate.isValid())
            update.definitionDateText = OVDateFormatter::synchronizer20DateFormatterCreateStringFromDate(update.definitionDate);
    }
    if (!briefing->briefingDefinitionId().isNull())
        update.definitionID = briefing->briefingDefinitionId();
    update.descriptor = OVProtocolMessageManager::shared()->customPropertiesDictionary(briefing);
    update.isDownloaded = BriefingOperations::isDownloaded(briefing);
    update.objectID = briefing->objectID();

    if (update.isActiveDownloaded()) {
        // Without the guard the whole update ends here, the plain fields included. Once it is
        // taken, every path below goes on to the upsert; this method itself does not give the
        // guard back, so take care when adding a return in between.
        if (!m_rows->takeAttachmentGuard(peerStoreID, update.objectID))
            return;
        const QString workingFolder = BriefingPackage::workingFolderPath(briefing);
        OVError error;
        // The server path names the package inside the working folder; one that is empty or
        // would leave the folder packs nothing.
        const QString zipPath = workingFolder.isEmpty() || update.serverPath.isEmpty()
                                    ? QString()
                                    : OVSafePath::resolveUnder(workingFolder, update.serverPath, &error);
        if (zipPath.isEmpty()) {
            OV_BRIEFING_MANAGER_LOG("updateBriefingValuesInPeerStoreOperation(with:)",
                                    QStringLiteral("PeerStore briefing ZIP: no package path for serverPath=%1 peerStoreID=%2")
                                        .arg(update.serverPath, peerStoreID));
        } else {
            // The server path may contain folders: for "a/b.zip" the folder "a" has to exist
            // before the package can be written.
            QDir().mkpath(QFileInfo(zipPath).absolutePath());
            QByteArray digest;
            OVError packError;
            if (!BriefingPackage::compressWorkingFolderAtPath(briefing, zipPath, &packError, &digest)) {
                // The briefing stays as it is, in the store and in the row without a package.
                const QString reason = packError.description();
                QMutexLocker locker(&m_packingFailuresLock);
                // The key is the row id and the reason, parted by a control character. The same
                // failure of the same briefing is logged once per manager, while a new reason is
                // logged again.
                if (!m_packingFailuresLogged.contains(peerStoreID + QChar(0x1E) + reason)) {
                    m_packingFailuresLogged.insert(peerStoreID + QChar(0x1E) + reason);
                    OV_BRIEFING_MANAGER_LOG("updateBriefingValuesInPeerStoreOperation(with:)",
                                            QStringLiteral("PeerStore briefing ZIP: compressWorkingFolder(atPath:) failed path=%1 peerStoreID=%2: %3")
                                                .arg(zipPath, peerStoreID, reason));
                }
                // A package left from an earlier packing is not what the briefing holds now.
                QFile::remove(zipPath);
            } else {
                // The row announces the bytes it carries: the receiver checks the attachment
                // against this hash (made as the package was written), and the working folder's
                // package is not the original one.
                if (digest.isEmpty())
                    digest = OVCrypto::md5OfFile(zipPath);
                // If neither the packing nor the file gives a digest, the hash taken from the
                // briefing above stays in place.
                if (!digest.isEmpty())
                    update.packageHash = QString::fromLatin1(digest.toHex());
            }
        }
        update.zipPath = zipPath;
    }
    m_rows->upsert(std::move(update));
}

void OVPeerStoreBriefingManager::updateServerPathForAllBriefingDocumentsInPeerStore(const QString &oldServerPath,
                                                                                    const QString &newServerPath)
{
    m_rows->updateServerPath(oldServerPath, newServerPath);
}

void OVPeerStoreBriefingManager::removePeerStore(const QString &peerStoreID, const QString &serverPath)
{
    m_rows->removeRows(peerStoreID, serverPath);
}

// ---- Receive workflow ------------------------------------------------------------------------------

void OVPeerStoreBriefingManager::cancelActiveBriefingWorkflow()
{
    m_receiver->cancelActiveBriefingWorkflow();
}

// ---- Helpers -------------------------------------------------------------------------------------

QString OVPeerStoreBriefingManager::peerStoreRowID(const QString &ovID, const QString &serverPath)
{
    // For ovID "42" and server path "pkg/a.zip" the id is "42-pkg/a.zip". No part of it names the
    // device, so devices holding the same version arrive at the same row. Do not split it back, as
    // either part may contain a hyphen.
    return ovID + QLatin1Char('-') + serverPath;
}

void OVPeerStoreBriefingManager::ensurePeerStoreID(Briefing *briefing)
{
    // An id once given is never replaced, not even when the server path changes later. An empty
    // server path is accepted and gives "42-".
    if (!briefing || !briefing->peerStoreID().isEmpty() || briefing->ovID().isEmpty())
        return;
    briefing->setPeerStoreID(peerStoreRowID(briefing->ovID(), briefing->serverPath()));
    briefing->setPeerStoreOutOfSync(false);
}

// The briefing to compare with must not be null. The order of the list is kept.
QList<Briefing *> OVPeerStoreBriefingManager::briefingsWithSameOVIDAndServerPath(const QList<Briefing *> &briefings,
                                                                                 const Briefing *as)
{
    QList<Briefing *> same;
    for (Briefing *briefing : briefings)
        if (briefing->ovID() == as->ovID() && briefing->serverPath() == as->serverPath())
            same << briefing;
    return same;
}

// Callers rely on the order of sortedBriefings(): the last entry is taken as the latest version
// and a higher index as a newer one. A null description gives an empty list.
QList<Briefing *> OVPeerStoreBriefingManager::nonUpdateBriefings(const BriefingDescription *description)
{
    QList<Briefing *> versions;
    if (!description)
        return versions;
    for (Briefing *briefing : BriefingDescriptionOperations::sortedBriefings(description))
        if (!briefing->isUUpdate().toBool())
            versions << briefing;
    return versions;
}

bool OVPeerStoreBriefingManager::isNotLatestVersion(const Briefing *briefing)
{
    const QList<Briefing *> versions = nonUpdateBriefings(briefing ? briefing->briefingDescription() : nullptr);
    // False for a null briefing and for a description without regular versions. An update briefing
    // is not in the list, so it counts as not the latest as soon as one regular version exists.
    return !versions.isEmpty() && versions.last() != briefing;
}

bool OVPeerStoreBriefingManager::isPeerStoreRowFromOtherDevice(const QVariantMap &peerStoreValues)
{
    const QString by = briefingManagerText(peerStoreValues, QStringLiteral("stateChangedByUser"));
    const QString device = OVPreferencesUtilities::generatedDeviceName();
    // In doubt the row counts as foreign: it is this device's own only when both names are known
    // and equal. A row without stateChangedByUser is therefore treated as a peer's.
    return by.isEmpty() || device.isEmpty() || by != device;
}

bool OVPeerStoreBriefingManager::isPeerStoreStateChangeNewer(const QVariantMap &peerStoreValues, const Briefing *briefing)
{
    const QDateTime rowDate = OVDateFormatter::synchronizer20DateFormatterCreateDateFromString(
        briefingManagerText(peerStoreValues, QStringLiteral("stateChangedDate")));
    // If either date is missing or unreadable the row does not count as newer, so the local state
    // is kept. Equal dates do not count as newer either.
    if (!rowDate.isValid() || !briefing || !briefing->stateChangeDate().isValid())
        return false;
    return rowDate > briefing->stateChangeDate();
}

// Compares versions by their place in the local description, not by the text of their paths. A row
// written by this device is never newer, and neither is one with the same path or with a path
// missing on either side.
bool OVPeerStoreBriefingManager::isPeerStoreVersionNewer(const QVariantMap &peerStoreValues, const Briefing *briefing)
{
    if (!briefing || !isPeerStoreRowFromOtherDevice(peerStoreValues))
        return false;
    const QString rowPath = briefingManagerText(peerStoreValues, QStringLiteral("serverPath"));
    const QString localPath = briefing->serverPath();
    if (rowPath.isEmpty() || localPath.isEmpty() || rowPath == localPath)
        return false;
    const QList<Briefing *> versions = nonUpdateBriefings(briefing->briefingDescription());
    qsizetype local = -1;
    qsizetype peer = -1;
    for (qsizetype i = 0; i < versions.size(); ++i) {
        const QString path = versions.at(i)->serverPath();
        // Takes the first match, so copies with the same path do not move the index.
        if (local < 0 && path == localPath)
            local = i;
        if (peer < 0 && path == rowPath)
            peer = i;
    }
    // The local briefing is not among the regular versions, for example because it is an update.
    // There is no place to compare, so the dates decide, even if the row's path is unknown too.
    if (local < 0)
        return isPeerStoreStateChangeNewer(peerStoreValues, briefing);
    // The row names a version that this description does not hold, which is taken as one still to
    // be received.
    if (peer < 0)
        return true;
    // With the versions a.zip, b.zip, c.zip, a local a.zip (0) and a row for c.zip (2) give true;
    // the other way round gives false.
    return local < peer;
}
