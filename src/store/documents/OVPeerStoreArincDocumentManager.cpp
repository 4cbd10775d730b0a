/*
 * Maps ARINC documents to store rows and back, as the type-specific half of a shared file
 * synchronisation that the base class drives. Outbound, addDocument writes a row without its file,
 * while pushDocument checks the local file, waits for the event loop, looks the row up and sends
 * row and file only if the local time is later. Inbound, documentsOfRow finds the documents a row
 * concerns and writeFetchedFile stores the received file. The identity from makePeerStoreID ties
 * both directions together, so it must exist before a row is written. Work that finishes later
 * reports through the done callback it was given.
 */
#include "store/documents/OVPeerStoreArincDocumentManager.h"

#include "briefings/model/BriefingPackage.h"
#include "briefings/model/OVBriefingUtilities.h"
#include "model/Briefing.h"
#include "model/CoreDataHelper.h"
#include "model/arinc/ArincDocument.h"
#include "model/arinc/ArincEFF.h"
#include "model/arinc/ArincSubFolder.h"
#include "model/arinc/ArincTopic.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVPreferences.h"
#include "store/OVPeerStoreManager.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace {

// Walks document, subfolder, EFF and briefing in turn. A null document or a gap at one of these
// steps gives null, so callers need a single test on the result.
Briefing *arincDocumentBriefing(const ArincDocument *document)
{
    ArincSubFolder *folder = document ? document->subFolder() : nullptr;
    ArincEFF *eff = folder ? folder->eff_() : nullptr;
    return eff ? eff->briefing_() : nullptr;
}

} // namespace

// The braces fill the base's settings by position: names of the collection, entity and fields,
// function names for the log, and message texts. Several neighbours are plain strings, so two
// swapped entries would still compile; keep the order when editing.
OVPeerStoreArincDocumentManager::OVPeerStoreArincDocumentManager(OVPeerStore *peerStore, QObject *parent)
    : OVPeerStoreFileDocumentManager(peerStore,
                                     {arincDocumentsPeerStoreCollectionName(), ArincDocument::entityName(), QStringLiteral("id"),
                                      syncModificationDateAttributeName(),
                                      "setupPeerStoreCollectionOperation(arincDocumentObjectID:)",
                                      "assignValuesSafely(peerStoreValues:arincDocID:briefingID:)",
                                      QStringLiteral("Error saving context in fetchAttachment completion: "), fileNameAttributeName(),
                                      "handlePeerStoreArincDocumentsQueryDiff(indicesInNewItems:newItems:deletedIndicesInOldItems:oldItems:)",
                                      QStringLiteral("PeerStore arinc document query removed row _id=%1"), QString()},
                                     parent)
{
}

OVPeerStoreArincDocumentManager::~OVPeerStoreArincDocumentManager() = default;

// ---- Identities

Briefing *OVPeerStoreArincDocumentManager::owningBriefingOf(const OVManagedObject *document) const
{
    // The cast is not checked at run time. The base must pass in only objects of the entity named
    // in the constructor, and the same holds for the other casts in this class.
    return arincDocumentBriefing(static_cast<const ArincDocument *>(document));
}

QString OVPeerStoreArincDocumentManager::madePeerStoreID(const OVManagedObject *document) const
{
    return makePeerStoreID(static_cast<const ArincDocument *>(document));
}

// Joins server path, topic name and file name without separators: "/b/12/", "Weather" and "wx.pdf"
// give "/b/12/Weatherwx.pdf". A missing topic adds nothing. A changed order or an added separator
// would give documents new identities that no longer match the rows already stored.
QString OVPeerStoreArincDocumentManager::makePeerStoreID(const ArincDocument *document)
{
    Briefing *briefing = identifiedBriefing(arincDocumentBriefing(document));
    if (!briefing)
        return {};
    return briefing->serverPath() + (document->topic() ? document->topic()->name() : QString()) + document->file();
}

// Gives the value that links a row to its briefing, or an empty string when no identified briefing
// is found.
QString OVPeerStoreArincDocumentManager::makeBriefingPeerStoreID(const ArincDocument *document)
{
    // A set identity counts here even when empty.
    Briefing *briefing = identifiedBriefing(arincDocumentBriefing(document));
    return briefing ? briefingRowIdentity(briefing, true) : QString();
}

QString OVPeerStoreArincDocumentManager::localFilePath(const ArincDocument *document, const Briefing *briefing)
{
    const QString folder = briefing ? BriefingPackage::temporaryFolderPath(briefing) : QString();
    const QString name = document ? document->file() : QString();
    if (folder.isEmpty())
        return {};
    // This test has to come before the plain-name test, because a document without a file is
    // answered with the folder. Callers that need a real file must therefore rule out a directory
    // themselves, as pushDocument does.
    if (name.isEmpty())
        return folder;
    return OVPeerStoreDocumentFiles::isPlainFileName(name) ? QDir(folder).filePath(name) : QString();
}

// ---- What the documents are

QList<OVManagedObject *> OVPeerStoreArincDocumentManager::documentsToCompare(OVManagedObjectContext *context) const
{
    // The list is copied item by item because a QList of ArincDocument pointers does not convert
    // to a QList of base pointers.
    QList<OVManagedObject *> documents;
    for (ArincDocument *document : CoreDataHelper::allArincDocumentsWithoutBriefingDocumentsInManagedObjectContext(context))
        documents.append(document);
    return documents;
}

std::optional<OVPeerStoreFileDocumentManager::AttachedFile> OVPeerStoreArincDocumentManager::attachedFile(OVManagedObject *object) const
{
    auto *document = static_cast<ArincDocument *>(object);
    // The identity is made sure of before the file is described. The document's own file name then
    // serves as both first and last value, where the briefing document manager gives the section's
    // document file as the last.
    ensurePeerStoreID(document);
    return AttachedFile{document->file(), document->id(), document->file()};
}

// Sets the path before it tries to write, so the path can be filled in although the result is
// false. Callers must go by the returned value, not by the path.
bool OVPeerStoreArincDocumentManager::writeFetchedFile(const OVPeerStoreAttachment &attachment, OVManagedObject *object, Briefing *briefing,
                                                       QString *path)
{
    auto *document = static_cast<ArincDocument *>(object);
    const QString folder = BriefingPackage::temporaryFolderPath(briefing);
    // The folder may not be there yet when the first file of a briefing arrives, so it is prepared
    // before the write.
    if (!folder.isEmpty() && !QFileInfo::exists(folder))
        OVBriefingUtilities::updateTemporaryFolderForBriefing(briefing);
    OVError error;
    *path = folder.isEmpty() ? QString() : QDir(folder).filePath(document->file());
    // The empty-folder test comes first and skips the write. In that case the error object keeps
    // its initial state, and the log line says no more than its description gives.
    if (folder.isEmpty() || !OVPeerStoreDocumentFiles::writeReceivedFile(folder, document->file(), attachment, &error)) {
        log("uploadChangesToLocalFiles(path:fetchedAttachment:briefing:)", QStringLiteral("Local File cannot be created: ") + error.description());
        return false;
    }
    return true;
}

// ---- Inbound rows

QList<OVManagedObject *> OVPeerStoreArincDocumentManager::documentsOfRow(Briefing *briefing, const QString &fileName) const
{
    // Several documents of one briefing can carry the same file name, so the result is a list and
    // may also be empty.
    QList<OVManagedObject *> documents;
    for (ArincDocument *document : OVPeerStoreDocumentFiles::arincDocumentsNamed(briefing, fileName))
        documents.append(document);
    return documents;
}

// ---- Outbound changes

void OVPeerStoreArincDocumentManager::addDocument(OVManagedObject *object, std::function<void()> done)
{
    auto *document = static_cast<ArincDocument *>(object);
    // A row needs an identity: without one it could never be found again.
    if (!peerStoreStore() || !document || document->peerStoreID().isEmpty()) {
        // Even with nothing to write, done is still handed on, so that a caller waiting for this
        // document can go on.
        finishLater(std::move(done));
        return;
    }
    // This row carries no attachment. The file itself travels only through pushDocument.
    QVariantMap row;
    row.insert(QStringLiteral("_id"), QVariant(document->peerStoreID()));
    row.insert(syncModificationDateAttributeName(), OVPeerStoreDocumentFiles::secondsOf(document->syncModificationDate()));
    row.insert(fileNameAttributeName(), document->file());
    row.insert(briefingPeerStoreIDAttributeName(), makeBriefingPeerStoreID(document));
    mergeRow(row, "addPeerStore(arincDocument:)", QStringLiteral("Error adding peerStore: "), std::move(done));
}

// Works in three stages: checks and copies made at once, a second look at the file from the event
// loop, then the answer to the row look-up. The managed object is used only in the first stage;
// the later ones hold plain values, because the object may change or be deleted in between.
void OVPeerStoreArincDocumentManager::pushDocument(const OVManagedObjectID &documentID, std::function<void()> done)
{
    const char *function = "updatePeerStoreOperation(arincDocument:)";
    auto *document = static_cast<ArincDocument *>(documentWithID(documentID));
    if (!document) {
        finishLater(std::move(done));
        return;
    }
    const std::function<void()> finish = finishing(done);
    // Only a null identity is replaced by a made one. One that is set but empty stays empty and
    // ends at the empty test further down.
    const QString peerStoreID = document->peerStoreID().isNull() ? makePeerStoreID(document) : document->peerStoreID();
    const QString fileName = document->file();
    const double local = OVPeerStoreDocumentFiles::secondsOf(document->syncModificationDate());
    const QString briefingPeerStoreID = makeBriefingPeerStoreID(document);
    Briefing *briefing = arincDocumentBriefing(document);
    if (!briefing) {
        finish();
        return;
    }
    const QString path = localFilePath(document, briefing);
    if (path.isEmpty()) {
        // The name is cut to 200 characters to keep the log line short.
        log(function, QStringLiteral("updatePeerStoreOperation: Invalid absolute path: ") + fileName.left(200));
        finish();
        return;
    }
    // For a document without a file name the path is the briefing's folder. It exists, so it is
    // the directory test that stops it here. The tests run from existence to readability, and the
    // first that fails chooses the message.
    const QFileInfo info(path);
    QString failure;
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
        log(function, failure + path);
        finish();
        return;
    }
    // An empty identity could never be found again: nothing is sent under it.
    if (peerStoreID.isEmpty()) {
        finish();
        return;
    }
    // The guarded pointer turns null when the manager is destroyed, which the callbacks check
    // before they use it.
    QPointer<OVPeerStoreArincDocumentManager> self(this);
    // The rest works on copies only, after the caller has returned.
    QMetaObject::invokeMethod(this, [self, standardized, peerStoreID, fileName, local, briefingPeerStoreID, finish, function] {
        if (!self) {
            return;
        }
        // The file was there when the call was queued but may have been removed since, for example
        // with its temporary folder, so it is tested again just before the look-up.
        if (!QFileInfo::exists(standardized)) {
            self->log(function, QStringLiteral("updatePeerStoreOperation: File no longer exists at path: ") + standardized);
            finish();
            return;
        }
        const QString failureText = QStringLiteral("updatePeerStoreOperation: Error for path ") + standardized + QStringLiteral(": ");
        self->lookUpRow(peerStoreID, function, failureText, [self, standardized, peerStoreID, fileName, local, briefingPeerStoreID, finish,
                                                             function, failureText](bool ok, std::optional<QVariantMap> row) {
            // A missing row counts as time 0, so a local time above 0 is sent. With a row at 100,
            // a local time of 101 is sent, while 100 or 99 only finishes. The strict comparison
            // keeps an unchanged document from being uploaded again.
            const double remote = row ? OVPeerStoreDocumentFiles::rowTime(*row, modifiedDateAttributeName()) : 0;
            if (!ok || !self || !(local > remote)) {
                finish();
                return;
            }
            QVariantMap update;
            update.insert(QStringLiteral("_id"), peerStoreID);
            update.insert(modifiedDateAttributeName(), local);
            update.insert(fileNameAttributeName(), fileName);
            update.insert(briefingPeerStoreIDAttributeName(), briefingPeerStoreID);
            self->sendRowWithFile(update, standardized, fileName, local, function, failureText, finish);
        });
    }, Qt::QueuedConnection);
}

// Only a strictly later local time at the end of a run leads to an upload: 200 against a row at
// 150 is pushed, while 150 against 150 is applied. On other occasions the row is applied even if
// it is older.
void OVPeerStoreArincDocumentManager::compareFoundRow(const Entry &entry, const QVariantMap &row, Occasion occasion,
                                                      std::function<void()> done)
{
    if (occasion == Occasion::EndOfRun && entry.modifiedDate > OVPeerStoreDocumentFiles::rowTime(row, modifiedDateAttributeName())) {
        // The callback is moved into pushDocument, which takes over calling it. Without the
        // return, done would be used after the move.
        pushDocument(entry.document, std::move(done));
        return;
    }
    applyRow(entry, row);
    done();
}

// Returns true for each document, so no change is held back here; the briefing document manager
// filters at this point instead.
bool OVPeerStoreArincDocumentManager::prepareChangedDocument(OVManagedObject *document) const
{
    ensurePeerStoreID(document);
    return true;
}

std::optional<OVPeerStoreFileDocumentManager::Entry> OVPeerStoreArincDocumentManager::insertedEntry(OVManagedObject *object) const
{
    auto *document = static_cast<ArincDocument *>(object);
    Briefing *briefing = arincDocumentBriefing(document);
    // Without a briefing the entry gets an empty object ID rather than being dropped, and the
    // identity is taken as stored, not made here.
    return Entry{document->objectID(), briefing ? briefing->objectID() : OVManagedObjectID(), document->peerStoreID(),
                 OVPeerStoreDocumentFiles::secondsOf(document->syncModificationDate())};
}

void OVPeerStoreArincDocumentManager::documentDeleted(OVManagedObject *object)
{
    // A deleted document's identity is read as it was.
    const QString peerStoreID = static_cast<ArincDocument *>(object)->peerStoreID();
    OVPeerStore *store = peerStoreStore();
    if (peerStoreID.isEmpty() || !store)
        return;
    // The tag is built now and captured by value, so the callback does not need the manager and
    // may run after it is gone.
    const QString tag = logTag("controller(_:didChange:at:for:newIndexPath:)");
    // The identity is bound as a parameter because it contains paths and file names, whose quotes
    // or spaces would otherwise become part of the statement.
    store->executeAsync(QStringLiteral("EVICT FROM %1 WHERE _id = :id").arg(arincDocumentsPeerStoreCollectionName()),
                        {{QStringLiteral("id"), peerStoreID}},
                        [tag](std::optional<OVPeerStoreQueryResult> result, std::optional<OVError> error) {
                            if (!result)
                                OVLog::info(tag + QStringLiteral("controller delete error: ") + (error ? error->description() : QString()));
                        });
}
