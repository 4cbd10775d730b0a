#include "sync/OVEnvironmentSynchronizer.h"

#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "network/OVRequestBuilder.h"
#include "network/OVRequestManager.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVPreferences.h"
#include "sync/OVEnvironmentVars.h"
#include "sync/OVServerStatus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <nlohmann/json.hpp>

namespace {

const char *const OVEnvironmentSynchronizerGroupsAdapter = "EnvironmentGroups";

std::optional<QUrl> ovEnvironmentSynchronizerServiceURL(const QString &service, const QString &path,
                                                         const QList<QPair<QString, QString>> &query)
{
    const QUrl server(OVPreferences::sharedInstance()->lastValidServerUrl());
    if (server.isEmpty() || !server.isValid() || server.host().isEmpty())
        return std::nullopt;
    const std::optional<QUrl> host = OVRequestBuilder().prependServiceName(service, server);
    if (!host)
        return std::nullopt;
    const std::optional<QUrl> address = OVRequestBuilder::urlByAppendingPathSegments(*host, path);
    if (!address)
        return std::nullopt;
    return query.isEmpty() ? address : OVSynchronizer::url(*address, query);
}

std::optional<OVURLRequest> ovEnvironmentSynchronizerGet(const std::optional<QUrl> &url)
{
    if (!url)
        return std::nullopt;
    OVURLRequest request = OVRequestBuilder::getBaseRequestWithToken(OVPreferences::sharedInstance()->accessToken());
    request.setHttpMethod(QStringLiteral("GET"));
    request.setUrl(*url);
    return request;
}

QString ovEnvironmentSynchronizerState()
{
    return OVPreferences::sharedInstance()->isTesting() ? QStringLiteral("test|prod") : QStringLiteral("prod");
}

OVError ovEnvironmentSynchronizerRequestError()
{
    return OVUtilities::errorWithText(OVLocalizedString("Cannot create request"));
}

// The body of an answer that succeeded; none, and the error, for a failed exchange or an error
// status (whose body describes the error, never the data).
std::optional<QByteArray> ovEnvironmentSynchronizerBody(OVResponse response, std::optional<OVError> &error)
{
    error = response.validate();
    if (error)
        return std::nullopt;
    return response.data().value_or(QByteArray());
}

// What one run shares between its answers; the adapter answers come one at a time (one manager,
// width 1), the lock only keeps the compiler and sanitizers honest.
struct OVEnvironmentSynchronizerRun
{
    QString adapterDataPath;
    OVEnvironmentSynchronizer::RunCompletion completion;
    QVariantMap userDict;
    QMutex lock;
    QList<OVError> errors;
    QMap<QString, nlohmann::json> results;
};

void ovEnvironmentSynchronizerAdapterAnswered(const std::shared_ptr<OVEnvironmentSynchronizerRun> &run,
                                              const QString &guid, const QString &name, const OVResponse &response)
{
    std::optional<OVError> failure;
    std::optional<nlohmann::json> result;
    if (const std::optional<QByteArray> body = ovEnvironmentSynchronizerBody(response, failure)) {
        if (!body->isEmpty()) {
            OVError parseError;
            result = OVEnvironmentSynchronizer::saveOrOverrideLocally(*body, guid, name, run->adapterDataPath, &parseError);
            if (!result)
                failure = parseError;
        }
    }
    if (failure) {
        const QString reason = failure->text().isEmpty() ? failure->description() : failure->text();
        const QString text = QStringLiteral("Environment: requesting environment data failed for adapterId: ") + guid
            + QStringLiteral(" name:") + name + QStringLiteral(" with error ") + reason;
        OVLog::error(QStringLiteral("Environment: requesting environment data failed for adapterId: %1 name:%2 with error %3")
                         .arg(guid, name, failure->description()));
        const OVError error = OVUtilities::appendUnderlyingError(*failure, OVUtilities::errorWithText(text));
        result = OVEnvironmentSynchronizer::getLocalStoredData(guid, name, run->adapterDataPath);
        QMutexLocker locker(&run->lock);
        run->errors.append(error);
    }
    QMutexLocker locker(&run->lock);
    if (result)
        run->results.insert(name, *result);
}

void ovEnvironmentSynchronizerFetchAdapters(const std::shared_ptr<OVEnvironmentSynchronizerRun> &run,
                                            const OVEnvironmentSynchronizer::AdapterMap &adapters)
{
    QList<OVError> requestErrors;
    QList<std::pair<std::pair<QString, QString>, OVURLRequest>> requests;
    for (auto it = adapters.cbegin(); it != adapters.cend(); ++it) {
        const std::optional<OVURLRequest> request = OVEnvironmentSynchronizer::adapterDataRequest(it.key(), it.value());
        if (request)
            requests.append({{it.key(), it.value()}, *request});
        else
            requestErrors.append(ovEnvironmentSynchronizerRequestError());
    }
    const auto finish = [run, requestErrors](const std::optional<OVError> &) {
        QList<OVError> errors;
        QMap<QString, nlohmann::json> results;
        {
            QMutexLocker locker(&run->lock);
            errors = requestErrors + run->errors;
            results = run->results;
        }
        OVEnvironmentSynchronizer::saveEnvironmentVars(results, run->userDict);
        run->completion(errors, std::nullopt);
    };
    if (requests.isEmpty()) {
        finish(std::nullopt);
        return;
    }
    // One manager for all adapters: their answers come one at a time, in the order added.
    // Appended in one go, so the manager's end waits for every one of them.
    auto manager = std::make_shared<OVRequestManager>(finish);
    QList<std::shared_ptr<OVDataTransferOperation>> operations;
    for (const auto &[adapter, request] : std::as_const(requests)) {
        const QString guid = adapter.first;
        const QString name = adapter.second;
        auto operation = std::make_shared<OVRequestOperation>(manager->session());
        operation->createDataTask(request, [run, guid, name](const OVResponse &response) {
            ovEnvironmentSynchronizerAdapterAnswered(run, guid, name, response);
        });
        operations.append(operation);
    }
    manager->appendOperations(operations);
}

void ovEnvironmentSynchronizerFetchUser(const std::shared_ptr<OVEnvironmentSynchronizerRun> &run,
                                        const OVEnvironmentSynchronizer::AdapterMap &adapters)
{
    if (OVPreferences::sharedInstance()->signedInUserGUID().isEmpty()) {
        run->completion({}, OVUtilities::errorWithText(OVLocalizedString("User GUID is not set")));
        return;
    }
    const std::optional<OVURLRequest> request = OVEnvironmentSynchronizer::userDetailsRequest();
    if (!request) {
        run->completion({}, ovEnvironmentSynchronizerRequestError());
        return;
    }
    auto manager = std::make_shared<OVRequestManager>();
    manager->addWithRequest(*request, [run, adapters](const OVResponse &response) {
        std::optional<OVError> failure;
        const std::optional<QByteArray> body = ovEnvironmentSynchronizerBody(response, failure);
        if (!body) {
            run->completion({}, failure);
            return;
        }
        run->userDict = OVEnvironmentSynchronizer::extractUserDict(*body);
        OVEnvironmentSynchronizer::removeObsoleteAdapterFolders(adapters.keys(), run->adapterDataPath);
        ovEnvironmentSynchronizerFetchAdapters(run, adapters);
    });
}

}

OVEnvironmentSynchronizer::OVEnvironmentSynchronizer(QObject *parent)
    : OVSynchronizer(parent), m_adapterDataPath(OVEnvironmentVars::adapterDataPath())
{
    if (!QFileInfo::exists(m_adapterDataPath) && !QDir().mkpath(m_adapterDataPath))
        OVLog::error(QStringLiteral("There was an error: cannot create %1, creating path or the path is already exists!")
                         .arg(m_adapterDataPath));
}

void OVEnvironmentSynchronizer::synchronizeWithCompletion(RunCompletion completion)
{
    auto run = std::make_shared<OVEnvironmentSynchronizerRun>();
    run->adapterDataPath = m_adapterDataPath;
    run->completion = std::move(completion);
    const std::optional<OVURLRequest> request = adapterListRequest();
    if (!request) {
        run->completion({}, ovEnvironmentSynchronizerRequestError());
        return;
    }
    auto manager = std::make_shared<OVRequestManager>();
    manager->addWithRequest(*request, [run](const OVResponse &response) {
        std::optional<OVError> failure;
        const std::optional<QByteArray> body = ovEnvironmentSynchronizerBody(response, failure);
        if (!body) {
            OVLog::error(QStringLiteral("Environment: cloud not fetch adapter ids %1").arg(failure ? failure->description() : QString()));
            run->completion({}, failure);
            return;
        }
        const AdapterMap adapters = parseAdapterList(*body);
        if (adapters.isEmpty()) {
            saveEnvironmentVars({}, {});
            run->completion({}, std::nullopt);
            return;
        }
        ovEnvironmentSynchronizerFetchUser(run, adapters);
    });
}

void OVEnvironmentSynchronizer::handleCheckChangesResponseData(const std::optional<QByteArray> &data, OVServerStatus &status)
{
    if (!data) {
        status.setNewContentEnvironment(0);
        return;
    }
    if (*data == "true")
        status.setNewContentEnvironment(1);
    else if (*data == "false")
        status.setNewContentEnvironment(0);
}

// ---- Requests

std::optional<OVURLRequest> OVEnvironmentSynchronizer::adapterListRequest()
{
    return ovEnvironmentSynchronizerGet(ovEnvironmentSynchronizerServiceURL(
        QStringLiteral("environment"), QStringLiteral("adapters"), {{QStringLiteral("state"), ovEnvironmentSynchronizerState()}}));
}

std::optional<OVURLRequest> OVEnvironmentSynchronizer::userDetailsRequest()
{
    return ovEnvironmentSynchronizerGet(ovEnvironmentSynchronizerServiceURL(QStringLiteral("identity"), QStringLiteral("users/me"), {}));
}

std::optional<OVURLRequest> OVEnvironmentSynchronizer::adapterDataRequest(const QString &guid, const QString &name)
{
    if (!isAcceptableAdapter(guid, name))
        return std::nullopt;
    QString config;
    const QString token = OVPreferences::sharedInstance()->accessToken();
    if (name == QLatin1String(OVEnvironmentSynchronizerGroupsAdapter) && !token.isEmpty())
        config = QString::fromLatin1(token.toUtf8().toBase64());
    return ovEnvironmentSynchronizerGet(ovEnvironmentSynchronizerServiceURL(
        QStringLiteral("environment"), QStringLiteral("adapters/") + guid + QStringLiteral("/data"),
        {{QStringLiteral("config"), config}, {QStringLiteral("state"), ovEnvironmentSynchronizerState()}}));
}

// ---- Answers

bool OVEnvironmentSynchronizer::isAcceptableAdapter(const QString &guid, const QString &name, OVError *error)
{
    // Both become file names: the GUID a folder, the name a file in it.
    for (const QString &part : {guid, name}) {
        if (part.size() > maximumAdapterNameLength || !OVSafePath::isSafeComponent(part)
            || !OVSafePath::isSafeComponent(part + QStringLiteral(".json")))
            return OVError::fail(error, OVUtilities::errorWithText(OVLocalizedString("Environment adapter not accepted: %1")
                                                                        .arg(part.left(maximumAdapterNameLength))));
    }
    return true;
}

OVEnvironmentSynchronizer::AdapterMap OVEnvironmentSynchronizer::parseAdapterList(const QByteArray &data)
{
    AdapterMap adapters;
    const std::optional<nlohmann::json> json = parseMetadataJSON(data, nullptr);
    if (!json || !json->is_object())
        return adapters;
    const auto list = json->find("adapters");
    if (list == json->end() || !list->is_array())
        return adapters;
    for (const nlohmann::json &entry : *list) {
        if (!entry.is_object())
            continue;
        const auto guid = entry.find("guid");
        const auto name = entry.find("name");
        if (guid == entry.end() || name == entry.end() || !guid->is_string() || !name->is_string())
            continue;
        const QString guidText = QString::fromStdString(guid->get<std::string>());
        const QString nameText = QString::fromStdString(name->get<std::string>());
        OVError refusal;
        if (!isAcceptableAdapter(guidText, nameText, &refusal)) {
            OVLog::error(QStringLiteral("Environment: adapter refused: %1").arg(refusal.text()));
            continue;
        }
        if (!adapters.contains(guidText) && adapters.size() >= maximumAdapterCount) {
            OVLog::error(QStringLiteral("Environment: more than %1 adapters, the rest is ignored").arg(maximumAdapterCount));
            break;
        }
        adapters.insert(guidText, nameText);
    }
    return adapters;
}

QVariantMap OVEnvironmentSynchronizer::extractUserDict(const QByteArray &data)
{
    OVError error;
    const std::optional<nlohmann::json> json = parseMetadataJSON(data, &error);
    if (!json) {
        OVLog::error(QStringLiteral("There was an error: %1, convert user data to dictionary.").arg(error.description()));
        return {};
    }
    if (!json->is_object())
        return {};
    return {{QStringLiteral("User"), OVEnvironmentVars::variantFromJSON(*json)}};
}

// ---- Files

std::optional<nlohmann::json> OVEnvironmentSynchronizer::getLocalStoredData(const QString &guid, const QString &name,
                                                                           const QString &path)
{
    if (guid.isEmpty() || !isAcceptableAdapter(guid, name))
        return std::nullopt;
    const QString folder = OVSafePath::childPath(path, guid);
    const QString filePath = folder.isEmpty() ? QString() : OVSafePath::childPath(folder, name + QStringLiteral(".json"));
    if (filePath.isEmpty() || !OVSafePath::isInside(path, filePath))
        return std::nullopt;
    QFile file(filePath);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        OVLog::error(QStringLiteral("There was an error: %1 reading and converting file data to json.").arg(file.errorString()));
        return std::nullopt;
    }
    OVError error;
    const std::optional<nlohmann::json> json = OVEnvironmentVars::parseJSON(file.read(metadataSizeLimit + 1), &error);
    if (!json)
        OVLog::error(QStringLiteral("Error: %1, converting data to Json").arg(error.description()));
    return json;
}

std::optional<nlohmann::json> OVEnvironmentSynchronizer::saveOrOverrideLocally(const QByteArray &data, const QString &guid,
                                                                              const QString &name, const QString &path,
                                                                              OVError *error)
{
    const auto none = [error](const OVError &reason) -> std::optional<nlohmann::json> {
        OVError::fail(error, reason);
        return std::nullopt;
    };
    OVError failure;
    if (!isAcceptableAdapter(guid, name, &failure)) {
        OVLog::error(QStringLiteral("Environment: adapter refused: %1").arg(failure.text()));
        return none(failure);
    }
    // The new body must parse before anything of the old one goes.
    const std::optional<nlohmann::json> json = OVEnvironmentVars::parseJSON(data, &failure);
    if (!json) {
        OVLog::error(QStringLiteral("There was an error: %1, converting Server data to JSON for given Adapter").arg(failure.description()));
        return none(failure);
    }
    const QString folder = OVSafePath::childPath(path, guid);
    const QString filePath = OVSafePath::childPath(folder, name + QStringLiteral(".json"));
    if (!QFileInfo::exists(folder) && !QDir().mkdir(folder)) {
        OVLog::error(QStringLiteral("There was an error: cannot create %1, creating new adapter folder.").arg(guid));
        return json;
    }
    if (!OVSafePath::isInside(path, filePath)) {
        failure = OVUtilities::errorWithText(OVLocalizedString("Environment adapter not accepted: %1").arg(guid));
        OVLog::error(QStringLiteral("Environment: adapter refused: %1").arg(failure.text()));
        return none(failure);
    }
    QSaveFile file(filePath);
    const QByteArray pretty = OVEnvironmentVars::prettyJSON(*json);
    if (!file.open(QIODevice::WriteOnly) || file.write(pretty) != pretty.size() || !file.commit())
        OVLog::error(QStringLiteral("Could not write adapter json with error: %1").arg(file.errorString()));
    return json;
}

void OVEnvironmentSynchronizer::removeObsoleteAdapterFolders(const QStringList &keeping, const QString &path)
{
    QDir folder(path);
    if (!folder.exists()) {
        OVLog::error(QStringLiteral("There was an error %1, reading contents of directory").arg(path));
        return;
    }
    const QFileInfoList entries = folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (keeping.contains(entry.fileName()))
            continue;
        // A link goes as a link: what it points at is not ours.
        const bool removed = entry.isDir() && !entry.isSymLink() ? QDir(entry.filePath()).removeRecursively()
                                                                 : QFile::remove(entry.filePath());
        if (!removed)
            OVLog::error(QStringLiteral("There was an error: cannot remove %1, deleting old folder!").arg(entry.fileName()));
    }
}

bool OVEnvironmentSynchronizer::saveEnvironmentVars(const QMap<QString, nlohmann::json> &adapterData, const QVariantMap &userDict)
{
    nlohmann::json environment = OVEnvironmentVars::jsonFromVariant(userDict);
    if (!environment.is_object())
        environment = nlohmann::json::object();
    for (auto it = adapterData.cbegin(); it != adapterData.cend(); ++it)
        environment[it.key().toStdString()] = it.value();
    const QString filePath = OVPathUtilities::orvantaEnvironmentVarsJSONFilePath();
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    // Written beside and renamed over: a reader sees the old file or the new one, never a part.
    QSaveFile file(filePath);
    const QByteArray pretty = OVEnvironmentVars::prettyJSON(environment);
    return file.open(QIODevice::WriteOnly) && file.write(pretty) == pretty.size() && file.commit();
}
