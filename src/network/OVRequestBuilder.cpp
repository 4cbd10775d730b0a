/*
 * Builds the requests for the operator's server, without sending them: SOAP calls, file downloads
 * and uploads, and token requests. SOAP calls with text arguments go through soapRequest(), which
 * picks the function name and puts the credentials before the caller's arguments; downloads and
 * uploads carry the credentials as headers instead. Preferences and session values are read while
 * a request is built, so a request keeps the state of that moment. The connection id comes from a
 * provider shared by all builders and guarded by a mutex.
 */
#include "network/OVRequestBuilder.h"

#include "network/OVSessionCredentials.h"
#include "platform/foundation/OVSeams.h"
#include "preferences/OVPreferences.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>

namespace {

QMutex providerMutex;
std::function<QString()> connectionIDProvider;

// The provider runs while the lock is held, so it must not call setConnectionIDProvider() or
// hasConnectionIDProvider(): the mutex is not recursive and the thread would wait for itself. In
// return, a provider that has been replaced is no longer running in here. Without a provider the
// id is empty.
QString connectionID()
{
    QMutexLocker locker(&providerMutex);
    return connectionIDProvider ? connectionIDProvider() : QString();
}

OVError pathError(const QString &path)
{
    return OVError(OVError::appDomain(), -1, QStringLiteral("Error"),
                   QStringLiteral("The server path \"%1\" is not valid.").arg(path));
}

}

// The credentials object is looked up once, here; the methods below then read user, tenant and
// password from that same object on each call.
OVRequestBuilder::OVRequestBuilder()
    : m_preferences(OVPreferences::sharedInstance()),
      m_authenticationController(OVSessionCredentials::current())
{
}

bool OVRequestBuilder::hasConnectionIDProvider()
{
    QMutexLocker locker(&providerMutex);
    return bool(connectionIDProvider);
}

void OVRequestBuilder::setConnectionIDProvider(std::function<QString()> provider)
{
    QMutexLocker locker(&providerMutex);
    connectionIDProvider = std::move(provider);
}

// The list alternates value and name, value first, as SOAP arguments are passed throughout this
// builder. With a tenant "acme" and a user "ann" it reads: "acme", "tenantName", "ann",
// "userName", the hashed credentials, "password".
QStringList OVRequestBuilder::credentialsArray() const
{
    QStringList arguments;
    // Both conditions are needed: with no backend version known, the tenant is left out even if
    // tenants are enabled.
    if (m_preferences->tenantEnabled() && !m_preferences->backendVersion().isEmpty()) {
        arguments << m_authenticationController->currentTenant() << QStringLiteral("tenantName");
    }
    arguments << m_authenticationController->user() << QStringLiteral("userName");
    const QString credentials = m_authenticationController->hashedCredentials();
    // The password pair is added even when there are no hashed credentials, so the function gets
    // the same arguments either way.
    arguments << (credentials.isEmpty() ? QString(QLatin1String("")) : credentials) << QStringLiteral("password");
    return arguments;
}

// The backend version alone decides: once one is known, "GetUpdates" becomes "GetUpdates_Tenant".
// Whether tenants are enabled is not asked here, only in credentialsArray().
QString OVRequestBuilder::properFunctionName(const QString &name) const
{
    if (m_preferences->backendVersion().isEmpty())
        return name;
    return QStringLiteral("%1_Tenant").arg(name);
}

// The common path of the SOAP calls. tenantVariant lets the name take the "_Tenant" ending;
// without it the name is sent as given, whatever the backend version. The arguments must come in
// value, name order, since a swapped pair would send the name as the value.
SOAPRequest OVRequestBuilder::soapRequest(const QString &servicePath, const QString &contextPath,
                                          const QString &action, bool tenantVariant, bool withCredentials,
                                          const QStringList &arguments) const
{
    const QString name = tenantVariant ? properFunctionName(action) : action;
    QStringList all = withCredentials ? credentialsArray() : QStringList();
    all += arguments;
    // The same final name goes into the request and into its body; using the bare action in one of
    // them would make the two disagree on a tenant backend.
    SOAPRequest request = SOAPRequest::initWithServicePath(servicePath, contextPath, name);
    request.setSOAPBodyForFunction(name, all);
    return request;
}

// Plain name and no credentials, so this call depends neither on a backend version already known
// nor on a signed-in user.
SOAPRequest OVRequestBuilder::backendVersionRequest() const
{
    return soapRequest(m_preferences->iPadManagementServicePath(), m_preferences->iPadManagementContextPath(),
                       QStringLiteral("GetServiceVersion"), false, false, {});
}

SOAPRequest OVRequestBuilder::registerDeviceRequest(const QString &xml) const
{
    return soapRequest(m_preferences->iPadManagementServicePath(), m_preferences->iPadManagementContextPath(),
                       QStringLiteral("RegisterDeviceXML"), true, true, {xml, QStringLiteral("xml")});
}

SOAPRequest OVRequestBuilder::getUpdatesRequest() const
{
    return soapRequest(m_preferences->iPadManagementServicePath(), m_preferences->iPadManagementContextPath(),
                       QStringLiteral("GetUpdates"), true, true,
                       {m_preferences->stringForIsTesting(), QStringLiteral("isTesting")});
}

SOAPRequest OVRequestBuilder::getWebLinksRequest() const
{
    return soapRequest(m_preferences->iPadManagementServicePath(), m_preferences->iPadManagementContextPath(),
                       QStringLiteral("GetWebLinks"), true, true, {});
}

SOAPRequest OVRequestBuilder::getDefinitionsAndReportsXMLRequest() const
{
    return soapRequest(m_preferences->eReportingServicePath(), m_preferences->eReportingContextPath(),
                       QStringLiteral("GetDefinitionsAndReportsXML"), true, true,
                       {m_preferences->stringForIsTesting(), QStringLiteral("isTesting")});
}

SOAPRequest OVRequestBuilder::getEnvironmentVars() const
{
    return soapRequest(m_preferences->iPadManagementServicePath(), m_preferences->iPadManagementContextPath(),
                       QStringLiteral("GetEnvironmentVars"), true, true, {});
}

// The connection id is fetched while the request is built, so a request made before a new run
// starts keeps the earlier id. With no provider set the argument is still sent, with an empty
// value.
SOAPRequest OVRequestBuilder::getMenuXmlRequest() const
{
    return soapRequest(m_preferences->iPadManagementServicePathNew(), m_preferences->iPadManagementContextPath(),
                       QStringLiteral("GetMenuXml_ConnID"), true, true,
                       {m_preferences->stringForIsTesting(), QStringLiteral("isTesting"), connectionID(),
                        QStringLiteral("connectionID")});
}

// The token comes on top of the usual credentials and does not replace them. On a tenant backend
// the function name becomes "GetMenuXml_ConnID_OAuth_Tenant".
SOAPRequest OVRequestBuilder::getMenuXmlWithOAuthToken(const QString &token) const
{
    return soapRequest(m_preferences->iPadManagementServicePathNew(), m_preferences->iPadManagementContextPath(),
                       QStringLiteral("GetMenuXml_ConnID_OAuth"), true, true,
                       {m_preferences->stringForIsTesting(), QStringLiteral("isTesting"), connectionID(),
                        QStringLiteral("connectionID"), token, QStringLiteral("oauthToken")});
}

SOAPRequest OVRequestBuilder::getBriefingsRequest() const
{
    return soapRequest(m_preferences->iPadManagementServicePath(), m_preferences->iPadManagementContextPath(),
                       QStringLiteral("GetBriefings"), true, true,
                       {m_preferences->stringForIsTesting(), QStringLiteral("isTesting")});
}

std::optional<SOAPRequest> OVRequestBuilder::getFinalizeBriefingRequestForOVId(const QString &orvantaID,
                                                                               const QString &file,
                                                                               const QString &packageSize,
                                                                               const QString &packageHash,
                                                                               const QString &revision) const
{
    // These four are required, and no request is built if one is missing. They are tested for
    // being empty only, so a package size of "0" passes.
    if (orvantaID.isEmpty() || file.isEmpty() || packageSize.isEmpty() || packageHash.isEmpty())
        return std::nullopt;
    QStringList arguments{m_preferences->stringForIsTesting(), QStringLiteral("isTesting"),
                          orvantaID, QStringLiteral("orvantaID"),
                          file, QStringLiteral("fileServerPath"),
                          packageSize, QStringLiteral("packageSize"),
                          packageHash, QStringLiteral("packageHash")};
    // The revision is optional: when empty, the argument is left out altogether instead of being
    // sent without a value.
    if (!revision.isEmpty())
        arguments << revision << QStringLiteral("revision");
    // The function name stays "FinalizeBriefing" on a tenant backend too, while the credentials
    // may still include the tenant's name.
    return soapRequest(m_preferences->iPadManagementServicePath(), m_preferences->iPadManagementContextPath(),
                       QStringLiteral("FinalizeBriefing"), false, true, arguments);
}

std::optional<SOAPRequest> OVRequestBuilder::removeBriefingRequestForOVId(const QString &orvantaID) const
{
    // Without this test a removal naming no briefing would go out. Callers have to handle the
    // missing request.
    if (orvantaID.isEmpty())
        return std::nullopt;
    return soapRequest(m_preferences->iPadManagementBriefingServicePath(),
                       m_preferences->iPadManagementBriefingContextPath(), QStringLiteral("RemoveBriefing"), false,
                       true, {orvantaID, QStringLiteral("orvantaID")});
}

// Uses the same briefing service, argument and empty-id rule as the removal; only the function
// name differs.
std::optional<SOAPRequest> OVRequestBuilder::getBriefingHistoryRequestForOVId(const QString &orvantaID) const
{
    if (orvantaID.isEmpty())
        return std::nullopt;
    return soapRequest(m_preferences->iPadManagementBriefingServicePath(),
                       m_preferences->iPadManagementBriefingContextPath(), QStringLiteral("GetBriefingHistory"),
                       false, true, {orvantaID, QStringLiteral("orvantaID")});
}

std::optional<SOAPRequest> OVRequestBuilder::getBriefingRequestForOVId(const QString &orvantaID) const
{
    if (orvantaID.isEmpty())
        return std::nullopt;
    return soapRequest(m_preferences->iPadManagementBriefingServicePath(),
                       m_preferences->iPadManagementBriefingContextPath(), QStringLiteral("GetBriefing"), false,
                       true, {orvantaID, QStringLiteral("orvantaID")});
}

SOAPRequest OVRequestBuilder::checkUserRequest() const
{
    return soapRequest(m_preferences->iPadManagementServicePath(), m_preferences->iPadManagementContextPath(),
                       QStringLiteral("CheckUser"), true, true, {});
}

SOAPRequest OVRequestBuilder::checkStatusRequest() const
{
    return soapRequest(m_preferences->iPadManagementServicePath(), m_preferences->iPadManagementContextPath(),
                       QStringLiteral("CheckStatus"), true, true,
                       {m_preferences->stringForIsTesting(), QStringLiteral("isTesting"), m_preferences->deviceId(),
                        QStringLiteral("deviceID")});
}

// Unlike the update and menu calls, this one keeps its plain name on a tenant backend.
SOAPRequest OVRequestBuilder::getNewsRequest() const
{
    return soapRequest(m_preferences->iPadManagementServicePath(), m_preferences->iPadManagementContextPath(),
                       QStringLiteral("GetNews"), false, true,
                       {m_preferences->stringForIsTesting(), QStringLiteral("isTesting")});
}

SOAPRequest OVRequestBuilder::updateConfirmationRequest(const QString &xml) const
{
    return soapRequest(m_preferences->iPadManagementServicePathNew(), m_preferences->iPadManagementContextPath(),
                       QStringLiteral("UpdateConfirmation"), true, true, {xml, QStringLiteral("xml")});
}

// The variant for XML held as an element, which soapRequest() cannot take because its arguments
// are texts. It repeats those steps by hand, so a change to the naming or to the place of the
// credentials there is needed here too.
SOAPRequest OVRequestBuilder::updateConfirmationRequest(const OVXMLElement &xml) const
{
    const QString name = properFunctionName(QStringLiteral("UpdateConfirmation"));
    const QStringList credentials = credentialsArray();
    QList<OVXMLElement> arguments;
    // Steps through the pairs: i is the value and i + 1 the name, while the element function wants
    // the name first. Four entries give two elements, at i = 0 and i = 2; the bound keeps i + 1
    // inside the list.
    for (qsizetype i = 0; i + 1 < credentials.size(); i += 2)
        arguments.append(SOAPRequest::newElementForArgumentName(credentials.at(i + 1), credentials.at(i)));
    arguments.append(SOAPRequest::newElementForArgumentName(QStringLiteral("xml"), xml));
    SOAPRequest request = SOAPRequest::initWithServicePath(m_preferences->iPadManagementServicePathNew(),
                                                           m_preferences->iPadManagementContextPath(), name);
    request.setSOAPBodyForFunction(name, arguments);
    return request;
}

// Shared by downloads and uploads. A null value leaves its header out, whereas a value that is
// empty but not null is still sent as an empty header.
void OVRequestBuilder::addCredentialHeaders(OVURLRequest &request) const
{
    const QString user = m_authenticationController->user();
    if (!user.isNull())
        request.setValue(user, QStringLiteral("user"));
    const QString credentials = m_authenticationController->hashedCredentials();
    if (!credentials.isNull())
        request.setValue(credentials, QStringLiteral("password"));
    // As with the function names, a known backend version is enough for the tenant header;
    // tenantEnabled() plays no part.
    if (!m_preferences->backendVersion().isEmpty()) {
        const QString tenant = m_authenticationController->tenant();
        if (!tenant.isNull())
            request.setValue(tenant, QStringLiteral("tenant"));
    }
    request.setValue(m_preferences->stringForIsTesting(), QStringLiteral("isTesting"));
}

OVURLRequest OVRequestBuilder::downloadRequestWithURL(const QUrl &url) const
{
    // The local cache is bypassed, so a file replaced on the server under the same address is
    // fetched anew.
    OVURLRequest request(url, OVURLRequest::CachePolicy::ReloadIgnoringLocalCacheData, 180.0);
    request.setHttpMethod(QStringLiteral("GET"));
    addCredentialHeaders(request);
    return request;
}

// The path is joined to the download address segment by segment: "/docs/a b.pdf" ends up as
// "GetFile/docs/a%20b.pdf". A path that cannot be joined gives no request, and the error has then
// been filled in by urlByAppendingPathSegments().
std::optional<OVURLRequest> OVRequestBuilder::getFileRequestWithFilePath(const QString &filePath, OVError *error) const
{
    const QString base = m_preferences->lastValidServerUrl() + QStringLiteral("/OrvantaDownload/GetFile");
    // The server address is the operator's text: characters a URL may not hold are encoded.
    const QUrl baseUrl(QString::fromLatin1(QUrl::toPercentEncoding(base, "!$&'()*+,;=:@/?-._~%")));
    const std::optional<QUrl> url = urlByAppendingPathSegments(baseUrl, filePath, error);
    if (!url)
        return std::nullopt;
    return downloadRequestWithURL(*url);
}

OVURLRequest OVRequestBuilder::uploadOperationRequestForFile(const QString &fileName, const QByteArray &fileContent,
                                                             const QString &uploadType) const
{
    // The address is left empty here and must be set before the request can be sent. Type and file
    // name travel as headers, and the body is the bare file content without any multipart framing.
    OVURLRequest request(QUrl(), OVURLRequest::CachePolicy::UseProtocolCachePolicy, 180.0);
    request.setHttpMethod(QStringLiteral("PUT"));
    addCredentialHeaders(request);
    request.setValue(uploadType, QStringLiteral("PutType"));
    request.setValue(fileName, QStringLiteral("FileName"));
    request.setHttpBody(fileContent);
    return request;
}

// A label has 1 to 63 characters, so an empty tenant fails here. A dot is refused as well: "a.b"
// would add a further level to the host name.
bool OVRequestBuilder::isDNSLabel(const QString &text)
{
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9-]{1,63}$"));
    return label.match(text).hasMatch();
}

std::optional<QUrl> OVRequestBuilder::prependServiceName(const QString &serviceName, const QUrl &url,
                                                         const QString &tenant)
{
    // A URL without a host has nothing to put the labels in front of.
    if (url.isEmpty() || !url.isValid() || url.host().isEmpty())
        return std::nullopt;
    // Only a DNS label may become part of a host name: anything else could name another host.
    if (!isDNSLabel(serviceName) || !isDNSLabel(tenant))
        return std::nullopt;
    QUrl result = url;
    // Only the host changes; scheme, port, path and query are kept. For service "identity", tenant
    // "acme" and host "srv" it becomes "identity.acme.srv".
    result.setHost(QStringLiteral("%1.%2.%3").arg(serviceName, tenant, url.host()));
    // Labels that are fine one by one can still make a host name that is not valid as a whole,
    // hence the second test.
    if (!result.isValid())
        return std::nullopt;
    return result;
}

std::optional<QUrl> OVRequestBuilder::prependServiceName(const QString &serviceName, const QUrl &url) const
{
    return prependServiceName(serviceName, url, m_authenticationController->tenant());
}

// Gives the "tokens" path on the tenant's identity host. A server "srv" with the path "/app" and
// tenant "acme" leads to host "identity.acme.srv" and path "/app/tokens"; an empty tenant leads to
// no URL.
std::optional<QUrl> OVRequestBuilder::tokenURL(const QUrl &server, const QString &tenant)
{
    const std::optional<QUrl> identity = prependServiceName(QStringLiteral("identity"), server, tenant);
    return identity ? urlByAppendingPathSegments(*identity, QStringLiteral("tokens")) : std::nullopt;
}

// A request comes back in every case, but its URL stays unset when the server address is empty or
// tokenURL() finds no valid host. Check the URL before sending.
OVURLRequest OVRequestBuilder::getTokenRequest() const
{
    OVURLRequest request;
    request.setHttpMethod(QStringLiteral("POST"));
    const QString server = m_preferences->lastValidServerUrl();
    if (!server.isEmpty()) {
        if (const std::optional<QUrl> url = tokenURL(QUrl(server), m_authenticationController->tenant()))
            request.setUrl(*url);
    }
    request.setValue(QStringLiteral("application/json"), QStringLiteral("Content-Type"));
    QJsonObject body;
    const QString user = m_authenticationController->user();
    if (!user.isNull())
        body.insert(QStringLiteral("user"), user);
    // This body takes password(), where the SOAP calls and headers take hashedCredentials(). A
    // null user or password leaves its key out of the JSON.
    const QString password = m_authenticationController->password();
    if (!password.isNull())
        body.insert(QStringLiteral("password"), password);
    request.setHttpBody(QJsonDocument(body).toJson(QJsonDocument::Indented));
    return request;
}

// Needs no session, as the token is passed in. The address is not set and remains the caller's
// task.
OVURLRequest OVRequestBuilder::getBaseRequestWithToken(const QString &token)
{
    OVURLRequest request;
    request.setHttpMethod(QStringLiteral("GET"));
    request.setValue(QStringLiteral("Bearer %1").arg(token), QStringLiteral("Authorization"));
    request.setValue(QStringLiteral("gzip, deflate"), QStringLiteral("Accept-Encoding"));
    return request;
}

// Adds a path below the URL's own path and refuses whatever could leave it or be read in two ways:
// ".", "..", and empty segments in the middle. "a/b" and "/a/b" give the same result, "a//b"
// fails, and so do "" and "/", which name nothing.
std::optional<QUrl> OVRequestBuilder::urlByAppendingPathSegments(const QUrl &url, const QString &path, OVError *error)
{
    const QStringList segments = path.split(QLatin1Char('/'));
    // Taken in encoded form, because the new segments are appended encoded and the whole is set as
    // encoded text at the end.
    QString encoded = url.path(QUrl::FullyEncoded);
    bool first = true;
    bool appended = false;
    for (const QString &segment : segments) {
        // A leading slash of the given path joins as one separator, as a path component does.
        if (first && segment.isEmpty() && segments.size() > 1) {
            first = false;
            continue;
        }
        first = false;
        // A trailing slash ("dir/") names the folder itself, as a path component would.
        if (segment.isEmpty() && appended && &segment == &segments.last()) {
            encoded += QLatin1Char('/');
            break;
        }
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..")) {
            OVError::fail(error, pathError(path));
            return std::nullopt;
        }
        // Adds the separator only where it is missing, so base paths "/x" and "/x/" both lead to
        // "/x/a".
        if (!encoded.endsWith(QLatin1Char('/')))
            encoded += QLatin1Char('/');
        // Encoding each segment by itself keeps "?", "#" and "%" part of the name: "a?b" becomes
        // "a%3Fb" and does not start a query.
        encoded += QString::fromLatin1(QUrl::toPercentEncoding(segment));
        appended = true;
    }
    QUrl result = url;
    // Strict mode takes the text as already encoded; decoded mode would encode the percent signs a
    // second time, turning "%20" into "%2520".
    result.setPath(encoded, QUrl::StrictMode);
    if (!result.isValid()) {
        OVError::fail(error, pathError(path));
        return std::nullopt;
    }
    return result;
}

// An empty function counts as no provider, so passing {} brings back the initial state in which
// the connection id is empty.
OV_SEAM(OVRequestBuilder::setConnectionIDProvider, OVRequestBuilder::hasConnectionIDProvider(),
        OVRequestBuilder::setConnectionIDProvider({}));
