#include "network/OVConnectivity.h"

#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "network/OVRequestBuilder.h"
#include "network/OVSOAPConnection.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVSharedInstance.h"
#include "platform/logging/OVLog.h"
#include "platform/xml/OVXMLDocument.h"
#include "preferences/OVPreferences.h"

OVConnectivity *OVConnectivity::sharedConnectivity()
{
    return OVSharedInstance<OVConnectivity>::getForProcess([] { return new OVConnectivity; });
}

OVPreferences *OVConnectivity::preferences() const
{
    // The shared preferences may be replaced (a new app home); always the current one.
    return OVPreferences::sharedInstance();
}

QString OVConnectivity::serverUrl() const
{
    return formatServerUrl(preferences()->defaultServerUrl());
}

QString OVConnectivity::formatServerUrl(const QString &text)
{
    return text.endsWith(QLatin1Char('/')) ? text.chopped(1) : text;
}

bool OVConnectivity::validateServerUrl(const QString &text)
{
    return !text.isEmpty();
}

QUrl OVConnectivity::soapServiceUrlForServer(const QString &server) const
{
    return QUrl(server + preferences()->iPadManagementServicePathNew());
}

// A server says it has no management service by a fault carrying 404, 500 or 403, or by a plain
// "not found". Any other error page (a proxy's 500, a refused 403) says nothing about the
// service: the version stays as it was.
bool OVConnectivity::answersWithoutService(const OVSOAPConnection &connection)
{
    const int faultCode = connection.extractErrorCodeFromResponseData();
    if (faultCode == 404 || faultCode == 500 || faultCode == 403)
        return true;
    return faultCode == 200 && connection.connectionStatus() == 404;
}

std::unique_ptr<OVSOAPConnection> OVConnectivity::checkBackendVersionForURL(const QString &server)
{
    SOAPRequest request = OVRequestBuilder().backendVersionRequest();
    request.setUrl(soapServiceUrlForServer(server));
    std::unique_ptr<OVSOAPConnection> connection = OVSOAPConnection::synchronousConnectionWithRequest(request);
    const int status = connection->connectionStatus();
    if (status == 200 && !connection->connectionError()) {
        handleBackendVersionForData(connection->connectionData().value_or(QByteArray()));
    } else if (answersWithoutService(*connection)) {
        // No first-generation service here: later SOAP requests use plain action names.
        preferences()->setBackendVersion(QString());
        preferences()->setIsOrvanta20(true);
    }
    return connection;
}

void OVConnectivity::handleBackendVersionForData(const QByteArray &data)
{
    const OVXMLDocument document(data);
    if (document.isNull())
        return;
    const QList<OVXMLNode> results = document.nodesForXPath(QStringLiteral("//*[local-name()='GetServiceVersionResult']"));
    if (results.isEmpty())
        return;
    const QString version = results.first().stringValue();
    preferences()->setBackendVersion(version.isNull() ? QString(QLatin1String("")) : version);
}

std::unique_ptr<OVSOAPConnection> OVConnectivity::checkConnectionToServer(const QString &server)
{
    checkBackendVersionForURL(server);
    // Built after the version is known: the action name and tenant argument follow it.
    SOAPRequest request = OVRequestBuilder().checkUserRequest();
    request.setUrl(soapServiceUrlForServer(server));
    return OVSOAPConnection::synchronousConnectionWithRequest(request);
}

bool OVConnectivity::checkConnection(OVError *error)
{
    if (OVDispatch::isMainThread()) {
        // The check waits for the server; refused here, it must not look like a failed server
        // and so changes no setting.
        OVLog::error(QStringLiteral("Server check refused on the main thread"));
        return OVError::fail(error, OVError(OVError::appDomain(), -1, OVLocalizedString("Error"),
                                            OVLocalizedString("A server request must not wait on the main thread")));
    }
    const QString server = serverUrl();
    if (!validateServerUrl(server)) {
        preferences()->setLastValidServerUrl(QString());
        return OVError::fail(error, OVUtilities::errorWithText(OVLocalizedString("invalid url ")));
    }
    std::unique_ptr<OVSOAPConnection> connection = checkConnectionToServer(server);
    if (connection->connectionStatus() == 200 && !connection->connectionError()) {
        preferences()->setLastValidServerUrl(server);
        return true;
    }
    preferences()->setLastValidServerUrl(QString());
    if (connection->connectionError()) {
        OVLog::error(QStringLiteral("Server check failed for %1: %2")
                         .arg(QUrl(server).toString(QUrl::RemoveUserInfo), connection->connectionError()->title()));
        return OVError::fail(error, *connection->connectionError());
    }
    return OVError::fail(error, OVConnection::errorForStatus(connection->connectionStatus()));
}

void OVConnectivity::checkConnectionWithCompletionHandler(CheckCompletion completion)
{
    OVDispatch::asyncGlobal([this, completion = std::move(completion)] {
        OVError error;
        const bool valid = checkConnection(&error);
        const std::optional<OVError> result = valid ? std::nullopt : std::optional<OVError>(error);
        OVDispatch::async([completion, valid, result] {
            if (completion)
                completion(valid, result);
        });
    });
}
