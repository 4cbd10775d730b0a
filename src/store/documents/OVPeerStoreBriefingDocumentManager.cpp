/*
 * Maps briefing documents to store rows and back, leaving the base class to drive the
 * synchronisation. A briefing document has no file of its own: path, type and owning briefing are
 * reached through its ARINC document, and the name that matches inbound rows comes from its
 * section's mapping. Outbound, pushDocument looks the row up first and then adds it, applies it or
 * sends the file, depending on whether it exists and which time is later. Inbound, documentsOfRow
 * selects the documents and writeFetchedFile stores the file where localFilePath points. Both
 * directions use localFilePath, so a change there affects what is read and what is overwritten.
 */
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

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace {

// A form is recognised solely by the type of its ARINC document, compared with exact case. A
// document without an ARINC document is not a form, so takesPart has to test for that separately.
bool briefingDocumentManagerIsForm(const BriefingDocument *document)
{
    return document && document->arincDocument() && document->arincDocument()->type() == QLatin1String("text/xml");
}

// The path to the briefing runs through the ARINC document, then subfolder and EFF. A null
// document or a missing link gives null, which pushDocument relies on when the object is no longer
// found.
Briefing *briefingDocumentBriefing(const BriefingDocument *document)
{
    ArincDocument *arinc = document ? document->arincDocument() : nullptr;
    ArincSubFolder *folder = arinc ? arinc->subFolder() : nullptr;
    ArincEFF *eff = folder ? folder->eff_() : nullptr;
    return eff ? eff->briefing_() : nullptr;
}

// Gives the name that rows carry to say which section they belong to. It is empty when the
// document has no section or the section has no mapping.
QString briefingDocumentSectionFileName(const BriefingDocument *document)
{
    BriefingSection *section = document ? document->section() : nullptr;
    ArincMappingSection *mapping = section ? section->mappingSection() : nullptr;
    return mapping ? mapping->filename() : QString();
}

} // namespace

// The settings are matched by position, as in the ARINC manager. Here the time field is the
// modification date, and rows are matched by the section's file name instead of the document's
// own.
OVPeerStoreBriefingDocumentManager::OVPeerStoreBriefingDocumentManager(OVPeerStore *peerStore, QObject *parent)
    : OVPeerStoreFileDocumentManager(peerStore,
                                     {briefingDocumentsPeerStoreCollectionName(), BriefingDocument::entityName(), QStringLiteral("ovUIID"),
                                      modifiedDateAttributeName(),
                                      "setupPeerStoreCollectionOperation(briefingDocumentObjectID:)",
                                      "assignValuesSafely(peerStoreValues:briefingDocID:briefingID:)",
                                      QStringLiteral("Error saving context in attachment completion: "),
                                      briefingSectionFileNameAttributeName(),
                                      "handlePeerStoreBriefingDocumentsQueryDiff(indicesInNewItems:newItems:deletedIndicesInOldItems:oldItems:)",
                                      QStringLiteral("PeerStore briefing document query removed row _id=%1 (no local Core Data eviction in this path yet)"),
                                      QStringLiteral("Save error in handlePeerStoreBriefingDocumentsQueryDiff: ")},
                                     parent)
{
}

OVPeerStoreBriefingDocumentManager::~OVPeerStoreBriefingDocumentManager() = default;

// ---- Identities

Briefing *OVPeerStoreBriefingDocumentManager::owningBriefingOf(const OVManagedObject *document) const
{
    return briefingDocumentBriefing(static_cast<const BriefingDocument *>(document));
}

QString OVPeerStoreBriefingDocumentManager::madePeerStoreID(const OVManagedObject *document) const
{
    return makePeerStoreID(static_cast<const BriefingDocument *>(document));
}

// The document must not be null, since it is used without a test. Besides the base, documentsOfRow
// and prepareChangedDocument use this filter, so inbound and outbound changes leave out the same
// documents.
bool OVPeerStoreBriefingDocumentManager::takesPart(const OVManagedObject *object) const
{
    auto *document = static_cast<const BriefingDocument *>(object);
    return document->arincDocument() && !briefingDocumentManagerIsForm(document);
}

// Joins server path, section file name and ARINC id without separators: "/b/12/", "wx.xml" and
// "D7" give "/b/12/wx.xmlD7". A missing section adds nothing. Rows are found again by this exact
// text, so the parts and their order must stay as they are.
QString OVPeerStoreBriefingDocumentManager::makePeerStoreID(const BriefingDocument *document)
{
    Briefing *briefing = identifiedBriefing(briefingDocumentBriefing(document));
    if (!briefing)
        return {};
    ArincDocument *arinc = document->arincDocument();
    return briefing->serverPath() + briefingDocumentSectionFileName(document) + (arinc ? arinc->id() : QString());
}

// Passes false where the ARINC manager passes true, so the two may treat a briefing identity that
// is set but empty differently.
QString OVPeerStoreBriefingDocumentManager::makeBriefingPeerStoreID(const BriefingDocument *document)
{
    Briefing *briefing = identifiedBriefing(briefingDocumentBriefing(document));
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
    // Only the last suffix is put in lower case: "a.b.PDF" becomes "a.b.pdf". A name without a
    // suffix stays as it is.
    const QString lowerName = info.suffix().isEmpty() ? name : info.completeBaseName() + QLatin1Char('.') + info.suffix().toLower();
    // With neither spelling on disk, the ARINC name is the answer, so a first fetch is written
    // under that name. The section's document file is considered only once one of the two exists.
    if (!QFileInfo::exists(dir.filePath(name)) && !QFileInfo::exists(dir.filePath(lowerName)))
        return dir.filePath(name);
    BriefingSection *section = document->section();
    ArincMappingSection *mapping = section ? section->mappingSection() : nullptr;
    // Sections for other viewers, and documents without a mapping, keep the ARINC name. For a PDF
    // section with "chart.pdf" on disk and "wx.pdf" as its document file, the result is "wx.pdf"
    // in the same folder.
    if (!mapping || mapping->ovViewer().compare(QLatin1String("PDF"), Qt::CaseInsensitive) != 0)
        return dir.filePath(name);
    const QString documentFile = BriefingSectionOperations::documentFile(section);
    return OVPeerStoreDocumentFiles::isPlainFileName(documentFile) ? dir.filePath(documentFile) : QString();
}

// ---- What the documents are

QList<OVManagedObject *> OVPeerStoreBriefingDocumentManager::documentsToCompare(OVManagedObjectContext *context) const
{
    // Copied one by one into a list of base pointers, as QList does not convert between pointer
    // types.
    QList<OVManagedObject *> documents;
    for (BriefingDocument *document : CoreDataHelper::unArchivedAndUnFinalizedBriefingDocumentsInManagedObjectContext(context))
        documents.append(document);
    return documents;
}

std::optional<OVPeerStoreFileDocumentManager::AttachedFile> OVPeerStoreBriefingDocumentManager::attachedFile(OVManagedObject *object) const
{
    auto *document = static_cast<BriefingDocument *>(object);
    ArincDocument *arinc = document->arincDocument();
    // Without an ARINC document there is no file name to fetch by, so no value is returned and no
    // identity is made.
    if (!arinc)
        return std::nullopt;
    ensurePeerStoreID(document);
    return AttachedFile{arinc->file(), arinc->id(), BriefingSectionOperations::documentFile(document->section())};
}

// The target depends on which files are in the folder at the moment of the call, so the path is
// worked out afresh for each attachment. As in the ARINC manager, it may be set although the
// result is false.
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
    // The name is taken back from the path, not from the ARINC document, so that a PDF section's
    // file is written under the section's document file name and agrees with the path handed to
    // the caller.
    if (!OVPeerStoreDocumentFiles::writeReceivedFile(folder, QFileInfo(*path).fileName(), attachment, &error)) {
        log(function, QStringLiteral("Local File cannot be created: ") + error.description());
        return false;
    }
    return true;
}

// ---- Inbound rows

QList<OVManagedObject *> OVPeerStoreBriefingDocumentManager::documentsOfRow(Briefing *briefing, const QString &fileName) const
{
    // Goes through the briefing's documents and keeps those whose section has the row's file name
    // and that take part. Several documents can share a section, so one row may reach more than
    // one of them.
    QList<OVManagedObject *> documents;
    for (BriefingDocument *document : briefing->allBriefingDocuments())
        if (briefingDocumentSectionFileName(document) == fileName && takesPart(document))
            documents.append(document);
    return documents;
}

// ---- Outbound changes

void OVPeerStoreBriefingDocumentManager::addDocument(OVManagedObject *object, std::function<void()> done)
{
    auto *document = static_cast<BriefingDocument *>(object);
    ensurePeerStoreID(document);
    // A row needs an identity: without one it could never be found again.
    Briefing *briefing = briefingDocumentBriefing(document);
    // A briefing is required as well as an identity, because its server path goes into the row
    // below. When something is missing, done is still handed on.
    if (!peerStoreStore() || !document || document->peerStoreID().isEmpty() || !briefing) {
        finishLater(std::move(done));
        return;
    }
    ArincDocument *arinc = document->arincDocument();
    // An explicit null marks a missing or empty title, so the field is present in the row either
    // way.
    const QVariant none = QVariant::fromValue(nullptr);
    QVariantMap row;
    row.insert(QStringLiteral("_id"), QVariant(document->peerStoreID()));
    row.insert(briefingPeerStoreIDAttributeName(), makeBriefingPeerStoreID(document));
    row.insert(ovIDAttributeName(), makePeerStoreID(document));
    row.insert(documentTitleAttributeName(), arinc && !arinc->title().isEmpty() ? QVariant(arinc->title()) : none);
    row.insert(briefingServerPathAttributeName(), briefing->serverPath());
    row.insert(briefingSectionFileNameAttributeName(), briefingDocumentSectionFileName(document));
    row.insert(arincDocumentIDAttributeName(), arinc ? arinc->id() : QString());
    row.insert(modifiedDateAttributeName(), OVPeerStoreDocumentFiles::secondsOf(document->modifiedDate()));
    mergeRow(row, "addPeerStore(briefingDocument:)", QStringLiteral("Error adding: "), std::move(done));
}

// Collects the values to send before the look-up, because the answer arrives in a callback. That
// callback gets object IDs and copies, never the managed objects themselves.
void OVPeerStoreBriefingDocumentManager::pushDocument(const OVManagedObjectID &documentID, std::function<void()> done)
{
    const char *function = "updatePeerStoreOperation(briefingDocument:)";
    const std::function<void()> finish = finishing(done);
    auto *document = static_cast<BriefingDocument *>(documentWithID(documentID));
    Briefing *briefing = briefingDocumentBriefing(document);
    if (!briefing) {
        finish();
        return;
    }
    const QString peerStoreID = document->peerStoreID().isEmpty() ? makePeerStoreID(document) : document->peerStoreID();
    const QString path = localFilePath(document, briefing);
    // The file test also rejects a directory and a path with nothing at it. These cases end
    // quietly, without the log messages the ARINC manager writes.
    if (peerStoreID.isEmpty() || path.isEmpty() || !QFileInfo(path).isFile()) {
        finish();
        return;
    }
    ArincDocument *arinc = document->arincDocument();
    const QString fileName = arinc ? arinc->file() : QString();
    const double local = OVPeerStoreDocumentFiles::secondsOf(document->modifiedDate());
    // The update leaves out the title and the section's file name. These are written by
    // addDocument, which is why a missing row is added there instead of being sent from this map.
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
                      // The document is fetched again by its ID, since it may have been deleted
                      // while the look-up was running. The added row has no attachment, so the
                      // file is not sent in this pass.
                      if (OVManagedObject *document = self->documentWithID(documentID))
                          self->addDocument(document, finish);
                      else
                          finish();
                      return;
                  }
                  const double remote = OVPeerStoreDocumentFiles::rowTime(*row, modifiedDateAttributeName());
                  // With a local time of 200, a row at 300 is applied to the document, a row at
                  // 200 changes nothing, and a row at 100 is replaced along with its file.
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

// At the end of a run with an entry at 200, a row at 300 is applied, one at 100 leads to a push
// and one at 200 only calls done. The ARINC manager differs for equal times, where it applies the
// row.
void OVPeerStoreBriefingDocumentManager::compareFoundRow(const Entry &entry, const QVariantMap &row, Occasion occasion,
                                                         std::function<void()> done)
{
    const double remote = OVPeerStoreDocumentFiles::rowTime(row, modifiedDateAttributeName());
    if (occasion != Occasion::EndOfRun || remote > entry.modifiedDate)
        applyRow(entry, row);
    else if (remote < entry.modifiedDate) {
        // pushDocument takes over the callback, so this branch must return before the shared call
        // to done below.
        pushDocument(entry.document, std::move(done));
        return;
    }
    done();
}

// Drops changes to documents outside a briefing and to those that do not take part. Unlike the
// ARINC version it makes no identity; addDocument and pushDocument see to that themselves.
bool OVPeerStoreBriefingDocumentManager::prepareChangedDocument(OVManagedObject *document) const
{
    return owningBriefingOf(document) && takesPart(document);
}
