#include "documentation/sync/OVDocumentReadConfirmationsSync.h"

#include "core/OVDateFormatter.h"
#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "documentation/sync/OVDocumentSynchronizer.h"
#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/OVPersistency.h"
#include "network/OVRequestBuilder.h"
#include "network/OVRequestManager.h"
#include "network/OVResponse.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"

#include <QJsonDocument>
#include <QPointer>
#include <nlohmann/json.hpp>

OVDocumentReadConfirmationsSync::OVDocumentReadConfirmationsSync(OVDocumentSynchronizer &synchronizer) : m_synchronizer(synchronizer) {}

OVDocumentReadConfirmationsSync::~OVDocumentReadConfirmationsSync() = default;

void OVDocumentReadConfirmationsSync::keepManager(const std::shared_ptr<OVDataTransferManager> &manager)
{
    QMutexLocker locker(&m_mutex);
    m_manager = manager;
}

std::optional<QUrl> OVDocumentReadConfirmationsSync::confirmationsURL()
{
    const std::optional<QUrl> service = OVSynchronizer::moduleServiceURL(QStringLiteral("document"));
    if (!service)
        return std::nullopt;
    return OVRequestBuilder::urlByAppendingPathSegments(*service, QStringLiteral("confirmations"));
}

std::optional<OVURLRequest> OVDocumentReadConfirmationsSync::request(DocumentVersion *version, const std::optional<QUrl> &address)
{
    if (!version || !address)
        return std::nullopt;
    Document *document = version->document();
    if (!document)
        return std::nullopt;
    const QDateTime confirmed = version->localConfirmationDate();
    std::optional<OVURLRequest> request =
        OVSynchronizer::confirmationRequest(confirmed.isValid() ? std::optional<QDateTime>(confirmed) : std::nullopt,
                                            QStringLiteral("read"), QStringLiteral("document_guid"), document->fileID(),
                                            version->ovUIID());
    if (request)
        request->setUrl(*address);
    return request;
}

void OVDocumentReadConfirmationsSync::update(ErrorCompletion completion)
{
    const std::optional<QUrl> address = confirmationsURL();
    std::optional<OVURLRequest> request = m_synchronizer.OVSynchronizer::baseRequest();
    if (!address || !request || OVPreferences::sharedInstance()->accessToken().isEmpty()) {
        // Nothing can be asked: the versions keep what they know.
        OVDispatch::asyncGlobal([completion] {
            if (completion)
                completion(std::nullopt);
        });
        return;
    }
    request->setHttpMethod(QStringLiteral("GET"));
    request->setUrl(*address);
    auto manager = std::make_shared<OVRequestManager>();
    keepManager(manager);
    OVSynchronizerGuard<OVDocumentSynchronizer> guard(&m_synchronizer);
    manager->addWithRequest(*request, [guard, completion](const OVResponse &answer) {
        auto done = [completion](const std::optional<OVError> &error) {
            if (completion)
                completion(error);
        };
        // On the transfer's thread: taken once, and the synchronizer's destructor waits for it.
        const OVSynchronizerPass<OVDocumentSynchronizer> synchronizer = guard.lock();
        if (!synchronizer) {
            done(OVUtilities::errorWithText(OVLocalizedString("Cancelled")));
            return;
        }
        OVResponse response = answer;
        if (const std::optional<OVError> error = response.validate()) {
            synchronizer->setError(error);
            done(error);
            return;
        }
        if (!response.data()) {
            const OVError error = OVUtilities::errorWithTitle(OVLocalizedString("Document Confirmation Error"),
                                                              OVLocalizedString("Document could not be confirmed."));
            synchronizer->setError(error);
            done(error);
            return;
        }
        bool notJSON = false;
        const std::optional<QList<QJsonObject>> records = synchronizer->readConfirmations(*response.data(), &notJSON);
        if (!records) {
            done(notJSON ? synchronizer->error() : std::nullopt);
            return;
        }
        synchronizer->applyConfirmations(*records, done);
    });
}

std::optional<QList<QJsonObject>> OVDocumentReadConfirmationsSync::read(const QByteArray &body, bool *notJSON)
{
    // Nesting deeper than any answer of the service's is refused before it is built: each record is
    // copied out by writing it again, a walk as deep as the record.
    const bool nestedTooDeeply = !OVUtilities::jsonNestingWithin(body, OVSynchronizer::metadataDepthLimit);
    const nlohmann::json document =
        nestedTooDeeply ? nlohmann::json(nlohmann::json::value_t::discarded) : nlohmann::json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (document.is_discarded()) {
        m_synchronizer.setError(OVUtilities::errorWithTitle(OVLocalizedString("Document Confirmation Error"),
                                             nestedTooDeeply ? OVLocalizedString("The confirmations are nested too deeply")
                                                             : OVLocalizedString("The confirmations are not valid JSON")));
        if (notJSON)
            *notJSON = true;
        return std::nullopt;
    }
    if (!document.is_object() || !document.contains("confirmations"))
        return std::nullopt;
    QList<QJsonObject> result;
    const nlohmann::json &list = document.at("confirmations");
    if (!list.is_array())
        return result;
    for (const nlohmann::json &record : list) {
        if (!record.is_object())
            continue;
        const auto confirmed = record.find("confirmed_at");
        const auto type = record.find("type");
        if (confirmed == record.end() || !confirmed->is_string() || type == record.end() || !type->is_string()
            || type->get<std::string>() != "read")
            continue;
        result.append(QJsonDocument::fromJson(QByteArray::fromStdString(record.dump())).object());
    }
    return result;
}

void OVDocumentReadConfirmationsSync::mergeConfirmationDate(DocumentVersion *version, const QDateTime &date)
{
    if (!version->localConfirmationDate().isValid()) {
        version->setConfirmationDate(date);
        version->setLocalConfirmationDate(date);
        version->setConfirmationPending(false);
    } else if (version->confirmationPending().toBool()) {
        version->setConfirmationDate(date);
        version->setConfirmationPending(false);
    } else if (version->confirmationDate() != date) {
        version->setConfirmationDate(date);
    }
}

void OVDocumentReadConfirmationsSync::apply(const QList<QJsonObject> &confirmations, ErrorCompletion completion)
{
    OVManagedObjectContext *context = m_synchronizer.childManagedObjectContext();
    context->performBlock([context, confirmations, completion] {
        for (const QJsonObject &record : confirmations) {
            const QJsonValue id = record.value(QStringLiteral("version_guid"));
            const QJsonValue confirmed = record.value(QStringLiteral("confirmed_at"));
            if (!id.isString() || !confirmed.isString())
                continue;
            DocumentVersion *version = CoreDataHelper::versionByOVUIID(id.toString(), context);
            if (!version)
                continue;
            const QDateTime date = OVDateFormatter::synchronizer20DateFormatterCreateDateFromString(
                OVDateFormatter::synchronizerDateFormatter(confirmed.toString()));
            if (!date.isValid())
                continue;
            mergeConfirmationDate(version, date);
        }
        // Into the store at once: a pending flag cleared here must not come back after a restart.
        OVError error;
        if (context->hasChanges() && !OVPersistency::sharedPersistency()->saveChildContext(context, &error))
            OVLog::error(QStringLiteral("[DocSync] saving the read confirmations failed: ") + error.description());
        OVPersistency::sharedPersistency()->saveContext([completion](std::optional<OVError>) {
            if (completion)
                completion(std::nullopt);
        });
    });
}

void OVDocumentReadConfirmationsSync::sendPending(ErrorCompletion completion)
{
    const std::optional<QUrl> address = confirmationsURL();
    OVManagedObjectContext *context = m_synchronizer.childManagedObjectContext();
    OVSynchronizerGuard<OVDocumentSynchronizer> guard(&m_synchronizer);
    context->performBlock([this, guard, context, address, completion] {
        const OVSynchronizerPass<OVDocumentSynchronizer> synchronizer = guard.lock();
        QList<OVURLRequest> requests;
        if (synchronizer && address) {
            for (DocumentVersion *version : CoreDataHelper::confirmedVersions(context)) {
                if (std::optional<OVURLRequest> request = OVDocumentReadConfirmationsSync::request(version, address))
                    requests.append(*request);
            }
        }
        if (requests.isEmpty()) {
            if (completion)
                completion(std::nullopt);
            return;
        }
        // The pending flags stay: the service's confirmations list, read next, clears them for
        // what it accepted. A failure here is only a warning; the next run sends them again.
        auto manager = std::make_shared<OVRequestManager>([guard, completion](const std::optional<OVError> &error) {
            if (error) {
                if (const OVSynchronizerPass<OVDocumentSynchronizer> sent = guard.lock())
                    sent->setWarning(error);
            }
            if (completion)
                completion(std::nullopt);
        });
        keepManager(manager);
        const OVDataTransferManager::BatchHold hold = manager->holdBatchEnd();
        for (const OVURLRequest &request : requests) {
            manager->addWithRequest(request, [guard](const OVResponse &answer) {
                OVResponse response = answer;
                if (const std::optional<OVError> error = response.validate()) {
                    OVLog::error(QStringLiteral("[DocSync] read confirmation not accepted: ") + error->description());
                    if (const OVSynchronizerPass<OVDocumentSynchronizer> sent = guard.lock())
                        sent->setWarning(error);
                }
            });
        }
    });
}
