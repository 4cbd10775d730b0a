#include "briefings/sync/OVSynchronizeBriefingsDownload.h"

#include "briefings/model/BriefingDefinitionOperations.h"
#include "briefings/model/BriefingDescriptionOperations.h"
#include "briefings/model/BriefingNotesOperations.h"
#include "briefings/model/BriefingOperations.h"
#include "briefings/model/BriefingStateOperations.h"
#include "briefings/model/OVBriefingUtilities.h"
#include "briefings/sync/OVBriefingDownloadHandler.h"
#include "briefings/sync/OVBriefingDownloadManager20.h"
#include "briefings/sync/OVBriefingSynchronizer.h"
#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "model/Briefing.h"
#include "model/BriefingDefinition.h"
#include "model/BriefingDescription.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "module/OVSynchronizeModuleDelegate.h"
#include "network/OVRequestBuilder.h"
#include "network/OVRequestManager.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/xml/OVXMLDocument.h"
#include "platform/xml/OVXMLElement.h"
#include "preferences/OVPreferences.h"

#include <QFile>
#include <QSet>

#include <algorithm>

namespace {

bool synchronizeBriefingsDownloadInStates(const Briefing *briefing, std::initializer_list<BriefingState> states)
{
    if (!briefing)
        return false;
    const std::optional<BriefingState> state = briefing->state();
    return std::find(states.begin(), states.end(), state) != states.end();
}

// A flight that holds a finalised version whose upload has not gone through yet: the crew's edits
// exist only on this device.
bool synchronizeBriefingsDownloadHoldsUnsentEdits(const BriefingDescription *description)
{
    for (const Briefing *briefing : description->briefings()) {
        if (briefing->state() == BriefingState::Finalized)
            return true;
    }
    return false;
}

} // namespace

OVSynchronizeBriefingsDownload::OVSynchronizeBriefingsDownload(QObject *parent)
    : OVSynchronizeModule(parent), m_alive(std::make_shared<bool>(true))
{
}

OVSynchronizeBriefingsDownload::~OVSynchronizeBriefingsDownload()
{
    *m_alive = false;
    if (m_downloadManager)
        m_downloadManager->cancelAll();
    if (m_requestManager)
        m_requestManager->cancelAll();
}

OVManagedObjectContext *OVSynchronizeBriefingsDownload::managedObjectContext() const
{
    return m_context ? m_context.data() : OVPersistency::sharedPersistency()->managedObjectContext();
}

// ---- Run ------------------------------------------------------------------------------------

void OVSynchronizeBriefingsDownload::synchronize()
{
    setError(std::nullopt);
    if (!OVSynchronizeModule::canSynchronize()) {
        setProgress(1.0);
        setSyncState(OVSyncStateFailed);
        const OVError error(QStringLiteral("Orvanta"), -1, OVLocalizedString("failed to synch briefing(s)"));
        setError(error);
        if (OVSynchronizeModuleDelegate *owner = delegate())
            owner->synchronizeDidSynchWithError(this, error);
        return;
    }
    m_running = true;
    setSyncState(OVSyncStateSynchronizing);
    if (OVPreferences::sharedInstance()->isOrvanta20())
        synchronizeOrvanta20();
    else
        synchronizeGetBriefings();
}

void OVSynchronizeBriefingsDownload::synchronizeOrvanta20()
{
    setReport(OVLocalizedString("sync briefing"));
    m_synchronizer = std::make_unique<OVBriefingSynchronizer>();
    std::shared_ptr<bool> alive = m_alive;
    m_synchronizer->readBriefingMetaDataWithCompletionHandler([this, alive](const std::optional<OVError> &error) {
        OVDispatch::async([this, alive, error] {
            if (!*alive)
                return;
            if (error) {
                setError(error);
                finalizeSynchronization();
                return;
            }
            downloadPackages();
        });
    });
}

void OVSynchronizeBriefingsDownload::synchronizeGetBriefings()
{
    if (OVSynchronizeModuleDelegate *owner = delegate())
        owner->synchronizeReportProgress(this, OVLocalizedString("requesting briefings.."));
    m_requestManager = std::make_shared<OVRequestManager>();
    std::shared_ptr<bool> alive = m_alive;
    m_requestManager->addWithRequest(OVRequestBuilder().getBriefingsRequest(), [this, alive](const OVResponse &response) {
        const std::optional<OVError> error = response.error();
        const QByteArray data = response.data().value_or(QByteArray());
        OVDispatch::async([this, alive, error, data] {
            if (!*alive)
                return;
            if (error) {
                setError(error);
                finalizeSynchronization();
            } else if (syncState() == OVSyncStateCancelled) {
                finalizeSynchronization();
            } else {
                handleData(data);
            }
        });
    });
}

void OVSynchronizeBriefingsDownload::handleData(const QByteArray &data)
{
    OVError parseError;
    const OVXMLDocument document = OVXMLDocument::xmlDocumentWithData(data, 0, &parseError);
    if (document.isNull()) {
        if (parseError.code() == 0 && parseError.title().isEmpty())
            parseError = OVUtilities::errorWithTitle(OVLocalizedString("Error"), OVLocalizedString("The briefing list could not be read"), -1);
        setError(parseError);
        finalizeSynchronization();
        return;
    }
    handleBriefingDefinitionsInResponseXmlDocument(document);
    handleBriefingsInResponseXmlDocument(document);
    OVManagedObjectContext *context = managedObjectContext();
    OVError saveError;
    if (context->hasChanges() && !context->save(&saveError)) {
        setError(saveError);
        finalizeSynchronization();
        return;
    }
    OVPersistency::sharedPersistency()->saveContext();
    requestBriefingHistory();
}

void OVSynchronizeBriefingsDownload::requestBriefingHistory()
{
    if (OVSynchronizeModuleDelegate *owner = delegate())
        owner->synchronizeReportProgress(this, OVLocalizedString("fetching briefing history"));
    m_historyFetchManager = std::make_unique<OVBriefingHistoryFetchManager>(managedObjectContext());
    m_historyFetchManager->setDelegate(this);
    m_historyFetchManager->fetchBriefingsHistory();
}

void OVSynchronizeBriefingsDownload::didFinishFetchingBriefingHistoryWithError(const std::optional<OVError> &error)
{
    // A failed history does not fail the run.
    std::shared_ptr<bool> alive = m_alive;
    OVDispatch::async([this, alive] {
        if (!*alive)
            return;
        if (syncState() == OVSyncStateCancelled)
            finalizeSynchronization();
        else
            downloadPackages();
    });
    if (OVSynchronizeModuleDelegate *owner = delegate())
        owner->synchronizeDidSynchPreFlightWithError(this, error);
}

void OVSynchronizeBriefingsDownload::stop()
{
    setSyncState(OVSyncStateCancelled);
    if (m_historyFetchManager)
        m_historyFetchManager->cancel();
    if (m_synchronizer)
        m_synchronizer->setSyncState(OVSyncStateCancelled);
    if (m_requestManager)
        m_requestManager->cancelAll();
    if (m_downloadManager)
        m_downloadManager->cancelAll();
}

void OVSynchronizeBriefingsDownload::setErrorUnlessSet(const OVError &error)
{
    if (!this->error())
        setError(error);
}

void OVSynchronizeBriefingsDownload::finalizeSynchronization()
{
    if (!m_running)
        return;
    m_running = false;
    setProgress(1.0);
    // A stopped run ends stopped, a failed one failed.
    if (syncState() == OVSyncStateCancelled)
        setSyncState(OVSyncStateCancelled);
    else
        setSyncState(error() ? OVSyncStateFailed : OVSyncStateFinished);
    if (OVSynchronizeModuleDelegate *owner = delegate())
        owner->synchronizeDidSynchWithError(this, error());
}

std::optional<OVURLRequest> OVSynchronizeBriefingsDownload::createCheckChangesRequest()
{
    if (!m_synchronizer)
        m_synchronizer = std::make_unique<OVBriefingSynchronizer>();
    return m_synchronizer->createCheckChangesRequest();
}

std::optional<qint64> OVSynchronizeBriefingsDownload::handleCheckChangesResponseData(const std::optional<QByteArray> &data)
{
    if (!m_synchronizer)
        return std::nullopt;
    return OVBriefingSynchronizer::newContentBriefingForCheckChangesResponse(data);
}

// ---- List reconciliation --------------------------------------------------------------------

QString OVSynchronizeBriefingsDownload::lastChildText(const OVXMLElement &element, const QString &name)
{
    const QList<OVXMLElement> children = element.elementsForName(name);
    return children.isEmpty() ? QString() : children.last().stringValue();
}

QStringList OVSynchronizeBriefingsDownload::allOVIDsForEntity(const QString &entityName) const
{
    QStringList ids;
    QSet<QString> seen;
    OVManagedObjectContext *context = managedObjectContext();
    const auto add = [&](const QString &id) {
        if (!seen.contains(id)) {
            seen.insert(id);
            ids.append(id);
        }
    };
    if (entityName == QLatin1String("Briefing")) {
        for (Briefing *briefing : CoreDataHelper::allBriefingsInManagedObjectContext(context))
            add(briefing->ovID());
    } else if (entityName == QLatin1String("BriefingDefinition")) {
        for (BriefingDefinition *definition : CoreDataHelper::allBriefingDefinitionsInManagedObjectContext(context))
            add(definition->ovID());
    }
    return ids;
}

void OVSynchronizeBriefingsDownload::handleBriefingDefinitionsInResponseXmlDocument(const OVXMLDocument &document)
{
    OVManagedObjectContext *context = managedObjectContext();
    QSet<QString> listed;
    for (const OVXMLNode &node : document.nodesForXPath(QStringLiteral("//BriefingDefinitions/BriefingDefinition"))) {
        if (!node.isElement())
            continue;
        const OVXMLElement element = node.toElement();
        const QString ovID = lastChildText(element, QStringLiteral("OV_ID"));
        const QString hash = lastChildText(element, QStringLiteral("PackageHash"));
        if (!ovID.isEmpty())
            listed.insert(ovID);
        const QList<BriefingDefinition *> local = CoreDataHelper::briefingDefinitionsWithOVID(ovID, context);
        if (local.isEmpty()) {
            createBriefingDefinitionWithXmlElement(element);
        } else if (local.first()->packageHash() != hash) {
            // The sections go while the former definition still names them: their notes are
            // written by their mapping sections first.
            for (Briefing *briefing : local.first()->briefings())
                BriefingOperations::resetSections(briefing);
            context->deleteObject(local.first());
            createBriefingDefinitionWithXmlElement(element);
        }
    }
    for (const QString &id : allOVIDsForEntity(QStringLiteral("BriefingDefinition"))) {
        if (listed.contains(id))
            continue;
        for (BriefingDefinition *definition : CoreDataHelper::briefingDefinitionsWithOVID(id, context))
            context->deleteObject(definition);
    }
}

BriefingDefinition *OVSynchronizeBriefingsDownload::createBriefingDefinitionWithXmlElement(const OVXMLElement &element)
{
    OVManagedObjectContext *context = managedObjectContext();
    BriefingDefinition *definition = BriefingDefinitionOperations::insertNewObjectWithXMLElement(element, context);
    if (!definition)
        return nullptr;
    // Briefings built on the former package build their sections again.
    for (Briefing *briefing : CoreDataHelper::briefingsForBriefingDefinitionServerPath(definition->serverPath(), context)) {
        BriefingOperations::resetSections(briefing);
        briefing->setBriefingDefinition(definition);
    }
    return definition;
}

void OVSynchronizeBriefingsDownload::handleBriefingsInResponseXmlDocument(const OVXMLDocument &document)
{
    OVManagedObjectContext *context = managedObjectContext();
    QStringList listed;
    for (const OVXMLNode &node : document.nodesForXPath(QStringLiteral("//Briefings/Briefing"))) {
        if (!node.isElement())
            continue;
        const OVXMLElement element = node.toElement();
        const QString ovID = lastChildText(element, QStringLiteral("OV_ID"));
        // A version without identifier cannot be told apart from any other: it is skipped.
        if (ovID.isEmpty())
            continue;
        const QString hash = lastChildText(element, QStringLiteral("PackageHash"));
        const bool isMaster = lastChildText(element, QStringLiteral("IsMaster")).toLower() == QLatin1String("true");
        const QString serverPath = lastChildText(element, QStringLiteral("FileServerPath"));
        const bool isUpdate = !serverPath.isEmpty() && OVBriefingUtilities::updateTypeFromServerPath(serverPath) == QLatin1String("U");
        const bool isTraining = !serverPath.isEmpty() && OVBriefingUtilities::isTypeTraining(serverPath);
        const QList<Briefing *> local = CoreDataHelper::briefingsWithOVID(ovID, context);
        Briefing *same = nullptr;
        for (Briefing *briefing : local) {
            if (briefing->packageHash() == hash) {
                same = briefing;
                break;
            }
        }
        if (same) {
            updateBriefingMetadata(same, element, isMaster);
            same->setIsTraining(isTraining);
        } else if (!local.isEmpty()) {
            if (Briefing *added = addNewBriefingVersion(local, element, isUpdate))
                added->setIsTraining(isTraining);
        } else if (Briefing *added = addCompletelyNewBriefingAndBriefingDescription(element, isMaster, isUpdate)) {
            added->setIsTraining(isTraining);
        }
        listed.append(ovID);
    }
    deleteBriefingDescriptions(listed, allOVIDsForEntity(QStringLiteral("Briefing")));
}

void OVSynchronizeBriefingsDownload::updateBriefingMetadata(Briefing *briefing, const OVXMLElement &element, bool isMaster)
{
    BriefingDescription *description = briefing->briefingDescription();
    if (description
        && synchronizeBriefingsDownloadInStates(description->currentBriefing(),
                                                {BriefingState::Finalized, BriefingState::ClosedCopy, BriefingState::Archived}))
        return;
    const std::optional<BriefingState> state = briefing->state();
    const QString formerDefinitionId = briefing->briefingDefinitionId();
    BriefingOperations::readFromXMLElement(briefing, element);
    const QString newDefinitionId = briefing->briefingDefinitionId();
    if (description && !formerDefinitionId.isEmpty() && !newDefinitionId.isEmpty()) {
        for (Briefing *version : description->briefings()) {
            if (version->canBeOpened() && version->briefingDefinitionId() != newDefinitionId) {
                version->setBriefingDefinitionId(newDefinitionId);
                BriefingOperations::assignBriefingDefinitionFromID(version);
            }
        }
    }
    // The record's state never replaces the one this device holds.
    if (state)
        BriefingStateOperations::changeBriefingState(briefing, *state);
    else
        briefing->setState(std::nullopt);
    if (!description)
        return;
    if (description->isMaster().toBool() != isMaster) {
        description->setIsMaster(isMaster);
        description->setIsHidden(false);
        if (!isMaster && briefing->state() == BriefingState::ActiveMaster)
            BriefingStateOperations::changeBriefingState(briefing, BriefingState::ActiveNotMaster);
        else if (isMaster && briefing->state() == BriefingState::ActiveNotMaster)
            BriefingStateOperations::changeBriefingState(briefing, BriefingState::ActiveMaster);
    }
    if (Briefing *current = description->currentBriefing()) {
        if (isMaster && current->state() == BriefingState::ActiveNotMaster)
            BriefingStateOperations::changeBriefingState(current, BriefingState::ActiveMaster);
        else if (!isMaster && current->state() == BriefingState::ActiveMaster)
            BriefingStateOperations::changeBriefingState(current, BriefingState::ActiveNotMaster);
    }
}

Briefing *OVSynchronizeBriefingsDownload::addNewBriefingVersion(const QList<Briefing *> &localBriefings,
                                                                const OVXMLElement &element, bool isUUpdate)
{
    BriefingDescription *description = localBriefings.isEmpty() ? nullptr : localBriefings.first()->briefingDescription();
    Briefing *current = description ? description->currentBriefing() : nullptr;
    if (synchronizeBriefingsDownloadInStates(current, {BriefingState::Finalized, BriefingState::ClosedCopy, BriefingState::Archived}))
        return nullptr;
    Briefing *briefing = BriefingOperations::insertNewObjectWithXMLElement(element, managedObjectContext());
    if (!briefing)
        return nullptr;
    if (description) {
        briefing->setBriefingDescription(description);
        if (synchronizeBriefingsDownloadInStates(current,
                                                 {BriefingState::ActiveMaster, BriefingState::ActiveNotMaster, BriefingState::ActiveBackup}))
            BriefingStateOperations::changeBriefingState(briefing, BriefingState::Archived);
        else if (!isUUpdate)
            BriefingDescriptionOperations::assignCurrentBriefing(description, briefing);
    }
    briefing->setOrigin_(QStringLiteral("service"));
    briefing->setIsUUpdate(isUUpdate);
    return briefing;
}

Briefing *OVSynchronizeBriefingsDownload::addCompletelyNewBriefingAndBriefingDescription(const OVXMLElement &element,
                                                                                         bool isMaster, bool isUUpdate)
{
    OVManagedObjectContext *context = managedObjectContext();
    BriefingDescription *description = BriefingDescriptionOperations::insertNewObjectInContext(context);
    Briefing *briefing = BriefingOperations::insertNewObjectWithXMLElement(element, context);
    description->setIsMaster(isMaster);
    description->setIsHidden(false);
    if (!briefing)
        return nullptr;
    description->setOvID(briefing->ovID());
    briefing->setBriefingDescription(description);
    BriefingDescriptionOperations::assignCurrentBriefing(description, briefing);
    BriefingStateOperations::changeBriefingState(briefing, BriefingState::Ready);
    briefing->setOrigin_(QStringLiteral("service"));
    briefing->setIsUUpdate(isUUpdate);
    return briefing;
}

void OVSynchronizeBriefingsDownload::deleteBriefingDescriptions(const QStringList &listedIds, const QStringList &localIds)
{
    OVManagedObjectContext *context = managedObjectContext();
    const QSet<QString> listed(listedIds.cbegin(), listedIds.cend());
    QList<BriefingDescription *> vanished;
    for (const QString &id : localIds) {
        if (listed.contains(id))
            continue;
        const QList<Briefing *> briefings = CoreDataHelper::briefingsWithOVID(id, context);
        if (!briefings.isEmpty() && briefings.first()->briefingDescription()
            && !vanished.contains(briefings.first()->briefingDescription()))
            vanished.append(briefings.first()->briefingDescription());
    }
    for (BriefingDescription *description : vanished) {
        // Finalised edits that the server has not taken yet are never thrown away.
        if (synchronizeBriefingsDownloadHoldsUnsentEdits(description))
            continue;
        const Briefing *current = description->currentBriefing();
        const bool training = current && current->isTraining();
        bool remove = training;
        if (synchronizeBriefingsDownloadInStates(
                current, {BriefingState::Info, BriefingState::Ready, BriefingState::ActiveBackup, BriefingState::ClosedCopy}))
            remove = !BriefingDescriptionOperations::containsImportedBriefings(description) || training;
        if (remove)
            context->deleteObject(description);
    }
    const QVariant days = OVPreferences::sharedInstance()->removeBriefingsDays();
    const qint64 retention = days.isValid() ? days.toLongLong() : 0;
    if (retention > 0) {
        const QDateTime before = OVClock::now().addSecs(-retention * 86400);
        for (BriefingDescription *description :
             CoreDataHelper::briefingDescriptionsWithState(BriefingState::Archived, before, context)) {
            if (!synchronizeBriefingsDownloadHoldsUnsentEdits(description))
                context->deleteObject(description);
        }
    }
}

// ---- Package phase --------------------------------------------------------------------------

QList<OVManagedObject *> OVSynchronizeBriefingsDownload::unloadedItems() const
{
    OVManagedObjectContext *context = managedObjectContext();
    QList<OVManagedObject *> items;
    for (BriefingDefinition *definition : CoreDataHelper::allBriefingDefinitionsInManagedObjectContext(context)) {
        if (definition->localURL_().isEmpty())
            items.append(definition);
    }
    for (BriefingDescription *description : CoreDataHelper::allBriefingDescriptionsWithArchvived(false, context)) {
        Briefing *current = description->currentBriefing();
        if (synchronizeBriefingsDownloadInStates(current, {BriefingState::Archived, BriefingState::Finalized, BriefingState::ClosedCopy}))
            continue;
        const QList<Briefing *> sorted = BriefingDescriptionOperations::sortedBriefings(description);
        if (!sorted.isEmpty() && sorted.last()->serverStatus() == QLatin1String("Finalized"))
            continue;
        if (current && current->localURL_().isEmpty())
            items.append(current);
        for (Briefing *version : sorted) {
            if (version != current && version->localURL_().isEmpty())
                items.append(version);
        }
    }
    return items;
}

void OVSynchronizeBriefingsDownload::downloadPackages()
{
    const QList<OVManagedObject *> items = unloadedItems();
    if (items.isEmpty()) {
        completeBriefingInitialization();
        return;
    }
    if (syncState() == OVSyncStateCancelled) {
        finalizeSynchronization();
        return;
    }
    const bool secondGeneration = OVPreferences::sharedInstance()->isOrvanta20();
    m_downloadManager = secondGeneration ? std::make_shared<OVBriefingDownloadManager20>()
                                         : std::make_shared<OVBriefingDownloadManager>();
    std::shared_ptr<bool> alive = m_alive;
    m_downloadManager->setCompletionHandler([this, alive, secondGeneration](const std::optional<OVError> &) {
        OVDispatch::async([this, alive, secondGeneration] {
            if (!*alive)
                return;
            if (syncState() == OVSyncStateCancelled) {
                finalizeSynchronization();
            } else if (secondGeneration && m_synchronizer) {
                m_synchronizer->confirmDownloadsWithManagedObjectContext(managedObjectContext(), [this, alive](const std::optional<OVError> &) {
                    OVDispatch::async([this, alive] {
                        if (*alive)
                            completeBriefingInitialization();
                    });
                });
            } else {
                completeBriefingInitialization();
            }
        });
    });
    QList<std::shared_ptr<OVDataTransferOperation>> operations;
    for (OVManagedObject *item : items) {
        const QString displayName = item->valueForKey(QStringLiteral("displayName")).toString();
        const QString serverPath = item->valueForKey(QStringLiteral("serverPath")).toString();
        const OVManagedObjectID itemID = item->objectID();
        auto reported = std::make_shared<bool>(false);
        auto operation = m_downloadManager->makeDownload(
            item,
            [this, alive, reported, displayName, serverPath](qint64, qint64, qint64, double) {
                if (*reported)
                    return;
                *reported = true;
                OVDispatch::async([this, alive, displayName, serverPath] {
                    if (!*alive)
                        return;
                    if (report() != displayName) {
                        setReport(displayName);
                        if (OVSynchronizeModuleDelegate *owner = delegate())
                            owner->synchronizeWillSynchItem(
                                this, QVariantMap{{QStringLiteral("displayName"), displayName}, {QStringLiteral("serverPath"), serverPath}});
                    }
                });
            },
            [this, alive, itemID, displayName, serverPath](const OVDownloadResult &result) {
                OVDispatch::async([this, alive, itemID, displayName, serverPath, result] {
                    if (!*alive)
                        return;
                    if (OVSynchronizeModuleDelegate *owner = delegate())
                        owner->synchronizeReportProgress(
                            this, OVLocalizedString("downloading briefings: %d ")
                                      .replace(QLatin1String("%d"), QString::number(m_downloadManager ? m_downloadManager->operationsInProgress() : 0)));
                    if (OVManagedObject *found = managedObjectContext()->existingObjectWithID(itemID))
                        handleDownloadedItem(found, result, displayName, serverPath);
                    else if (result.fileUrl())
                        QFile::remove(result.fileUrl()->toLocalFile());
                });
            });
        if (operation)
            operations.append(operation);
    }
    if (operations.isEmpty()) {
        m_downloadManager.reset();
        completeBriefingInitialization();
        return;
    }
    m_downloadManager->appendOperations(operations);
}

void OVSynchronizeBriefingsDownload::handleDownloadedItem(OVManagedObject *item, const OVDownloadResult &result,
                                                          const QString &displayName, const QString &serverPath)
{
    if (result.error()) {
        setError(OVUtilities::errorWithTitle(
            OVLocalizedString("Could not download briefing"),
            QStringLiteral("Error occured while downloading briefing from server. \n Display name: %1 \n Server-Path: %2 \n %3")
                .arg(displayName, serverPath, result.error()->text()),
            -1));
        return;
    }
    const bool hasHash = !item->valueForKey(QStringLiteral("packageHash")).toString().isEmpty();
    OVError error;
    const bool ok = OVBriefingDownloadHandler::handleDownloadedItem(item, result, &error);
    OVPersistency::sharedPersistency()->saveContext();
    if (!hasHash)
        return;
    const bool checksumFailed = !ok && error.title() == OVLocalizedString("Error: md5 checksum error");
    if (!ok && !checksumFailed)
        setErrorUnlessSet(error);
    if (checksumFailed) {
        Briefing *briefing = dynamic_cast<Briefing *>(item);
        bool newest = !briefing;
        if (briefing && briefing->briefingDescription()) {
            const QList<Briefing *> sorted = BriefingDescriptionOperations::sortedBriefings(briefing->briefingDescription());
            newest = !sorted.isEmpty() && sorted.last() == briefing;
        } else if (briefing) {
            newest = true;
        }
        if (newest)
            setError(error);
    }
    if (OVSynchronizeModuleDelegate *owner = delegate()) {
        const std::optional<OVError> itemError =
            checksumFailed ? std::optional<OVError>(OVError(OVPreferences::sharedInstance()->errorDomain(), -1, error.title(), error.text()))
                           : std::nullopt;
        owner->synchronizeDidSynchItem(this, QVariantMap{{QStringLiteral("displayName"), displayName},
                                                         {QStringLiteral("serverPath"), serverPath}},
                                       itemError);
    }
}

void OVSynchronizeBriefingsDownload::completeBriefingInitialization()
{
    OVManagedObjectContext *context = managedObjectContext();
    const QList<Briefing *> uninitialized = CoreDataHelper::allBriefingsUninitializedInManagedObjectContext(context);
    for (qsizetype i = 0; i < uninitialized.size(); ++i) {
        if (syncState() == OVSyncStateCancelled)
            break;
        if (OVSynchronizeModuleDelegate *owner = delegate())
            owner->synchronizeReportProgress(this, OVLocalizedString("initializing briefings %d of %lu")
                                                       .replace(QLatin1String("%d"), QString::number(i))
                                                       .replace(QLatin1String("%lu"), QString::number(uninitialized.size())));
        Briefing *briefing = uninitialized.at(i);
        if (briefing->sections().isEmpty())
            BriefingOperations::generateSectionsWithBriefingDefinition(briefing, briefing->briefingDefinition());
        BriefingNotesOperations::readNotes(briefing);
    }
    if (context->hasChanges())
        context->save();
    const QList<BriefingDescription *> unmerged = CoreDataHelper::allUnmergedBriefingDescriptionsInManagedObjectContext(context);
    for (qsizetype i = 0; i < unmerged.size(); ++i) {
        if (syncState() == OVSyncStateCancelled)
            break;
        if (OVSynchronizeModuleDelegate *owner = delegate())
            owner->synchronizeReportProgress(this, OVLocalizedString("applying U-updates %d of %lu")
                                                       .replace(QLatin1String("%d"), QString::number(i))
                                                       .replace(QLatin1String("%lu"), QString::number(unmerged.size())));
        BriefingDescriptionOperations::applyUUpdates(unmerged.at(i));
    }
    if (context->hasChanges())
        context->save();
    OVPersistency::sharedPersistency()->saveContext();
    finalizeSynchronization();
}
