/*
 * Keeps the ARINC documents of the local database and their rows in a peer store collection in
 * step, in both directions. Changed live query rows are matched to local documents and their
 * attachments fetched; a fetched file is written only when its time is later than the document's.
 * Local inserts and updates arrive through the fetched results controller and are compared with
 * the row before anything is sent. Set-up and the end of a synchronizing run walk through the
 * documents one after another. Asynchronous steps carry copies and object ids, and look the
 * objects up again when they resume.
 */
#include "transfer/peerstore/documents/OVPeerStoreArincDocumentManager.h"

#include "briefings/model/BriefingPackage.h"
#include "briefings/model/OVBriefingUtilities.h"
#include "model/ArincDocument.h"
#include "model/ArincEFF.h"
#include "model/ArincSubFolder.h"
#include "model/ArincTopic.h"
#include "model/Briefing.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVFetchedResultsController.h"
#include "platform/store/OVSortDescriptor.h"
#include "preferences/OVPreferences.h"
#include "store/OVPeerStoreManager.h"
#include "store/OVPeerStoreManagerHooks.h"

#include <QDir>
#include <QTimeZone>
#include <QFileInfo>
#include <QPointer>

#include <set>

namespace {

// While lastSyncState has this value, controllerDidChangeObject sends nothing; leaving it starts
// the catch-up pass in syncStateDidChange.
constexpr int kArincDocumentManagerSynchronizing = 2;

void arincDocumentManagerLog(const char *function, const QString &text)
{
    OVLog::info(QStringLiteral("[OVPeerStoreArincDocumentManager %1] %2").arg(QLatin1String(function), text));
}

// Returns text only when the field really holds a string. A missing field or a number such as 12
// gives an empty string instead of a converted value.
QString arincDocumentManagerText(const QVariantMap &row, const QString &field)
{
    const QVariant value = row.value(field);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

OVManagedObjectContext *arincDocumentManagerContext()
{
    return OVPersistency::sharedPersistency()->managedObjectContext();
}

// Saves whatever is pending in the context, not only the change the caller just made. A failed
// save is logged and not reported back, so callers carry on as if it had succeeded.
void arincDocumentManagerSave(const char *function, const QString &failureText)
{
    OVManagedObjectContext *context = arincDocumentManagerContext();
    OVError error;
    if (context && context->hasChanges() && !context->save(&error))
        arincDocumentManagerLog(function, failureText + error.description());
}

// Turns an id kept across an asynchronous step back into an object. Callers take null to mean that
// the document went away in the meantime.
ArincDocument *arincDocumentManagerDocument(const OVManagedObjectID &id)
{
    OVManagedObjectContext *context = arincDocumentManagerContext();
    return context ? dynamic_cast<ArincDocument *>(context->existingObjectWithID(id)) : nullptr;
}

} // namespace

OVPeerStoreArincDocumentManager::OVPeerStoreArincDocumentManager(OVPeerStore *peerStore, QObject *parent)
    : OVPeerStoreCollectionManager(peerStore, arincDocumentsPeerStoreCollectionName(), parent)
{
    OV_ASSERT_MAIN_THREAD();
    connect(OVPeerStoreManager::shared(), &OVPeerStoreManager::syncStateChangeReceived, this,
            &OVPeerStoreArincDocumentManager::syncStateDidChange);
}

OVPeerStoreArincDocumentManager::~OVPeerStoreArincDocumentManager()
{
    // The controller was given this object as its delegate, so the link is cut before destruction
    // goes on and no change callback can reach a half-destroyed manager.
    if (m_fetchedResultsController)
        m_fetchedResultsController->setDelegate(nullptr);
}

void OVPeerStoreArincDocumentManager::installFactory(OVPeerStoreManagerHooks *hooks)
{
    if (!hooks)
        return;
    // The lambda captures nothing, so it does not depend on the lifetime of hooks' installer. The
    // manager is made without a QObject parent; the returned unique_ptr is its only owner.
    hooks->makeArincDocumentManager = [](OVPeerStore *peerStore) -> std::unique_ptr<OVPeerStoreCollectionManager> {
        return std::make_unique<OVPeerStoreArincDocumentManager>(peerStore);
    };
}

// ---- Identities

Briefing *OVPeerStoreArincDocumentManager::owningBriefing(const ArincDocument *document)
{
    // Climbs from document to sub-folder to EFF to briefing. A null document or a missing link
    // gives null, and without a briefing no identity can be made and no file path found.
    ArincSubFolder *folder = document ? document->subFolder() : nullptr;
    ArincEFF *eff = folder ? folder->eff_() : nullptr;
    return eff ? eff->briefing_() : nullptr;
}

QString OVPeerStoreArincDocumentManager::makePeerStoreID(const ArincDocument *document)
{
    Briefing *briefing = owningBriefing(document);
    if (!briefing || briefing->serverPath().isEmpty() || briefing->ovID().isEmpty())
        return {};
    // The parts are joined without separators: server path "/ofp/1/", topic "Weather" and file
    // "wx.pdf" give "/ofp/1/Weatherwx.pdf". A document without a topic simply leaves that part
    // out. The ovID must be present although it does not appear in the result.
    return briefing->serverPath() + (document->topic() ? document->topic()->name() : QString()) + document->file();
}

void OVPeerStoreArincDocumentManager::ensurePeerStoreID(ArincDocument *document)
{
    // An identity is made once and then kept, so a later change of topic or file name still leads
    // to the same row. Setting it changes the managed object, which is why callers save the
    // context afterwards.
    if (document && document->peerStoreID().isEmpty()) {
        const QString made = makePeerStoreID(document);
        if (!made.isEmpty())
            document->setPeerStoreID(made);
    }
}

QString OVPeerStoreArincDocumentManager::makeBriefingPeerStoreID(const ArincDocument *document)
{
    Briefing *briefing = owningBriefing(document);
    if (!briefing || briefing->serverPath().isEmpty() || briefing->ovID().isEmpty())
        return {};
    // The test is for null, not empty: an identity that is empty but not null is returned as it
    // is. Only a null one is replaced by a computed value, which is not stored in the briefing.
    if (!briefing->peerStoreID().isNull())
        return briefing->peerStoreID();
    // An ovID "42" and a server path "/ofp/1/" give "42-/ofp/1/". Inbound rows are assigned to a
    // briefing by this value, so changing its form would cut off rows that are already stored.
    return briefing->ovID() + QLatin1Char('-') + briefing->serverPath();
}

QString OVPeerStoreArincDocumentManager::localFilePath(const ArincDocument *document, const Briefing *briefing)
{
    const QString folder = briefing ? BriefingPackage::temporaryFolderPath(briefing) : QString();
    const QString name = document ? document->file() : QString();
    if (folder.isEmpty())
        return {};
    // Without a file name the result is the folder itself; updatePeerStoreOperation then stops at
    // its directory check.
    if (name.isEmpty())
        return folder;
    // The name becomes part of a path, so one that is not a plain file name yields an empty path,
    // which updatePeerStoreOperation logs and does not upload.
    return OVPeerStoreDocumentFiles::isPlainFileName(name) ? QDir(folder).filePath(name) : QString();
}

// Builds the row for a document the collection does not know yet. It holds no attachment, and its
// time stands under syncModificationDateAttributeName, while the comparisons read
// modifiedDateAttributeName, which updatePeerStoreOperation writes together with the file. The
// document must not be null.
QVariantMap OVPeerStoreArincDocumentManager::insertRow(const ArincDocument *document)
{
    QVariantMap row;
    row.insert(QStringLiteral("_id"), document->peerStoreID().isEmpty() ? QVariant::fromValue(nullptr) : QVariant(document->peerStoreID()));
    row.insert(syncModificationDateAttributeName(), OVPeerStoreDocumentFiles::secondsOf(document->syncModificationDate()));
    row.insert(fileNameAttributeName(), document->file());
    row.insert(briefingPeerStoreIDAttributeName(), makeBriefingPeerStoreID(document));
    return row;
}

// ---- Set-up

void OVPeerStoreArincDocumentManager::setupFetchedResultsController()
{
    OVManagedObjectContext *context = arincDocumentManagerContext();
    if (!context)
        return;
    OVFetchRequest request(ArincDocument::entityName());
    request.setSortDescriptors({OVSortDescriptor(QStringLiteral("id"), false)});
    m_fetchedResultsController = std::make_unique<OVFetchedResultsController>(request, context);
    OVError error;
    // If the first fetch fails the controller is dropped, and local changes are then not observed.
    // The delegate is set only after a successful fetch.
    if (!m_fetchedResultsController->performFetch(&error)) {
        arincDocumentManagerLog("setupFetchedResultsController()", QStringLiteral("Failed to fetch entities: ") + error.description());
        m_fetchedResultsController.reset();
        return;
    }
    m_fetchedResultsController->setDelegate(this);
}

// Takes a copy of what a pass needs, so the pass does not hold on to managed objects. Documents
// without a briefing give no entry. This may assign an identity as a side effect, so both passes
// save once their list is complete.
std::optional<OVPeerStoreArincDocumentManager::Entry> OVPeerStoreArincDocumentManager::entryOf(ArincDocument *document) const
{
    Briefing *briefing = owningBriefing(document);
    if (!briefing)
        return std::nullopt;
    ensurePeerStoreID(document);
    return Entry{document->objectID(), briefing->objectID(), document->peerStoreID(),
                 OVPeerStoreDocumentFiles::secondsOf(document->syncModificationDate())};
}

void OVPeerStoreArincDocumentManager::setupPeerStoreCollection(CompletionHandler completionHandler)
{
    auto entries = std::make_shared<QList<Entry>>();
    if (OVManagedObjectContext *context = arincDocumentManagerContext()) {
        // An identity stays empty when the briefing lacks a server path or an ovID. Such documents
        // are left out, since no row could be looked up for them.
        for (ArincDocument *document : CoreDataHelper::allArincDocumentsWithoutBriefingDocumentsInManagedObjectContext(context))
            if (auto entry = entryOf(document); entry && !entry->peerStoreID.isEmpty())
                entries->append(*entry);
        // Saved before the first comparison starts, so the identities just assigned are stored
        // before rows are created under them.
        arincDocumentManagerSave("setupPeerStoreCollectionOperation(arincDocumentObjectID:)",
                                 QStringLiteral("setupPeerStoreCollectionOperation error: "));
    }
    QPointer<OVPeerStoreArincDocumentManager> self(this);
    runOneAfterAnother(
        entries->size(),
        [self, entries](qsizetype index, std::function<void()> next) {
            // With resync false, an existing row is applied to the local document even if the
            // local one is newer; a missing row is created. A newer local file still goes out
            // later, from applyFetchedAttachment, once the attachment has been fetched and the
            // times compared.
            self->compareWithRow(entries->at(index), false, "setupPeerStoreCollectionOperation(arincDocumentObjectID:)",
                                 QStringLiteral("setupPeerStoreCollectionOperation error: "), std::move(next));
        },
        [self, completionHandler] {
            QMetaObject::invokeMethod(
                self.data(), [self, completionHandler] { if (self && completionHandler) completionHandler(); },
                Qt::QueuedConnection);
        },
        true);
}

void OVPeerStoreArincDocumentManager::finishInitialCollectionSetup()
{
    // The differ and the list of previous items are reset together, because the deletion indices
    // the differ returns point into that list. Resetting just one would make them refer to the
    // wrong rows.
    m_arincDocumentsQueryDiffer = OVPeerStoreDiffer();
    m_previousArincDocumentQueryItems.clear();
    OVPeerStoreCollectionManager::finishInitialCollectionSetup();
}

void OVPeerStoreArincDocumentManager::finishCollectionReload()
{
    // The same joint reset as after the initial set-up, done before the base class finishes the
    // reload.
    m_arincDocumentsQueryDiffer = OVPeerStoreDiffer();
    m_previousArincDocumentQueryItems.clear();
    OVPeerStoreCollectionManager::finishCollectionReload();
}

// ---- Inbound rows

void OVPeerStoreArincDocumentManager::handleLiveQueryItems(const QList<OVPeerStoreQueryResultItem> &items)
{
    OVPeerStoreCollectionManager::handleLiveQueryItems(items);
    // The old list is copied before the member is overwritten below: deleted indices count in the
    // old list, changed indices in the new one.
    const QList<OVPeerStoreQueryResultItem> previous = m_previousArincDocumentQueryItems;
    const OVPeerStoreQueryItemsDiff diff = m_arincDocumentsQueryDiffer.diff(items);
    const QList<qint64> changed = diff.changedIndices();
    m_previousArincDocumentQueryItems = items;
    if (changed.isEmpty() && diff.deletions.empty())
        return;
    handlePeerStoreArincDocumentsQueryDiff(changed, items, diff.deletedIndices(), previous);
}

void OVPeerStoreArincDocumentManager::handlePeerStoreArincDocumentsQueryDiff(const QList<qint64> &indicesInNewItems,
                                                                             const QList<OVPeerStoreQueryResultItem> &newItems,
                                                                             const QList<qint64> &deletedIndicesInOldItems,
                                                                             const QList<OVPeerStoreQueryResultItem> &oldItems)
{
    OVManagedObjectContext *context = arincDocumentManagerContext();
    if (!context)
        return;
    // Matches hold object ids instead of pointers, since they are applied one by one after the
    // search and the context may be saved between two of them.
    struct Match
    {
        QVariantMap row;
        OVManagedObjectID document;
        OVManagedObjectID briefing;
    };
    QList<Match> matches;
    for (qint64 index : indicesInNewItems) {
        if (index < 0 || index >= newItems.size())
            continue;
        const QVariantMap row = newItems.at(index).value();
        const QVariant briefingPeerStoreID = row.value(briefingPeerStoreIDAttributeName());
        // Without a textual briefing identity the row cannot be assigned to a briefing and is
        // passed over.
        if (row.isEmpty() || briefingPeerStoreID.typeId() != QMetaType::QString)
            continue;
        Briefing *briefing = CoreDataHelper::briefingForPeerStoreID(briefingPeerStoreID.toString(), context);
        // A briefing marked out of sync takes no inbound rows. The same flag holds back outgoing
        // updates in controllerDidChangeObject.
        if (!briefing || briefing->peerStoreOutOfSync())
            continue;
        const QString fileName = arincDocumentManagerText(row, fileNameAttributeName());
        ArincEFF *eff = briefing->arincEFF();
        if (!eff || fileName.isEmpty())
            continue;
        // Matching goes by file name within the briefing, not by the row's _id. If two documents
        // of the briefing are both called "wx.pdf", one row gives two matches.
        for (ArincDocument *document : eff->allArincDocuments())
            if (document->file() == fileName)
                matches.append({row, document->objectID(), briefing->objectID()});
    }
    // A removed row is only logged. The local document and its file stay as they are.
    for (qint64 index : deletedIndicesInOldItems) {
        if (index < 0 || index >= oldItems.size())
            continue;
        const QVariant id = oldItems.at(index).value().value(QStringLiteral("_id"));
        arincDocumentManagerLog("handlePeerStoreArincDocumentsQueryDiff(indicesInNewItems:newItems:deletedIndicesInOldItems:oldItems:)",
                                QStringLiteral("PeerStore arinc document query removed row _id=")
                                    + (id.typeId() == QMetaType::QString ? id.toString() : QStringLiteral("?")));
    }
    for (const Match &match : std::as_const(matches))
        assignValuesSafely(match.row, match.document, match.briefing);
}

void OVPeerStoreArincDocumentManager::assignValuesSafely(const QVariantMap &peerStoreValues, const OVManagedObjectID &arincDocID,
                                                         const OVManagedObjectID &briefingID)
{
    OVManagedObjectContext *context = arincDocumentManagerContext();
    if (!context)
        return;
    // Both objects are looked up afresh, because the ids may come from a list or a query answer
    // that is older than a deletion. If either is gone, the row is dropped.
    auto *document = dynamic_cast<ArincDocument *>(context->existingObjectWithID(arincDocID));
    auto *briefing = dynamic_cast<Briefing *>(context->existingObjectWithID(briefingID));
    if (!document || !briefing)
        return;
    assignValuesOperation(peerStoreValues, document, briefing);
    // Needed even when no fetch starts, since assignValuesOperation may have given the document
    // its identity.
    arincDocumentManagerSave("assignValuesSafely(peerStoreValues:arincDocID:briefingID:)",
                             QStringLiteral("Error saving context in assignValuesSafely: "));
}

void OVPeerStoreArincDocumentManager::assignValuesOperation(const QVariantMap &peerStoreValues, ArincDocument *document, Briefing *briefing)
{
    const QString fileName = document->file();
    ensurePeerStoreID(document);
    // The attachment sits in the row under the file name itself: for "wx.pdf" the token is read
    // from the field "wx.pdf", the key updatePeerStoreOperation writes. A row that came from
    // insertRow alone has no such field, so nothing is fetched for it.
    const QVariant token = fileName.isEmpty() ? QVariant() : peerStoreValues.value(fileName);
    OVPeerStore *store = peerStoreStore();
    if (!OVPeerStoreAttachmentToken::isToken(token) || !store)
        return;
    const QString peerStoreID = document->peerStoreID();
    // Fetch events arrive later, when the document or briefing may already be deleted. The
    // callback therefore gets plain values and object ids, never the pointers.
    const QVariantMap captured{{QStringLiteral("peerStoreID"), peerStoreID},
                               {QStringLiteral("ovID"), briefing->ovID()},
                               {QStringLiteral("serverPath"), briefing->serverPath()},
                               {QStringLiteral("arincDocumentID"), document->id()},
                               {QStringLiteral("file"), fileName},
                               {QStringLiteral("document"), QVariant::fromValue(document->objectID())},
                               {QStringLiteral("briefing"), QVariant::fromValue(briefing->objectID())}};
    QPointer<OVPeerStoreArincDocumentManager> self(this);
    OVError error;
    auto handle = store->fetchAttachment(
        token, this,
        [self, captured](const OVPeerStoreAttachmentFetchEvent &event) {
            if (self)
                self->handleFetchEvent(event, captured);
        },
        &error);
    if (!handle) {
        arincDocumentManagerLog("assignValuesOperation(peerStoreValues:to:with:)", QStringLiteral("Error fetching attachment: ") + error.description());
        return;
    }
    // The dictionary takes over the handle under the document's identity. It is removed by the
    // same identity when the fetch completes, when the attachment is reported deleted, or when the
    // objects are found to be gone.
    m_activeAttachmentFetcherDictionary.registerFetch(peerStoreID, std::move(handle));
}

void OVPeerStoreArincDocumentManager::handleFetchEvent(const OVPeerStoreAttachmentFetchEvent &event, const QVariantMap &captured)
{
    const QString peerStoreID = captured.value(QStringLiteral("peerStoreID")).toString();
    switch (event.type) {
    case OVPeerStoreAttachmentFetchEvent::Type::Progress: {
        // Progress is passed on only while a fetch is registered and the dictionary lets this
        // identity report. The notification is filled from the captured values, so it needs no
        // database lookup for each event.
        if (m_activeAttachmentFetcherDictionary.count() == 0 || !m_activeAttachmentFetcherDictionary.reportsProgress(peerStoreID))
            return;
        OVPeerStoreManager *names = OVPeerStoreManager::shared();
        OVNotificationCenter::defaultCenter()->postNotification(
            OVPeerStoreManager::peerStoreSynchronizeProgressUpdated(), nullptr,
            {{names->downloadPercentageAttributeName(), OVPeerStoreDocumentFiles::downloadFraction(event.downloadedBytes, event.totalBytes)},
             {names->briefingOVIDAttributeName(), captured.value(QStringLiteral("ovID"))},
             {names->briefingServerPathAttributeName(), captured.value(QStringLiteral("serverPath"))},
             {names->arincDocumentIDAttributeName(), captured.value(QStringLiteral("arincDocumentID"))},
             {names->briefingDocumentPdfGeneratedFileNameAttributeName(), captured.value(QStringLiteral("file"))}});
        return;
    }
    case OVPeerStoreAttachmentFetchEvent::Type::Completed: {
        OVManagedObjectContext *context = arincDocumentManagerContext();
        auto *document = arincDocumentManagerDocument(captured.value(QStringLiteral("document")).value<OVManagedObjectID>());
        auto *briefing = context ? dynamic_cast<Briefing *>(context->existingObjectWithID(
                                       captured.value(QStringLiteral("briefing")).value<OVManagedObjectID>()))
                                 : nullptr;
        // If the document or briefing was deleted during the download, the received file is
        // dropped and only the fetch entry is cleared.
        if (!document || !briefing) {
            m_activeAttachmentFetcherDictionary.remove(peerStoreID);
            return;
        }
        applyFetchedAttachment(event.attachment, document, briefing);
        // Stores the new modification date set by applyFetchedAttachment. Without it the date
        // would stay unsaved, and after a restart the same file would count as newer again.
        arincDocumentManagerSave("assignValuesOperation(peerStoreValues:to:with:)",
                                 QStringLiteral("Error saving context in fetchAttachment completion: "));
        return;
    }
    case OVPeerStoreAttachmentFetchEvent::Type::Deleted:
        arincDocumentManagerLog("assignValuesOperation(peerStoreValues:to:with:)",
                                QStringLiteral("The attachment of ") + peerStoreID + QStringLiteral(" is no longer held by any peer"));
        m_activeAttachmentFetcherDictionary.remove(peerStoreID);
        return;
    }
}

// Settles a finished download by time, in seconds: a later remote time writes the file, a later
// local time sends the local file out instead, and equal times transfer nothing. Each outcome
// emits attachmentApplied, with true only when a file was written.
void OVPeerStoreArincDocumentManager::applyFetchedAttachment(const OVPeerStoreAttachment &attachment, ArincDocument *document,
                                                             Briefing *briefing)
{
    const char *function = "uploadChangesToLocalFiles(path:fetchedAttachment:briefing:)";
    m_activeAttachmentFetcherDictionary.remove(document->peerStoreID());
    // Posted before the times are compared, so it tells that the download has ended, not that a
    // file has changed.
    OVNotificationCenter::defaultCenter()->postNotification(OVPeerStoreManager::peerStoreSynchronizeFinished());
    // An attachment without a readable time counts as 0, so it loses against a document that
    // carries a date.
    const double remote = OVPeerStoreDocumentFiles::metadataTime(attachment.metadata().value(modifiedDateAttributeName())).value_or(0);
    const double local = OVPeerStoreDocumentFiles::secondsOf(document->syncModificationDate());
    if (remote > local) {
        const QString folder = BriefingPackage::temporaryFolderPath(briefing);
        // The briefing's temporary folder may not exist yet; it is set up before the file is
        // written into it.
        if (!folder.isEmpty() && !QFileInfo::exists(folder))
            OVBriefingUtilities::updateTemporaryFolderForBriefing(briefing);
        OVError error;
        const QString path = folder.isEmpty() ? QString() : QDir(folder).filePath(document->file());
        if (folder.isEmpty() || !OVPeerStoreDocumentFiles::writeReceivedFile(folder, document->file(), attachment, &error)) {
            arincDocumentManagerLog(function, QStringLiteral("Local File cannot be created: ") + error.description());
            Q_EMIT attachmentApplied(path, false);
            return;
        }
        // Set only after the file has been written, so a failed write leaves the older date and a
        // later fetch can try again. Taking over the remote time makes both sides equal to the
        // millisecond (1700000000.5 s becomes 1700000000500 ms), which keeps the file from being
        // sent straight back.
        document->setSyncModificationDate(QDateTime::fromMSecsSinceEpoch(qint64(std::llround(remote * 1000.0)), Qt::UTC));
        OVNotificationCenter::defaultCenter()->postNotificationOnMainQueue(OVPeerStoreManager::peerStoreCollectionUpdated());
        Q_EMIT attachmentApplied(path, true);
        return;
    }
    if (remote < local)
        updatePeerStore(document);
    Q_EMIT attachmentApplied(QString(), false);
}

// ---- Outbound changes

void OVPeerStoreArincDocumentManager::lookUpRow(const QString &peerStoreID, const char *function, const QString &failureText,
                                                std::function<void(bool ok, std::optional<QVariantMap> row)> done)
{
    // done gets one of three answers: false when there is no store or the query failed, true
    // without a row when the collection holds none, and true with the row. Callers must keep the
    // first two apart, because only the second allows an insert.
    OVPeerStore *store = peerStoreStore();
    if (!store) {
        // Queued, so that done does not run before this method has returned.
        QMetaObject::invokeMethod(this, [done] { done(false, std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    // Copied because the query answers later, when the caller's character pointer need not be
    // valid any more.
    const QString functionName = QLatin1String(function);
    store->executeAsync(QStringLiteral("SELECT * FROM %1 WHERE _id = :id").arg(arincDocumentsPeerStoreCollectionName()),
                        {{QStringLiteral("id"), peerStoreID}},
                        [functionName, failureText, done](std::optional<OVPeerStoreQueryResult> result, std::optional<OVError> error) {
                            if (!result) {
                                OVLog::info(QStringLiteral("[OVPeerStoreArincDocumentManager %1] %2%3")
                                                .arg(functionName, failureText, error ? error->description() : QString()));
                                done(false, std::nullopt);
                                return;
                            }
                            done(true, result->items.isEmpty() ? std::nullopt : std::optional<QVariantMap>(result->items.first().value()));
                        });
}

void OVPeerStoreArincDocumentManager::addPeerStore(ArincDocument *document, std::function<void()> completion)
{
    OVPeerStore *store = peerStoreStore();
    // A row needs an identity: without one it could never be found again.
    if (!store || !document || document->peerStoreID().isEmpty()) {
        // The completion runs even when nothing is sent, because a pass waits for it before it
        // takes the next document.
        if (completion)
            QMetaObject::invokeMethod(this, completion, Qt::QueuedConnection);
        return;
    }
    // Merging covers the case that the row has appeared since the lookup: the insert then updates
    // the fields given here instead of failing, and leaves others, such as an attachment, in
    // place.
    store->executeAsync(QStringLiteral("INSERT INTO %1 DOCUMENTS (:doc) ON ID CONFLICT DO MERGE").arg(arincDocumentsPeerStoreCollectionName()),
                        {{QStringLiteral("doc"), insertRow(document)}},
                        [completion](std::optional<OVPeerStoreQueryResult> result, std::optional<OVError> error) {
                            if (!result)
                                arincDocumentManagerLog("addPeerStore(arincDocument:)",
                                                        QStringLiteral("Error adding peerStore: ") + (error ? error->description() : QString()));
                            if (completion)
                                completion();
                        });
}

void OVPeerStoreArincDocumentManager::updatePeerStore(ArincDocument *document, std::function<void()> completion)
{
    // compareWithRow may pass null when the document was deleted during its lookup. The completion
    // still runs so that the pass goes on.
    if (!document) {
        if (completion)
            QMetaObject::invokeMethod(this, completion, Qt::QueuedConnection);
        return;
    }
    updatePeerStoreOperation(document, std::move(completion));
}

void OVPeerStoreArincDocumentManager::updatePeerStoreOperation(ArincDocument *document, std::function<void()> completion)
{
    const char *function = "updatePeerStoreOperation(arincDocument:)";
    // Ends an upload, whether it succeeded, failed or was not needed. The completion goes through
    // the event loop, so it never runs inside the caller's own call.
    auto finish = [this, completion] {
        if (completion)
            QMetaObject::invokeMethod(this, completion, Qt::QueuedConnection);
    };
    // Only a null identity is replaced, and the computed one is used for this upload without being
    // stored in the document. One that is empty but not null stays empty and is stopped further
    // down.
    const QString peerStoreID = document->peerStoreID().isNull() ? makePeerStoreID(document) : document->peerStoreID();
    const QString fileName = document->file();
    const double local = OVPeerStoreDocumentFiles::secondsOf(document->syncModificationDate());
    const QString briefingPeerStoreID = makeBriefingPeerStoreID(document);
    Briefing *briefing = owningBriefing(document);
    if (!briefing) {
        finish();
        return;
    }
    const QString path = localFilePath(document, briefing);
    if (path.isEmpty()) {
        arincDocumentManagerLog(function, QStringLiteral("updatePeerStoreOperation: Invalid absolute path: ") + fileName.left(200));
        finish();
        return;
    }
    const QFileInfo info(path);
    QString failure;
    // The order matters for the message logged: a missing path first, then a folder, which is what
    // localFilePath gives for an empty file name, then a file without read permission.
    if (!info.exists())
        failure = QStringLiteral("updatePeerStoreOperation: File does not exist at path: ");
    else if (info.isDir())
        failure = QStringLiteral("updatePeerStoreOperation: Path is a directory or does not exist: ");
    else if (!info.isReadable())
        failure = QStringLiteral("updatePeerStoreOperation: File is not readable at path: ");
    const QString standardized = QDir::cleanPath(path);
    if (failure.isEmpty() && standardized.isEmpty())
        failure = QStringLiteral("updatePeerStoreOperation: Invalid absolute path: ");
    if (!failure.isEmpty()) {
        arincDocumentManagerLog(function, failure + path);
        finish();
        return;
    }
    // An empty identity could never be found again: nothing is sent under it.
    if (peerStoreID.isEmpty()) {
        finish();
        return;
    }
    QPointer<OVPeerStoreArincDocumentManager> self(this);
    // The rest works on copies only, after the caller has returned.
    QMetaObject::invokeMethod(this, [self, standardized, peerStoreID, fileName, local, briefingPeerStoreID, finish, function] {
        if (!self) {
            return;
        }
        // Checked a second time, because the file may have been removed while this call waited in
        // the event loop.
        if (!QFileInfo::exists(standardized)) {
            arincDocumentManagerLog(function, QStringLiteral("updatePeerStoreOperation: File no longer exists at path: ") + standardized);
            finish();
            return;
        }
        const QString failureText = QStringLiteral("updatePeerStoreOperation: Error for path ") + standardized + QStringLiteral(": ");
        self->lookUpRow(peerStoreID, function, failureText, [self, standardized, peerStoreID, fileName, local, briefingPeerStoreID, finish,
                                                             function, failureText](bool ok, std::optional<QVariantMap> row) {
            // The store is asked for again, since the manager or its store may have gone away
            // while the lookup ran.
            OVPeerStore *store = self ? self->peerStoreStore() : nullptr;
            const double remote = row ? OVPeerStoreDocumentFiles::rowTime(*row, modifiedDateAttributeName()) : 0;
            // Sends only when the local time is strictly later. Local 200 against a row time of
            // 100 is uploaded; 200 against 200 is not. A missing row counts as 0. The strict
            // comparison stops an echo: taking over a received file changes the document, which
            // leads back here with equal times.
            if (!ok || !store || !(local > remote)) {
                finish();
                return;
            }
            OVError error;
            // The same local time goes into the attachment's metadata and into the row.
            // applyFetchedAttachment reads the first and the comparisons read the second, so the
            // two must not differ.
            const auto token = store->newAttachment(standardized, {{modifiedDateAttributeName(), OVPeerStoreDocumentFiles::timeText(local)}}, &error);
            if (!token) {
                arincDocumentManagerLog(function, failureText + error.description());
                finish();
                return;
            }
            QVariantMap update;
            update.insert(QStringLiteral("_id"), peerStoreID);
            update.insert(modifiedDateAttributeName(), local);
            update.insert(fileNameAttributeName(), fileName);
            update.insert(briefingPeerStoreIDAttributeName(), briefingPeerStoreID);
            if (!fileName.isEmpty())
                update.insert(fileName, *token);
            // One statement serves both cases: it creates the row if the lookup found none, and
            // otherwise replaces these fields and leaves the rest of the row alone.
            store->executeAsync(QStringLiteral("INSERT INTO %1 DOCUMENTS (:doc) ON ID CONFLICT DO MERGE").arg(arincDocumentsPeerStoreCollectionName()),
                                {{QStringLiteral("doc"), update}},
                                [finish, function, failureText](std::optional<OVPeerStoreQueryResult> result, std::optional<OVError> error) {
                                    if (!result)
                                        arincDocumentManagerLog(function, failureText + (error ? error->description() : QString()));
                                    finish();
                                });
        });
    }, Qt::QueuedConnection);
}

// Decides what one document needs: no row leads to an insert, a row older than the document to an
// upload when resync is set, and any other row is applied locally. Callers that run in sequence
// rely on done to move on.
void OVPeerStoreArincDocumentManager::compareWithRow(const Entry &entry, bool resync, const char *function, const QString &failureText,
                                                     std::function<void()> done)
{
    if (entry.peerStoreID.isEmpty()) {
        done();
        return;
    }
    QPointer<OVPeerStoreArincDocumentManager> self(this);
    lookUpRow(entry.peerStoreID, function, failureText, [self, entry, resync, done](bool ok, std::optional<QVariantMap> row) {
        // A failed lookup is not taken for a missing row; otherwise a query error would lead to an
        // insert.
        if (!self || !ok) {
            done();
            return;
        }
        ArincDocument *document = arincDocumentManagerDocument(entry.document);
        if (!row) {
            if (document)
                self->addPeerStore(document, done);
            else
                done();
            return;
        }
        // At the end of a run a newer local document is uploaded; otherwise the row is applied.
        if (resync && entry.modifiedDate > OVPeerStoreDocumentFiles::rowTime(*row, modifiedDateAttributeName())) {
            self->updatePeerStore(document, done);
            return;
        }
        // The briefing id is invalid for an inserted document that has no briefing yet; its row is
        // then left unapplied.
        if (entry.briefing.isValid())
            self->assignValuesSafely(*row, entry.document, entry.briefing);
        // Does not wait for a download that assignValuesSafely may have started, so a pass can end
        // while attachments are still arriving.
        done();
    });
}

void OVPeerStoreArincDocumentManager::controllerDidChangeObject(OVFetchedResultsController *, OVManagedObject *object,
                                                                const OVIndexPath &, ChangeType type, const OVIndexPath &)
{
    auto *document = dynamic_cast<ArincDocument *>(object);
    // Changes made during a synchronizing run are not sent from here. The pass in
    // syncStateDidChange compares the documents once the run has ended.
    if (!document || !OVPreferences::sharedInstance()->peerStoreEnabled()
        || OVPeerStoreManager::shared()->lastSyncState() == kArincDocumentManagerSynchronizing)
        return;
    // Handled before ensurePeerStoreID below, so that no identity is written into an object that
    // is being deleted.
    if (type == Delete) {
        // A deleted document's identity is read as it was; it leaves this device's copy only.
        const QString peerStoreID = document->peerStoreID();
        OVPeerStore *store = peerStoreStore();
        if (peerStoreID.isEmpty() || !store)
            return;
        store->executeAsync(QStringLiteral("EVICT FROM %1 WHERE _id = :id").arg(arincDocumentsPeerStoreCollectionName()),
                            {{QStringLiteral("id"), peerStoreID}},
                            [](std::optional<OVPeerStoreQueryResult> result, std::optional<OVError> error) {
                                if (!result)
                                    arincDocumentManagerLog("controller(_:didChange:at:for:newIndexPath:)",
                                                            QStringLiteral("controller delete error: ") + (error ? error->description() : QString()));
                            });
        return;
    }
    ensurePeerStoreID(document);
    Briefing *briefing = owningBriefing(document);
    switch (type) {
    case Insert: {
        Entry entry{document->objectID(), briefing ? briefing->objectID() : OVManagedObjectID(), document->peerStoreID(),
                    OVPeerStoreDocumentFiles::secondsOf(document->syncModificationDate())};
        // A new document gets its row if there is none; if a peer has already supplied one, that
        // row is applied and its attachment fetched. The insert itself does not send the file.
        compareWithRow(entry, false, "controller(_:didChange:at:for:newIndexPath:)", QStringLiteral("controller insert error: "), [] {});
        break;
    }
    case Update:
        // The time comparison in updatePeerStoreOperation filters out updates that did not move
        // the modification date forward, so other edits to the document cause a lookup but no
        // upload.
        if (!(briefing && briefing->peerStoreOutOfSync()))
            updatePeerStore(document);
        break;
    // Delete has already returned above, and a mere change of position sends nothing.
    case Delete:
    case Move:
        break;
    }
}

void OVPeerStoreArincDocumentManager::syncStateDidChange(const QVariantMap &change)
{
    const QVariant oldValue = change.value(QStringLiteral("old"));
    const QVariant newValue = change.value(QStringLiteral("new"));
    bool oldOk = false;
    bool newOk = false;
    const int oldState = oldValue.toInt(&oldOk);
    const int newState = newValue.toInt(&newOk);
    // A change that lacks either state, or holds one that is not a number, is ignored instead of
    // being read as state 0.
    if (!oldValue.isValid() || !newValue.isValid() || !oldOk || !newOk)
        return;
    // Only leaving the synchronizing state counts: 2 to 1 starts the pass, while 1 to 2, 2 to 2
    // and 0 to 1 do not.
    if (oldState != kArincDocumentManagerSynchronizing || newState == kArincDocumentManagerSynchronizing)
        return;
    OVManagedObjectContext *context = arincDocumentManagerContext();
    if (!context || !OVPreferences::sharedInstance()->peerStoreEnabled())
        return;
    auto entries = std::make_shared<QList<Entry>>();
    // Unlike at set-up, entries with an empty identity stay in the list; compareWithRow finishes
    // those at once without a query.
    for (ArincDocument *document : CoreDataHelper::allArincDocumentsWithoutBriefingDocumentsInManagedObjectContext(context))
        if (auto entry = entryOf(document))
            entries->append(*entry);
    // entryOf may have assigned identities, which are stored here before the comparisons use them.
    arincDocumentManagerSave("observeValue(forKeyPath:of:change:context:)", QStringLiteral("observeValue error: "));
    QPointer<OVPeerStoreArincDocumentManager> self(this);
    runOneAfterAnother(
        entries->size(),
        [self, entries](qsizetype index, std::function<void()> next) {
            // With resync true, a local document newer than its row is uploaded instead of having
            // the row applied. This sends what controllerDidChangeObject held back during the run.
            self->compareWithRow(entries->at(index), true, "observeValue(forKeyPath:of:change:context:)",
                                 QStringLiteral("observeValue error: "), std::move(next));
        },
        [self] { Q_EMIT self->endOfSyncPassFinished(); }, false);
}
