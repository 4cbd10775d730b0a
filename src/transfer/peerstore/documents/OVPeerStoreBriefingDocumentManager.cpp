#include "transfer/peerstore/documents/OVPeerStoreBriefingDocumentManager.h"

#include "briefings/model/BriefingPackage.h"
#include "briefings/model/BriefingSectionOperations.h"
#include "briefings/model/OVBriefingUtilities.h"
#include "model/ArincDocument.h"
#include "model/ArincEFF.h"
#include "model/ArincMappingSection.h"
#include "model/ArincSubFolder.h"
#include "model/Briefing.h"
#include "model/BriefingDocument.h"
#include "model/BriefingSection.h"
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

constexpr int kBriefingDocumentManagerSynchronizing = 2;

void briefingDocumentManagerLog(const char *function, const QString &text)
{
    OVLog::info(QStringLiteral("[OVPeerStoreBriefingDocumentManager %1] %2").arg(QLatin1String(function), text));
}

bool briefingDocumentManagerIsForm(const BriefingDocument *document)
{
    return document && document->arincDocument() && document->arincDocument()->type() == QLatin1String("text/xml");
}

QString briefingDocumentManagerText(const QVariantMap &row, const QString &field)
{
    const QVariant value = row.value(field);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

OVManagedObjectContext *briefingDocumentManagerContext()
{
    return OVPersistency::sharedPersistency()->managedObjectContext();
}

void briefingDocumentManagerSave(const char *function, const QString &failureText)
{
    OVManagedObjectContext *context = briefingDocumentManagerContext();
    OVError error;
    if (context && context->hasChanges() && !context->save(&error))
        briefingDocumentManagerLog(function, failureText + error.description());
}

} // namespace

OVPeerStoreBriefingDocumentManager::OVPeerStoreBriefingDocumentManager(OVPeerStore *peerStore, QObject *parent)
    : OVPeerStoreCollectionManager(peerStore, briefingDocumentsPeerStoreCollectionName(), parent)
{
    OV_ASSERT_MAIN_THREAD();
    connect(OVPeerStoreManager::shared(), &OVPeerStoreManager::syncStateChangeReceived, this,
            &OVPeerStoreBriefingDocumentManager::syncStateDidChange);
}

OVPeerStoreBriefingDocumentManager::~OVPeerStoreBriefingDocumentManager()
{
    if (m_fetchedResultsController)
        m_fetchedResultsController->setDelegate(nullptr);
}

void OVPeerStoreBriefingDocumentManager::installFactory(OVPeerStoreManagerHooks *hooks)
{
    if (!hooks)
        return;
    hooks->makeBriefingDocumentManager = [](OVPeerStore *peerStore) -> std::unique_ptr<OVPeerStoreCollectionManager> {
        return std::make_unique<OVPeerStoreBriefingDocumentManager>(peerStore);
    };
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
    Briefing *briefing = owningBriefing(document);
    if (!briefing || briefing->serverPath().isEmpty() || briefing->ovID().isEmpty())
        return {};
    ArincDocument *arinc = document->arincDocument();
    return briefing->serverPath() + sectionFileName(document) + (arinc ? arinc->id() : QString());
}

void OVPeerStoreBriefingDocumentManager::ensurePeerStoreID(BriefingDocument *document)
{
    if (document && document->peerStoreID().isEmpty()) {
        const QString made = makePeerStoreID(document);
        if (!made.isEmpty())
            document->setPeerStoreID(made);
    }
}

QString OVPeerStoreBriefingDocumentManager::makeBriefingPeerStoreID(const BriefingDocument *document)
{
    Briefing *briefing = owningBriefing(document);
    if (!briefing || briefing->serverPath().isEmpty() || briefing->ovID().isEmpty())
        return {};
    if (!briefing->peerStoreID().isEmpty())
        return briefing->peerStoreID();
    return briefing->ovID() + QLatin1Char('-') + briefing->serverPath();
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

// ---- Set-up

void OVPeerStoreBriefingDocumentManager::setupFetchedResultsController()
{
    OVManagedObjectContext *context = briefingDocumentManagerContext();
    if (!context)
        return;
    OVFetchRequest request(BriefingDocument::entityName());
    request.setSortDescriptors({OVSortDescriptor(QStringLiteral("ovUIID"), false)});
    m_fetchedResultsController = std::make_unique<OVFetchedResultsController>(request, context);
    OVError error;
    if (!m_fetchedResultsController->performFetch(&error)) {
        briefingDocumentManagerLog("setupFetchedResultsController()", QStringLiteral("Failed to fetch entities: ") + error.description());
        m_fetchedResultsController.reset();
        return;
    }
    m_fetchedResultsController->setDelegate(this);
}

std::optional<OVPeerStoreBriefingDocumentManager::Entry> OVPeerStoreBriefingDocumentManager::entryOf(BriefingDocument *document) const
{
    if (!document || !document->arincDocument() || briefingDocumentManagerIsForm(document))
        return std::nullopt;
    Briefing *briefing = owningBriefing(document);
    if (!briefing)
        return std::nullopt;
    ensurePeerStoreID(document);
    return Entry{document->objectID(), briefing->objectID(), document->peerStoreID(),
                 OVPeerStoreDocumentFiles::secondsOf(document->modifiedDate())};
}

void OVPeerStoreBriefingDocumentManager::setupPeerStoreCollection(CompletionHandler completionHandler)
{
    auto entries = std::make_shared<QList<Entry>>();
    if (OVManagedObjectContext *context = briefingDocumentManagerContext()) {
        for (BriefingDocument *document : CoreDataHelper::unArchivedAndUnFinalizedBriefingDocumentsInManagedObjectContext(context))
            if (auto entry = entryOf(document); entry && !entry->peerStoreID.isEmpty())
                entries->append(*entry);
        briefingDocumentManagerSave("setupPeerStoreCollectionOperation(briefingDocumentObjectID:)",
                                    QStringLiteral("setupPeerStoreCollectionOperation error: "));
    }
    QPointer<OVPeerStoreBriefingDocumentManager> self(this);
    runOneAfterAnother(
        entries->size(),
        [self, entries](qsizetype index, std::function<void()> next) {
        // A row is applied whatever the times; a missing row is added.
            self->compareWithRow(entries->at(index), true, "setupPeerStoreCollectionOperation(briefingDocumentObjectID:)",
                                 QStringLiteral("setupPeerStoreCollectionOperation error: "), std::move(next));
        },
        [self, completionHandler] {
            QMetaObject::invokeMethod(
                self.data(), [self, completionHandler] { if (self && completionHandler) completionHandler(); },
                Qt::QueuedConnection);
        },
        true);
}

void OVPeerStoreBriefingDocumentManager::finishInitialCollectionSetup()
{
    m_briefingDocumentsQueryDiffer = OVPeerStoreDiffer();
    m_previousBriefingDocumentQueryItems.clear();
    OVPeerStoreCollectionManager::finishInitialCollectionSetup();
}

void OVPeerStoreBriefingDocumentManager::finishCollectionReload()
{
    m_briefingDocumentsQueryDiffer = OVPeerStoreDiffer();
    m_previousBriefingDocumentQueryItems.clear();
    OVPeerStoreCollectionManager::finishCollectionReload();
}

// ---- Inbound rows

void OVPeerStoreBriefingDocumentManager::handleLiveQueryItems(const QList<OVPeerStoreQueryResultItem> &items)
{
    OVPeerStoreCollectionManager::handleLiveQueryItems(items);
    const QList<OVPeerStoreQueryResultItem> previous = m_previousBriefingDocumentQueryItems;
    const OVPeerStoreQueryItemsDiff diff = m_briefingDocumentsQueryDiffer.diff(items);
    const QList<qint64> changed = diff.changedIndices();
    m_previousBriefingDocumentQueryItems = items;
    if (changed.isEmpty() && diff.deletions.empty())
        return;
    handlePeerStoreBriefingDocumentsQueryDiff(changed, items, diff.deletedIndices(), previous);
}

void OVPeerStoreBriefingDocumentManager::handlePeerStoreBriefingDocumentsQueryDiff(const QList<qint64> &indicesInNewItems,
                                                                                   const QList<OVPeerStoreQueryResultItem> &newItems,
                                                                                   const QList<qint64> &deletedIndicesInOldItems,
                                                                                   const QList<OVPeerStoreQueryResultItem> &oldItems)
{
    OVManagedObjectContext *context = briefingDocumentManagerContext();
    if (!context)
        return;
    for (qint64 index : indicesInNewItems) {
        if (index < 0 || index >= newItems.size())
            continue;
        const QVariantMap row = newItems.at(index).value();
        const QVariant briefingPeerStoreID = row.value(briefingPeerStoreIDAttributeName());
        if (briefingPeerStoreID.typeId() != QMetaType::QString)
            continue;
        Briefing *briefing = CoreDataHelper::briefingForPeerStoreID(briefingPeerStoreID.toString(), context);
        if (!briefing || briefing->peerStoreOutOfSync())
            continue;
        const QString fileName = briefingDocumentManagerText(row, briefingSectionFileNameAttributeName());
        for (BriefingDocument *document : briefing->allBriefingDocuments()) {
            if (sectionFileName(document) != fileName || !document->arincDocument() || briefingDocumentManagerIsForm(document))
                continue;
            assignValuesSafely(row, document->objectID(), briefing->objectID());
        }
    }
    for (qint64 index : deletedIndicesInOldItems) {
        if (index < 0 || index >= oldItems.size())
            continue;
        const QVariant id = oldItems.at(index).value().value(QStringLiteral("_id"));
        briefingDocumentManagerLog("handlePeerStoreBriefingDocumentsQueryDiff(indicesInNewItems:newItems:deletedIndicesInOldItems:oldItems:)",
                                   QStringLiteral("PeerStore briefing document query removed row _id=")
                                       + (id.typeId() == QMetaType::QString ? id.toString() : QStringLiteral("?"))
                                       + QStringLiteral(" (no local Core Data eviction in this path yet)"));
    }
    briefingDocumentManagerSave("handlePeerStoreBriefingDocumentsQueryDiff(indicesInNewItems:newItems:deletedIndicesInOldItems:oldItems:)",
                                QStringLiteral("Save error in handlePeerStoreBriefingDocumentsQueryDiff: "));
}

void OVPeerStoreBriefingDocumentManager::assignValuesSafely(const QVariantMap &peerStoreValues, const OVManagedObjectID &briefingDocID,
                                                            const OVManagedObjectID &briefingID)
{
    OVManagedObjectContext *context = briefingDocumentManagerContext();
    if (!context)
        return;
    auto *document = dynamic_cast<BriefingDocument *>(context->existingObjectWithID(briefingDocID));
    auto *briefing = dynamic_cast<Briefing *>(context->existingObjectWithID(briefingID));
    if (!document || !briefing)
        return;
    assignValuesOperation(peerStoreValues, document, briefing);
    briefingDocumentManagerSave("assignValuesSafely(peerStoreValues:briefingDocID:briefingID:)",
                                QStringLiteral("Error saving context in assignValuesSafely: "));
}

void OVPeerStoreBriefingDocumentManager::assignValuesOperation(const QVariantMap &peerStoreValues, BriefingDocument *document,
                                                               Briefing *briefing)
{
    const char *function = "assignValuesOperation(peerStoreValues:to:with:)";
    ArincDocument *arinc = document->arincDocument();
    if (!arinc)
        return;
    const QString fileName = arinc->file();
    ensurePeerStoreID(document);
    const QVariant token = fileName.isEmpty() ? QVariant() : peerStoreValues.value(fileName);
    if (!OVPeerStoreAttachmentToken::isToken(token))
        return;
    OVPeerStore *store = peerStoreStore();
    if (!store)
        return;
    const QString peerStoreID = document->peerStoreID();
    const QVariantMap captured{{QStringLiteral("peerStoreID"), peerStoreID},
                               {QStringLiteral("ovID"), briefing->ovID()},
                               {QStringLiteral("serverPath"), briefing->serverPath()},
                               {QStringLiteral("arincDocumentID"), arinc->id()},
                               {QStringLiteral("documentFile"), BriefingSectionOperations::documentFile(document->section())},
                               {QStringLiteral("document"), QVariant::fromValue(document->objectID())},
                               {QStringLiteral("briefing"), QVariant::fromValue(briefing->objectID())}};
    QPointer<OVPeerStoreBriefingDocumentManager> self(this);
    OVError error;
    auto handle = store->fetchAttachment(
        token, this,
        [self, captured](const OVPeerStoreAttachmentFetchEvent &event) {
            if (self)
                self->handleFetchEvent(event, captured);
        },
        &error);
    if (!handle) {
        briefingDocumentManagerLog(function, QStringLiteral("Error fetching attachment: ") + error.description());
        return;
    }
    m_activeAttachmentFetcherDictionary.registerFetch(peerStoreID, std::move(handle));
}

void OVPeerStoreBriefingDocumentManager::handleFetchEvent(const OVPeerStoreAttachmentFetchEvent &event, const QVariantMap &captured)
{
    const QString peerStoreID = captured.value(QStringLiteral("peerStoreID")).toString();
    switch (event.type) {
    case OVPeerStoreAttachmentFetchEvent::Type::Progress: {
        if (m_activeAttachmentFetcherDictionary.count() == 0 || !m_activeAttachmentFetcherDictionary.reportsProgress(peerStoreID))
            return;
        OVPeerStoreManager *names = OVPeerStoreManager::shared();
        OVNotificationCenter::defaultCenter()->postNotification(
            OVPeerStoreManager::peerStoreSynchronizeProgressUpdated(), nullptr,
            {{names->downloadPercentageAttributeName(), OVPeerStoreDocumentFiles::downloadFraction(event.downloadedBytes, event.totalBytes)},
             {names->briefingOVIDAttributeName(), captured.value(QStringLiteral("ovID"))},
             {names->briefingServerPathAttributeName(), captured.value(QStringLiteral("serverPath"))},
             {names->arincDocumentIDAttributeName(), captured.value(QStringLiteral("arincDocumentID"))},
             {names->briefingDocumentPdfGeneratedFileNameAttributeName(), captured.value(QStringLiteral("documentFile"))}});
        return;
    }
    case OVPeerStoreAttachmentFetchEvent::Type::Completed: {
        OVManagedObjectContext *context = briefingDocumentManagerContext();
        if (!context)
            return;
        auto *document = dynamic_cast<BriefingDocument *>(
            context->existingObjectWithID(captured.value(QStringLiteral("document")).value<OVManagedObjectID>()));
        auto *briefing = dynamic_cast<Briefing *>(
            context->existingObjectWithID(captured.value(QStringLiteral("briefing")).value<OVManagedObjectID>()));
        if (!document || !briefing) {
            m_activeAttachmentFetcherDictionary.remove(peerStoreID);
            return;
        }
        applyFetchedAttachment(event.attachment, document, briefing);
        briefingDocumentManagerSave("assignValuesOperation(peerStoreValues:to:with:)",
                                    QStringLiteral("Error saving context in attachment completion: "));
        return;
    }
    case OVPeerStoreAttachmentFetchEvent::Type::Deleted:
        briefingDocumentManagerLog("assignValuesOperation(peerStoreValues:to:with:)",
                                   QStringLiteral("The attachment of ") + peerStoreID + QStringLiteral(" is no longer held by any peer"));
        m_activeAttachmentFetcherDictionary.remove(peerStoreID);
        return;
    }
}

void OVPeerStoreBriefingDocumentManager::applyFetchedAttachment(const OVPeerStoreAttachment &attachment, BriefingDocument *document,
                                                                Briefing *briefing)
{
    const char *function = "uploadChangesToLocalFiles(path:fetchedAttachment:briefing:briefingDocument:)";
    m_activeAttachmentFetcherDictionary.remove(document->peerStoreID());
    OVNotificationCenter::defaultCenter()->postNotification(OVPeerStoreManager::peerStoreSynchronizeFinished());
    const double remote = OVPeerStoreDocumentFiles::metadataTime(attachment.metadata().value(modifiedDateAttributeName())).value_or(0);
    const double local = OVPeerStoreDocumentFiles::secondsOf(document->modifiedDate());
    if (remote > local) {
        const QString folder = BriefingPackage::temporaryFolderPath(briefing);
        const QString path = localFilePath(document, briefing);
        if (folder.isEmpty() || path.isEmpty()) {
            briefingDocumentManagerLog(function, QStringLiteral("Local File cannot be created: the document names no plain file"));
            Q_EMIT attachmentApplied(path, false);
            return;
        }
        if (!QFileInfo::exists(folder))
            OVBriefingUtilities::updateTemporaryFolderForBriefing(briefing);
        OVError error;
        if (!OVPeerStoreDocumentFiles::writeReceivedFile(folder, QFileInfo(path).fileName(), attachment, &error)) {
            briefingDocumentManagerLog(function, QStringLiteral("Local File cannot be created: ") + error.description());
            Q_EMIT attachmentApplied(path, false);
            return;
        }
        // The compared time becomes the local one, so the same file is not fetched again.
        document->setModifiedDate(QDateTime::fromMSecsSinceEpoch(qint64(std::llround(remote * 1000.0)), Qt::UTC));
        OVNotificationCenter::defaultCenter()->postNotificationOnMainQueue(OVPeerStoreManager::peerStoreCollectionUpdated());
        Q_EMIT attachmentApplied(path, true);
        return;
    }
    if (remote < local)
        updatePeerStore(document);
    Q_EMIT attachmentApplied(QString(), false);
}

// ---- Outbound changes

void OVPeerStoreBriefingDocumentManager::lookUpRow(const QString &peerStoreID, const char *function, const QString &failureText,
                                                   std::function<void(bool ok, std::optional<QVariantMap> row)> done)
{
    OVPeerStore *store = peerStoreStore();
    if (!store) {
        QMetaObject::invokeMethod(this, [done] { done(false, std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    const QString functionName = QLatin1String(function);
    store->executeAsync(QStringLiteral("SELECT * FROM %1 WHERE _id = :id").arg(briefingDocumentsPeerStoreCollectionName()),
                        {{QStringLiteral("id"), peerStoreID}},
                        [functionName, failureText, done](std::optional<OVPeerStoreQueryResult> result, std::optional<OVError> error) {
                            if (!result) {
                                OVLog::info(QStringLiteral("[OVPeerStoreBriefingDocumentManager %1] %2%3")
                                                .arg(functionName, failureText, error ? error->description() : QString()));
                                done(false, std::nullopt);
                                return;
                            }
                            done(true, result->items.isEmpty() ? std::nullopt : std::optional<QVariantMap>(result->items.first().value()));
                        });
}

void OVPeerStoreBriefingDocumentManager::addPeerStore(BriefingDocument *document, std::function<void()> completion)
{
    OVPeerStore *store = peerStoreStore();
    ensurePeerStoreID(document);
    // A row needs an identity: without one it could never be found again.
    if (!store || !document || document->peerStoreID().isEmpty() || !owningBriefing(document)) {
        if (completion)
            QMetaObject::invokeMethod(this, completion, Qt::QueuedConnection);
        return;
    }
    QPointer<OVPeerStoreBriefingDocumentManager> self(this);
    store->executeAsync(QStringLiteral("INSERT INTO %1 DOCUMENTS (:doc) ON ID CONFLICT DO MERGE").arg(briefingDocumentsPeerStoreCollectionName()),
                        {{QStringLiteral("doc"), insertRow(document)}},
                        [completion](std::optional<OVPeerStoreQueryResult> result, std::optional<OVError> error) {
                            if (!result)
                                briefingDocumentManagerLog("addPeerStore(briefingDocument:)",
                                                           QStringLiteral("Error adding: ") + (error ? error->description() : QString()));
                            if (completion)
                                completion();
                        });
}

void OVPeerStoreBriefingDocumentManager::updatePeerStore(BriefingDocument *document, std::function<void()> completion)
{
    if (!document) {
        if (completion)
            QMetaObject::invokeMethod(this, completion, Qt::QueuedConnection);
        return;
    }
    pushDocument(document->objectID(), std::move(completion));
}

void OVPeerStoreBriefingDocumentManager::pushDocument(const OVManagedObjectID &documentID, std::function<void()> done)
{
    const char *function = "updatePeerStoreOperation(briefingDocument:)";
    auto finish = [this, done] {
        if (done)
            QMetaObject::invokeMethod(this, done, Qt::QueuedConnection);
    };
    OVManagedObjectContext *context = briefingDocumentManagerContext();
    auto *document = context ? dynamic_cast<BriefingDocument *>(context->existingObjectWithID(documentID)) : nullptr;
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
    QPointer<OVPeerStoreBriefingDocumentManager> self(this);
    lookUpRow(peerStoreID, function, QStringLiteral("updatePeerStoreOperation error: "),
              [self, documentID, briefingID, path, fileName, local, update, finish, function](bool ok, std::optional<QVariantMap> row) mutable {
                  if (!self || !ok) {
                      finish();
                      return;
                  }
                  OVManagedObjectContext *mainContext = briefingDocumentManagerContext();
                  auto *document = mainContext ? dynamic_cast<BriefingDocument *>(mainContext->existingObjectWithID(documentID)) : nullptr;
                  if (!row) {
                      if (document)
                          self->addPeerStore(document, finish);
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
                  OVPeerStore *store = self->peerStoreStore();
                  if (remote == local || !store) {
                      finish();
                      return;
                  }
                  // The file goes to the store only when this device's document is the newer.
                  OVError error;
                  const auto token = store->newAttachment(path, {{modifiedDateAttributeName(), OVPeerStoreDocumentFiles::timeText(local)}}, &error);
                  if (!token) {
                      briefingDocumentManagerLog(function, QStringLiteral("updatePeerStoreOperation error: ") + error.description());
                      finish();
                      return;
                  }
                  if (!fileName.isEmpty())
                      update.insert(fileName, *token);
                  store->executeAsync(
                      QStringLiteral("INSERT INTO %1 DOCUMENTS (:doc) ON ID CONFLICT DO MERGE").arg(briefingDocumentsPeerStoreCollectionName()),
                      {{QStringLiteral("doc"), update}},
                      [finish, function](std::optional<OVPeerStoreQueryResult> result, std::optional<OVError> error) {
                          if (!result)
                              briefingDocumentManagerLog(function, QStringLiteral("updatePeerStoreOperation error: ")
                                                                       + (error ? error->description() : QString()));
                          finish();
                      });
              });
}

void OVPeerStoreBriefingDocumentManager::compareWithRow(const Entry &entry, bool forceRow, const char *function,
                                                        const QString &failureText, std::function<void()> done)
{
    if (entry.peerStoreID.isEmpty()) {
        done();
        return;
    }
    QPointer<OVPeerStoreBriefingDocumentManager> self(this);
    lookUpRow(entry.peerStoreID, function, failureText, [self, entry, forceRow, done](bool ok, std::optional<QVariantMap> row) {
        if (!self || !ok) {
            done();
            return;
        }
        OVManagedObjectContext *context = briefingDocumentManagerContext();
        auto *document = context ? dynamic_cast<BriefingDocument *>(context->existingObjectWithID(entry.document)) : nullptr;
        if (!row) {
            if (document)
                self->addPeerStore(document, done);
            else
                done();
            return;
        }
        const double remote = OVPeerStoreDocumentFiles::rowTime(*row, modifiedDateAttributeName());
        if (forceRow || remote > entry.modifiedDate)
            self->assignValuesSafely(*row, entry.document, entry.briefing);
        else if (remote < entry.modifiedDate) {
            self->pushDocument(entry.document, done);
            return;
        }
        done();
    });
}

void OVPeerStoreBriefingDocumentManager::controllerDidChangeObject(OVFetchedResultsController *, OVManagedObject *object,
                                                                   const OVIndexPath &, ChangeType type, const OVIndexPath &)
{
    auto *document = dynamic_cast<BriefingDocument *>(object);
    if (!document)
        return;
    Briefing *briefing = owningBriefing(document);
    if (!OVPreferences::sharedInstance()->peerStoreEnabled()
        || OVPeerStoreManager::shared()->lastSyncState() == kBriefingDocumentManagerSynchronizing)
        return;
    if (!briefing || !document->arincDocument() || briefingDocumentManagerIsForm(document))
        return;
    switch (type) {
    case Insert:
        if (auto entry = entryOf(document))
            compareWithRow(*entry, true, "controller(_:didChange:at:for:newIndexPath:)", QStringLiteral("controller insert error: "), [] {});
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

void OVPeerStoreBriefingDocumentManager::syncStateDidChange(const QVariantMap &change)
{
    const QVariant oldValue = change.value(QStringLiteral("old"));
    const QVariant newValue = change.value(QStringLiteral("new"));
    bool oldOk = false;
    bool newOk = false;
    const int oldState = oldValue.toInt(&oldOk);
    const int newState = newValue.toInt(&newOk);
    if (!oldValue.isValid() || !newValue.isValid() || !oldOk || !newOk)
        return;
    if (oldState != kBriefingDocumentManagerSynchronizing || newState == kBriefingDocumentManagerSynchronizing)
        return;
    OVManagedObjectContext *context = briefingDocumentManagerContext();
    if (!context || !OVPreferences::sharedInstance()->peerStoreEnabled())
        return;
    auto entries = std::make_shared<QList<Entry>>();
    for (BriefingDocument *document : CoreDataHelper::unArchivedAndUnFinalizedBriefingDocumentsInManagedObjectContext(context))
        if (auto entry = entryOf(document))
            entries->append(*entry);
    briefingDocumentManagerSave("observeValue(forKeyPath:of:change:context:)", QStringLiteral("observeValue error: "));
    QPointer<OVPeerStoreBriefingDocumentManager> self(this);
    runOneAfterAnother(
        entries->size(),
        [self, entries](qsizetype index, std::function<void()> next) {
            self->compareWithRow(entries->at(index), false, "observeValue(forKeyPath:of:change:context:)",
                                 QStringLiteral("observeValue error: "), std::move(next));
        },
        [self] { Q_EMIT self->endOfSyncPassFinished(); }, false);
}
