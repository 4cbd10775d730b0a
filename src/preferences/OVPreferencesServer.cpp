#include "preferences/OVPreferences.h"

#include "platform/foundation/OVUserDefaults.h"

#include <QSysInfo>
#include <QUuid>

// The preference keys of the server, its services and the user session: one part of the catalogue
// of OVPreferences, in the sections of its header.

namespace {
const QString kServerSoapNamespace = QStringLiteral("http://orvanta.com/services/");
}

// ---- Server and services (derived, fixed and lazy values) --------------------------------------

QString OVPreferences::serverName() const
{
    QString server = lastValidServerUrl();
    if (server.isEmpty())
        server = defaultServerUrl();
    if (server.startsWith(QLatin1String("http://")))
        server.remove(QStringLiteral("http://"));
    if (server.startsWith(QLatin1String("https://")))
        server.remove(QStringLiteral("https://"));
    return server;
}

bool OVPreferences::isTesting() const
{
    const QString key = QStringLiteral("testing_productive_preference");
    if (!defaults()->containsKey(key)) {
        const_cast<OVPreferences *>(this)->setIsTesting(false);
        return false;
    }
    return integerForKey(key) != 0;
}

void OVPreferences::setIsTesting(bool value) { setBool(value, QStringLiteral("testing_productive_preference")); }
QString OVPreferences::stringForIsTesting() const { return isTesting() ? QStringLiteral("true") : QStringLiteral("false"); }
bool OVPreferences::isOrvanta20() const { return isOAuthEnabled(); }
void OVPreferences::setIsOrvanta20(bool value) { setBool(value, QStringLiteral("isOrvanta20")); }

qint64 OVPreferences::cdnSyncModeUserSetting() const
{
    const QString key = QStringLiteral("cdnSyncModeUserSetting");
    return defaults()->containsKey(key) ? integerForKey(key) : -1;
}

qint64 OVPreferences::syncMode() const
{
    const qint64 userSetting = cdnSyncModeUserSetting();
    return userSetting >= 0 ? userSetting : cdnSyncMode();
}

QString OVPreferences::iPadManagementServicePath() const
{
    return QStringLiteral("/OrvantaService/Services/OrvantaService-OrvantaServiceDomainService.svc/soap");
}

QString OVPreferences::iPadManagementServicePathNew() const
{
    return QStringLiteral("/OrvantaService/OrvantaService-OrvantaServiceDomainService.svc/soap");
}

QString OVPreferences::iPadManagementBriefingServicePath() const
{
    return QStringLiteral("/OrvantaService/Services/OrvantaService-BriefingServiceDomainService.svc/soap");
}

QString OVPreferences::eReportingServicePath() const
{
    return QStringLiteral("/eReportingService/Services/eReportingService-DomainServiceReports.svc/soap");
}

QString OVPreferences::iPadManagementContextPath() const { return kServerSoapNamespace + QStringLiteral("OrvantaServiceDomainServicesoap/"); }
QString OVPreferences::iPadManagementBriefingContextPath() const { return kServerSoapNamespace + QStringLiteral("BriefingServiceDomainServicesoap/"); }
QString OVPreferences::eReportingContextPath() const { return kServerSoapNamespace + QStringLiteral("DomainServiceReportssoap/"); }
QString OVPreferences::putDataRelativeUrl() const { return QStringLiteral("/OrvantaDownload/PutData"); }

QUrl OVPreferences::putDataAbsoluteUrl() const
{
    return QUrl(lastValidServerUrl() + putDataRelativeUrl());
}

QString OVPreferences::errorDomain() const { return OVError::appDomain(); }

QStringList OVPreferences::trustedHosts() const
{
    QStringList hosts;
    for (const QVariant &host : listValueForKey(QStringLiteral("trustedHosts"))) {
        if (host.typeId() == QMetaType::QString && !host.toString().isEmpty())
            hosts << host.toString();
    }
    return hosts;
}

QString OVPreferences::deviceId() const
{
    const QString key = QStringLiteral("deviceID");
    const QString stored = stringForKey(key);
    if (!stored.isEmpty())
        return stored;
    const QString generated = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const_cast<OVPreferences *>(this)->setString(generated, key);
    return generated;
}

QString OVPreferences::deviceName() const { return QSysInfo::machineHostName(); }
QString OVPreferences::deviceToken() const { return m_deviceToken.value(); }
void OVPreferences::setDeviceToken(const QString &value) { m_deviceToken.setValue(value); }

// ---- User session and authentication (secrets and derived values) ------------------------------

QString OVPreferences::password() const { return secret(QStringLiteral("key_password")); }
void OVPreferences::setPassword(const QString &value) { setSecret(value, QStringLiteral("key_password")); }
QString OVPreferences::accessToken() const { return secret(QStringLiteral("accessToken")); }
void OVPreferences::setAccessToken(const QString &value) { setSecret(value, QStringLiteral("accessToken")); }
QString OVPreferences::refreshToken() const { return secret(QStringLiteral("refreshToken")); }
void OVPreferences::setRefreshToken(const QString &value) { setSecret(value, QStringLiteral("refreshToken")); }
QString OVPreferences::idToken() const { return secret(QStringLiteral("idToken")); }
void OVPreferences::setIdToken(const QString &value) { setSecret(value, QStringLiteral("idToken")); }
QString OVPreferences::serviceUser() const { return m_serviceUser.value(); }
void OVPreferences::setServiceUser(const QString &value) { m_serviceUser.setValue(value); }
QString OVPreferences::servicePassword() const { return m_servicePassword.value(); }
void OVPreferences::setServicePassword(const QString &value) { m_servicePassword.setValue(value); }

QString OVPreferences::derivedOAuthURL(const QString &component) const
{
    const QString base = keycloakBaseURL();
    if (base.isEmpty())
        return QString();
    QUrl url(base);
    if (!url.isValid() || url.scheme().isEmpty())
        return QString();
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + component);
    return url.toString();
}

QString OVPreferences::oAuthAuthorizationURL() const { return derivedOAuthURL(QStringLiteral("auth")); }
void OVPreferences::setOAuthAuthorizationURL(const QString &value) { setString(value, QStringLiteral("oAuthAuthorizationURL")); }
QString OVPreferences::oAuthLogoutURL() const { return derivedOAuthURL(QStringLiteral("logout")); }
void OVPreferences::setOAuthLogoutURL(const QString &value) { setString(value, QStringLiteral("oAuthLogoutURL")); }
QString OVPreferences::oAuthTokenURL() const { return derivedOAuthURL(QStringLiteral("token")); }
void OVPreferences::setOAuthTokenURL(const QString &value) { setString(value, QStringLiteral("oAuthTokenURL")); }

bool OVPreferences::isPasscodeEnabled() const
{
    const QString userKey = QStringLiteral("isPasscodeEnabledU");
    if (defaults()->containsKey(userKey))
        return boolForKey(userKey);
    return boolForKey(QStringLiteral("isPasscodeEnabled"));
}

void OVPreferences::setIsPasscodeEnabled(bool value) { setBool(value, QStringLiteral("isPasscodeEnabled")); }

// ---- Server and services -----------------------------------------------------------------------

QString OVPreferences::defaultServerUrl() const { return stringForKey(QStringLiteral("server_address_preference")); }
void OVPreferences::setDefaultServerUrl(const QString &value) { setString(value, QStringLiteral("server_address_preference")); }
QString OVPreferences::lastValidServerUrl() const { return stringForKey(QStringLiteral("lastValidServerUrl")); }
void OVPreferences::setLastValidServerUrl(const QString &value) { setString(value, QStringLiteral("lastValidServerUrl")); }
QString OVPreferences::tenant() const { return stringForKey(QStringLiteral("key_tenant")); }
void OVPreferences::setTenant(const QString &value) { setString(value, QStringLiteral("key_tenant")); }
bool OVPreferences::tenantEnabled() const { return boolForKey(QStringLiteral("tenantEnabled")); }
QString OVPreferences::backendVersion() const { return stringForKey(QStringLiteral("backendVersion")); }
void OVPreferences::setBackendVersion(const QString &value) { setString(value, QStringLiteral("backendVersion")); }
qint64 OVPreferences::cdnSyncMode() const { return integerForKey(QStringLiteral("cdnSyncMode")); }
void OVPreferences::setCdnSyncMode(qint64 value) { setInteger(value, QStringLiteral("cdnSyncMode")); }

// ---- User session and authentication -----------------------------------------------------------

QString OVPreferences::user() const { return stringForKey(QStringLiteral("key_user")); }
void OVPreferences::setUser(const QString &value) { setString(value, QStringLiteral("key_user")); }
bool OVPreferences::canChangeUser() const { return boolForKey(QStringLiteral("canChangeUser")); }
void OVPreferences::setCanChangeUser(bool value) { setBool(value, QStringLiteral("canChangeUser")); }
bool OVPreferences::isOAuthEnabled() const { return boolForKey(QStringLiteral("isOAuthEnabled")); }
void OVPreferences::setIsOAuthEnabled(bool value) { setBool(value, QStringLiteral("isOAuthEnabled")); }
bool OVPreferences::isKeycloakAuthEnabled() const { return boolForKey(QStringLiteral("isKeycloakAuthEnabled")); }
void OVPreferences::setIsKeycloakAuthEnabled(bool value) { setBool(value, QStringLiteral("isKeycloakAuthEnabled")); }
void OVPreferences::setOAuthAuthority(const QString &value) { setString(value, QStringLiteral("oAuthAuthority")); }
void OVPreferences::setOAuthResource(const QString &value) { setString(value, QStringLiteral("oAuthResource")); }
QString OVPreferences::oAuthClientID() const { return stringForKey(QStringLiteral("oAuthClientID")); }
void OVPreferences::setOAuthClientID(const QString &value) { setString(value, QStringLiteral("oAuthClientID")); }
QString OVPreferences::oAuthRedirectURL() const { return stringForKey(QStringLiteral("oAuthRedirectURL")); }
void OVPreferences::setOAuthRedirectURL(const QString &value) { setString(value, QStringLiteral("oAuthRedirectURL")); }
QString OVPreferences::oAuthPrompt() const { return stringForKey(QStringLiteral("oAuthPrompt")); }
void OVPreferences::setOAuthPrompt(const QString &value) { setString(value, QStringLiteral("oAuthPrompt")); }
QString OVPreferences::keycloakBaseURL() const { return stringForKey(QStringLiteral("keycloakBaseURL")); }
void OVPreferences::setKeycloakBaseURL(const QString &value) { setString(value, QStringLiteral("keycloakBaseURL")); }
QString OVPreferences::signedInUser() const { return stringForKey(QStringLiteral("signedInUser")); }
void OVPreferences::setSignedInUser(const QString &value) { setString(value, QStringLiteral("signedInUser")); }
QString OVPreferences::signedInUserGUID() const { return stringForKey(QStringLiteral("signedInUserGUID")); }
void OVPreferences::setSignedInUserGUID(const QString &value) { setString(value, QStringLiteral("signedInUserGUID")); }
double OVPreferences::passcodeReuseDuration() const { return doubleForKey(QStringLiteral("passcodeReuseDuration")); }
void OVPreferences::setPasscodeReuseDuration(double value) { setDouble(value, QStringLiteral("passcodeReuseDuration")); }
QDateTime OVPreferences::successfullPassodeAuthenticationDate() const { return dateValueForKey(QStringLiteral("successfullPassodeAuthenticationDate")); }
void OVPreferences::setSuccessfullPassodeAuthenticationDate(const QDateTime &value) { setObject(value.isValid() ? QVariant(value) : QVariant(), QStringLiteral("successfullPassodeAuthenticationDate")); }
qint64 OVPreferences::loginActionOnLongTapSeconds() const { return integerForKey(QStringLiteral("loginActionOnLongTapSeconds")); }
bool OVPreferences::logoutButtonAtHomeEnabled() const { return boolForKey(QStringLiteral("logoutButtonAtHomeEnabled")); }
qint64 OVPreferences::latestReleaseID() const { return integerForKey(QStringLiteral("latestReleaseID")); }
void OVPreferences::setLatestReleaseID(qint64 value) { setInteger(value, QStringLiteral("latestReleaseID")); }


// ---- Bounds of server exchanges ---------------------------------------------------------------

namespace {

qint64 preferencesPositiveInteger(qint64 value, qint64 fallback) { return value > 0 ? value : fallback; }
double preferencesPositiveDouble(double value, double fallback) { return value > 0 ? value : fallback; }

}

qint64 OVPreferences::maximumResponseSize() const { return preferencesPositiveInteger(integerForKey(QStringLiteral("maximumResponseSize")), 128LL * 1024 * 1024); }
void OVPreferences::setMaximumResponseSize(qint64 bytes) { setInteger(bytes, QStringLiteral("maximumResponseSize")); }
qint64 OVPreferences::maximumSOAPResponseSize() const { return preferencesPositiveInteger(integerForKey(QStringLiteral("maximumSOAPResponseSize")), 64LL * 1024 * 1024); }
void OVPreferences::setMaximumSOAPResponseSize(qint64 bytes) { setInteger(bytes, QStringLiteral("maximumSOAPResponseSize")); }
double OVPreferences::requestDeadline() const { return preferencesPositiveDouble(doubleForKey(QStringLiteral("requestDeadline")), 300); }
void OVPreferences::setRequestDeadline(double seconds) { setDouble(seconds, QStringLiteral("requestDeadline")); }
double OVPreferences::soapRequestDeadline() const { return preferencesPositiveDouble(doubleForKey(QStringLiteral("soapRequestDeadline")), 600); }
void OVPreferences::setSOAPRequestDeadline(double seconds) { setDouble(seconds, QStringLiteral("soapRequestDeadline")); }
qint64 OVPreferences::transferMinimumRate() const { return preferencesPositiveInteger(integerForKey(QStringLiteral("transferMinimumRate")), 1024); }
void OVPreferences::setTransferMinimumRate(qint64 bytesPerSecond) { setInteger(bytesPerSecond, QStringLiteral("transferMinimumRate")); }
double OVPreferences::transferRateWindow() const { return preferencesPositiveDouble(doubleForKey(QStringLiteral("transferRateWindow")), 120); }
void OVPreferences::setTransferRateWindow(double seconds) { setDouble(seconds, QStringLiteral("transferRateWindow")); }
