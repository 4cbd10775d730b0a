#include "network/OVBackendConnectivity.h"

#include "core/OVLocalized.h"
#include "core/OVLocked.h"
#include "core/OVUtilities.h"
#include "network/OVCheckServerOperation.h"
#include "network/OVSessionCredentials.h"
#include "network/OVURLSession.h"
#include "platform/foundation/OVBlockOperation.h"
#include "platform/foundation/OVOperationQueue.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVPreferences.h"

#include <QThreadPool>

namespace {

struct CheckResult
{
    std::optional<QUrl> url;
    std::optional<QString> version;
    std::optional<OVError> error;
};

// The session of the reachability probe; kept for the life of the process.
OVURLSession *probeSession()
{
    static OVURLSession *session = new OVURLSession(nullptr, QStringLiteral("OVBackendConnectivity"));
    return session;
}

}

OVBackendConnectivity::OVBackendConnectivity() = default;

OVBackendConnectivity::~OVBackendConnectivity() = default;

OVError OVBackendConnectivity::invalidURLError(const QString &urlText)
{
    const QString key = QStringLiteral("invalid url ") + urlText;
    return OVUtilities::errorWithText(OVLocalizedString(key));
}

void OVBackendConnectivity::checkConnectionWithServerURL(const QUrl &serverURL, const QString &tenant,
                                                         CheckCompletion completion)
{
    if (!completion)
        completion = [](const std::optional<QUrl> &, const std::optional<QString> &, const std::optional<OVError> &) {};
    if (OVPreferences::sharedInstance()->isOrvanta20()) {
        if (!serverURL.host().isEmpty() && !serverURL.scheme().isEmpty())
            completion(serverURL, std::nullopt, std::nullopt);
        else
            completion(std::nullopt, std::nullopt, invalidURLError(serverURL.toString()));
        return;
    }

    auto queue = std::make_shared<OVOperationQueue>();
    queue->setName(QStringLiteral("OVBackendConnectivity"));
    queue->setMaxConcurrentOperationCount(1);
    m_operationQueue = queue;

    auto result = std::make_shared<OVLocked<CheckResult>>();
    auto check = std::make_shared<OVCheckServerOperation>(
        serverURL, tenant,
        [result](const QUrl &url, const std::optional<QString> &version, const std::optional<OVError> &error) {
            result->setValue({url, version, error});
        });
    // The queue lives until its completion step has run, also when a newer check replaces it;
    // it is let go on a pool thread, never on its own worker, which it would wait for.
    auto holder = std::make_shared<std::shared_ptr<OVOperationQueue>>(queue);
    auto deliver = OVBlockOperation::blockOperationWithBlock([result, completion, holder] {
        if (std::shared_ptr<OVOperationQueue> held = std::move(*holder)) {
            QThreadPool::globalInstance()->start([held] { held->waitUntilAllOperationsAreFinished(); });
        }
        const CheckResult checked = result->value();
        completion(checked.url, checked.version, checked.error);
    });
    deliver->addDependency(check);
    queue->addOperations({check, deliver}, false);
}

void OVBackendConnectivity::configureConnectionWithServerURL(const QUrl &serverURL, const QString &tenant,
                                                             ConfigureCompletion completion)
{
    if (!completion)
        completion = [](const std::optional<QUrl> &, const std::optional<OVError> &) {};
    checkConnectionWithServerURL(serverURL, tenant, [completion](const std::optional<QUrl> &url,
                                                                 const std::optional<QString> &version,
                                                                 const std::optional<OVError> &error) {
        OVPreferences *preferences = OVPreferences::sharedInstance();
        preferences->setBackendVersion(version.value_or(QString(QLatin1String(""))));
        if (!error && url) {
            const QString text = url->toString();
            preferences->setLastValidServerUrl(text);
            preferences->setDefaultServerUrl(text);
            OVLog::info(QStringLiteral("Found a valid server: %1").arg(url->toString(QUrl::RemoveUserInfo)));
            completion(url, std::nullopt);
            return;
        }
        const OVError failure = error.value_or(invalidURLError(url ? url->toString() : QString()));
        preferences->setLastValidServerUrl(QString(QLatin1String("")));
        OVLog::error(QStringLiteral("CheckConnection failed for server: %1  Error: %2")
                         .arg(url ? url->toString(QUrl::RemoveUserInfo) : QString(), failure.description()));
        preferences->setIsOrvanta20(false);
        completion(url, failure);
    });
}

void OVBackendConnectivity::configureConnectionWithCompletionHandler(ConfigureCompletion completion)
{
    const QString text = OVPreferences::sharedInstance()->defaultServerUrl();
    const QUrl url(text);
    if (text.isEmpty() || !url.isValid()) {
        if (!completion)
            return;
        // Callers wait for this answer (the synchronisation's first step): silence would hang them.
        completion(std::nullopt, invalidURLError(text));
        return;
    }
    const QString tenant = OVSessionCredentials::current()->currentTenant();
    configureConnectionWithServerURL(url, tenant, std::move(completion));
}

void OVBackendConnectivity::checkServerReachable(const QUrl &url, std::function<void(bool reachable)> completion)
{
    OVURLRequest request(url, OVURLRequest::CachePolicy::UseProtocolCachePolicy, 30.0);
    request.setHttpMethod(QStringLiteral("HEAD"));
    std::shared_ptr<OVURLSessionTask> task = probeSession()->dataTask(
        request, [completion](const std::optional<QByteArray> &, const std::optional<OVURLResponse> &response,
                              const std::optional<OVError> &error) {
            const bool reachable = !error && response && response->isHTTPResponse()
                && (response->statusCode() == 200 || response->statusCode() == 405);
            if (completion)
                completion(reachable);
        });
    task->resume();
}
