#include "store/documents/OVPeerStoreBriefingDocumentManager.h"

#include "briefings/model/BriefingPackage.h"
#include "briefings/model/BriefingSectionOperations.h"
#include "briefings/model/OVBriefingUtilities.h"
#include "model/Briefing.h"
#include "model/BriefingDocument.h"
#include "model/BriefingSection.h"
#include "model/CoreDataHelper.h"
#include "model/arinc/ArincDocument.h"
#include "model/arinc/ArincEFF.h"
#include "model/arinc/ArincMappingSection.h"
#include "model/arinc/ArincSubFolder.h"
#include "preferences/OVPreferences.h"
#include "store/OVPeerStoreManager.h"
#include "store/OVPeerStoreManagerHooks.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace {

bool briefingDocumentManagerIsForm(const BriefingDocument *document)
{
    return document && document->arincDocument() && document->arincDocument()->type() == QLatin1String("text/xml");
}

} // namespace

OVPeerStoreBriefingDocumentManager::OVPeerStoreBriefingDocumentManager(OVPeerStore *peerStore, QObject *parent)
    : OVPeerStoreFileDocumentManager(peerStore,
                                     {briefingDocumentsPeerStoreCollectionName(), BriefingDocument::entityName(), QStringLiteral("ovUIID"),
                                      modifiedDateAttributeName(),
                                      "setupPeerStoreCollectionOperation(briefingDocumentObjectID:)",
                                      "assignValuesSafely(peerStoreValues:briefingDocID:briefingID:)",
                                      QStringLiteral("Error saving context in attachment completion: ")},
                                     parent)
{
}

OVPeerStoreBriefingDocumentManager::~OVPeerStoreBriefingDocumentManager() = default;

void OVPeerStoreBriefingDocumentManager::installFactory(OVPeerStoreManagerHooks *hooks)
{
    if (hooks)
        hooks->makeBriefingDocumentManager = factoryOf<OVPeerStoreBriefingDocumentManager>();
}

// ---- Identities

Briefing *OVPeerStoreBriefingDocumentManager::owningBriefing(const BriefingDocument *document)
{
    ArincDocument *arinc = document ? document->arincDocument() : nullptr;
    ArincSubFolder *folder = arinc ? arinc->subFolder() : nullptr;
    ArincEFF *eff = folder ? folder->eff_() : nullptr;
    return eff ? eff->briefing_() : nullptr;
}

QString OVPeerStoreBriefingDocumentManager::sectionFileName(const BriefingDocument *document)
{
    BriefingSection *section = document ? document->section() : nullptr;
    ArincMappingSection *mapping = section ? section->mappingSection() : nullptr;
    return mapping ? mapping->filename() : QString();
}

QString OVPeerStoreBriefingDocumentManager::makePeerStoreID(const BriefingDocument *document)
{
    Briefing *briefing = identifiedBriefing(owningBriefing(document));
    if (!briefing)
        return {};
    ArincDocument *arinc = document->arincDocument();
    return briefing->serverPath() + sectionFileName(document) + (arinc ? arinc->id() : QString());
}

void OVPeerStoreBriefingDocumentManager::ensurePeerStoreID(BriefingDocument *document)
{
    if (document && document->peerStoreID().isEmpty())
        adoptPeerStoreID(document, makePeerStoreID(document));
}

QString OVPeerStoreBriefingDocumentManager::makeBriefingPeerStoreID(const BriefingDocument *document)
{
    Briefing *briefing = identifiedBriefing(owningBriefing(document));
    return briefing ? briefingRowIdentity(briefing, false) : QString();
}

QString OVPeerStoreBriefingDocumentManager::localFilePath(const BriefingDocument *document, const Briefing *briefing)
{
    ArincDocument *arinc = document ? document->arincDocument() : nullptr;
    const QString folder = briefing ? BriefingPackage::temporaryFolderPath(briefing) : QString();
    const QString name = arinc ? arinc->file() : QString();
    if (folder.isEmpty() || !OVPeerStoreDocumentFiles::isPlainFileName(name))
        return {};
    const QDir dir(folder);
    const QFileInfo info(name);
    const QString lowerName = info.suffix().isEmpty() ? name : info.completeBaseName() + QLatin1Char('.') + info.suffix().toLower();
    if (!QFileInfo::exists(dir.filePath(name)) && !QFileInfo::exists(dir.filePath(lowerName)))
        return dir.filePath(name);
    BriefingSection *section = document->section();
    ArincMappingSection *mapping = section ? section->mappingSection() : nullptr;
    if (!mapping || mapping->ovViewer().compare(QLatin1String("PDF"), Qt::CaseInsensitive) != 0)
        return dir.filePath(name);
    const QString documentFile = BriefingSectionOperations::documentFile(section);
    return OVPeerStoreDocumentFiles::isPlainFileName(documentFile) ? dir.filePath(documentFile) : QString();
}

QVariantMap OVPeerStoreBriefingDocumentManager::insertRow(const BriefingDocument *document)
{
    ArincDocument *arinc = document->arincDocument();
    Briefing *briefing = owningBriefing(document);
    const QVariant none = QVariant::fromValue(nullptr);
    QVariantMap row;
    row.insert(QStringLiteral("_id"), document->peerStoreID().isEmpty() ? none : QVariant(document->peerStoreID()));
    row.insert(briefingPeerStoreIDAttributeName(), makeBriefingPeerStoreID(document));
    row.insert(ovIDAttributeName(), makePeerStoreID(document));
    row.insert(documentTitleAttributeName(), arinc && !arinc->title().isEmpty() ? QVariant(arinc->title()) : none);
    row.insert(briefingServerPathAttributeName(), briefing ? briefing->serverPath() : QString());
    row.insert(briefingSectionFileNameAttributeName(), sectionFileName(document));
    row.insert(arincDocumentIDAttributeName(), arinc ? arinc->id() : QString());
    row.insert(modifiedDateAttributeName(), OVPeerStoreDocumentFiles::secondsOf(document->modifiedDate()));
    return row;
}

// ---- What the documents are

QList<OVManagedObject *> OVPeerStoreBriefingDocumentManager::documentsToCompare(OVManagedObjectContext *context) const
{
    QList<OVManagedObject *> documents;
    for (BriefingDocument *document : CoreDataHelper::unArchivedAndUnFinalizedBriefingDocumentsInManagedObjectContext(context))
        documents.append(document);
    return documents;
}

std::optional<OVPeerStoreFileDocumentManager::Entry> OVPeerStoreBriefingDocumentManager::entryOf(OVManagedObject *object) const
{
    auto *document = dynamic_cast<BriefingDocument *>(object);
    if (!document || !document->arincDocument() || briefingDocumentManagerIsForm(document))
        return std::nullopt;
    Briefing *briefing = owningBriefing(document);
    if (!briefing)
        return std::nullopt;
    ensurePeerStoreID(document);
    return Entry{document->objectID(), briefing->objectID(), document->peerStoreID(),
                 OVPeerStoreDocumentFiles::secondsOf(document->modifiedDate())};
}

std::optional<OVPeerStoreFileDocumentManager::AttachedFile> OVPeerStoreBriefingDocumentManager::attachedFile(OVManagedObject *object) const
{
    auto *document = static_cast<BriefingDocument *>(object);
    ArincDocument *arinc = document->arincDocument();
    if (!arinc)
        return std::nullopt;
    ensurePeerStoreID(document);
    return AttachedFile{arinc->file(), arinc->id(), BriefingSectionOperations::documentFile(document->section())};
}

bool OVPeerStoreBriefingDocumentManager::writeFetchedFile(const OVPeerStoreAttachment &attachment, OVManagedObject *object,
                                                          Briefing *briefing, QString *path)
{
    const char *function = "uploadChangesToLocalFiles(path:fetchedAttachment:briefing:briefingDocument:)";
    auto *document = static_cast<BriefingDocument *>(object);
    const QString folder = BriefingPackage::temporaryFolderPath(briefing);
    *path = localFilePath(document, briefing);
    if (folder.isEmpty() || path->isEmpty()) {
        log(function, QStringLiteral("Local File cannot be created: the document names no plain file"));
        return false;
    }
    if (!QFileInfo::exists(folder))
        OVBriefingUtilities::updateTemporaryFolderForBriefing(briefing);
    OVError error;
    if (!OVPeerStoreDocumentFiles::writeReceivedFile(folder, QFileInfo(*path).fileName(), attachment, &error)) {
        log(function, QStringLiteral("Local File cannot be created: ") + error.description());
        return false;
    }
    return true;
}

// ---- Inbound rows

void OVPeerStoreBriefingDocumentManager::handlePeerStoreDocumentsQueryDiff(const QList<qint64> &indicesInNewItems,
                                                                           const QList<OVPeerStoreQueryResultItem> &newItems,
                                                                           const QList<qint64> &deletedIndicesInOldItems,
                                                                           const QList<OVPeerStoreQueryResultItem> &oldItems)
{
    const char *function = "handlePeerStoreBriefingDocumentsQueryDiff(indicesInNewItems:newItems:deletedIndicesInOldItems:oldItems:)";
    OVManagedObjectContext *context = mainContext();
    if (!context)
        return;
    for (const QVariantMap &row : rowsAt(indicesInNewItems, newItems)) {
        Briefing *briefing = OVPeerStoreDocumentFiles::inSyncBriefingOfRow(row, context);
        if (!briefing)
            continue;
        const QString fileName = OVPeerStoreDocumentFiles::rowText(row, briefingSectionFileNameAttributeName());
        for (BriefingDocument *document : briefing->allBriefingDocuments()) {
            if (sectionFileName(document) != fileName || !document->arincDocument() || briefingDocumentManagerIsForm(document))
                continue;
            assignValuesSafely(row, document->objectID(), briefing->objectID());
        }
    }
    for (const QString &id : removedRowIDs(deletedIndicesInOldItems, oldItems))
        log(function, QStringLiteral("PeerStore briefing document query removed row _id=") + id
                          + QStringLiteral(" (no local Core Data eviction in this path yet)"));
    saveContext(function, QStringLiteral("Save error in handlePeerStoreBriefingDocumentsQueryDiff: "));
}

// ---- Outbound changes

void OVPeerStoreBriefingDocumentManager::addPeerStore(BriefingDocument *document, std::function<void()> completion)
{
    ensurePeerStoreID(document);
    // A row needs an identity: without one it could never be found again.
    if (!peerStoreStore() || !document || document->peerStoreID().isEmpty() || !owningBriefing(document)) {
        finishLater(std::move(completion));
        return;
    }
    mergeRow(insertRow(document), "addPeerStore(briefingDocument:)", QStringLiteral("Error adding: "), std::move(completion));
}

void OVPeerStoreBriefingDocumentManager::addDocument(OVManagedObject *document, std::function<void()> done)
{
    addPeerStore(static_cast<BriefingDocument *>(document), std::move(done));
}

void OVPeerStoreBriefingDocumentManager::updatePeerStore(BriefingDocument *document, std::function<void()> completion)
{
    if (!document) {
        finishLater(std::move(completion));
        return;
    }
    pushDocument(document->objectID(), std::move(completion));
}

void OVPeerStoreBriefingDocumentManager::pushDocument(const OVManagedObjectID &documentID, std::function<void()> done)
{
    const char *function = "updatePeerStoreOperation(briefingDocument:)";
    auto finish = [this, done] { finishLater(done); };
    auto *document = static_cast<BriefingDocument *>(documentWithID(documentID));
    Briefing *briefing = owningBriefing(document);
    if (!briefing) {
        finish();
        return;
    }
    const QString peerStoreID = document->peerStoreID().isEmpty() ? makePeerStoreID(document) : document->peerStoreID();
    const QString path = localFilePath(document, briefing);
    if (peerStoreID.isEmpty() || path.isEmpty() || !QFileInfo(path).isFile()) {
        finish();
        return;
    }
    ArincDocument *arinc = document->arincDocument();
    const QString fileName = arinc ? arinc->file() : QString();
    const double local = OVPeerStoreDocumentFiles::secondsOf(document->modifiedDate());
    QVariantMap update;
    update.insert(QStringLiteral("_id"), peerStoreID);
    update.insert(briefingPeerStoreIDAttributeName(), makeBriefingPeerStoreID(document));
    update.insert(ovIDAttributeName(), peerStoreID);
    update.insert(briefingServerPathAttributeName(), briefing->serverPath());
    update.insert(arincDocumentIDAttributeName(), arinc && !arinc->id().isEmpty() ? QVariant(arinc->id()) : QVariant::fromValue(nullptr));
    update.insert(modifiedDateAttributeName(), local);
    const OVManagedObjectID briefingID = briefing->objectID();
    const QString failureText = QStringLiteral("updatePeerStoreOperation error: ");
    QPointer<OVPeerStoreBriefingDocumentManager> self(this);
    lookUpRow(peerStoreID, function, failureText,
              [self, documentID, briefingID, path, fileName, local, update, finish, function, failureText](bool ok, std::optional<QVariantMap> row) {
                  if (!self || !ok) {
                      finish();
                      return;
                  }
                  if (!row) {
                      if (OVManagedObject *document = self->documentWithID(documentID))
                          self->addDocument(document, finish);
                      else
                          finish();
                      return;
                  }
                  const double remote = OVPeerStoreDocumentFiles::rowTime(*row, modifiedDateAttributeName());
                  if (remote > local) {
                      self->assignValuesSafely(*row, documentID, briefingID);
                      finish();
                      return;
                  }
                  if (remote == local) {
                      finish();
                      return;
                  }
                  // The file goes to the store only when this device's document is the newer.
                  self->sendRowWithFile(update, path, fileName, local, function, failureText, finish);
              });
}

void OVPeerStoreBriefingDocumentManager::compareFoundRow(const Entry &entry, const QVariantMap &row, Occasion occasion,
                                                         std::function<void()> done)
{
    const double remote = OVPeerStoreDocumentFiles::rowTime(row, modifiedDateAttributeName());
    if (occasion != Occasion::EndOfRun || remote > entry.modifiedDate)
        applyRow(entry, row);
    else if (remote < entry.modifiedDate) {
        pushDocument(entry.document, std::move(done));
        return;
    }
    done();
}

void OVPeerStoreBriefingDocumentManager::controllerDidChangeObject(OVFetchedResultsController *, OVManagedObject *object,
                                                                   const OVIndexPath &, ChangeType type, const OVIndexPath &)
{
    auto *document = dynamic_cast<BriefingDocument *>(object);
    if (!document)
        return;
    Briefing *briefing = owningBriefing(document);
    if (!OVPreferences::sharedInstance()->peerStoreEnabled()
        || OVPeerStoreManager::shared()->lastSyncState() == synchronizingSyncState)
        return;
    if (!briefing || !document->arincDocument() || briefingDocumentManagerIsForm(document))
        return;
    switch (type) {
    case Insert:
        if (auto entry = entryOf(document))
            compareWithRow(*entry, Occasion::Inserted, "controller(_:didChange:at:for:newIndexPath:)", QStringLiteral("controller insert error: "), [] {});
        break;
    case Update:
        if (!briefing->peerStoreOutOfSync())
            updatePeerStore(document);
        break;
    case Delete:
    case Move:
        break;
    }
}
