#pragma once

#include "platform/foundation/OVError.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class OVPreferences;
class OVSOAPConnection;

// The first-generation check of the configured server address: asks the SOAP service for its
// version (which decides whether tenant actions are used), recognises a server without that
// service as second-generation, checks the signed-in user, and keeps the address as the last
// valid server URL only when that check succeeds.
//
// The checking calls wait for the server and so run on a worker thread (on the GUI thread they
// fail at once without a request); screens use checkConnectionWithCompletionHandler, which runs
// the check on a worker and answers on the main queue.
class OVConnectivity
{
public:
    static OVConnectivity *sharedConnectivity();

    OVPreferences *preferences() const;

    // The configured address (defaultServerUrl) through formatServerUrl.
    QString serverUrl() const;
    // Drops one trailing "/".
    static QString formatServerUrl(const QString &text);
    static bool validateServerUrl(const QString &text);
    QUrl soapServiceUrlForServer(const QString &server) const;

    std::unique_ptr<OVSOAPConnection> checkBackendVersionForURL(const QString &server);
    // Stores the version found in a GetServiceVersion reply; nothing when there is none.
    void handleBackendVersionForData(const QByteArray &data);
    std::unique_ptr<OVSOAPConnection> checkConnectionToServer(const QString &server);
    // True when the configured server passes the user check; stores or clears lastValidServerUrl.
    bool checkConnection(OVError *error = nullptr);

    using CheckCompletion = std::function<void(bool valid, const std::optional<OVError> &error)>;
    // checkConnection on a worker; the completion runs on the main queue.
    void checkConnectionWithCompletionHandler(CheckCompletion completion);

private:
    OVConnectivity() = default;
    static bool answersWithoutService(const OVSOAPConnection &connection);
};
