#pragma once

#include "platform/foundation/OVError.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class OVOperationQueue;

// Decides whether a server address, with a tenant, is a usable server for the generation the
// preferences select, and in its configuring form records the outcome in the preferences (the
// service version, the last valid and the default server URL). Also probes whether an HTTP
// server answers at an address.
//
// Each operation calls its completion exactly once: a second-generation check at once on the
// calling thread, a first-generation check on the worker thread of operationQueue, the probe on
// the URL session's thread.
class OVBackendConnectivity
{
public:
    using CheckCompletion = std::function<void(const std::optional<QUrl> &serverURL,
                                               const std::optional<QString> &serviceVersion,
                                               const std::optional<OVError> &error)>;
    using ConfigureCompletion = std::function<void(const std::optional<QUrl> &serverURL,
                                                   const std::optional<OVError> &error)>;

    OVBackendConnectivity();
    ~OVBackendConnectivity();
    OVBackendConnectivity(const OVBackendConnectivity &) = delete;
    OVBackendConnectivity &operator=(const OVBackendConnectivity &) = delete;

    // The queue of the most recent first-generation check; null before the first.
    OVOperationQueue *operationQueue() const { return m_operationQueue.get(); }

    void checkConnectionWithServerURL(const QUrl &serverURL, const QString &tenant, CheckCompletion completion);
    void configureConnectionWithServerURL(const QUrl &serverURL, const QString &tenant, ConfigureCompletion completion);
    // The preference defaultServerUrl with the current tenant. Without a usable address no check
    // runs and nothing is stored; the completion hears the invalid-address error.
    void configureConnectionWithCompletionHandler(ConfigureCompletion completion);
    // A HEAD request (30 s): true when an HTTP 200 or 405 arrives without a transport error.
    static void checkServerReachable(const QUrl &url, std::function<void(bool reachable)> completion);

    static OVError invalidURLError(const QString &urlText);

private:
    // Earlier queues stay alive until their checks have ended: nothing of an earlier check is
    // cancelled when a new one starts.
    std::shared_ptr<OVOperationQueue> m_operationQueue;
};
