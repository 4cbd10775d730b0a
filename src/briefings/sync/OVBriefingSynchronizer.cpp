/*
 * Brings definitions and flights with their versions from the briefing service into the store.
 * readBriefingMetaDataWithCompletionHandler runs definitions first, then briefings, because
 * versions are linked to stored definitions; both are written on the child context's queue and
 * saved from there. Problems are gathered in the synchronizer's error, which decides whether the
 * new release id is kept. Separately, confirmDownloadsWithManagedObjectContext reports downloaded
 * packages, and parseMetadata counts versions not held yet. Callbacks hold a guard and lock it
 * before touching the synchronizer, and the destructor waits for those that got through.
 */
#include "briefings/sync/OVBriefingSynchronizer.h"

#include "briefings/model/BriefingDefinitionOperations.h"
#include "briefings/model/BriefingDescriptionOperations.h"
#include "briefings/model/BriefingOperations.h"
#include "briefings/model/BriefingPackage.h"
#include "briefings/model/BriefingStateOperations.h"
#include "core/OVDateFormatter.h"
#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "model/Briefing.h"
#include "model/BriefingDefinition.h"
#include "model/BriefingDescription.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "module/OVSyncState.h"
#include "network/OVDataTransferManager.h"
#include "network/OVRequestBuilder.h"
#include "network/OVRequestManager.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <algorithm>
#include <limits>

namespace {

// Reading rules for the server's records: lenient, a missing key never fails a record.
QString briefingSyncText(const nlohmann::json &record, const char *key)
{
    // Turns a scalar into text: 12 becomes "12" and true becomes "true". Null, lists and objects
    // read as empty, the same as a missing key.
    if (!record.is_object())
        return QString();
    const auto it = record.find(key);
    if (it == record.end())
        return QString();
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    if (it->is_boolean())
        return it->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (it->is_number_integer())
        return QString::fromStdString(it->dump());
    // Seventeen significant digits keep two different doubles different; 0.1 reads as
    // "0.10000000000000001".
    if (it->is_number_float())
        return QString::number(it->get<double>(), 'g', 17);
    return QString();
}

std::optional<QString> briefingSyncOptionalString(const nlohmann::json &record, const char *key)
{
    if (!record.is_object())
        return std::nullopt;
    const auto it = record.find(key);
    // Strict about the type: the number 12 gives nullopt here, where briefingSyncText would give
    // "12".
    if (it == record.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

QString briefingSyncString(const nlohmann::json &record, const char *key)
{
    return briefingSyncOptionalString(record, key).value_or(QString());
}

qint64 briefingSyncInteger(const nlohmann::json &record, const char *key)
{
    if (!record.is_object())
        return 0;
    const auto it = record.find(key);
    if (it == record.end())
        return 0;
    if (it->is_boolean())
        return it->get<bool>() ? 1 : 0;
    if (it->is_number_integer())
        return it->get<qint64>();
    // The fraction is cut off, so 12.9 reads as 12.
    if (it->is_number_float())
        return qint64(it->get<double>());
    return 0;
}

const nlohmann::json *briefingSyncList(const nlohmann::json &record, const char *key)
{
    if (!record.is_object())
        return nullptr;
    const auto it = record.find(key);
    // Points into the record, so it holds only while that record lives unchanged. Callers copy the
    // list before handing it to another thread.
    return it != record.end() && it->is_array() ? &*it : nullptr;
}

// The server's date as "yyyy-MM-dd HH:mm:ss" in UTC; empty when it is no string or unreadable.
QString briefingSyncServerDate(const nlohmann::json &record, const char *key)
{
    const std::optional<QString> text = briefingSyncOptionalString(record, key);
    return text ? OVDateFormatter::synchronizerDateFormatter(*text) : QString();
}

// The fields every server record shares: its id, and when and by whom it was made and last
// changed (an unchanged record counts as changed when it was made). A missing creation date is
// left out as null, or kept as an empty text where the store expects one.
QVariantMap briefingSyncStampedRecord(const nlohmann::json &record, bool missingCreationIsNull)
{
    QVariantMap d;
    d.insert(QStringLiteral("guid"), briefingSyncText(record, "guid"));
    const QString created = briefingSyncServerDate(record, "created_at");
    const QString modified = briefingSyncServerDate(record, "modified_at");
    // Without a creation date the value is null or empty text, as the caller chose, and a missing
    // modification date below takes over that same value.
    const QVariant createdValue = created.isEmpty() && missingCreationIsNull ? QVariant() : QVariant(created);
    d.insert(QStringLiteral("created_At"), createdValue);
    d.insert(QStringLiteral("modified_At"), modified.isEmpty() ? createdValue : QVariant(modified));
    const QString createdBy = briefingSyncString(record, "created_by");
    const QString modifiedBy = briefingSyncString(record, "modified_by");
    d.insert(QStringLiteral("created_By"), createdBy);
    // An unchanged record names nobody as its modifier, so the creator stands in, just as with the
    // dates.
    d.insert(QStringLiteral("modified_By"), modifiedBy.isEmpty() ? createdBy : modifiedBy);
    return d;
}

QDateTime briefingSyncCreatedAt(const nlohmann::json &version)
{
    // The formatter is obtained by reference and its pattern is changed, so setting the pattern
    // and parsing must stay together under the lock. Two threads sorting versions at once could
    // otherwise disturb each other.
    static QMutex formatterMutex;
    QMutexLocker locker(&formatterMutex);
    OVICUDateFormat &formatter = OVDateFormatter::utcTimeFormatter();
    formatter.setPattern(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.SSSSSSS'Z'"));
    return formatter.parse(briefingSyncText(version, "created_at"));
}

QString briefingSyncConfirmationName(const Briefing *briefing)
{
    const QString name = briefing ? briefing->displayName() : QString();
    // A placeholder for messages about a briefing without a display name.
    return name.isEmpty() ? QStringLiteral("XXX") : name;
}

// Finalised on the device and not uploaded yet: such a version is the crew's work and is never
// removed by a sweep.
bool briefingSyncHoldsUnsentWork(const BriefingDescription *description)
{
    const QList<Briefing *> briefings = description->briefings();
    // Looks at all versions, not just the current one, since unsent work may sit in an older
    // version.
    return std::any_of(briefings.cbegin(), briefings.cend(),
                       [](const Briefing *briefing) { return briefing->state() == BriefingState::Finalized; });
}

// The synchronizer as a callback holds it while it runs.
using Pass = OVSynchronizerPass<OVBriefingSynchronizer>;

} // namespace

OVBriefingSynchronizer::OVBriefingSynchronizer(QObject *parent) : OVSynchronizer(parent) {}

OVBriefingSynchronizer::~OVBriefingSynchronizer()
{
    // The requests' and confirmations' callbacks read this synchronizer's members, on transfer
    // threads and context queues: from here on none starts, what is on its way is cancelled, and
    // those already running end before any member goes.
    beginEnding();
    // The pointer is copied under the lock and cancelled after its release, so nothing that
    // cancelAll sets off runs while the mutex is held.
    std::shared_ptr<OVDataTransferManager> requests;
    {
        QMutexLocker locker(&m_requestManagerMutex);
        requests = m_requestManager;
    }
    if (requests)
        requests->cancelAll();
    if (m_confirmationManager)
        m_confirmationManager->cancelAll();
    // The confirmations' context is the caller's; its blocks save into the GUI thread's context,
    // which this settle serves.
    if (m_confirmationContext)
        m_confirmationContext->performBlockAndWait([] {});
    // Comes last: with the transfers cancelled and the context settled there is little left to
    // wait for, and the members are still alive for callbacks that are finishing.
    waitForCallbacks();
}

// ---- Service and requests --------------------------------------------------------------------

std::optional<QUrl> OVBriefingSynchronizer::briefingServiceURL()
{
    return moduleServiceURL(QStringLiteral("briefing"));
}

std::optional<QUrl> OVBriefingSynchronizer::briefingServiceURL(const QStringList &segments)
{
    // Ids come from the server and the store: each stays one segment, whatever it holds.
    return moduleServiceURL(QStringLiteral("briefing"), segments);
}

std::optional<QUrl> OVBriefingSynchronizer::serverURL() const
{
    return briefingServiceURL();
}

QString OVBriefingSynchronizer::stateQueryValue()
{
    // A testing device asks for both states, any other device for prod alone. fetchDefinitions
    // applies the same rule again to the versions inside a record.
    return OVPreferences::sharedInstance()->isTesting() ? QStringLiteral("test|prod") : QStringLiteral("prod");
}

std::optional<OVURLRequest> OVBriefingSynchronizer::baseRequest() const
{
    const std::optional<QUrl> address = briefingServiceURL({QStringLiteral("briefings")});
    // Only created and activated flights are asked for, so a flight finalised on the server drops
    // out of the list, and sweepDescriptions then decides whether it stays on the device. Versions
    // and master user must be included, because updateBriefingDescriptions reads both.
    const std::optional<QUrl> withQuery =
        address ? url(*address, {{QStringLiteral("state"), stateQueryValue()},
                                 {QStringLiteral("status"), QStringLiteral("created|activated")},
                                 {QStringLiteral("includeMasterUser"), QStringLiteral("true")},
                                 {QStringLiteral("includeVersions"), QStringLiteral("true")}})
                : std::nullopt;
    if (!withQuery)
        return std::nullopt;
    // Everything but the address comes from the base class's request.
    std::optional<OVURLRequest> request = OVSynchronizer::baseRequest();
    request->setUrl(*withQuery);
    return request;
}

std::optional<OVURLRequest> OVBriefingSynchronizer::definitionsRequest() const
{
    const std::optional<QUrl> address = briefingServiceURL({QStringLiteral("definitions")});
    // Unlike the briefings request there is no status filter; what is missing from the answer is
    // deleted by updateDefinitions.
    const std::optional<QUrl> withQuery =
        address ? url(*address, {{QStringLiteral("state"), stateQueryValue()},
                                 {QStringLiteral("includeVersions"), QStringLiteral("true")}})
                : std::nullopt;
    if (!withQuery)
        return std::nullopt;
    std::optional<OVURLRequest> request = OVSynchronizer::baseRequest();
    request->setUrl(*withQuery);
    return request;
}

QUrl OVBriefingSynchronizer::metadataFileURL() const
{
    return QUrl::fromLocalFile(QDir(OVPathUtilities::orvantaPrivateFolderPath()).filePath(QStringLiteral("briefing.json")));
}

void OVBriefingSynchronizer::recordError(const OVError &error)
{
    setError(error);
}

void OVBriefingSynchronizer::sendBriefingRequest(const std::optional<OVURLRequest> &request, JSONHandler handler)
{
    // Without a request the handler runs at once, on the caller's thread and before this function
    // returns.
    if (!request) {
        recordError(OVUtilities::errorWithTitle(OVLocalizedString("Error"), OVLocalizedString("Cannot create request"), -1));
        handler(std::nullopt);
        return;
    }
    // A new manager for each request. The member keeps the latest one, which is how the destructor
    // reaches a transfer under way.
    auto manager = std::make_shared<OVRequestManager>();
    {
        QMutexLocker locker(&m_requestManagerMutex);
        m_requestManager = manager;
    }
    // The callback gets the guard instead of a plain pointer, as the synchronizer may be gone when
    // the answer arrives.
    OVSynchronizerGuard<OVBriefingSynchronizer> guard(this);
    manager->addWithRequest(*request, [guard, handler](const OVResponse &response) {
        // On the transfer's thread: taken once, and the synchronizer's destructor waits for it.
        const Pass synchronizer = guard.lock();
        if (!synchronizer)
            return;
        // The response arrives const, so validation works on a copy; the body is still read from
        // the original.
        OVResponse validated = response;
        if (const std::optional<OVError> error = validated.validate()) {
            // Recorded before the handler runs, because handlers read error() to learn what
            // happened. The handler itself only sees that there is no document.
            synchronizer->recordError(*error);
            handler(std::nullopt);
            return;
        }
        OVError parseError;
        std::optional<nlohmann::json> document = parseMetadataJSON(response.data().value_or(QByteArray()), &parseError);
        if (!document) {
            synchronizer->recordError(parseError);
            handler(std::nullopt);
            return;
        }
        handler(document);
    });
}

// ---- Metadata run ------------------------------------------------------------------------------

void OVBriefingSynchronizer::readBriefingMetaDataWithCompletionHandler(Handler completion)
{
    // An empty handler takes the place of a missing one, so the paths below can call it without
    // asking.
    if (!completion)
        completion = [](const std::optional<OVError> &) {};
    // A run cancelled before its start ends without an error and sends nothing.
    if (isCancelled()) {
        completion(std::nullopt);
        return;
    }
    // Clears what an earlier run left, since the end of this run judges itself by error().
    setError(std::nullopt);
    // Taken before anything is asked, so that nothing the server changes meanwhile is skipped.
    const QDateTime started = OVClock::now();
    OVSynchronizerGuard<OVBriefingSynchronizer> guard(this);
    // Definitions must be stored before the briefings are read: mergedVersionDictionary and
    // updateBriefingDescriptions look them up by id.
    fetchDefinitions([guard, completion, started](const std::optional<OVError> &definitionsError) {
        const Pass synchronizer = guard.lock();
        if (!synchronizer) {
            completion(OVUtilities::errorWithText(OVLocalizedString("Cancelled")));
            return;
        }
        // Reached by errors met while applying the definitions, such as a failed save; the
        // briefings are then not fetched.
        if (definitionsError) {
            completion(definitionsError);
            return;
        }
        synchronizer->fetchBriefings([guard, completion, started](const std::optional<OVError> &briefingsError) {
            // The synchronizer is held only while it is used: the caller's completion runs without it.
            std::optional<OVError> runError = OVUtilities::errorWithText(OVLocalizedString("Cancelled"));
            if (const Pass fetched = guard.lock()) {
                if (!briefingsError)
                    OVPreferences::sharedInstance()->setCheckServerStatusNewBriefingCount(0);
                // A failed definitions request surfaces only here; any error keeps the previous id.
                runError = briefingsError ? briefingsError : fetched->error();
                // The id is built from the start time. A run started at 10:00 and finished at
                // 10:05 stores 10:00, so a change made at 10:02 is still newer than the id. A
                // cancelled run stores nothing.
                if (!runError && !fetched->isCancelled())
                    OVPreferences::sharedInstance()->setString(releaseIDText(started), fetched->recentModuleReleaseIDAttributeName());
            }
            completion(runError);
        });
    });
}

// ---- Definitions -------------------------------------------------------------------------------

void OVBriefingSynchronizer::fetchDefinitions(Handler handler)
{
    OVSynchronizerGuard<OVBriefingSynchronizer> guard(this);
    sendBriefingRequest(definitionsRequest(), [guard, handler](const std::optional<nlohmann::json> &json) {
        const Pass synchronizer = guard.lock();
        // A failed request has recorded its error already and is handed on as none, so the
        // briefings are still fetched and the error shows at the end of the run.
        if (!synchronizer || !json) {
            handler(std::nullopt);
            return;
        }
        const nlohmann::json *definitions = briefingSyncList(*json, "definitions");
        if (!definitions) {
            // An answer without the list changes nothing in the store. An empty list is different:
            // it goes on and removes the stored definitions that carry a server id.
            handler(synchronizer->error());
            return;
        }
        const bool testing = OVPreferences::sharedInstance()->isTesting();
        // Maps a definition's guid to the one version to install. A guid missing here has nothing
        // to offer, and updateDefinitions deletes what is stored under it.
        QHash<QString, nlohmann::json> chosen;
        for (const nlohmann::json &record : *definitions) {
            if (synchronizer->isCancelled()) {
                handler(std::nullopt);
                return;
            }
            const QString guid = briefingSyncText(record, "guid");
            const nlohmann::json *versions = briefingSyncList(record, "versions");
            if (!versions)
                continue;
            nlohmann::json candidates = nlohmann::json::array();
            for (const nlohmann::json &version : *versions) {
                // Outside testing only versions marked prod take part; a version without a state
                // is left out.
                if (testing || briefingSyncOptionalString(version, "state") == QStringLiteral("prod"))
                    candidates.push_back(version);
            }
            const nlohmann::json sorted = sortedByCreationDate(candidates);
            // The sort puts the newest first, so the front is the version to install.
            if (!sorted.empty())
                chosen.insert(guid, sorted.front());
            else
                chosen.remove(guid);
        }
        // Copied because the parsed document is only lent to this callback, while the work below
        // runs on another thread.
        nlohmann::json list = *definitions;
        OVDispatch::asyncGlobal([guard, list, chosen, handler] {
            const Pass applying = guard.lock();
            if (!applying) {
                handler(std::nullopt);
                return;
            }
            applying->applyDefinitions(list, chosen, handler);
        });
    });
}

void OVBriefingSynchronizer::applyDefinitions(const nlohmann::json &definitions,
                                              const QHash<QString, nlohmann::json> &chosen, Handler handler)
{
    OVManagedObjectContext *child = childManagedObjectContext();
    OVSynchronizerGuard<OVBriefingSynchronizer> guard(this);
    // The child context's objects may only be touched on its own queue, so the whole update runs
    // in its block.
    child->performBlock([guard, child, definitions, chosen, handler] {
        // Taken once for the whole update: the destructor waits for it.
        const Pass synchronizer = guard.lock();
        if (!synchronizer) {
            handler(std::nullopt);
            return;
        }
        // Cancelled before the update began: nothing is changed and nothing saved.
        if (!synchronizer->isCancelled()) {
            synchronizer->updateDefinitions(definitions, chosen);
            OVError saveError;
            if (!OVPersistency::sharedPersistency()->saveChildContext(child, &saveError))
                synchronizer->recordError(saveError);
        }
        // Passes on the error gathered so far, so a failed save here ends the run before the
        // briefings.
        handler(synchronizer->error());
    });
}

void OVBriefingSynchronizer::updateDefinitions(const nlohmann::json &definitions,
                                               const QHash<QString, nlohmann::json> &chosenVersions)
{
    OVManagedObjectContext *child = childManagedObjectContext();
    for (const nlohmann::json &record : definitions) {
        if (isCancelled())
            return;
        const QVariantMap definition = definitionDictionary(record);
        const QString guid = definition.value(QStringLiteral("guid")).toString();
        // A listed definition with a chosen version is installed or kept; a listed one without is
        // deleted if it is stored.
        const auto chosen = chosenVersions.constFind(guid);
        if (chosen != chosenVersions.constEnd()) {
            updateDefinition(definition, definitionVersionDictionary(*chosen));
        } else if (BriefingDefinition *stored = CoreDataHelper::briefingDefinitionForOVID(guid, child)) {
            child->deleteObject(stored); // its files go with it (the entity's deletion handler)
        }
    }
    // The second pass removes definitions the server did not list. Those deleted in the first pass
    // may still be returned until the save, hence the isDeleted test.
    for (BriefingDefinition *stored : CoreDataHelper::allBriefingDefinitionsInManagedObjectContext(child)) {
        // A definition without a server id did not come from this service; it is left alone.
        if (stored->isDeleted() || stored->ovID().isEmpty() || chosenVersions.contains(stored->ovID()))
            continue;
        child->deleteObject(stored);
    }
}

BriefingDefinition *OVBriefingSynchronizer::updateDefinition(const QVariantMap &definition, const QVariantMap &version)
{
    OVManagedObjectContext *child = childManagedObjectContext();
    const QString guid = definition.value(QStringLiteral("guid")).toString();
    QList<BriefingDefinition *> stored = CoreDataHelper::allBriefingDefinitionsForOVID(guid, child);
    // Objects deleted earlier in this unsaved context must not count as stored copies.
    stored.removeIf([](const BriefingDefinition *d) { return d->isDeleted(); });
    const QString hash = version.value(QStringLiteral("file_hash")).toString();
    // A single copy with the same, non-empty hash is already the right package and stays
    // untouched, which keeps its files and links. With two copies, no hash or another hash, all
    // are replaced by one new definition.
    if (stored.size() == 1 && !stored.first()->packageHash().isEmpty() && stored.first()->packageHash() == hash)
        return stored.first();
    // The sections go while the former definition still names them: their notes are written by
    // their mapping sections first.
    for (BriefingDefinition *old : stored) {
        for (Briefing *briefing : old->briefings())
            BriefingOperations::resetSections(briefing);
        child->deleteObject(old);
    }
    BriefingDefinition *fresh = BriefingDefinition::insertNewObjectInContext(child);
    // The server's guid becomes ovID, the key by which later runs and the briefings find this
    // definition.
    fresh->setOvID(guid);
    BriefingDefinitionOperations::updateBriefingDefinitionWithDictionary(fresh, definition);
    BriefingDefinitionOperations::updateBriefingDefinitionVersionWithDictionary(fresh, version);
    return fresh;
}

nlohmann::json OVBriefingSynchronizer::sortedByCreationDate(const nlohmann::json &versions)
{
    // The first version's date decides whether sorting is possible; if it cannot be read, the list
    // comes back in the server's order.
    if (!versions.is_array() || versions.empty() || !briefingSyncCreatedAt(versions.front()).isValid())
        return versions;
    // Holds pointers into the given list, which stays unchanged until the sorted copy is made.
    QList<QPair<qint64, const nlohmann::json *>> keyed;
    for (const nlohmann::json &version : versions) {
        const QDateTime created = briefingSyncCreatedAt(version);
        // A later version with an unreadable date gets the smallest key and so ends up last.
        keyed.append({created.isValid() ? created.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min(), &version});
    }
    // Newest first: keys 10, 30, none, 20 come out as 30, 20, 10, none. Being stable, the sort
    // leaves versions with equal dates in the server's order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    nlohmann::json sorted = nlohmann::json::array();
    for (const auto &entry : keyed)
        sorted.push_back(*entry.second);
    return sorted;
}

QVariantMap OVBriefingSynchronizer::definitionDictionary(const nlohmann::json &record)
{
    // A missing creation date is passed on as null here, while briefingDictionary passes empty
    // text.
    QVariantMap dictionary = briefingSyncStampedRecord(record, true);
    dictionary.insert(QStringLiteral("name"), briefingSyncString(record, "name"));
    return dictionary;
}

QVariantMap OVBriefingSynchronizer::definitionVersionDictionary(const nlohmann::json &version)
{
    // Here "guid" is the definition's id and "versionGuid" the version's own. The two dates stay
    // as the server wrote them, unlike the converted ones in definitionDictionary.
    return {
        {QStringLiteral("guid"), briefingSyncText(version, "definition_guid")},
        {QStringLiteral("file_name"), briefingSyncString(version, "file_name")},
        {QStringLiteral("file_hash"), briefingSyncString(version, "file_hash")},
        {QStringLiteral("versionGuid"), briefingSyncText(version, "guid")},
        {QStringLiteral("created_at"), briefingSyncString(version, "created_at")},
        {QStringLiteral("modified_at"), briefingSyncString(version, "modified_at")},
    };
}

// ---- Briefings and descriptions ----------------------------------------------------------------

void OVBriefingSynchronizer::fetchBriefings(Handler handler)
{
    if (isCancelled()) {
        handler(std::nullopt);
        return;
    }
    OVSynchronizerGuard<OVBriefingSynchronizer> guard(this);
    sendBriefingRequest(baseRequest(), [guard, handler](const std::optional<nlohmann::json> &json) {
        const Pass synchronizer = guard.lock();
        if (!synchronizer || synchronizer->isCancelled()) {
            handler(std::nullopt);
            return;
        }
        // A failed request or an answer without the list ends here, before
        // updateBriefingDescriptions, so it cannot be mistaken for a server that has no flights
        // and lead to a sweep.
        const nlohmann::json *briefings = json ? briefingSyncList(*json, "briefings") : nullptr;
        if (!briefings) {
            handler(synchronizer->error());
            return;
        }
        VersionsByGuid versionsByGuid;
        for (const nlohmann::json &record : *briefings) {
            if (synchronizer->isCancelled()) {
                handler(std::nullopt);
                return;
            }
            // A record without a version list gets no entry and is later treated like one with an
            // empty list.
            if (const nlohmann::json *versions = briefingSyncList(record, "versions"))
                versionsByGuid.insert(briefingSyncText(record, "guid"), *versions);
        }
        OVManagedObjectContext *child = synchronizer->childManagedObjectContext();
        // Copied for the same reason as the definitions: the block runs after this callback may
        // have returned.
        nlohmann::json list = *briefings;
        child->performBlock([guard, list, versionsByGuid, handler] {
            // Taken once for the whole update: the destructor waits for it.
            const Pass updating = guard.lock();
            if (!updating) {
                handler(std::nullopt);
                return;
            }
            updating->updateBriefingDescriptions(list, versionsByGuid);
            // Gives back whatever the run has recorded so far, including an error from the
            // definitions request.
            handler(updating->error());
        });
    });
}

void OVBriefingSynchronizer::updateBriefingDescriptions(const nlohmann::json &briefings, const VersionsByGuid &versionsByGuid)
{
    OVManagedObjectContext *child = childManagedObjectContext();
    // Taken before flights are inserted, so the sweep looks only at those held before this run.
    // Archived flights are included.
    const QList<BriefingDescription *> stored = CoreDataHelper::allBriefingDescriptionsWithArchvived(true, child);
    const QString signedInUser = OVPreferences::sharedInstance()->signedInUser();
    QStringList serverGuids;
    for (const nlohmann::json &record : briefings) {
        if (isCancelled()) {
            // Drops the unsaved changes of the flights handled so far; returning here also skips
            // the sweep, which would otherwise work with an incomplete guid list.
            child->rollback();
            return;
        }
        const QVariantMap briefing = briefingDictionary(record);
        const QString guid = briefing.value(QStringLiteral("guid")).toString();
        // Noted before anything can skip the record, so a flight without versions still counts as
        // listed by the server.
        serverGuids.append(guid);
        BriefingDescription *description = CoreDataHelper::briefingDescriptionForOVID(guid, child);
        if (!description)
            description = BriefingDescription::insertNewObjectInContext(child);
        BriefingDescriptionOperations::updateBriefingDescriptionWithDictionary(description, briefing);
        const QString masterUser = description->masterUser();
        // In Qt a null string equals an empty one. Without the null test, a flight with no master
        // user would count as one's own whenever no user is signed in.
        description->setIsMaster(!masterUser.isNull() && masterUser == signedInUser);

        const nlohmann::json versions = versionsByGuid.value(guid, nlohmann::json::array());
        if (versions.empty()) {
            // The flight's own values are updated but its versions stay as they were. The recorded
            // error also keeps the old release id, while the remaining flights are still handled.
            recordError(OVUtilities::errorWithText(OVLocalizedString("No briefing versions")));
            continue;
        }
        updateBriefingVersions(versions, briefing, description);
        // Must follow updateBriefingVersions, as assignDefinition goes through the versions linked
        // to the flight. If the definition is not stored, the links stay as they are.
        if (BriefingDefinition *definition =
                CoreDataHelper::briefingDefinitionForOVID(briefing.value(QStringLiteral("definition_guid")).toString(), child))
            assignDefinition(definition, description);
        selectCurrentBriefing(description);
        // The master role can move between users while a flight is active, so the active state
        // follows it in either direction. Versions in other states are not touched.
        if (Briefing *current = description->currentBriefing()) {
            const bool master = description->isMaster().toBool();
            if (master && current->state() == BriefingState::ActiveNotMaster)
                BriefingStateOperations::changeBriefingState(current, BriefingState::ActiveMaster);
            else if (!master && current->state() == BriefingState::ActiveMaster)
                BriefingStateOperations::changeBriefingState(current, BriefingState::ActiveNotMaster);
        }
    }
    OVError saveError;
    // Saved before the sweep, so the updates are stored even if saving the deletions fails later.
    if (!isCancelled() && !OVPersistency::sharedPersistency()->saveChildContext(child, &saveError))
        recordError(saveError);
    sweepDescriptions(stored, serverGuids);
    if (!isCancelled() && !OVPersistency::sharedPersistency()->saveChildContext(child, &saveError))
        recordError(saveError);
}

// Descriptions the server no longer lists go, unless the crew still needs them: an active,
// finalised or archived current version of a real flight, or any version finalised on the device
// and not uploaded yet (also of a training flight).
void OVBriefingSynchronizer::sweepDescriptions(const QList<BriefingDescription *> &stored, const QStringList &serverGuids)
{
    OVManagedObjectContext *child = childManagedObjectContext();
    for (BriefingDescription *description : stored) {
        if (description->isDeleted())
            continue;
        Briefing *current = description->currentBriefing();
        // The comparison works through the current version, whose ovID is the flight's guid (see
        // mergedVersionDictionary). A flight without a current version, or whose version has no
        // ovID, is left alone.
        if (!current || current->ovID().isEmpty() || serverGuids.contains(current->ovID()))
            continue;
        const std::optional<BriefingState> state = current->state();
        // A version that is merely Ready is not among these, so an unlisted flight nobody has
        // started goes.
        const bool kept = briefingStateIsActive(state) || state == BriefingState::Archived || state == BriefingState::Finalized;
        const bool needed = kept && !current->isTraining();
        if (needed || briefingSyncHoldsUnsentWork(description)) {
            // An unlisted flight does not pass through assignDefinition in this run, so versions
            // without a definition object look theirs up by the stored id here.
            for (Briefing *briefing : description->briefings()) {
                if (!briefing->briefingDefinition())
                    BriefingOperations::assignBriefingDefinitionFromID(briefing);
            }
            continue;
        }
        child->deleteObject(description);
    }
}

void OVBriefingSynchronizer::updateBriefingVersions(const nlohmann::json &versions, const QVariantMap &briefing,
                                                    BriefingDescription *description)
{
    for (const nlohmann::json &version : versions) {
        // The flight's values are merged in first, because a version record does not name
        // airports, flight number or departure.
        Briefing *stored = briefingForVersion(mergedVersionDictionary(briefingVersionDictionary(version), briefing));
        if (!stored)
            continue;
        const QList<Briefing *> held = description->briefings();
        // Compared by guid, so a version already linked to the flight is not added twice.
        const bool linked = std::any_of(held.cbegin(), held.cend(),
                                        [stored](const Briefing *b) { return b->guid() == stored->guid(); });
        if (!linked)
            description->addBriefingsObject(stored);
    }
}

Briefing *OVBriefingSynchronizer::briefingForVersion(const QVariantMap &mergedVersion)
{
    OVManagedObjectContext *child = childManagedObjectContext();
    // Three steps: the version's own guid, then a version of the same flight with the same file
    // hash, and only then a new object. The second step reuses a row stored under another guid, so
    // one package does not end up with two rows.
    Briefing *briefing = CoreDataHelper::briefingForGUID(mergedVersion.value(QStringLiteral("guid")).toString(), child);
    if (!briefing) {
        const QList<Briefing *> same = CoreDataHelper::briefingsWithOVID(
            mergedVersion.value(QStringLiteral("briefing_guid")).toString(),
            mergedVersion.value(QStringLiteral("file_hash")).toString(), child);
        briefing = same.isEmpty() ? nullptr : same.first();
    }
    if (!briefing)
        briefing = Briefing::insertNewObjectInContext(child);
    if (!briefing)
        return nullptr;
    // A copy handed over by another device carries the version's guid but a package of its own,
    // the crew's edits packed in. While that package is on this device the copy keeps it and
    // where it came from, and takes only the server's descriptive values: the server's file
    // name, size and hash would name a package this device does not have. The store's rows call
    // such a copy "service" once they have set its values, so the device it came from counts too.
    const QString ownPackage = BriefingPackage::localPath(briefing);
    const bool fromADevice = briefing->origin_() == QLatin1String("device") || !briefing->receivedFrom_().isEmpty();
    if (fromADevice && !ownPackage.isEmpty() && QFileInfo::exists(ownPackage)) {
        // Put aside before the update, which writes the server's values over them, and set back
        // afterwards.
        const QString hash = briefing->packageHash();
        const qint64 size = briefing->packageSize();
        const QString serverPath = briefing->serverPath();
        BriefingOperations::updateBriefingWithDictionary(briefing, mergedVersion);
        briefing->setPackageHash(hash);
        briefing->setPackageSize(size);
        briefing->setServerPath(serverPath);
        // Returns before the origin is set to "service" and leaves localURL_ alone, so the copy
        // still points to its own package.
        return briefing;
    }
    // Must be read before the update replaces it; the check below needs both hashes.
    const QString oldHash = briefing->packageHash();
    BriefingOperations::updateBriefingWithDictionary(briefing, mergedVersion);
    briefing->setOrigin_(QStringLiteral("service"));
    // A package named by another hash is not this version's: it is fetched again.
    const QString package = BriefingPackage::localPath(briefing);
    // If the hash changes from A to B and no file for B is found, localURL_ is cleared. It stays
    // when B's file is already there, and also when the hash did not change.
    if (!briefing->localURL_().isEmpty() && briefing->packageHash() != oldHash && (package.isEmpty() || !QFileInfo::exists(package)))
        briefing->setLocalURL_(QString());
    return briefing;
}

QVariantMap OVBriefingSynchronizer::mergedVersionDictionary(const QVariantMap &version, const QVariantMap &briefing)
{
    QVariantMap merged = version;
    // ovID is the flight's guid, while "guid" in the same map remains the version's own.
    merged.insert(QStringLiteral("ovID"), briefing.value(QStringLiteral("guid")));
    // FRA and JFK give "FRA - JFK"; with both codes missing the name is just " - ".
    merged.insert(QStringLiteral("displayName"),
                  briefing.value(QStringLiteral("departure_airport_iata")).toString() + QStringLiteral(" - ")
                      + briefing.value(QStringLiteral("arrival_airport_iata")).toString());
    merged.insert(QStringLiteral("flightID"), briefing.value(QStringLiteral("flight_number")));
    const QString departure =
        OVDateFormatter::synchronizerDateFormatter(briefing.value(QStringLiteral("scheduled_departure_at")).toString());
    // Parsed in two steps: the server's text is first brought into the synchronizer's format, then
    // read as a date. If either step fails, the key is left out instead of being set to an invalid
    // date.
    const QDateTime scheduled = departure.isEmpty() ? QDateTime() : OVDateFormatter::synchronizer20DateFormatterCreateDateFromString(departure);
    if (scheduled.isValid())
        merged.insert(QStringLiteral("scheduledTimeOfDeparture"), scheduled);
    // A version refers to its definition by server path. An unknown definition leaves the key out,
    // while a known one without a path sets it to null.
    if (BriefingDefinition *definition = CoreDataHelper::briefingDefinitionForOVID(
            briefing.value(QStringLiteral("definition_guid")).toString(), childManagedObjectContext())) {
        const QString path = definition->serverPath();
        merged.insert(QStringLiteral("briefingDefinitionId"), path.isEmpty() ? QVariant() : QVariant(path));
    }
    return merged;
}

QVariantMap OVBriefingSynchronizer::briefingDictionary(const nlohmann::json &record)
{
    QVariantMap d = briefingSyncStampedRecord(record, false);
    for (const char *key : {"activated_at", "activated_by", "finalized_at", "finalized_by", "state", "status",
                            "finalized_definition_version_guid", "flight_number", "aircraft_registration",
                            "departure_airport_iata", "departure_airport_icao", "arrival_airport_iata",
                            "arrival_airport_icao", "scheduled_departure_at", "scheduled_arrival_at"}) {
        // For example "activated_at" is stored as "activated_At", whereas "flight_number" keeps
        // its spelling. Readers of the map must use the changed form.
        QString name = QString::fromLatin1(key);
        // The activation and finalisation keys are handed on with a capital after the underscore.
        if (name == QLatin1String("activated_at") || name == QLatin1String("activated_by")
            || name == QLatin1String("finalized_at") || name == QLatin1String("finalized_by"))
            name[name.indexOf(QLatin1Char('_')) + 1] = name[name.indexOf(QLatin1Char('_')) + 1].toUpper();
        d.insert(name, briefingSyncString(record, key));
    }
    d.insert(QStringLiteral("definition_guid"), briefingSyncText(record, "definition_guid"));
    d.insert(QStringLiteral("activated_definition_version_guid"), briefingSyncText(record, "activated_definition_version_guid"));
    d.insert(QStringLiteral("master_user_guid"), briefingSyncText(record, "master_user_guid"));
    // master_user may be missing, null or no object at all; the name is then null text.
    const auto master = record.is_object() ? record.find("master_user") : record.end();
    d.insert(QStringLiteral("masterUserName"),
             master != record.end() && master->is_object() ? briefingSyncText(*master, "name") : QString());
    return d;
}

QVariantMap OVBriefingSynchronizer::briefingVersionDictionary(const nlohmann::json &version)
{
    QVariantMap d = briefingSyncStampedRecord(version, true);
    d.insert(QStringLiteral("briefing_guid"), briefingSyncText(version, "briefing_guid"));
    for (const char *key : {"package_type", "revision", "comment", "file_name", "file_hash"})
        d.insert(QString::fromLatin1(key), briefingSyncString(version, key));
    // Read as a number only: a size sent as text, such as "100", is stored as 0.
    d.insert(QStringLiteral("file_size"), briefingSyncInteger(version, "file_size"));
    return d;
}

void OVBriefingSynchronizer::assignDefinition(BriefingDefinition *definition, BriefingDescription *description)
{
    for (Briefing *briefing : description->briefings()) {
        const QList<Briefing *> mergedFrom = briefing->mergedFromBriefings();
        // A merged version takes the definition id of the first version it was merged from,
        // replacing its own.
        if (!mergedFrom.isEmpty())
            briefing->setBriefingDefinitionId(mergedFrom.first()->briefingDefinitionId());
        // Without an id it is unknown which definition the version was made for, so it gets no
        // link.
        if (briefing->briefingDefinitionId().isEmpty())
            continue;
        BriefingDefinition *own = briefing->briefingDefinition();
        // Three cases: no definition yet takes the given one; the same server path stays as it is;
        // another path means the version belongs to a different definition, which is looked up by
        // the version's own id.
        if (!own)
            briefing->setBriefingDefinition(definition);
        else if (own->serverPath() != definition->serverPath())
            BriefingOperations::assignBriefingDefinitionFromID(briefing);
    }
}

void OVBriefingSynchronizer::selectCurrentBriefing(BriefingDescription *description)
{
    Briefing *current = description->currentBriefing();
    // A version in use, or in any state but Ready, stays current even if the server has a newer
    // one; the newer one is archived with the rest. A version without a state counts as not Ready
    // too.
    if (current && current->state() != BriefingState::Ready) {
        archiveNonCurrentBriefings(description);
        return;
    }
    const QList<Briefing *> sorted = BriefingDescriptionOperations::sortedBriefings(description);
    Briefing *newest = nullptr;
    // Searches from the end for the last version that is no update package: with v1, v2 and an
    // update v3, v2 is chosen.
    for (auto it = sorted.crbegin(); it != sorted.crend(); ++it) {
        if (!(*it)->isUUpdate().toBool()) {
            newest = *it;
            break;
        }
    }
    // Only update packages and nothing current: nothing can be shown, so nothing is chosen.
    if (!newest && !current)
        return;
    if (newest && newest != current)
        description->setCurrentBriefing(newest);
    // Goes through currentBriefing again, as the line above may have changed it. With only update
    // packages in the list, this is the former current version.
    BriefingStateOperations::changeBriefingState(description->currentBriefing(), BriefingState::Ready);
    archiveNonCurrentBriefings(description);
}

void OVBriefingSynchronizer::archiveNonCurrentBriefings(BriefingDescription *description)
{
    // The new choice must be set before this runs, since everything but the current version is
    // archived. Both callers make sure there is one; with none, all versions would be archived.
    Briefing *current = description->currentBriefing();
    for (Briefing *briefing : description->briefings()) {
        if (briefing != current)
            BriefingStateOperations::changeBriefingState(briefing, BriefingState::Archived);
    }
}

// ---- Download confirmations --------------------------------------------------------------------

std::optional<OVURLRequest> OVBriefingSynchronizer::confirmationRequestForBriefing(const Briefing *briefing) const
{
    // The guid tells the service which version was downloaded; without it there is nothing to
    // confirm.
    if (!briefing || briefing->guid().isEmpty())
        return std::nullopt;
    const std::optional<QUrl> address = briefingServiceURL({QStringLiteral("Briefings"), QStringLiteral("confirmations")});
    if (!address)
        return std::nullopt;
    // The time of the download, sent only when the item has a valid one.
    const QDateTime updated = briefing->updateDate_();
    std::optional<OVURLRequest> request = confirmationRequest(
        updated.isValid() ? std::optional<QDateTime>(updated) : std::nullopt, QStringLiteral("download"),
        QStringLiteral("briefing_guid"), briefing->ovID().isEmpty() ? QString() : briefing->ovID(), briefing->guid());
    // Both guids go into the request itself, so the address is the same for all confirmations.
    if (request)
        request->setUrl(*address);
    return request;
}

void OVBriefingSynchronizer::confirmDownloadsWithManagedObjectContext(OVManagedObjectContext *context, Handler completion)
{
    if (!completion)
        completion = [](const std::optional<OVError> &) {};
    auto manager = std::make_shared<OVDataTransferManager>();
    // Kept in members so the destructor can cancel the transfers and wait for the context's
    // blocks.
    m_confirmationManager = manager;
    m_confirmationContext = context;
    OVSynchronizerGuard<OVBriefingSynchronizer> guard(this);
    // Set before any operation is appended, so even a very quick pass reports its end.
    manager->setCompletionHandler([guard, completion](const std::optional<OVError> &error) {
        if (const Pass synchronizer = guard.lock())
            synchronizer->setWarning(error);
        OVDispatch::async([completion, error] {
            // The store is saved before the caller hears of the end, so the caller finds the
            // confirmations already written.
            OVPersistency::sharedPersistency()->saveContext();
            completion(error);
        });
    });
    // A pass that sends nothing completes here, in place of the manager, which would otherwise
    // never finish; unless the manager has completed already (the synchronizer's end cancels it).
    const auto completeUnsent = [manager, completion] {
        // Whoever takes the completion first reports the end; the other side then gets false and
        // stays silent.
        if (manager->takeCompletion())
            completion(std::nullopt);
    };
    if (!context) {
        completeUnsent();
        return;
    }
    context->performBlock([guard, context, manager, completeUnsent] {
        // Taken once for the requests' making: the destructor waits for it.
        const Pass synchronizer = guard.lock();
        if (!synchronizer) {
            completeUnsent();
            return;
        }
        QList<std::shared_ptr<OVDataTransferOperation>> operations;
        for (Briefing *briefing : CoreDataHelper::briefingsAreDownloadedNotConfirmed(context)) {
            const std::optional<OVURLRequest> request = synchronizer->confirmationRequestForBriefing(briefing);
            // A briefing that gets no request is skipped and does not hold up the others.
            if (!request)
                continue;
            // The id outlives the object: the briefing may be deleted while its confirmation is
            // under way, and the answer is then ignored.
            const OVManagedObjectID id = briefing->objectID();
            auto operation = std::make_shared<OVRequestOperation>(manager->session());
            operation->createDataTask(*request, [guard, context, id](const OVResponse &response) {
                // Handled before the operation ends, so the pass completes after every answer.
                context->performBlockAndWait([guard, context, id, response] {
                    Briefing *answered = static_cast<Briefing *>(context->existingObjectWithID(id));
                    const Pass answeredTo = guard.lock();
                    if (answeredTo && answered)
                        answeredTo->handleConfirmation(answered, context, response);
                });
            });
            operations.append(operation);
        }
        if (operations.isEmpty()) {
            completeUnsent();
            return;
        }
        // Appended together, so the pass cannot end after the first answer while others are still
        // to be queued.
        manager->appendOperations(operations);
    });
}

void OVBriefingSynchronizer::handleConfirmation(Briefing *briefing, OVManagedObjectContext *context, const OVResponse &response)
{
    const QString prefix = QStringLiteral("Download of briefing ") + briefingSyncConfirmationName(briefing);
    // Checked in two stages: first the response as such, then the body. Surrounding blanks and
    // letter case do not matter, so " True" followed by a line end confirms, while an empty body
    // or "false" does not.
    OVResponse validated = response;
    QString message;
    if (const std::optional<OVError> error = validated.validate()) {
        message = prefix + QStringLiteral(" could not be confirmed. Error: ") + error->description();
    } else if (response.data().value_or(QByteArray()).trimmed().compare("true", Qt::CaseInsensitive) == 0) {
        // The service accepts a confirmation with the bare answer true; nothing else confirms.
        briefing->setDownloadConfirmed(OVClock::now());
        // Two saves in this order: the briefing's own context first, then the shared store, which
        // can only write what the first save has passed on.
        CoreDataHelper::saveContext(context);
        OVPersistency::sharedPersistency()->saveContext();
        return;
    } else {
        message = prefix + QStringLiteral(" could not be confirmed. Did not find TRUE in body");
    }
    // The confirmation date stays unset, so the briefing is not marked as confirmed. The message
    // goes to the log and into the synchronizer's error.
    OVLog::error(message);
    recordError(OVUtilities::errorWithTitle(OVLocalizedString("Briefing Download Error"), message, -1));
}

// ---- Server-change role ------------------------------------------------------------------------

std::optional<OVError> OVBriefingSynchronizer::parseMetadata(const QByteArray &data, const ProgressHandler &)
{
    OVError ignored;
    // The parser's own message is dropped and the caller gets one general text for any unreadable
    // document.
    const std::optional<nlohmann::json> document = parseMetadataJSON(data, &ignored);
    if (!document)
        return OVUtilities::errorWithTitle(OVLocalizedString("Read Metadata Error"),
                                           OVLocalizedString("JSON file could not be parsed"), -1);
    // A readable document without a briefings list is no error; the former count is then kept.
    if (const nlohmann::json *briefings = briefingSyncList(*document, "briefings"))
        countNewBriefings(*briefings);
    return std::nullopt;
}

void OVBriefingSynchronizer::countNewBriefings(const nlohmann::json &briefings)
{
    m_newBriefingCount = 0;
    QSet<QString> held;
    // The held guids are gathered into a set once, so each server version below costs one lookup
    // instead of a search through the store.
    for (const Briefing *briefing : CoreDataHelper::allBriefingsInManagedObjectContext(childManagedObjectContext())) {
        if (isCancelled())
            return;
        if (!briefing->guid().isEmpty())
            held.insert(briefing->guid());
    }
    qint64 count = 0;
    for (const nlohmann::json &record : briefings) {
        const nlohmann::json *versions = briefingSyncList(record, "versions");
        if (!versions)
            continue;
        for (const nlohmann::json &version : *versions) {
            if (isCancelled())
                return;
            // Counts versions, not flights: a flight with three versions of which one is held adds
            // 2. A version without a guid counts as new, since empty guids are not in the set.
            if (!held.contains(briefingSyncText(version, "guid")))
                ++count;
        }
    }
    // Written only after a complete count. A cancelled one leaves the member at 0 and the stored
    // preference as it was.
    m_newBriefingCount = count;
    OVPreferences::sharedInstance()->setCheckServerStatusNewBriefingCount(count);
}

std::optional<qint64> OVBriefingSynchronizer::newContentBriefingForCheckChangesResponse(const std::optional<QByteArray> &data)
{
    if (!data)
        return 0;
    // The bytes are compared exactly: "true" gives 1, while "True" or "true" with a line end gives
    // nullopt. A missing answer counts as nothing new.
    if (*data == "true")
        return 1;
    if (*data == "false")
        return 0;
    return std::nullopt;
}
