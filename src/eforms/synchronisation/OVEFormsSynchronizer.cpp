/*
 * Brings the eForm templates in line with the server's list, then uploads and downloads forms,
 * confirms the downloads and reports the end of the run. Parsing matches each listed definition to
 * a record in the child context, gathers these in m_updatedEForms and deletes templates that are
 * no longer listed. A transfer run queues its operations on a manager, whose end leads through the
 * confirmations to a check that sends the finish once. Callbacks arrive on several threads, so
 * m_mutex guards the managers, the upload queue and the run's flags. They also hold a guard
 * instead of a bare pointer, because the synchronizer may be ending.
 */
#include "eforms/synchronisation/OVEFormsSynchronizer.h"

#include "core/OVDateFormatter.h"
#include "core/OVJsonText.h"
#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "eforms/synchronisation/OVEFormsDownloadDelegate.h"
#include "model/CoreDataHelper.h"
#include "model/EReport.h"
#include "model/OVPersistency.h"
#include "network/OVDataTransferManager.h"
#include "network/OVRequestBuilder.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"

#include <QDir>
#include <QPointer>
#include <QSet>
#include <QUrlQuery>
#include <nlohmann/json.hpp>

namespace {

// A JSON string, else empty.
QString eFormsSyncString(const nlohmann::json &record, const char *key)
{
    // A value of another type, such as 42 or null, counts as missing; reading it as a string would
    // throw.
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QStringLiteral("");
}

} // namespace

OVEFormsSynchronizer::OVEFormsSynchronizer(QObject *parent) : OVSynchronizer(parent) {}

OVEFormsSynchronizer::~OVEFormsSynchronizer()
{
    // The transfers' and confirmations' callbacks read this synchronizer's members, on transfer
    // threads and context queues: from here on none starts, what is on its way is cancelled, and
    // those already running end before any member goes. The downloads are checked in the
    // reports' own context, the child context the wait settles.
    beginEnding();
    cancelTransfers();
    waitForCallbacks();
}

std::optional<QUrl> OVEFormsSynchronizer::serverURL() const
{
    return moduleServiceURL(QStringLiteral("eform"));
}

std::optional<QUrl> OVEFormsSynchronizer::serviceURL(const QStringList &segments) const
{
    return moduleServiceURL(QStringLiteral("eform"), segments);
}

QUrl OVEFormsSynchronizer::metadataFileURL() const
{
    return QUrl::fromLocalFile(QDir(OVPathUtilities::orvantaPrivateFolderPath()).filePath(QStringLiteral("eform.json")));
}

// The versions are requested along with the definitions because definitionDictionary takes the
// file details from the newest version.
std::optional<OVURLRequest> OVEFormsSynchronizer::baseRequest() const
{
    return stateQueryRequest(serviceURL({QStringLiteral("definitions")}),
                             {{QStringLiteral("includeVersions"), QStringLiteral("true")}});
}

// Gives no request when there is no access token or no service address.
std::optional<OVURLRequest> OVEFormsSynchronizer::createCheckChangesRequest() const
{
    const QString token = OVPreferences::sharedInstance()->accessToken();
    const std::optional<QUrl> check = serviceURL({QStringLiteral("changes"), QStringLiteral("check")});
    if (token.isEmpty() || !check)
        return std::nullopt;
    QUrl address = *check;
    // Without a stored release id the question goes out with no starting point.
    const QString since = releaseID();
    if (!since.isEmpty()) {
        QUrlQuery query;
        // QUrlQuery leaves a plus sign as it is, and servers often read that as a space. Encoded
        // beforehand, "a+b" travels as "a%2Bb".
        query.addQueryItem(QStringLiteral("since"), QString::fromLatin1(QUrl::toPercentEncoding(since)));
        address.setQuery(query);
    }
    OVURLRequest request = OVRequestBuilder::getBaseRequestWithToken(token);
    request.setHttpMethod(QStringLiteral("GET"));
    request.setUrl(address);
    return request;
}

// The result is a flag, 1 or 0, not a number of forms. An answer that cannot be read leaves the
// caller's value unchanged.
void OVEFormsSynchronizer::handleCheckChangesResponseData(const std::optional<QByteArray> &data, qint64 *newContentEForms)
{
    const std::optional<bool> changed = moduleChangesAnswer(data);
    if (newContentEForms && changed)
        *newContentEForms = *changed ? 1 : 0;
}

// Flattens one definition and its newest version into the keys that the record is updated from.
// Without a usable version only the id and display name are set, so the creation date and file
// details are absent.
QJsonObject OVEFormsSynchronizer::definitionDictionary(const nlohmann::json &definition)
{
    QJsonObject d;
    d.insert(QStringLiteral("id"), OVJsonText::text(definition, "guid"));
    d.insert(QStringLiteral("displayName"), OVJsonText::text(definition, "display_name"));
    const auto versions = definition.find("versions");
    if (versions == definition.end() || !versions->is_array() || versions->empty())
        return d;
    // The newest version is expected at the end of the sorted list: with versions from January and
    // March, the guid, hash and size of the March one are used.
    const nlohmann::json sorted = sortVersionsByCreatedAt(*versions);
    const nlohmann::json &newest = sorted.back();
    if (!newest.is_object())
        return d;
    d.insert(QStringLiteral("lastVersionId"), OVJsonText::text(newest, "guid"));
    d.insert(QStringLiteral("createdAt"), eFormsSyncString(newest, "created_at"));
    d.insert(QStringLiteral("fileGuid"), eFormsSyncString(newest, "guid"));
    d.insert(QStringLiteral("fileHash"), eFormsSyncString(newest, "file_hash"));
    d.insert(QStringLiteral("sourceFileName"), eFormsSyncString(newest, "file_name"));
    const auto size = newest.find("file_size");
    qint64 bytes = 0;
    if (size != newest.end() && size->is_number()) {
        // The size is read as a double and limited before the cast, since qint64 ends at about
        // 9.22e18 and a larger value would overflow. So 2048.7 becomes 2048, while -5 and 1e19
        // become 0.
        const double value = size->get<double>();
        bytes = value > 0 && value < 9.0e18 ? qint64(value) : 0;
    }
    d.insert(QStringLiteral("fileSize"), double(bytes));
    return d;
}

// Returns an error only when the document or its definitions list is unreadable, and records it
// with setError too. A cancelled parse and a list with some bad entries both return no error.
std::optional<OVError> OVEFormsSynchronizer::parseMetadata(const QByteArray &data, const ProgressHandler &progress)
{
    const OVError unreadable = OVUtilities::errorWithTitle(OVLocalizedString("Read Metadata Error"),
                                                           OVLocalizedString("JSON file could not be parsed"));
    OVError parseError;
    const std::optional<nlohmann::json> document = parseMetadataJSON(data, &parseError);
    if (!document || !document->is_object()) {
        setError(unreadable);
        return unreadable;
    }
    // A list that is missing says nothing about the templates: taking it as empty would delete
    // every one of them. Only an empty list does that.
    const auto definitions = document->find("definitions");
    if (definitions == document->end() || !definitions->is_array()) {
        setError(unreadable);
        return unreadable;
    }
    OVManagedObjectContext *context = childManagedObjectContext();
    // One entry without an id does not stop the others from being updated. It does rule out
    // deletion, because it might stand for a template that is stored here.
    bool clean = true;
    for (const nlohmann::json &definition : *definitions) {
        if (syncState() == OVSyncStateCancelled)
            break;
        if (!definition.is_object() || OVJsonText::text(definition, "guid").isEmpty()) {
            clean = false;
            continue;
        }
        EReport *report = eReportForDefinition(definitionDictionary(definition));
        // Two entries that lead to the same record add it only once.
        if (report && !m_updatedEForms.contains(report))
            m_updatedEForms.append(report);
    }
    // Checked again after the loop, because a cancellation can arrive while the last entry is
    // being handled. It must come before the deletion, which would otherwise work from an
    // incomplete list.
    if (syncState() == OVSyncStateCancelled) {
        // A cancelled parse leaves the templates as they were.
        context->rollback();
        return std::nullopt;
    }
    // Templates are removed only after a list read in full and with no error recorded earlier in
    // the run.
    if (!clean)
        OVLog::error(QStringLiteral("The eForm template list holds entries without an id; no template is removed this time"));
    else if (!error())
        deleteRemovedDefinitions();
    if (progress)
        progress(OVLocalizedString("finished reading eForm metadata"));
    return std::nullopt;
}

// Finds the template by guid and creation date, or inserts a new one. If the stored date is in
// March and the list now says April, a new record is made, and the March one is deleted after a
// clean parse because it is not in m_updatedEForms.
EReport *OVEFormsSynchronizer::eReportForDefinition(const QJsonObject &dictionary)
{
    OVManagedObjectContext *context = childManagedObjectContext();
    const QString guid = dictionary.value(QStringLiteral("id")).toString();
    const QDateTime created = OVDateFormatter::createDateFromString(dictionary.value(QStringLiteral("createdAt")).toString());
    EReport *report = nullptr;
    // Only templates are found again: a filled form keeps the guid of its template.
    for (EReport *candidate : CoreDataHelper::eReportWithGUID(guid, EReport::stateDefinition(), context)) {
        // Two missing dates count as a match, so a definition without versions does not get a new
        // record on every run.
        if (candidate->submittedDate() == created || (!candidate->submittedDate().isValid() && !created.isValid())) {
            report = candidate;
            break;
        }
    }
    if (!report)
        report = EReport::insertNewObjectInContext(context);
    if (report)
        report->updateEReportWithDictionary(dictionary);
    return report;
}

// Must run after the whole list has been handled, since anything not in m_updatedEForms is taken
// as removed. Comparing pointers works because both sides come from the same child context.
// Records in other states, such as filled forms, are kept.
void OVEFormsSynchronizer::deleteRemovedDefinitions()
{
    OVManagedObjectContext *context = childManagedObjectContext();
    const QSet<EReport *> keep(m_updatedEForms.begin(), m_updatedEForms.end());
    for (OVManagedObject *object : CoreDataHelper::getObjectsForEntity(EReport::entityName(), QString(), true, context)) {
        auto *report = static_cast<EReport *>(object);
        if (report->state() == EReport::stateDefinition() && !keep.contains(report) && !report->isDeleted())
            context->deleteObject(report);
    }
}

// The shared pointer is copied under the lock, so the manager stays alive for the caller even if a
// new run replaces it.
std::shared_ptr<OVDataTransferManager> OVEFormsSynchronizer::dataTransferManager() const
{
    QMutexLocker locker(&m_mutex);
    return m_dataTransferManager;
}

std::shared_ptr<OVDataTransferManager> OVEFormsSynchronizer::downloadConfirmationManager() const
{
    QMutexLocker locker(&m_mutex);
    return m_downloadConfirmationManager;
}

QStringList OVEFormsSynchronizer::currentEFormUploadQueue() const
{
    QMutexLocker locker(&m_mutex);
    return m_currentEFormUploadQueue;
}

qsizetype OVEFormsSynchronizer::runningDownloads() const
{
    QMutexLocker locker(&m_mutex);
    return m_downloadsDictionary.size();
}

// Starts a transfer run. The operations are built inside the child context's block because they
// come from its records, and the manager's callback later continues in transferRunFinished.
void OVEFormsSynchronizer::transferEForms()
{
    OVSynchronizerGuard<OVEFormsSynchronizer> guard(this);
    auto manager = std::make_shared<OVDataTransferManager>([guard](const std::optional<OVError> &error) {
        if (const Pass synchronizer = guard.lock())
            synchronizer->transferRunFinished(error);
    });
    {
        // The run's state is reset before any operation is queued; done later, it could erase the
        // end of a very short run. Storing the manager here also lets cancelTransfers reach it.
        QMutexLocker locker(&m_mutex);
        m_dataTransferManager = manager;
        m_transferRunEnded = false;
        m_firstCallsAnswered.clear();
    }
    // Each run may send one finish, so the mark left by the previous run is cleared.
    m_finishSent = false;
    OVManagedObjectContext *context = childManagedObjectContext();
    context->performBlock([guard, manager] {
        // Taken once for the whole block: the destructor waits for it.
        const Pass synchronizer = guard.lock();
        if (!synchronizer)
            return;
        QList<std::shared_ptr<OVDataTransferOperation>> operations;
        // Uploads are placed ahead of downloads in the list given to the manager.
        for (const std::shared_ptr<OVDataUploadOperation> &operation : synchronizer->uploadOperations())
            operations.append(operation);
        for (const std::shared_ptr<OVDownloadOperation> &operation : synchronizer->downloadOperations())
            operations.append(operation);
        if (!operations.isEmpty()) {
            manager->appendOperations(operations);
            return;
        }
        // Nothing to send or fetch: straight to the confirmations.
        synchronizer->confirmDownloads([guard](const std::optional<OVError> &) {
            OVDispatch::async([guard] {
                if (!guard)
                    return;
                guard->childManagedObjectContext()->performBlock([guard] {
                    const Pass confirmed = guard.lock();
                    if (!confirmed)
                        return;
                    {
                        // No operation was queued, so the run is marked as ended here instead of
                        // in transferRunFinished. An error from the confirmations does not hold up
                        // the finish.
                        QMutexLocker locker(&confirmed->m_mutex);
                        confirmed->m_transferRunEnded = true;
                    }
                    confirmed->finishRunIfDone();
                });
            });
        });
    });
}

void OVEFormsSynchronizer::transferRunFinished(const std::optional<OVError> &error)
{
    // A new error replaces the old one, but a run that ends without an error does not wipe out one
    // recorded earlier, for example while reading the metadata.
    if (error || !this->error())
        setError(error);
    OVSynchronizerGuard<OVEFormsSynchronizer> guard(this);
    auto end = [guard] {
        if (!guard)
            return;
        // The shared store is saved before the finish can go out, so whoever receives it works
        // with stored data.
        OVPersistency::sharedPersistency()->saveContext();
        guard->childManagedObjectContext()->performBlock([guard] {
            const Pass synchronizer = guard.lock();
            if (!synchronizer)
                return;
            {
                QMutexLocker locker(&synchronizer->m_mutex);
                synchronizer->m_transferRunEnded = true;
                // An eForm whose first call never ran (the run was stopped) is no longer on its way.
                QStringList kept;
                // With A and B queued and only A answered, A stays and the run waits until it
                // leaves the queue. B is dropped, since otherwise the queue would never become
                // empty and no finish would be sent.
                for (const QString &id : std::as_const(synchronizer->m_currentEFormUploadQueue)) {
                    if (synchronizer->m_firstCallsAnswered.contains(id))
                        kept.append(id);
                }
                synchronizer->m_currentEFormUploadQueue = kept;
            }
            synchronizer->finishRunIfDone();
        });
    };
    OVDispatch::async([guard, end] {
        if (!guard)
            return;
        // A cancelled run skips the confirmations but still goes through the same ending, so the
        // finish is sent after a stop too.
        if (guard->syncState() == OVSyncStateCancelled) {
            end();
            return;
        }
        guard->confirmDownloads([end](const std::optional<OVError> &) { OVDispatch::async(end); });
    });
}

// The run is over when the transfers have ended and no upload is still on its way. Either can come
// last, so this may be called more than once. The lock is released before the finish is sent.
void OVEFormsSynchronizer::finishRunIfDone()
{
    bool done = false;
    {
        QMutexLocker locker(&m_mutex);
        done = m_transferRunEnded && m_currentEFormUploadQueue.isEmpty();
    }
    if (done)
        sendFinish();
}

void OVEFormsSynchronizer::sendFinish()
{
    // The exchange sets the mark and reads the old value in one step, so of two threads arriving
    // together only the first sends the finish.
    if (m_finishSent.exchange(true))
        return;
    OVSynchronizerGuard<OVEFormsSynchronizer> guard(this);
    OVDispatch::async([guard] {
        // The delegate is looked up when the call runs, because it or the synchronizer may be gone
        // by then.
        if (OVEFormsDownloadDelegate *delegate = guard ? guard->downloadDelegate() : nullptr)
            delegate->didFinishDownload();
    });
}

void OVEFormsSynchronizer::stop()
{
    // The state is set before the transfers are cancelled, so the callbacks they trigger already
    // see the cancellation and skip the confirmations.
    setSyncState(OVSyncStateCancelled);
    cancelTransfers();
    OVSynchronizer::stop();
}

// The managers are copied under the lock and cancelled outside it. A cancellation may run
// callbacks that need m_mutex themselves, and holding it here could block them.
void OVEFormsSynchronizer::cancelTransfers()
{
    std::shared_ptr<OVDataTransferManager> transfers;
    std::shared_ptr<OVDataTransferManager> confirmations;
    {
        QMutexLocker locker(&m_mutex);
        transfers = m_dataTransferManager;
        confirmations = m_downloadConfirmationManager;
    }
    if (transfers)
        transfers->cancelAll();
    if (confirmations)
        confirmations->cancelAll();
}
