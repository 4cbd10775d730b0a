/*
 * Keeps local documents in step with the rows of a peer store collection and brings the files
 * attached to those rows onto this device. Local changes are pushed or compared as they occur, and
 * set-up and the end of a sync run compare documents with their rows one after another. Changed
 * rows from the live query are matched to documents, and an attachment token in such a row starts
 * a fetch. When a fetch completes, the times decide: a newer remote file is written here, a newer
 * local one is pushed. Asynchronous steps carry object identifiers and look the objects up again,
 * because these may be gone by then.
 */
#include "store/documents/OVPeerStoreFileDocumentManager.h"

#include "model/Briefing.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVEntityDescription.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVSortDescriptor.h"
#include "preferences/OVPreferences.h"
#include "store/OVPeerStoreManager.h"

#include <QPointer>

#include <cmath>

// The base class is initialised before m_collection, so collection.name is read before the
// collection is moved from. Code in the body must use m_collection, not the parameter.
OVPeerStoreFileDocumentManager::OVPeerStoreFileDocumentManager(OVPeerStore *peerStore, Collection collection, QObject *parent)
    : OVPeerStoreCollectionManager(peerStore, collection.name, parent), m_collection(std::move(collection))
{
    OV_ASSERT_MAIN_THREAD();
    connect(OVPeerStoreManager::shared(), &OVPeerStoreManager::syncStateChangeReceived, this,
            &OVPeerStoreFileDocumentManager::syncStateDidChange);
}

OVPeerStoreFileDocumentManager::~OVPeerStoreFileDocumentManager() = default;

OVManagedObjectContext *OVPeerStoreFileDocumentManager::mainContext()
{
    return OVPersistency::sharedPersistency()->managedObjectContext();
}

void OVPeerStoreFileDocumentManager::setupFetchedResultsController()
{
    OVPeerStoreCollectionManager::setupFetchedResultsController(mainContext(), m_collection.entityName,
                                                                OVSortDescriptor(m_collection.sortKey, false), this);
}

bool OVPeerStoreFileDocumentManager::isDocument(const OVManagedObject *object) const
{
    // Walking up the superentities lets a document of a derived entity count as well. A null
    // object skips the loop and gives false.
    for (const OVEntityDescription *entity = object ? object->entity() : nullptr; entity; entity = entity->superentity())
        if (entity->name() == m_collection.entityName)
            return true;
    return false;
}

Briefing *OVPeerStoreFileDocumentManager::identifiedBriefing(Briefing *briefing)
{
    // Both parts are required because briefingRowIdentity builds its fallback identity from them.
    return briefing && !briefing->serverPath().isEmpty() && !briefing->ovID().isEmpty() ? briefing : nullptr;
}

QString OVPeerStoreFileDocumentManager::briefingRowIdentity(const Briefing *briefing, bool emptyOwnCounts)
{
    // A null and an empty QString differ here. With emptyOwnCounts an identifier that is set but
    // empty is returned as it is; without it, empty falls through to the built identity. For
    // example, ovID "7" and server path "ops" give "7-ops".
    const QString own = briefing->peerStoreID();
    if (emptyOwnCounts ? !own.isNull() : !own.isEmpty())
        return own;
    return briefing->ovID() + QLatin1Char('-') + briefing->serverPath();
}

void OVPeerStoreFileDocumentManager::adoptPeerStoreID(OVManagedObject *document, const QString &made)
{
    // An empty result leaves the attribute alone, so ensurePeerStoreID tries again on its next
    // call.
    if (!made.isEmpty())
        document->setValueForKey(made, QStringLiteral("peerStoreID"));
}

QString OVPeerStoreFileDocumentManager::peerStoreIDOf(const OVManagedObject *document)
{
    return document->valueForKey(QStringLiteral("peerStoreID")).toString();
}

void OVPeerStoreFileDocumentManager::ensurePeerStoreID(OVManagedObject *document) const
{
    // An identifier already present is never made anew, so the document keeps naming the same row
    // even if the values it was made from change.
    if (document && peerStoreIDOf(document).isEmpty())
        adoptPeerStoreID(document, madePeerStoreID(document));
}

// The filters come first, so a document that takes no part or has no briefing gets no identifier.
// Otherwise this may change the document, and the caller has to save the context. The entry's
// identifier can still be empty when none could be made.
std::optional<OVPeerStoreFileDocumentManager::Entry> OVPeerStoreFileDocumentManager::entryOf(OVManagedObject *document) const
{
    if (!isDocument(document) || !takesPart(document))
        return std::nullopt;
    Briefing *briefing = owningBriefingOf(document);
    if (!briefing)
        return std::nullopt;
    ensurePeerStoreID(document);
    return Entry{document->objectID(), briefing->objectID(), peerStoreIDOf(document), localTime(document)};
}

double OVPeerStoreFileDocumentManager::localTime(const OVManagedObject *document) const
{
    // A document without a date gets time 0, so a remote file with a time after 1970 counts as
    // newer.
    return OVPeerStoreDocumentFiles::secondsOf(document->valueForKey(m_collection.timeAttribute).toDateTime());
}

// Turns an identifier kept across an asynchronous step back into an object. The result is null
// without a context, when nothing is found, or when the object is not of this collection's entity,
// so callers must check it.
OVManagedObject *OVPeerStoreFileDocumentManager::documentWithID(const OVManagedObjectID &id) const
{
    OVManagedObjectContext *context = mainContext();
    OVManagedObject *object = context ? context->existingObjectWithID(id) : nullptr;
    return isDocument(object) ? object : nullptr;
}

void OVPeerStoreFileDocumentManager::saveContext(const char *function, const QString &failureText) const
{
    OVManagedObjectContext *context = mainContext();
    OVError error;
    // A failed save is only logged; callers are not told and carry on.
    if (context && context->hasChanges() && !context->save(&error))
        log(function, failureText + error.description());
}

void OVPeerStoreFileDocumentManager::finishLater(std::function<void()> done)
{
    // Queuing on this object runs the callback after the current call has returned to the event
    // loop. Qt drops the queued call if the manager is destroyed first, so the callback may never
    // run.
    if (done)
        QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
}

std::function<void()> OVPeerStoreFileDocumentManager::finishing(std::function<void()> done)
{
    QPointer<OVPeerStoreFileDocumentManager> self(this);
    // The returned function may outlive the manager; once the manager is gone, calling it does
    // nothing and done is not run.
    return [self, done = std::move(done)] {
        if (self)
            self->finishLater(done);
    };
}

// ---- Changes of this device

void OVPeerStoreFileDocumentManager::updatePeerStore(OVManagedObject *document, std::function<void()> completion)
{
    // With nothing to push, the completion still runs, so a caller waiting for it is not left
    // hanging.
    if (!document) {
        finishLater(std::move(completion));
        return;
    }
    pushDocument(document->objectID(), std::move(completion));
}

void OVPeerStoreFileDocumentManager::controllerDidChangeObject(OVFetchedResultsController *, OVManagedObject *object, const OVIndexPath &,
                                                               ChangeType type, const OVIndexPath &)
{
    // Changes that arrive while a run is synchronizing are not handled one by one;
    // syncStateDidChange starts a comparison with the rows when the run ends.
    if (!isDocument(object) || !OVPreferences::sharedInstance()->peerStoreEnabled()
        || OVPeerStoreManager::shared()->lastSyncState() == synchronizingSyncState)
        return;
    // Deletions leave here, before prepareChangedDocument, whose refusal would otherwise stop them
    // too.
    if (type == Delete) {
        documentDeleted(object);
        return;
    }
    if (!prepareChangedDocument(object))
        return;
    switch (type) {
    case Insert:
        // An inserted document is compared, not pushed outright, because a row with its identifier
        // may already exist; compareWithRow adds the document only when none is found. The empty
        // lambda is needed since compareWithRow calls its callback without checking it.
        if (const std::optional<Entry> entry = insertedEntry(object))
            compareWithRow(*entry, Occasion::Inserted, "controller(_:didChange:at:for:newIndexPath:)", QStringLiteral("controller insert error: "),
                           [] {});
        break;
    case Update:
        // Only a briefing that is out of step holds the push back; a document without a briefing
        // is still pushed.
        if (Briefing *briefing = owningBriefingOf(object); !(briefing && briefing->peerStoreOutOfSync()))
            pushDocument(object->objectID(), {});
        break;
    case Delete:
    case Move:
        break;
    }
}

// ---- Set-up and the end of a run

void OVPeerStoreFileDocumentManager::compareEveryDocument(Occasion occasion, const char *function, const QString &failureText,
                                                          std::function<void()> done, bool queued)
{
    // The list is shared because the steps below may run after this function has returned. It
    // holds identifiers and times, not object pointers.
    auto entries = std::make_shared<QList<Entry>>();
    if (OVManagedObjectContext *context = mainContext()) {
        // An entry without an identity names no row: there is nothing to compare it with.
        for (OVManagedObject *document : documentsToCompare(context))
            if (auto entry = entryOf(document); entry && !entry->peerStoreID.isEmpty())
                entries->append(*entry);
        // entryOf may have given documents new identifiers; they are saved before the first
        // comparison uses them.
        saveContext(function, failureText);
    }
    QPointer<OVPeerStoreFileDocumentManager> self(this);
    // A step passes next on as its completion, so the following entry waits until the current one
    // is finished. The function name is captured as a bare pointer and must outlive the whole
    // pass, as a literal does.
    runOneAfterAnother(
        entries->size(),
        [self, entries, occasion, function, failureText](qsizetype index, std::function<void()> next) {
            self->compareWithRow(entries->at(index), occasion, function, failureText, std::move(next));
        },
        std::move(done), queued);
}

void OVPeerStoreFileDocumentManager::setupPeerStoreCollection(CompletionHandler completionHandler)
{
    compareEveryDocument(
        Occasion::SetUp, m_collection.setupFunction, QStringLiteral("setupPeerStoreCollectionOperation error: "),
        completionLater(std::move(completionHandler)), true);
}

void OVPeerStoreFileDocumentManager::syncStateDidChange(const QVariantMap &change)
{
    // When one of these conditions fails no pass starts, and endOfSyncPassFinished is not emitted
    // for this change.
    if (!endsSynchronization(change) || !mainContext() || !OVPreferences::sharedInstance()->peerStoreEnabled())
        return;
    QPointer<OVPeerStoreFileDocumentManager> self(this);
    compareEveryDocument(
        Occasion::EndOfRun, "observeValue(forKeyPath:of:change:context:)", QStringLiteral("observeValue error: "),
        [self] { Q_EMIT self->endOfSyncPassFinished(); }, false);
}

// ---- Rows

void OVPeerStoreFileDocumentManager::lookUpRow(const QString &peerStoreID, const char *function, const QString &failureText,
                                               std::function<void(bool ok, std::optional<QVariantMap> row)> done)
{
    // The callback tells two cases apart: ok is false when the query could not be answered, while
    // ok with no row means that the store has none under this identifier. Without a store the
    // answer is queued, so done does not run inside this call.
    OVPeerStore *store = peerStoreStore();
    if (!store) {
        QMetaObject::invokeMethod(this, [done] { done(false, std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    // The log tag is made up front so that the callback needs no access to the manager, which may
    // be gone when the result arrives.
    const QString tag = logTag(function);
    store->executeAsync(QStringLiteral("SELECT * FROM %1 WHERE _id = :id").arg(collectionName()), {{QStringLiteral("id"), peerStoreID}},
                        [tag, failureText, done](std::optional<OVPeerStoreQueryResult> result, std::optional<OVError> error) {
                            if (!result) {
                                OVLog::info(tag + failureText + (error ? error->description() : QString()));
                                done(false, std::nullopt);
                                return;
                            }
                            // The query asks for a single _id, so the first item is the row
                            // sought.
                            done(true, result->items.isEmpty() ? std::nullopt : std::optional<QVariantMap>(result->items.first().value()));
                        });
}

void OVPeerStoreFileDocumentManager::mergeRow(const QVariantMap &row, const char *function, const QString &failureText,
                                              std::function<void()> done)
{
    OVPeerStore *store = peerStoreStore();
    if (!store) {
        finishLater(std::move(done));
        return;
    }
    const QString tag = logTag(function);
    // On an identifier conflict the document is merged into the row already there, so one
    // statement serves for new and existing rows alike.
    store->executeAsync(QStringLiteral("INSERT INTO %1 DOCUMENTS (:doc) ON ID CONFLICT DO MERGE").arg(collectionName()),
                        {{QStringLiteral("doc"), row}},
                        [tag, failureText, done](std::optional<OVPeerStoreQueryResult> result, std::optional<OVError> error) {
                            // A failure is logged and done runs all the same, so a chain of
                            // comparisons goes on with its next entry.
                            if (!result)
                                OVLog::info(tag + failureText + (error ? error->description() : QString()));
                            if (done)
                                done();
                        });
}

// The callback must not be empty: the early exits call it directly, and an empty std::function
// would throw. Only mergeRow checks it.
void OVPeerStoreFileDocumentManager::sendRowWithFile(QVariantMap row, const QString &path, const QString &fileName, double local,
                                                     const char *function, const QString &failureText, std::function<void()> done)
{
    OVPeerStore *store = peerStoreStore();
    if (!store) {
        done();
        return;
    }
    OVError error;
    // The local time travels in the attachment's metadata, where applyFetchedAttachment on the
    // receiving device reads it to decide which file is newer. A time of 1500.5 seconds is sent as
    // "1500.5".
    const auto token = store->newAttachment(path, {{QStringLiteral("modifiedDate"), OVPeerStoreDocumentFiles::timeText(local)}}, &error);
    if (!token) {
        log(function, failureText + error.description());
        done();
        return;
    }
    // The file name serves as the row's key for the token, and assignValuesOperation looks it up
    // under the same name. With an empty name the row goes out without a token.
    if (!fileName.isEmpty())
        row.insert(fileName, *token);
    mergeRow(row, function, failureText, std::move(done));
}

// Looks up the entry's row and then adds the document or compares the two. Each path either calls
// done or hands it on, because compareEveryDocument starts the next entry only from there.
void OVPeerStoreFileDocumentManager::compareWithRow(const Entry &entry, Occasion occasion, const char *function, const QString &failureText,
                                                    std::function<void()> done)
{
    if (entry.peerStoreID.isEmpty()) {
        done();
        return;
    }
    QPointer<OVPeerStoreFileDocumentManager> self(this);
    lookUpRow(entry.peerStoreID, function, failureText, [self, entry, occasion, done](bool ok, std::optional<QVariantMap> row) {
        // A failed lookup must not be taken for a missing row, or a store error would lead to the
        // document being added again.
        if (!self || !ok) {
            done();
            return;
        }
        if (!row) {
            // The document is fetched anew because it may have been deleted while the query ran;
            // in that case there is nothing to add.
            if (OVManagedObject *document = self->documentWithID(entry.document))
                self->addDocument(document, done);
            else
                done();
            return;
        }
        self->compareFoundRow(entry, *row, occasion, done);
    });
}

void OVPeerStoreFileDocumentManager::applyRow(const Entry &entry, const QVariantMap &row)
{
    if (entry.briefing.isValid())
        assignValuesSafely(row, entry.document, entry.briefing);
}

void OVPeerStoreFileDocumentManager::handleLiveQueryItems(const QList<OVPeerStoreQueryResultItem> &items)
{
    OVPeerStoreCollectionManager::handleLiveQueryItems(items);
    LiveQueryChanges changes;
    if (readLiveQueryChanges(items, &changes))
        handlePeerStoreDocumentsQueryDiff(changes.changed, items, changes.deleted, changes.previous);
}

// Starts file fetches for the changed rows whose briefing is in step. Rows that were removed are
// only logged; the local documents and their files stay.
void OVPeerStoreFileDocumentManager::handlePeerStoreDocumentsQueryDiff(const QList<qint64> &indicesInNewItems,
                                                                       const QList<OVPeerStoreQueryResultItem> &newItems,
                                                                       const QList<qint64> &deletedIndicesInOldItems,
                                                                       const QList<OVPeerStoreQueryResultItem> &oldItems)
{
    OVManagedObjectContext *context = mainContext();
    if (!context)
        return;
    // Holds identifiers instead of pointers, because each match is applied after saves made for
    // the ones before it. assignValuesSafely looks both objects up again and skips the match if
    // either is gone.
    struct Match
    {
        QVariantMap row;
        OVManagedObjectID document;
        OVManagedObjectID briefing;
    };
    // Matched before any is applied: applying saves the context.
    QList<Match> matches;
    OVPeerStoreDocumentFiles::forEachRowOfInSyncBriefing(rowsAt(indicesInNewItems, newItems), context, m_collection.rowFileNameField,
                                                         [this, &matches](const QVariantMap &row, Briefing *briefing, const QString &fileName) {
                                                             // One row can belong to several documents of the
                                                             // briefing; each becomes a match of its own.
                                                             for (OVManagedObject *document : documentsOfRow(briefing, fileName))
                                                                 matches.append({row, document->objectID(), briefing->objectID()});
                                                         });
    for (const QString &id : removedRowIDs(deletedIndicesInOldItems, oldItems))
        log(m_collection.queryDiffFunction, m_collection.removedRowText.arg(id));
    for (const Match &match : std::as_const(matches))
        assignValuesSafely(match.row, match.document, match.briefing);
    // An empty failure text switches this last save off for the collection.
    if (!m_collection.queryDiffSaveFailure.isEmpty())
        saveContext(m_collection.queryDiffFunction, m_collection.queryDiffSaveFailure);
}

// ---- A row's file

void OVPeerStoreFileDocumentManager::assignValuesSafely(const QVariantMap &peerStoreValues, const OVManagedObjectID &documentID,
                                                        const OVManagedObjectID &briefingID)
{
    OVManagedObjectContext *context = mainContext();
    if (!context)
        return;
    OVManagedObject *document = documentWithID(documentID);
    // The cast gives null both for a missing object and for one that is not a briefing, so the
    // check below covers the two cases.
    auto *briefing = dynamic_cast<Briefing *>(context->existingObjectWithID(briefingID));
    if (!document || !briefing)
        return;
    assignValuesOperation(peerStoreValues, document, briefing);
    saveContext(m_collection.assignFunction, QStringLiteral("Error saving context in assignValuesSafely: "));
}

void OVPeerStoreFileDocumentManager::assignValuesOperation(const QVariantMap &peerStoreValues, OVManagedObject *document, Briefing *briefing)
{
    const std::optional<AttachedFile> file = attachedFile(document);
    if (!file)
        return;
    // The token sits in the row under the file's name. An empty name and a key absent from the row
    // both end as an invalid QVariant, which is left to the token check below.
    const QVariant token = file->fileName.isEmpty() ? QVariant() : peerStoreValues.value(file->fileName);
    OVPeerStore *store = peerStoreStore();
    if (!OVPeerStoreAttachmentToken::isToken(token) || !store)
        return;
    const QString peerStoreID = peerStoreIDOf(document);
    // Fetch events arrive later, so they get a copy of the values for the progress notification
    // and the identifiers of both objects. The texts stay as they were when the fetch began, even
    // if the briefing changes meanwhile.
    const QVariantMap captured{{QStringLiteral("peerStoreID"), peerStoreID},
                               {QStringLiteral("ovID"), briefing->ovID()},
                               {QStringLiteral("serverPath"), briefing->serverPath()},
                               {QStringLiteral("arincDocumentID"), file->arincDocumentID},
                               {QStringLiteral("progressFileName"), file->progressFileName},
                               {QStringLiteral("document"), QVariant::fromValue(document->objectID())},
                               {QStringLiteral("briefing"), QVariant::fromValue(briefing->objectID())}};
    QPointer<OVPeerStoreFileDocumentManager> self(this);
    OVError error;
    auto handle = store->fetchAttachment(
        token, this,
        [self, captured](const OVPeerStoreAttachmentFetchEvent &event) {
            if (self)
                self->handleFetchEvent(event, captured);
        },
        &error);
    // Without a handle nothing is registered, so a fetch already running under this identifier
    // keeps its entry.
    if (!handle) {
        log("assignValuesOperation(peerStoreValues:to:with:)", QStringLiteral("Error fetching attachment: ") + error.description());
        return;
    }
    // Keeping the handle is what keeps the fetch alive. If this identifier already has a fetch,
    // registering cancels it, so the newest row wins.
    m_activeAttachmentFetcherDictionary.registerFetch(peerStoreID, std::move(handle));
}

void OVPeerStoreFileDocumentManager::handleFetchEvent(const OVPeerStoreAttachmentFetchEvent &event, const QVariantMap &captured)
{
    const QString peerStoreID = captured.value(QStringLiteral("peerStoreID")).toString();
    switch (event.type) {
    case OVPeerStoreAttachmentFetchEvent::Type::Progress: {
        // Only the longest registered fetch posts progress, so one percentage does not jump
        // between parallel downloads. With A and B registered in that order, A reports, and B
        // takes over once A is removed.
        if (m_activeAttachmentFetcherDictionary.count() == 0 || !m_activeAttachmentFetcherDictionary.reportsProgress(peerStoreID))
            return;
        OVPeerStoreManager *names = OVPeerStoreManager::shared();
        OVNotificationCenter::defaultCenter()->postNotification(
            OVPeerStoreManager::peerStoreSynchronizeProgressUpdated(), nullptr,
            {{names->downloadPercentageAttributeName(), OVPeerStoreDocumentFiles::downloadFraction(event.downloadedBytes, event.totalBytes)},
             {names->briefingOVIDAttributeName(), captured.value(QStringLiteral("ovID"))},
             {names->briefingServerPathAttributeName(), captured.value(QStringLiteral("serverPath"))},
             {names->arincDocumentIDAttributeName(), captured.value(QStringLiteral("arincDocumentID"))},
             {names->briefingDocumentPdfGeneratedFileNameAttributeName(), captured.value(QStringLiteral("progressFileName"))}});
        return;
    }
    case OVPeerStoreAttachmentFetchEvent::Type::Completed: {
        OVManagedObjectContext *context = mainContext();
        OVManagedObject *document = documentWithID(captured.value(QStringLiteral("document")).value<OVManagedObjectID>());
        auto *briefing = context ? dynamic_cast<Briefing *>(context->existingObjectWithID(
                                       captured.value(QStringLiteral("briefing")).value<OVManagedObjectID>()))
                                 : nullptr;
        // The document or briefing disappeared during the download. The entry is still removed, or
        // it would stay first in the order and hold back the progress of later fetches.
        if (!document || !briefing) {
            m_activeAttachmentFetcherDictionary.remove(peerStoreID);
            return;
        }
        applyFetchedAttachment(event.attachment, document, briefing);
        // Stores the new time that applyFetchedAttachment may have set on the document.
        saveContext("assignValuesOperation(peerStoreValues:to:with:)", m_collection.attachmentSaveFailure);
        return;
    }
    case OVPeerStoreAttachmentFetchEvent::Type::Deleted:
        // No file will come, so the document keeps what it has; dropping the entry lets the next
        // fetch report progress.
        log("assignValuesOperation(peerStoreValues:to:with:)",
            QStringLiteral("The attachment of ") + peerStoreID + QStringLiteral(" is no longer held by any peer"));
        m_activeAttachmentFetcherDictionary.remove(peerStoreID);
        return;
    }
}

void OVPeerStoreFileDocumentManager::applyFetchedAttachment(const OVPeerStoreAttachment &attachment, OVManagedObject *document,
                                                            Briefing *briefing)
{
    // The entry goes before the times are compared, so it is cleared on each path below, including
    // a failed write. The notification that follows is likewise posted whatever the comparison
    // gives.
    m_activeAttachmentFetcherDictionary.remove(peerStoreIDOf(document));
    OVNotificationCenter::defaultCenter()->postNotification(OVPeerStoreManager::peerStoreSynchronizeFinished());
    // A missing or unreadable time counts as 0, so such a file does not replace a local one dated
    // after 1970.
    const double remote = OVPeerStoreDocumentFiles::metadataTime(attachment.metadata().value(QStringLiteral("modifiedDate"))).value_or(0);
    const double local = localTime(document);
    // With remote 200.5 and local 200 the file is written and the local time becomes 200500 ms,
    // which is 200.5 again. The next comparison then finds equal times and neither writes nor
    // pushes.
    if (remote > local) {
        QString path;
        // After a failed write the local time is left alone, so the remote file still counts as
        // newer and a later fetch can try again.
        if (!writeFetchedFile(attachment, document, briefing, &path)) {
            Q_EMIT attachmentApplied(path, false);
            return;
        }
        // The compared time becomes the local one, so the same file is not fetched again.
        document->setValueForKey(QDateTime::fromMSecsSinceEpoch(qint64(std::llround(remote * 1000.0)), Qt::UTC), m_collection.timeAttribute);
        OVNotificationCenter::defaultCenter()->postNotificationOnMainQueue(OVPeerStoreManager::peerStoreCollectionUpdated());
        Q_EMIT attachmentApplied(path, true);
        return;
    }
    // The local file is newer than the one received, so it is sent out in turn. Equal times need
    // no action.
    if (remote < local)
        pushDocument(document->objectID(), {});
    // Reached when no file was written, hence the empty path and false; the signal still tells
    // listeners that the attachment has been dealt with.
    Q_EMIT attachmentApplied(QString(), false);
}
