#pragma once

#include "network/OVURLRequest.h"
#include "network/SOAPRequest.h"

#include <QStringList>
#include <functional>
#include <optional>

class OVPreferences;
class OVSessionCredentials;

// Makes every request sent to the operator's server, for both server generations: one SOAP request
// per first-generation action, the first-generation file requests with their credential headers,
// and the second-generation token request, bearer request and per-service host rewrite. It sends
// nothing; building has no side effect.
class OVRequestBuilder
{
public:
    OVRequestBuilder();

    OVPreferences *preferences() const { return m_preferences; }
    OVSessionCredentials *authenticationController() const { return m_authenticationController; }

    // The connection id of the usage log, sent with the menu requests; the app's root installs it.
    static void setConnectionIDProvider(std::function<QString()> provider);
    static bool hasConnectionIDProvider();

    // Credentials (tenantName, userName, password as value/name pairs) that open every action's
    // arguments except GetServiceVersion's.
    QStringList credentialsArray() const;
    // The "_Tenant" variant of an action name when the backend reports a version.
    QString properFunctionName(const QString &name) const;

    SOAPRequest backendVersionRequest() const;
    SOAPRequest registerDeviceRequest(const QString &xml) const;
    SOAPRequest getUpdatesRequest() const;
    SOAPRequest getWebLinksRequest() const;
    SOAPRequest getDefinitionsAndReportsXMLRequest() const;
    SOAPRequest getEnvironmentVars() const;
    SOAPRequest getMenuXmlRequest() const;
    SOAPRequest getMenuXmlWithOAuthToken(const QString &token) const;
    SOAPRequest getBriefingsRequest() const;
    std::optional<SOAPRequest> getFinalizeBriefingRequestForOVId(const QString &orvantaID, const QString &file,
                                                                 const QString &packageSize,
                                                                 const QString &packageHash,
                                                                 const QString &revision) const;
    std::optional<SOAPRequest> removeBriefingRequestForOVId(const QString &orvantaID) const;
    std::optional<SOAPRequest> getBriefingHistoryRequestForOVId(const QString &orvantaID) const;
    std::optional<SOAPRequest> getBriefingRequestForOVId(const QString &orvantaID) const;
    SOAPRequest checkUserRequest() const;
    SOAPRequest checkStatusRequest() const;
    SOAPRequest getNewsRequest() const;
    SOAPRequest updateConfirmationRequest(const QString &xml) const;
    // The confirmations document nested as the "xml" argument's element (not as escaped text).
    SOAPRequest updateConfirmationRequest(const OVXMLElement &xml) const;

    // First-generation file requests.
    OVURLRequest downloadRequestWithURL(const QUrl &url) const;
    // GetFile for a server file path; nothing when the path holds an empty, "." or ".." segment.
    std::optional<OVURLRequest> getFileRequestWithFilePath(const QString &filePath, OVError *error = nullptr) const;
    OVURLRequest uploadOperationRequestForFile(const QString &fileName, const QByteArray &fileContent,
                                               const QString &uploadType) const;

    // Second generation. The rewrite puts service.tenant before the host; nothing when the URL is
    // empty or invalid, or the tenant is not a DNS label.
    static std::optional<QUrl> prependServiceName(const QString &serviceName, const QUrl &url, const QString &tenant);
    std::optional<QUrl> prependServiceName(const QString &serviceName, const QUrl &url) const;
    // The identity service's "tokens" address for a server and tenant; nothing when none can be made.
    static std::optional<QUrl> tokenURL(const QUrl &server, const QString &tenant);
    OVURLRequest getTokenRequest() const;
    static OVURLRequest getBaseRequestWithToken(const QString &token);

    // Appends each "/"-separated segment of a server or user path to the URL's path, percent-encoded;
    // nothing when a segment is empty, "." or "..".
    static std::optional<QUrl> urlByAppendingPathSegments(const QUrl &url, const QString &path, OVError *error = nullptr);
    static bool isDNSLabel(const QString &text);

private:
    SOAPRequest soapRequest(const QString &servicePath, const QString &contextPath, const QString &action,
                            bool tenantVariant, bool withCredentials, const QStringList &arguments) const;
    void addCredentialHeaders(OVURLRequest &request) const;

    OVPreferences *m_preferences;
    OVSessionCredentials *m_authenticationController;
};
