/*
 * Drives briefings through upload, link, finalise and archive on the briefing service, and tells
 * that service which version was activated. Each briefing gets a shared Chain that travels through
 * the callbacks: an answer's guid is checked, the step is recorded on disk, and the next request
 * is then built from the briefing. The on-disk record decides where a later attempt enters the
 * chain, so a step has to be recorded before the next one starts. Any failure goes to
 * Chain::report, which lets the first outcome through and drops later ones. Activation runs apart
 * from the chains and works on strings copied from the briefing.
 */
#include "briefings/sync/OVBriefingSynchronizerUpload.h"

#include "authentication/OVAuthenticationController.h"
#include "briefings/model/BriefingPackage.h"
#include "briefings/model/BriefingStateOperations.h"
#include "briefings/model/OVBriefingUtilities.h"
#include "briefings/sync/OVBriefingSynchronizer.h"
#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "model/Briefing.h"
#include "model/BriefingDefinition.h"
#include "model/CoreDataHelper.h"
#include "network/OVDataTransferManager.h"
#include "network/OVInternetReachability.h"
#include "network/OVRequestBuilder.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrlQuery>
#include <atomic>
#include <nlohmann/json.hpp>

namespace {

OVError briefingUploadError(const QString &text)
{
    return OVUtilities::errorWithTitle(OVLocalizedString("Error"), text, -1);
}

// The reason is appended to one localized prefix, so a request that could not be built reads
// differently from an answer the server refused.
OVError briefingUploadCannotCreate(const QString &why)
{
    return briefingUploadError(OVLocalizedString("Cannot create request") + QStringLiteral(": ") + why);
}

// A manager of one step: forwards only its own cancellation (the steps report their answers).
std::shared_ptr<OVDataTransferManager> briefingUploadManager(std::function<void(const OVError &)> cancelled)
{
    // The completion handler is stored in the manager itself, so it holds a weak pointer; a strong
    // one would form a cycle and the manager would never be freed.
    auto manager = std::make_shared<OVDataTransferManager>();
    std::weak_ptr<OVDataTransferManager> weak = manager;
    manager->setCompletionHandler([weak, cancelled](const std::optional<OVError> &error) {
        const std::shared_ptr<OVDataTransferManager> strong = weak.lock();
        // Errors other than the cancellation are dropped here because the response handler of each
        // operation reports them; forwarding them too would report one failure twice.
        if (error && strong && *error == strong->cancellationError() && cancelled)
            cancelled(*error);
    });
    return manager;
}

// The token is read from the preferences at the moment of the call, so a request should be built
// shortly before it is sent and not kept for later.
OVURLRequest briefingUploadJSONRequest(const QString &method, const QUrl &url, const nlohmann::json &body)
{
    OVURLRequest request = OVRequestBuilder::getBaseRequestWithToken(OVPreferences::sharedInstance()->accessToken());
    request.setHttpMethod(method);
    request.setUrl(url);
    request.setValue(QStringLiteral("application/json"), QStringLiteral("Content-Type"));
    const QByteArray data = QByteArray::fromStdString(body.dump());
    request.setHttpBody(data);
    // The length counts the UTF-8 bytes of the dumped body, not its characters: a comment holding
    // one "é" adds two.
    request.setValue(QString::number(data.size()), QStringLiteral("Content-Length"));
    return request;
}

// The path with its query items, each value percent-encoded; an empty value is still sent ("key=").
std::optional<QUrl> briefingUploadQueryURL(const std::optional<QUrl> &path, const QList<QPair<QString, QString>> &items)
{
    if (!path)
        return std::nullopt;
    QUrlQuery query;
    for (const auto &item : items) {
        // QUrlQuery leaves characters such as "+" as they are and expects delimiters to be encoded
        // already, so the value is encoded first: "a&b+c" becomes "a%26b%2Bc" and stays one value.
        const QString value = QString::fromLatin1(QUrl::toPercentEncoding(item.second));
        // QUrlQuery writes a null value as "key" without the equals sign, so an empty value is
        // replaced by an empty string that is not null, which gives "key=".
        query.addQueryItem(item.first, value.isEmpty() ? QStringLiteral("") : value);
    }
    QUrl url = *path;
    url.setQuery(query);
    return url.isValid() ? std::optional<QUrl>(url) : std::nullopt;
}

QString briefingUploadName(const Briefing *briefing)
{
    const QString name = briefing ? briefing->displayName() : QString();
    return name.isEmpty() ? QStringLiteral("(no name)") : name;
}

} // namespace

// One briefing's way through upload, link, finalise and archive. Its completion is called once.
struct OVBriefingSynchronizerUpload::Chain
{
    // Shared by all callbacks of one briefing through a shared_ptr, so it lives until the last of
    // them is released. The briefing and the context are plain pointers that the chain does not
    // own.
    Briefing *briefing = nullptr;
    OVManagedObjectContext *context = nullptr;
    ProgressHandler progress;
    Completion completion;
    // Atomic because a cancellation and an answer can arrive on different queues at the same time.
    std::atomic<bool> reported{false};

    void report(const std::optional<OVError> &error)
    {
        // exchange sets the flag and returns its old value in one step, so of two simultaneous
        // reports exactly one sees false and goes on to call the completion.
        if (reported.exchange(true))
            return;
        if (error)
            OVLog::error(QStringLiteral("Briefing upload failed (briefing: %1): %2").arg(briefingUploadName(briefing), error->description()));
        if (completion)
            completion(error);
    }
    // Work on the briefing, in its own context.
    void perform(std::function<void()> work) const
    {
        // Without a context, as for a null briefing, the work runs at once on the calling thread.
        if (context)
            context->performBlock(std::move(work));
        else
            work();
    }
};

// The reachability handler is empty because the status is polled when an activation starts. No
// transfer manager exists until an upload or activation creates one, so dataTransferManager() is
// null before that.
OVBriefingSynchronizerUpload::OVBriefingSynchronizerUpload()
    : m_internetReachability(std::make_unique<OVInternetReachability>([](OVInternetReachabilityStatus) {}))
{
}

OVBriefingSynchronizerUpload::~OVBriefingSynchronizerUpload()
{
    m_internetReachability->stopMonitoring();
}

QString OVBriefingSynchronizerUpload::uploadFilePath(const Briefing *briefing)
{
    const QString folder = BriefingPackage::temporaryFolderPath(briefing);
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("workingDir.zip"));
}

QString OVBriefingSynchronizerUpload::uploadFileName(const Briefing *briefing)
{
    return briefing ? OVBriefingUtilities::replaceUWithFInServerPath(briefing->serverPath()) : QString();
}

// The name ends up in the quoted file name field of the multipart header, where a quote or line
// break would end the field early. "a.zip" passes; "dir/a.zip", ".." and an empty name do not.
bool OVBriefingSynchronizerUpload::isPlainFileName(const QString &name)
{
    static const QRegularExpression forbidden(QStringLiteral("[\\x00-\\x1f\\x7f\"/\\\\]"));
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !forbidden.match(name).hasMatch();
}

// Needs m_dataTransferManager, which uploadBriefingWithBriefings sets before calling this; without
// it no request is made. The whole package is read into memory, since it becomes part of the
// request body.
std::optional<OVURLRequest> OVBriefingSynchronizerUpload::fileUploadRequest(Briefing *briefing, OVError *error) const
{
    const QString path = uploadFilePath(briefing);
    QString name = uploadFileName(briefing);
    // A briefing without a server path is sent under the name of its package file,
    // "workingDir.zip". If the path is empty too, the name stays empty and the next check refuses
    // it.
    if (name.isEmpty())
        name = QFileInfo(path).fileName();
    if (!isPlainFileName(name)) {
        OVError::fail(error, briefingUploadCannotCreate(OVLocalizedString("the upload file name \"%1\" is not a plain file name").arg(name)));
        return std::nullopt;
    }
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        OVError::fail(error, briefingUploadError(OVLocalizedString("The package of briefing %1 cannot be read").arg(briefingUploadName(briefing))));
        return std::nullopt;
    }
    const std::optional<QUrl> url = OVBriefingSynchronizer::briefingServiceURL({QStringLiteral("file-upload")});
    if (!url || !m_dataTransferManager) {
        OVError::fail(error, briefingUploadCannotCreate(OVLocalizedString("no briefing service")));
        return std::nullopt;
    }
    std::optional<OVURLRequest> request = m_dataTransferManager->createMultiPartFormDataRequestWithUrl(
        *url, file.readAll(), OVDataTransferManager::mimeType(name), name, {}, error);
    // This request comes from the transfer manager and not from getBaseRequestWithToken like the
    // others, so the bearer token is put in here.
    if (request)
        request->setValue(QStringLiteral("Bearer ") + OVPreferences::sharedInstance()->accessToken(), QStringLiteral("Authorization"));
    return request;
}

std::optional<OVURLRequest> OVBriefingSynchronizerUpload::linkedFileRequest(const Briefing *briefing, const QString &fileGuid,
                                                                          OVError *error)
{
    // The service URL is none for an empty segment, so a briefing whose ovID is empty ends in the
    // error below instead of a request to a path with a gap.
    const std::optional<QUrl> url = briefing ? OVBriefingSynchronizer::briefingServiceURL(
                                                   {QStringLiteral("briefings"), briefing->ovID(), QStringLiteral("versions"),
                                                    QStringLiteral("linked-file")})
                                             : std::nullopt;
    if (!url) {
        OVError::fail(error, briefingUploadCannotCreate(OVLocalizedString("the briefing has no server id")));
        return std::nullopt;
    }
    const nlohmann::json body = {
        {"package_type", briefing->isUUpdate().toBool() ? "update" : "full"},
        {"revision", briefing->revision().toStdString()},
        {"comment", briefing->comment().toStdString()},
        {"file_guid", fileGuid.toStdString()},
    };
    return briefingUploadJSONRequest(QStringLiteral("POST"), *url, body);
}

// Names the version by the briefing's guid, so startLink must have replaced that guid with the one
// from the link answer before this is called. A briefing without a definition sends
// "definitionversionguid=" with no value.
std::optional<OVURLRequest> OVBriefingSynchronizerUpload::finalizeRequest(const Briefing *briefing, OVError *error)
{
    const std::optional<QUrl> path = briefing ? OVBriefingSynchronizer::briefingServiceURL(
                                                    {QStringLiteral("briefings"), briefing->ovID(), QStringLiteral("finalize")})
                                              : std::nullopt;
    const BriefingDefinition *definition = briefing ? briefing->briefingDefinition() : nullptr;
    const std::optional<QUrl> url =
        briefingUploadQueryURL(path, {{QStringLiteral("definitionversionguid"), definition ? definition->versionGuid() : QString()},
                                      {QStringLiteral("briefingversionguid"), briefing->guid()}});
    if (!url) {
        OVError::fail(error, briefingUploadCannotCreate(OVLocalizedString("the briefing has no server id")));
        return std::nullopt;
    }
    nlohmann::json body = nlohmann::json::object();
    // An empty revision is sent as JSON null, unlike in linkedFileRequest, which sends it as an
    // empty string.
    body["revision"] = briefing->revision().isEmpty() ? nlohmann::json(nullptr) : nlohmann::json(briefing->revision().toStdString());
    return briefingUploadJSONRequest(QStringLiteral("PUT"), *url, body);
}

std::optional<OVURLRequest> OVBriefingSynchronizerUpload::activateRequest(const QString &serverID, const QString &briefingVersionGuid,
                                                                        const QString &definitionVersionGuid, OVError *error)
{
    const std::optional<QUrl> path =
        OVBriefingSynchronizer::briefingServiceURL({QStringLiteral("briefings"), serverID, QStringLiteral("activate")});
    // The briefing version is required, because without it the request would not say what to
    // activate. An empty definition version is let through and sent as "definitionversionguid=".
    const std::optional<QUrl> url =
        briefingVersionGuid.isEmpty()
        ? std::nullopt
        : briefingUploadQueryURL(path, {{QStringLiteral("definitionversionguid"), definitionVersionGuid},
                                        {QStringLiteral("briefingversionguid"), briefingVersionGuid}});
    if (!url) {
        OVError::fail(error, briefingUploadCannotCreate(OVLocalizedString("the briefing has no server id or version")));
        return std::nullopt;
    }
    OVURLRequest request = OVRequestBuilder::getBaseRequestWithToken(OVPreferences::sharedInstance()->accessToken());
    request.setHttpMethod(QStringLiteral("PUT"));
    request.setUrl(*url);
    return request;
}

std::optional<OVError> OVBriefingSynchronizerUpload::filterFinalizeError(const std::optional<OVError> &error)
{
    if (!error)
        return std::nullopt;
    // Matches digits in brackets and nothing else, and just the first match counts. "Failed
    // [110209]" is dropped and "[E5] [110209]" as well, since "[E5]" is no number, but "[400] see
    // [110209]" stays an error.
    static const QRegularExpression bracketed(QStringLiteral("\\[[0-9]+\\]"));
    const QRegularExpressionMatch match = bracketed.match(error->text());
    if (match.hasMatch() && match.captured() == QLatin1String(alreadyFinalizedCode))
        return std::nullopt;
    return error;
}

QString OVBriefingSynchronizerUpload::guidInAnswer(const std::optional<QByteArray> &body)
{
    if (!body || body->isEmpty())
        return QString();
    // With exceptions switched off, a body that is not JSON gives a discarded value, which is no
    // object and so leads to an empty guid like any other unusable answer.
    const nlohmann::json json = nlohmann::json::parse(body->constBegin(), body->constEnd(), nullptr, false);
    if (!json.is_object())
        return QString();
    const auto it = json.find("guid");
    return it != json.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

namespace {
// Identifies one finalisation by the time of the briefing's state change, in UTC so that a change
// of the device's time zone does not alter it. A state change one millisecond later already gives
// another key and makes the old record void.
QString briefingUploadFinalisationKey(const Briefing *briefing)
{
    return briefing ? briefing->stateChangeDate().toUTC().toString(Qt::ISODateWithMs) : QString();
}
} // namespace

QString OVBriefingSynchronizerUpload::takenStepsPath(const Briefing *briefing)
{
    // Beside the briefing's temporary folder, not in it: that folder is the viewer's working copy.
    const QString folder = BriefingPackage::temporaryFolderPath(briefing);
    return folder.isEmpty() ? QString() : folder + QStringLiteral(".upload.json");
}

// Every doubt ends in empty steps, which means a fresh upload: no record, a record of another
// finalisation, or content that does not parse.
OVBriefingSynchronizerUpload::TakenSteps OVBriefingSynchronizerUpload::takenSteps(const Briefing *briefing)
{
    QFile file(takenStepsPath(briefing));
    if (!briefing || !file.open(QIODevice::ReadOnly))
        return {};
    // Reads at most 65536 bytes; a longer file is cut off, no longer parses and counts as no
    // record.
    const QJsonObject record = QJsonDocument::fromJson(file.read(64 * 1024)).object();
    // Only for the finalisation it was made for.
    if (record.value(QStringLiteral("finalised_at")).toString() != briefingUploadFinalisationKey(briefing))
        return {};
    return {record.value(QStringLiteral("file_guid")).toString(), record.value(QStringLiteral("version_guid")).toString()};
}

// Replaces the whole record, so a caller that adds the version guid must pass the file guid again.
// Passing two empty guids deletes the record.
void OVBriefingSynchronizerUpload::recordTakenSteps(const Briefing *briefing, const TakenSteps &steps)
{
    const QString path = takenStepsPath(briefing);
    if (path.isEmpty())
        return;
    if (steps.fileGuid.isEmpty() && steps.versionGuid.isEmpty()) {
        QFile::remove(path);
        return;
    }
    // QSaveFile does not create missing folders, so the parent folder is made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and renames it on commit, so an interrupted write
    // leaves the previous record whole.
    QSaveFile file(path);
    const QJsonObject record{{QStringLiteral("finalised_at"), briefingUploadFinalisationKey(briefing)},
                             {QStringLiteral("file_guid"), steps.fileGuid},
                             {QStringLiteral("version_guid"), steps.versionGuid}};
    // A failed write is logged and does not stop the chain; the cost is that a later attempt may
    // repeat a step the server already took.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(record).toJson(QJsonDocument::Compact)) < 0 || !file.commit())
        OVLog::error(QStringLiteral("Could not keep the upload steps of briefing %1: %2").arg(briefingUploadName(briefing), file.errorString()));
}

// The completion comes once per briefing, so three briefings give three calls, in whatever order
// their chains end. A chain enters at finalise, link or upload depending on its record, and one
// that fails does not hold up the others.
void OVBriefingSynchronizerUpload::uploadBriefingWithBriefings(const QList<Briefing *> &briefings, ProgressHandler progress,
                                                               Completion completion)
{
    QList<std::shared_ptr<Chain>> chains;
    for (Briefing *briefing : briefings) {
        auto chain = std::make_shared<Chain>();
        chain->briefing = briefing;
        chain->context = briefing ? briefing->managedObjectContext() : nullptr;
        chain->progress = progress;
        chain->completion = completion;
        chains.append(chain);
    }
    // Cancelling this manager ends every chain that has not reported yet, including those past the
    // upload, whose later steps run on managers of their own; what those steps report afterwards
    // is ignored. The chains must exist before this handler is made, because it copies the list.
    m_dataTransferManager = briefingUploadManager([chains](const OVError &cancelled) {
        for (const std::shared_ptr<Chain> &chain : chains)
            chain->report(cancelled);
    });
    // With no chains there is nothing that could ever report, so the completion is called here
    // directly.
    if (chains.isEmpty()) {
        if (completion)
            completion(std::nullopt);
        return;
    }
    QList<std::shared_ptr<OVDataTransferOperation>> operations;
    for (const std::shared_ptr<Chain> &chain : chains) {
        // A package the server already took for this finalisation is not sent again.
        const TakenSteps taken = takenSteps(chain->briefing);
        // The version guid is tested before the file guid because a record of a linked version
        // holds both; the other order would link the same file a second time.
        if (!taken.versionGuid.isEmpty()) {
            chain->perform([chain, taken] {
                // finalizeRequest reads the version from the briefing, so the recorded guid is set
                // again before it runs.
                chain->briefing->setGuid(taken.versionGuid);
                CoreDataHelper::saveContext(chain->context);
                startFinalize(chain);
            });
            continue;
        }
        if (!taken.fileGuid.isEmpty()) {
            chain->perform([chain, taken] { startLink(chain, taken.fileGuid); });
            continue;
        }
        OVError error;
        const std::optional<OVURLRequest> request = chain->briefing ? fileUploadRequest(chain->briefing, &error) : std::nullopt;
        // A request that cannot be built ends this chain alone; the loop goes on with the
        // remaining briefings.
        if (!request) {
            chain->report(chain->briefing ? error : briefingUploadError(OVLocalizedString("No briefing to upload")));
            continue;
        }
        auto operation = m_dataTransferManager->createUploadOperationWithRequest(
            *request, request->httpBody(), nullptr,
            [chain](qint64 sent, qint64 total, qint64 expected) {
                if (chain->progress)
                    chain->progress(chain->briefing, sent, total, expected);
            },
            [chain](const OVResponse &response) {
                if (response.error()) {
                    chain->report(response.error());
                    return;
                }
                const QString fileGuid = guidInAnswer(response.data());
                // An answer without an error can still lack a guid, and there would then be
                // nothing to link, so this counts as a failure.
                if (fileGuid.isEmpty()) {
                    chain->report(briefingUploadError(
                        OVLocalizedString("The server did not take the package of briefing %1").arg(briefingUploadName(chain->briefing))));
                    return;
                }
                chain->perform([chain, fileGuid] {
                    // Recorded before the link is tried, so that if the link fails the next
                    // attempt starts there with this file guid and the package is not sent again.
                    recordTakenSteps(chain->briefing, {fileGuid, QString()});
                    startLink(chain, fileGuid);
                });
            });
        operations.append(operation);
    }
    // The uploads are handed over together once the loop is done; chains that resumed at a later
    // step have no operation here, so the list can be empty.
    if (!operations.isEmpty())
        m_dataTransferManager->appendOperations(operations);
}

// Reads the briefing to build the request, so callers run it inside Chain::perform. The link gets
// its own manager, whose cancellation also ends in the chain's report.
void OVBriefingSynchronizerUpload::startLink(const std::shared_ptr<Chain> &chain, const QString &fileGuid)
{
    OVError error;
    const std::optional<OVURLRequest> request = linkedFileRequest(chain->briefing, fileGuid, &error);
    if (!request) {
        chain->report(error);
        return;
    }
    auto manager = briefingUploadManager([chain](const OVError &cancelled) { chain->report(cancelled); });
    manager->appendOperation(manager->createUploadOperationWithRequest(
        *request, request->httpBody(), nullptr, nullptr, [chain, fileGuid](const OVResponse &response) {
            if (response.error()) {
                chain->report(response.error());
                return;
            }
            const QString versionGuid = guidInAnswer(response.data());
            if (versionGuid.isEmpty()) {
                // Without the new version's guid the briefing cannot be finalised: nothing is archived.
                chain->report(briefingUploadError(
                    OVLocalizedString("The server did not link the package of briefing %1").arg(briefingUploadName(chain->briefing))));
                return;
            }
            chain->perform([chain, fileGuid, versionGuid] {
                // The guid is saved and the step recorded before the definition is checked, so a
                // failure in that check does not make the next attempt link the file again. The
                // record keeps both guids.
                chain->briefing->setGuid(versionGuid);
                CoreDataHelper::saveContext(chain->context);
                recordTakenSteps(chain->briefing, {fileGuid, versionGuid});
                const BriefingDefinition *definition = chain->briefing->briefingDefinition();
                // finalizeRequest would accept a missing definition version and send it empty, so
                // the chain is stopped here with an error that names the cause.
                if (!definition || definition->versionGuid().isEmpty()) {
                    chain->report(briefingUploadError(OVLocalizedString("Briefing %1 has no definition version and cannot be finalised")
                                                          .arg(briefingUploadName(chain->briefing))));
                    return;
                }
                startFinalize(chain);
            });
        }));
}

// Entered from startLink or directly from a recorded version guid. On failure the record stays on
// disk, so the next attempt begins with this request.
void OVBriefingSynchronizerUpload::startFinalize(const std::shared_ptr<Chain> &chain)
{
    OVError error;
    const std::optional<OVURLRequest> request = finalizeRequest(chain->briefing, &error);
    if (!request) {
        chain->report(error);
        return;
    }
    auto manager = briefingUploadManager([chain](const OVError &cancelled) { chain->report(cancelled); });
    manager->appendOperation(manager->createUploadOperationWithRequest(
        *request, request->httpBody(), nullptr, nullptr, [chain](const OVResponse &response) {
            // An error saying the briefing is already finalised comes back as none and leads on to
            // the archive step. This covers an earlier attempt whose finalise reached the server
            // while its answer was lost.
            if (const std::optional<OVError> error = filterFinalizeError(response.error())) {
                chain->report(error);
                return;
            }
            chain->perform([chain] { archive(chain); });
        }));
}

// Runs in the briefing's context as the last step of a chain. Clearing the record makes a later
// finalisation start from the upload, and the report comes last so that the completion finds the
// briefing already archived.
void OVBriefingSynchronizerUpload::archive(const std::shared_ptr<Chain> &chain)
{
    recordTakenSteps(chain->briefing, {});
    BriefingStateOperations::changeBriefingState(chain->briefing, BriefingState::Archived);
    CoreDataHelper::saveContext(chain->context);
    chain->report(std::nullopt);
}

// The outcome goes to the completion: no connectivity, a token error, a request that cannot be
// built, or the validated answer. The briefing itself is left unchanged.
void OVBriefingSynchronizerUpload::activateBriefingWithBriefing(Briefing *briefing, Completion completion)
{
    // Calling an empty std::function throws, so a do-nothing handler takes its place and the paths
    // below need no check.
    if (!completion)
        completion = [](const std::optional<OVError> &) {};
    m_dataTransferManager = briefingUploadManager([completion](const OVError &cancelled) { completion(cancelled); });
    if (m_internetReachability->status() != OVInternetReachabilityStatus::reachable) {
        completion(OVUtilities::errorWithText(OVLocalizedString("No Internet connectivity")));
        return;
    }
    // The values are copied out of the briefing now, so the callbacks that run later on other
    // queues hold strings and never touch the stored object.
    QString definitionVersion;
    QString briefingVersion;
    QString serverID;
    if (briefing) {
        const BriefingDefinition *definition = briefing->briefingDefinition();
        definitionVersion = definition ? definition->versionGuid() : QString();
        const QList<Briefing *> mergedFrom = briefing->mergedFromBriefings();
        // A merged briefing is activated under the guid of the last briefing it was merged from:
        // merged from A and B, the request names B. The server id still comes from the merged
        // briefing itself.
        briefingVersion = mergedFrom.isEmpty() ? briefing->guid() : mergedFrom.last()->guid();
        serverID = briefing->ovID();
    }
    // Held weakly, so starting another upload or activation, which replaces the manager, lets the
    // old one go unless someone else keeps it. The pending activation then ends with "Cancelled"
    // instead of being sent.
    std::weak_ptr<OVDataTransferManager> manager = m_dataTransferManager;
    OVAuthenticationController::sharedAuthenticationController()->acquireTokenWithCompletionHandler(
        [manager, completion, serverID, briefingVersion, definitionVersion](const std::optional<QString> &,
                                                                            const std::optional<OVError> &tokenError) {
            if (tokenError) {
                completion(tokenError);
                return;
            }
            OVError error;
            // Built after the token step because activateRequest reads the token from the
            // preferences; the token passed to this handler is not used.
            const std::optional<OVURLRequest> request = activateRequest(serverID, briefingVersion, definitionVersion, &error);
            if (!request) {
                completion(error);
                return;
            }
            OVDispatch::async([manager, completion, request] {
                const std::shared_ptr<OVDataTransferManager> strong = manager.lock();
                if (!strong) {
                    completion(OVUtilities::errorWithText(OVLocalizedString("Cancelled")));
                    return;
                }
                strong->addWithRequest(*request, [completion](const OVResponse &response) {
                    // The answer is copied because the handler receives it as const. The result of
                    // validate goes straight to the completion, so none means the server accepted
                    // the activation.
                    OVResponse validated = response;
                    completion(validated.validate());
                });
            });
        });
}
