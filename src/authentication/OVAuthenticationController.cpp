/*
 * Signs the user in, obtains and renews tokens, signs out, and drives the gate that asks for
 * biometrics or a passcode. Password logins run from authenticateWithUser through loginAnswered;
 * token logins start at acquireTokenWithCompletionHandler, which picks the password grant or the
 * browser flow. Tokens, the signed-in name and the server addresses live in OVPreferences, so
 * asynchronous steps often read them again instead of passing them on. One mutex guards the
 * callers waiting for a renewal, another the browser-flow state, and both are released before a
 * completion is called.
 */
#include "authentication/OVAuthenticationController.h"

#include "authentication/OVBiometricAuthenticationHelper.h"
#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "network/OVBackendConnectivity.h"
#include "network/OVInternetReachability.h"
#include "network/OVRequestBuilder.h"
#include "network/OVRequestManager.h"
#include "network/OVSessionCredentials.h"
#include "platform/crypto/OVCrypto.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVSeams.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVSharedInstance.h"
#include "platform/logging/OVLog.h"
#include "platform/xml/OVXMLDocument.h"
#include "preferences/OVPreferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <atomic>

namespace {

// Only the pointer is held, not the object: whoever installs a presenter has to clear it before
// destroying it. Being atomic, it can be read and replaced without the state mutex.
std::atomic<OVAuthorizationFlowPresenter *> authControllerPresenter{nullptr};

OVPreferences *authPreferences()
{
    return OVPreferences::sharedInstance();
}

// Qt tells a null string from an empty one, and this code tests some values with isNull.
// Converting here keeps an empty text from passing for a present value in such a test.
QString nullWhenEmpty(const QString &text)
{
    return text.isEmpty() ? QString() : text;
}

OVError authError(const char *text)
{
    return OVUtilities::errorWithTitle(OVLocalizedString("Error"), OVLocalizedString(text));
}

// A JSON member as text: a string as it is, a number as its decimal text, a flag as "true" or
// "false", anything else as the empty text.
QString authJsonText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Whole numbers are printed as integers, so 42 gives "42" and an identifier sent as a
        // number keeps its plain form without exponent or decimals.
        if (number == double(qint64(number)))
            return QString::number(qint64(number));
        // Seventeen significant digits are enough to identify any double, so distinct values give
        // distinct texts: 0.5 stays "0.5", while 0.1 becomes "0.10000000000000001".
        return QString::number(number, 'g', 17);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return QString(QLatin1String(""));
    }
}

// The body of a login service's answer as a JSON object. Empty, oversized, cut or non-JSON
// bodies (an HTML error page) are errors: none of them may be taken for a session.
std::optional<QJsonObject> authJsonObject(const std::optional<QByteArray> &data, const char *emptyText, OVError *error)
{
    if (!data || data->isEmpty()) {
        OVError::fail(error, authError(emptyText));
        return std::nullopt;
    }
    // Checked before parsing, so an oversized body costs no parser time or memory.
    if (data->size() > OVAuthenticationController::answerSizeLimit) {
        OVError::fail(error, authError("The server's answer is too large"));
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        OVError::fail(error, OVUtilities::errorWithTitle(OVLocalizedString("Error"), parseError.errorString()));
        return std::nullopt;
    }
    // A JSON array parses without an error too, but callers look members up by name, so only an
    // object will do.
    if (!document.isObject()) {
        OVError::fail(error, authError("Unexpected response"));
        return std::nullopt;
    }
    return document.object();
}

// application/x-www-form-urlencoded: every byte other than ASCII letters, digits, "-", ".", "_"
// and "~" is percent-encoded, so "&", "=", "+" and "%" in a password reach the server unchanged.
QByteArray authFormBody(const QList<QPair<QString, QString>> &fields)
{
    // Only the values are encoded, so callers must pass field names that need no escaping. A
    // password "a&b=c" goes out as "password=a%26b%3Dc"; unencoded, the server would read a second
    // field "b".
    QByteArrayList pairs;
    for (const auto &field : fields)
        pairs << field.first.toUtf8() + '=' + QUrl::toPercentEncoding(field.second);
    return pairs.join('&');
}

bool authIsServerURL(const QUrl &url)
{
    // The host test matters because QUrl accepts relative text: "server/path" is a valid URL, yet
    // it has neither scheme nor host and cannot be contacted.
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// The identity provider's settings as the operator's configuration names them: the first one
// missing (or no address), or nothing when both are there.
std::optional<OVError> authIdentityProviderMissing()
{
    OVPreferences *preferences = authPreferences();
    const char *missing = nullptr;
    if (!authIsServerURL(QUrl(preferences->keycloakBaseURL())))
        missing = "KeycloakURL";
    else if (preferences->oAuthClientID().isEmpty())
        missing = "ClientID";
    // With both settings there, nothing is returned and the callers fall back to their own, more
    // general message through value_or.
    if (!missing)
        return std::nullopt;
    return OVUtilities::errorWithTitle(OVLocalizedString("Error"),
                                       OVLocalizedString("The identity provider is not configured: the setting \"%1\" is missing")
                                           .arg(QLatin1String(missing)));
}

// The server said no to the token or the credentials themselves (as opposed to being busy,
// cut off or broken): only then may a session be thrown away.
bool authIsRefusal(const OVError &error)
{
    // These codes count when the error itself carries them. A wrapped error is looked at one level
    // deep and only for 401 and 403.
    static const QList<int> refusals{401, 403, 905, 906, 908};
    if (refusals.contains(error.code()))
        return true;
    const OVError *underlying = error.underlyingError();
    return underlying && (underlying->code() == 401 || underlying->code() == 403);
}

// An OAuth token endpoint's error answer ({"error": ..., "error_description": ...}) as the crew
// member reads it: the provider's description, not the JSON. A refused grant counts as refused
// credentials (401), whatever status the provider sent it with. Nothing for any other body.
std::optional<OVError> authTokenEndpointError(const OVResponse &response)
{
    if (!response.data() || response.data()->size() > OVAuthenticationController::answerSizeLimit)
        return std::nullopt;
    // No parse check is needed: bad text gives a null document whose object is empty, so the code
    // read from it is empty and the function returns nothing.
    const QJsonDocument document = QJsonDocument::fromJson(*response.data());
    const QString code = document.object().value(QStringLiteral("error")).toString();
    if (!document.isObject() || code.isEmpty())
        return std::nullopt;
    const QString description = document.object().value(QStringLiteral("error_description")).toString();
    // -1 marks an answer without a response object. For "invalid_grant" the status is not used:
    // sent with 400, it still becomes 401, a code authIsRefusal recognises.
    const int status = response.response() ? response.response()->statusCode() : -1;
    OVError error(OVError::appDomain(), code == QLatin1String("invalid_grant") ? 401 : status, OVLocalizedString("Error"),
                  description.isEmpty() ? code : description);
    // The text shown may be the provider's description, so the bare code is kept beside it for
    // callers that must tell the causes apart.
    error.setUserInfoValue(QStringLiteral("oauthError"), code);
    return error;
}

}

// ---- Creation ---------------------------------------------------------------------------------

OVAuthenticationController *OVAuthenticationController::sharedAuthenticationController()
{
    // The app's root makes it the session the transfer layer reads (OVSessionCredentials).
    return OVSharedInstance<OVAuthenticationController>::get([] { return new OVAuthenticationController(); });
}

void OVAuthenticationController::resetSharedAuthenticationController()
{
    OVSharedInstance<OVAuthenticationController>::reset();
}

// The reachability callback is empty because changes are not followed here: the status is only
// read at the moment a token is asked for.
OVAuthenticationController::OVAuthenticationController()
    : m_internetReachability(std::make_unique<OVInternetReachability>([](OVInternetReachabilityStatus) {}))
    , m_firstGenAuthentication(std::make_unique<OVFirstGenAuthentication>())
{
}

OVAuthenticationController::~OVAuthenticationController()
{
    // The transfer layer reads the session through OVSessionCredentials. Withdrawing here keeps it
    // from using a pointer to a destroyed controller.
    OVSessionCredentials::uninstall(this);
}

// ---- Session values ---------------------------------------------------------------------------

QString OVAuthenticationController::user() const { return nullWhenEmpty(m_firstGenAuthentication->user()); }
QString OVAuthenticationController::password() const { return nullWhenEmpty(m_firstGenAuthentication->password()); }
void OVAuthenticationController::setUser(const QString &user) { m_firstGenAuthentication->setUser(user); }
void OVAuthenticationController::setPassword(const QString &password) { m_firstGenAuthentication->setPassword(password); }
// The service account's values are passed on as they are stored, without the conversion to null
// that user() and password() make.
QString OVAuthenticationController::serviceUser() const { return m_firstGenAuthentication->serviceUser(); }
void OVAuthenticationController::setServiceUser(const QString &user) { m_firstGenAuthentication->setServiceUser(user); }
QString OVAuthenticationController::servicePassword() const { return m_firstGenAuthentication->servicePassword(); }

void OVAuthenticationController::setServicePassword(const QString &password)
{
    m_firstGenAuthentication->setServicePassword(password);
}

QString OVAuthenticationController::tenant() const { return currentTenant(); }

void OVAuthenticationController::setTenant(const QString &tenant)
{
    authPreferences()->setString(tenant, QStringLiteral("key_tenant"));
}

QString OVAuthenticationController::currentTenant() const
{
    // An empty setting becomes "default", so the tenant used for building the token and
    // user-details addresses is never empty.
    const QString tenant = authPreferences()->tenant();
    return tenant.isEmpty() ? QStringLiteral("default") : tenant;
}

QString OVAuthenticationController::token() const { return nullWhenEmpty(authPreferences()->accessToken()); }
// The tokens have no copy in the controller. Reads and writes go to the preferences, so a renewal
// is visible to the next request that asks.
void OVAuthenticationController::setToken(const QString &token) { authPreferences()->setAccessToken(token); }
QString OVAuthenticationController::refreshToken() const { return authPreferences()->refreshToken(); }
void OVAuthenticationController::setRefreshToken(const QString &token) { authPreferences()->setRefreshToken(token); }
QString OVAuthenticationController::idToken() const { return authPreferences()->idToken(); }
void OVAuthenticationController::setIdToken(const QString &token) { authPreferences()->setIdToken(token); }
QString OVAuthenticationController::signedInUser() const { return authPreferences()->signedInUser(); }

QString OVAuthenticationController::hashedCredentials() const
{
    // This is encryption and not a hash: whoever has the key can recover the password, so the
    // result must be treated like the password itself.
    return encryptWithString(m_firstGenAuthentication->password());
}

QString OVAuthenticationController::encryptWithString(const QString &text)
{
    // The server reads the password back with the same key; the operator's values come from the
    // settings (global file or managed configuration), never from the program.
    OVPreferences *preferences = authPreferences();
    const QByteArray key = QByteArray::fromBase64(preferences->stringForKey(credentialCipherKeySetting()).toLatin1());
    const QByteArray iv = QByteArray::fromBase64(preferences->stringForKey(credentialCipherIVSetting()).toLatin1());
    // A null text comes back when either setting is absent or holds no Base64, and likewise when
    // the encryption below fails. The caller cannot tell these cases apart and has to treat the
    // empty result as "no credentials to send".
    if (key.isEmpty() || iv.isEmpty())
        return QString();
    const std::optional<QByteArray> cipher = OVCrypto::aesCbcEncrypt(key, iv, text.toUtf8());
    if (!cipher)
        return QString();
    return QString::fromLatin1(cipher->toBase64());
}

bool OVAuthenticationController::hasCredentials() const
{
    OVPreferences *preferences = authPreferences();
    // Three cases follow. With the token login off, user and password are enough. With the browser
    // sign-in, no password is needed but a signed-in user is. With the identity provider's
    // password grant, all of them are required, as the password is used again for each new grant.
    const bool tokenLoginWithoutPassword = preferences->isOAuthEnabled() && !preferences->isKeycloakAuthEnabled();
    if (!tokenLoginWithoutPassword && (m_firstGenAuthentication->user().isEmpty() || m_firstGenAuthentication->password().isEmpty()))
        return false;
    if (preferences->isOAuthEnabled() && preferences->signedInUser().isEmpty())
        return false;
    return !currentTenant().isEmpty();
}

// ---- Renewal of a refused token ---------------------------------------------------------------

void OVAuthenticationController::renewRefusedToken(const QString &refusedToken, std::function<void(const QString &)> done)
{
    // Requests refused at the same time share one renewal: the first caller starts it, the others
    // only join the queue, and renewalEnded gives all of them the same answer. A null text tells
    // them that there is no new token.
    if (!done)
        done = [](const QString &) {};
    QMutexLocker locker(&m_renewalMutex);
    const QString stored = authPreferences()->accessToken();
    // Say two requests went out with the same old token. The first refusal renews it; the second
    // arrives later, finds another token stored and gets that one without a second grant. While
    // callers are still waiting the new one queues instead, because that renewal has not ended.
    if (!stored.isEmpty() && stored != refusedToken && m_renewalWaiters.isEmpty()) {
        // Another request has renewed it since this one went out.
        locker.unlock();
        // Called without the lock, so that a callback which asks for a renewal again does not meet
        // a mutex held by its own thread.
        done(stored);
        return;
    }
    m_renewalWaiters.append(std::move(done));
    // The queue doubles as the mark of a running renewal: only the caller that finds it empty, and
    // so makes its size 1, goes on to start one.
    if (m_renewalWaiters.size() > 1)
        return;
    // Released first because the renewal can end at once, without any request, and renewalEnded
    // takes the same mutex.
    locker.unlock();
    renewAccessToken(refusedToken);
}

void OVAuthenticationController::renewAccessToken(const QString &refusedToken)
{
    OVPreferences *preferences = authPreferences();
    // The last test also covers a sign-out or a new login since the refusal: the stored token is
    // then no longer the refused one, and renewing would bring back a session that has been
    // replaced.
    if (!preferences->isOAuthEnabled() || refusedToken.isEmpty() || preferences->accessToken() != refusedToken) {
        renewalEnded(QString());
        return;
    }
    // Only an expired token is refreshed. One that was refused before its time has run out goes
    // straight to the password grant below.
    if (isAccessTokenExpired() && !preferences->refreshToken().isEmpty()) {
        OVLog::info(QStringLiteral("The server refused an expired token: refreshing it"));
        // Any failure of the refresh leads to the password grant. That still works after an
        // "invalid_grant", which clears the stored tokens, because the grant needs only the user
        // and the password.
        refreshToken([this](const std::optional<QString> &token, const std::optional<OVError> &error) {
            if (token && !token->isEmpty() && !error) {
                renewalEnded(*token);
                return;
            }
            renewWithPasswordGrant();
        });
        return;
    }
    renewWithPasswordGrant();
}

void OVAuthenticationController::renewWithPasswordGrant()
{
    const QString user = m_firstGenAuthentication->user();
    const QString password = m_firstGenAuthentication->password();
    // Every way out of a renewal has to pass through renewalEnded. It empties the queue; if
    // callers stayed in it, later ones would line up behind a renewal that nobody is running.
    if (!authPreferences()->isKeycloakAuthEnabled() || user.isEmpty() || password.isEmpty()) {
        renewalEnded(QString());
        return;
    }
    OVError requestError;
    const std::optional<OVURLRequest> request = keycloakTokenRequest(user, password, &requestError);
    if (!request) {
        renewalEnded(QString());
        return;
    }
    OVLog::info(QStringLiteral("The server refused the token: a new one is granted with the stored password"));
    auto manager = std::make_shared<OVRequestManager>();
    manager->addWithRequest(*request, [this](const OVResponse &response) {
        OVResponse validated = response;
        // The order of the tests matters: the body is read only once it is known to exist.
        // storeKeycloakTokens returns an error or nothing, so a value from it means failure.
        if (validated.validate() || !response.data() || storeKeycloakTokens(*response.data())) {
            renewalEnded(QString());
            return;
        }
        renewalEnded(authPreferences()->accessToken());
    });
}

void OVAuthenticationController::renewalEnded(const QString &token)
{
    // The queue is emptied under the lock and called without it. A waiter that asks for another
    // renewal from its callback then finds an empty queue and starts a new round, instead of being
    // added to the list now being walked.
    QList<std::function<void(const QString &)>> waiters;
    {
        QMutexLocker locker(&m_renewalMutex);
        waiters.swap(m_renewalWaiters);
    }
    for (const auto &waiter : std::as_const(waiters))
        waiter(token);
}

void OVAuthenticationController::configureCredentialsItems()
{
    m_firstGenAuthentication->configureCredentialsItems();
}

// ---- Password login ---------------------------------------------------------------------------

std::optional<QUrl> OVAuthenticationController::serverAddress(bool preferDefault)
{
    OVPreferences *preferences = authPreferences();
    // Normally the address that last worked comes first and the configured default second;
    // preferDefault reverses the two.
    QStringList candidates{preferences->lastValidServerUrl(), preferences->defaultServerUrl()};
    if (preferDefault)
        std::swap(candidates[0], candidates[1]);
    // The first address that is not empty decides. If it is no http or https address the result is
    // nothing, even when the other candidate would be usable.
    for (const QString &text : candidates) {
        if (text.isEmpty())
            continue;
        const QUrl url(text);
        return authIsServerURL(url) ? std::optional<QUrl>(url) : std::nullopt;
    }
    return std::nullopt;
}

OVError OVAuthenticationController::noServerError()
{
    return authError("No server address is configured");
}

void OVAuthenticationController::authenticateWithUser(const QString &user, const QString &, const QString &,
                                                      LoginCompletion completion)
{
    // Calling an empty std::function throws, so a missing completion is replaced by one that does
    // nothing and the code below can call it unchecked.
    if (!completion)
        completion = [](bool, const std::optional<OVError> &) {};
    OVPreferences *preferences = authPreferences();
    const bool secondGeneration = preferences->isOrvanta20();
    const std::optional<QUrl> server = serverAddress(false);
    if (!server) {
        completion(false, noServerError());
        return;
    }

    OVURLRequest request;
    // The second generation asks the identity service for a token under an address built from the
    // tenant; the first sends a user check to the management service. Both go through the same
    // request and validation steps afterwards.
    if (secondGeneration) {
        request = OVRequestBuilder().getTokenRequest();
        const std::optional<QUrl> tokens = OVRequestBuilder::tokenURL(*server, currentTenant());
        if (!tokens) {
            completion(false, authError("The tenant cannot address the identity service"));
            return;
        }
        request.setUrl(*tokens);
    } else {
        request = OVRequestBuilder().checkUserRequest();
        // The two texts are simply joined, so the slash between them has to come from the path
        // setting or the server address.
        request.setUrl(QUrl(server->toString() + preferences->iPadManagementServicePathNew()));
    }

    auto manager = std::make_shared<OVRequestManager>();
    // The generation is captured with the request: its answer is read in the format that was asked
    // for, even if the setting changes while the request is under way.
    manager->addWithRequest(request, [this, user, secondGeneration, completion](const OVResponse &response) {
        OVResponse validated = response;
        if (const std::optional<OVError> error = validated.validate()) {
            completion(false, error);
            return;
        }
        if (!response.data() || response.data()->isEmpty()) {
            completion(false, authError("Unknown error"));
            return;
        }
        loginAnswered(user, secondGeneration, *response.data(), completion);
    });
}

void OVAuthenticationController::loginAnswered(const QString &user, bool secondGeneration, const QByteArray &data,
                                               LoginCompletion completion)
{
    if (!secondGeneration) {
        // A first-generation answer counts only as the service's own reply, not as any page that
        // happens to come back with a success status. The service names its reply after the
        // action it answers: "CheckUser_TenantResponse" for the tenant-aware "CheckUser_Tenant".
        const OVXMLDocument document(data.size() > answerSizeLimit ? QByteArray() : data);
        // Matching by local name ignores the namespace prefix, so "CheckUserResponse" and
        // "s:CheckUserResponse" both count. An oversized body was replaced by an empty one above
        // and therefore fails here as well.
        if (document.isNull()
            || document.nodesForXPath(QStringLiteral("//*[local-name()='CheckUserResponse' or local-name()='CheckUser_TenantResponse']"))
                   .isEmpty()) {
            completion(false, authError("Unexpected response"));
            return;
        }
        // The reply is only checked, not read for user data, so the name the user typed becomes
        // the signed-in name.
        authPreferences()->setSignedInUser(user);
        completion(true, std::nullopt);
        // Queued after the completion has returned, so observers of the login hear of it later
        // than the caller.
        OVDispatch::async([this] { postDidLogin(); });
        return;
    }

    OVError error;
    const std::optional<QJsonObject> answer = authJsonObject(data, "Unknown error", &error);
    if (!answer) {
        completion(false, error);
        return;
    }
    // The token is expected in the member "value". A missing member, null, an object or an array
    // gives an empty text, which is refused next.
    const QString token = authJsonText(answer->value(QStringLiteral("value")));
    if (token.isEmpty()) {
        completion(false, authError("Access token is empty"));
        return;
    }
    // The token is not stored yet. It travels as an argument until the user details have arrived,
    // so a failure on the way leaves the previous session untouched.
    finishSecondGenerationLogin(token, std::move(completion));
}

void OVAuthenticationController::finishSecondGenerationLogin(const QString &token, LoginCompletion completion)
{
    configureConnectionWithDefaultServer(token, [this, token, completion](const std::optional<UserDetails> &details,
                                                                          const std::optional<OVError> &error) {
        if (error || !details) {
            completion(false, error.value_or(authError("User data could not be fetched")));
            return;
        }
        // The session is stored as a whole, only now that every step has succeeded.
        setToken(token);
        storeUserDetails(*details);
        // One queued step runs both, completion first: the caller has finished before observers
        // react, and both find the token and the user already stored.
        OVDispatch::async([this, completion] {
            completion(true, std::nullopt);
            postDidLogin();
        });
    });
}

void OVAuthenticationController::postDidLogin() const
{
    OVNotificationCenter::defaultCenter()->postNotification(OVSessionCredentials::userDidLoginNotification());
}

// ---- User details -----------------------------------------------------------------------------

void OVAuthenticationController::configureConnectionWithDefaultServer(const QString &token,
                                                                      UserDetailsCompletion completion)
{
    // The connection is configured from the default address first, whereas requestUserDetails
    // later takes the last valid address first.
    const std::optional<QUrl> server = serverAddress(true);
    if (!server) {
        completion(std::nullopt, noServerError());
        return;
    }
    auto connectivity = std::make_shared<OVBackendConnectivity>();
    // The callback holds a shared pointer to the connectivity object, which keeps it alive until
    // the answer has been handled; the local variable ends with this method.
    connectivity->configureConnectionWithServerURL(
        *server, currentTenant(),
        [this, connectivity, token, completion](const std::optional<QUrl> &, const std::optional<OVError> &error) {
            if (error) {
                completion(std::nullopt, error);
                return;
            }
            // No details are requested on a first-generation server. The empty details mean
            // success with nothing to store, so whoever receives them must check the generation
            // before writing them.
            if (!authPreferences()->isOrvanta20()) {
                completion(UserDetails{}, std::nullopt);
                return;
            }
            requestUserDetails(token, completion);
        });
}

void OVAuthenticationController::requestUserDetails(const QString &token, UserDetailsCompletion completion)
{
    const std::optional<QUrl> server = serverAddress(false);
    std::optional<QUrl> address;
    if (server) {
        // The address is built in two steps: "users/me" is appended to the server's address, then
        // the identity service and the tenant are worked into the result. If either step gives
        // nothing, the request is not sent.
        if (const std::optional<QUrl> me = OVRequestBuilder::urlByAppendingPathSegments(*server, QStringLiteral("users/me")))
            address = OVRequestBuilder::prependServiceName(QStringLiteral("identity"), *me, currentTenant());
    }
    if (!address) {
        completion(std::nullopt, noServerError());
        return;
    }
    // The token comes from the argument and not from the preferences, because during a
    // second-generation login it has not been stored at this point.
    OVURLRequest request = OVRequestBuilder::getBaseRequestWithToken(token);
    request.setUrl(*address);
    auto manager = std::make_shared<OVDataTransferManager>();
    manager->addWithRequest(request, [completion](const OVResponse &response) {
        OVResponse validated = response;
        if (const std::optional<OVError> error = validated.validate()) {
            OVLog::info(QStringLiteral("Error on updating user details"));
            completion(std::nullopt, error);
            return;
        }
        OVError error;
        const std::optional<UserDetails> details = userDetailsFromAnswer(response.data(), &error);
        if (!details) {
            completion(std::nullopt, error);
            return;
        }
        completion(details, std::nullopt);
    });
}

std::optional<OVAuthenticationController::UserDetails>
OVAuthenticationController::userDetailsFromAnswer(const std::optional<QByteArray> &data, OVError *error)
{
    const std::optional<QJsonObject> answer = authJsonObject(data, "User data could not be fetched", error);
    if (!answer)
        return std::nullopt;
    // A missing member is no error: the details then hold an empty text in its place. A number is
    // accepted too, so a guid of 17 becomes "17".
    return UserDetails{authJsonText(answer->value(QStringLiteral("guid"))), authJsonText(answer->value(QStringLiteral("name")))};
}

void OVAuthenticationController::storeUserDetails(const UserDetails &details)
{
    OVPreferences *preferences = authPreferences();
    preferences->setSignedInUserGUID(details.guid);
    preferences->setSignedInUser(details.name);
}

void OVAuthenticationController::fetchUserDetailsWithAccessToken(const QString &token, const QUrl &,
                                                                 ErrorCompletion completion)
{
    // Goes straight to the details request, without configuring the connection first as
    // updateUserDetailsWithAccessToken does. The address argument plays no part; the server comes
    // from the preferences.
    requestUserDetails(token, [completion](const std::optional<UserDetails> &details, const std::optional<OVError> &error) {
        if (details && !error)
            storeUserDetails(*details);
        if (completion)
            completion(error);
    });
}

void OVAuthenticationController::updateUserDetailsWithAccessToken(const QString &token, ErrorCompletion completion)
{
    configureConnectionWithDefaultServer(token, [completion](const std::optional<UserDetails> &details,
                                                             const std::optional<OVError> &error) {
        // Without the test of the generation, the empty details of a first-generation connection
        // would overwrite the stored name and GUID. The completion still gets success in that
        // case.
        if (details && !error && authPreferences()->isOrvanta20())
            storeUserDetails(*details);
        if (completion)
            completion(error);
    });
}

// ---- Token acquisition ------------------------------------------------------------------------

void OVAuthenticationController::acquireTokenWithCompletionHandler(TokenCompletion completion)
{
    if (!completion)
        completion = [](const std::optional<QString> &, const std::optional<OVError> &) {};
    OVPreferences *preferences = authPreferences();
    const QString authorization = preferences->oAuthAuthorizationURL();
    const QUrl authorizationURL(authorization);
    // The checks run from cheap to costly: settings first, then the device's own network state,
    // and only at the end a request to the provider.
    if (authorization.isEmpty() || !authIsServerURL(authorizationURL)) {
        // With the token login on, the address comes from the identity provider's settings:
        // say which one the configuration lacks.
        const std::optional<OVError> missing = preferences->isOAuthEnabled() ? authIdentityProviderMissing() : std::nullopt;
        completion(std::nullopt, missing.value_or(authError("Authorization URL is not set")));
        return;
    }
    if (m_internetReachability->status() != OVInternetReachabilityStatus::reachable) {
        completion(std::nullopt, authError("Internet connection is not available. Please, try again later"));
        return;
    }
    // Tested after the address and the network, so with the token login switched off a caller may
    // be told about one of those first.
    if (!preferences->isOAuthEnabled()) {
        completion(std::nullopt, authError("oAuth authentication is not activated"));
        return;
    }
    // The probe is a bare HEAD request: it carries no credentials and no token.
    OVBackendConnectivity::checkServerReachable(authorizationURL, [this, authorization, completion](bool reachable) {
        if (!reachable) {
            completion(std::nullopt, OVUtilities::errorWithTitle(
                                         OVLocalizedString("Error"),
                                         QStringLiteral("%1 \n %2").arg(OVLocalizedString("Service is unavailable"), authorization)));
            return;
        }
        // Read when the probe has answered, not when it started. The password grant works without
        // a browser; the other way may open one through the presenter.
        if (authPreferences()->isKeycloakAuthEnabled())
            acquireKeycloakToken(completion);
        else
            acquireOAuthToken(completion);
    });
}

// ---- Refresh, reset, logout -------------------------------------------------------------------

void OVAuthenticationController::refreshToken(TokenCompletion completion)
{
    if (!completion)
        completion = [](const std::optional<QString> &, const std::optional<OVError> &) {};
    OVPreferences *preferences = authPreferences();
    const QUrl tokenURL(preferences->oAuthTokenURL());
    const QString clientID = preferences->oAuthClientID();
    if (!authIsServerURL(tokenURL) || clientID.isEmpty()) {
        completion(std::nullopt, authIdentityProviderMissing().value_or(authError("The identity provider is not configured")));
        return;
    }
    QList<QPair<QString, QString>> fields{{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                                          {QStringLiteral("client_id"), clientID}};
    // With no stored refresh token the request still goes out, just without that field. The
    // provider's error answer then takes the usual way through refreshAnswered.
    const QString stored = preferences->refreshToken();
    if (!stored.isNull())
        fields.append({QStringLiteral("refresh_token"), stored});
    OVURLRequest request(tokenURL);
    request.setHttpMethod(QStringLiteral("POST"));
    request.setValue(QStringLiteral("application/x-www-form-urlencoded"), QStringLiteral("Content-Type"));
    request.setHttpBody(authFormBody(fields));

    auto manager = std::make_shared<OVRequestManager>();
    manager->addWithRequest(request, [this, completion](const OVResponse &response) {
        // An HTTP error status still carries the provider's reason in its body, so the transfer's
        // own error is passed on only when no HTTP answer came at all. Status 0 stands for that
        // case and fails the range check for success.
        const bool httpAnswer = response.response() && response.response()->isHTTPResponse();
        refreshAnswered(response.data(), httpAnswer ? response.response()->statusCode() : 0,
                        httpAnswer ? std::nullopt : response.error(), completion);
    });
}

void OVAuthenticationController::refreshAnswered(const std::optional<QByteArray> &data, int status,
                                                 const std::optional<OVError> &transportError, TokenCompletion completion)
{
    if (transportError) {
        OVLog::info(QStringLiteral("error occured on token refresh ") + transportError->description());
        completion(std::nullopt, transportError);
        return;
    }
    OVError parseError;
    // Parsed before the status is looked at because both outcomes read it. For an error status an
    // unreadable body is acceptable: the message then comes from the status code.
    const std::optional<QJsonObject> answer = authJsonObject(data, "Unknown error", &parseError);
    if (status < 200 || status > 299) {
        const QString code = answer ? answer->value(QStringLiteral("error")).toString() : QString();
        const QString description = answer ? answer->value(QStringLiteral("error_description")).toString() : QString();
        const bool invalidGrant = code == QLatin1String("invalid_grant");
        // The separate error domain lets acquireOAuthToken tell an answer of the provider from a
        // failed transfer, and the status stored below lets it recognise a busy one. A 503, for
        // example, arrives there as a kept session and not as a refusal.
        OVError error(oAuthTokenErrorDomain(), invalidGrant ? OAuthTokenErrorInvalidGrant : OAuthTokenErrorOther,
                      OVLocalizedString("Error"),
                      !description.isEmpty() ? description : code.isEmpty() ? OVResponse::errorForCode(status).text() : code);
        error.setUserInfoValue(QStringLiteral("status"), status);
        OVLog::info(QStringLiteral("error occured on token refresh ") + error.description());
        if (invalidGrant) {
            // The refresh token is expired or revoked: nothing of the old session may be reused.
            setRefreshToken(QString());
            setToken(QString());
            // A device that signs in with the password form asks for the password again (its
            // caller opens the form); only the browser sign-in starts a new browser login.
            if (authPreferences()->isKeycloakAuthEnabled()) {
                completion(std::nullopt, error);
                return;
            }
            // The access token has just been cleared, so acquireOAuthToken finds no usable pair
            // and goes directly to the browser. It cannot come back here with the same refused
            // refresh token. The completion now belongs to that login and is called when it ends.
            acquireOAuthToken(completion);
            return;
        }
        completion(std::nullopt, error);
        return;
    }
    const QString accessToken = answer ? authJsonText(answer->value(QStringLiteral("access_token"))) : QString();
    // Nothing has been stored up to here: a success status with an empty, unreadable or tokenless
    // body leaves the old tokens in place.
    if (accessToken.isEmpty()) {
        const OVError error = OVUtilities::errorWithText(QStringLiteral("No tokens were received in the Refresh Token Grant message"));
        OVLog::info(error.description());
        completion(std::nullopt, error);
        return;
    }
    const auto member = [&answer](const char *name) {
        const QJsonValue value = answer->value(QLatin1String(name));
        return value.isUndefined() || value.isNull() ? QString() : authJsonText(value);
    };
    setToken(accessToken);
    setRefreshToken(member("refresh_token"));
    setIdToken(member("id_token"));
    completion(accessToken, std::nullopt);
}

void OVAuthenticationController::resetAuthState()
{
    // Ends the token session only. The signed-in name, its GUID and the last valid server address
    // stay, whereas logout() clears those too.
    setAuthState(std::nullopt);
    OVPreferences *preferences = authPreferences();
    preferences->setAccessToken(QString());
    preferences->setRefreshToken(QString());
    // The identity token outlasts the other two because the end-session request is built from it.
    // It is cleared in that request's callback, or at once when there is no presenter to show the
    // request.
    if (!preferences->idToken().isNull()) {
        OVAuthorizationFlowPresenter *presenter = authorizationFlowPresenter();
        if (!presenter) {
            preferences->setIdToken(QString());
        } else {
            std::shared_ptr<OVAuthorizationFlowSession> session =
                presenter->presentEndSessionRequest(OVOAuthEndSessionRequest::fromPreferences(preferences->idToken()), [](const std::optional<OVError> &) {
                    // Signed out, cancelled or failed alike: the identity token is not kept.
                    authPreferences()->setIdToken(QString());
                });
            // Locked only after the presenter has returned, so a callback it runs straight away
            // does not meet a held mutex. Keeping the pointer holds on to the session while the
            // sign-out is under way.
            QMutexLocker locker(&m_stateMutex);
            m_logoutSessions = session;
        }
    }
    OVLog::info(QStringLiteral("resetAuthState()"));
}

void OVAuthenticationController::logout()
{
    // Read before anything is cleared, since both notifications carry the name and the second is
    // posted when the session is gone. The first goes out while tokens and user are still in
    // place, so observers can make last use of them.
    const QString user = m_firstGenAuthentication->user();
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    center->postNotificationWithValue(OVSessionCredentials::userWillLogoutNotification(), user);

    m_firstGenAuthentication->logout();
    OVPreferences *preferences = authPreferences();
    preferences->setSignedInUser(QString());
    preferences->setSignedInUserGUID(QString());
    preferences->setLastValidServerUrl(QString());
    preferences->setLatestReleaseID(0);
    preferences->setAccessToken(QString());
    preferences->setRefreshToken(QString());
    // With this token gone, logoutWithCompletionHandler has nothing to end and reports success
    // without contacting the provider. A caller that wants the provider's session closed as well
    // must call that method before this one.
    preferences->setIdToken(QString());

    // The flow is taken out under the lock and cancelled after it is released: cancelling may run
    // the flow's callback, and storing or resetting the authorization state locks the same mutex.
    std::shared_ptr<OVAuthorizationFlowSession> flow;
    {
        QMutexLocker locker(&m_stateMutex);
        m_authState.reset();
        flow = std::move(m_currentAuthorizationFlow);
        m_currentAuthorizationFlow.reset();
    }
    if (flow)
        flow->cancel();

    center->postNotificationWithValue(OVSessionCredentials::userDidLogoutNotification(), user);
}

void OVAuthenticationController::logoutWithCompletionHandler(ErrorCompletion completion)
{
    if (!completion)
        completion = [](const std::optional<OVError> &) {};
    const QString idToken = authPreferences()->idToken();
    // Without an identity token there is no session to end at the provider, so this counts as
    // success.
    if (idToken.isNull()) {
        completion(std::nullopt);
        return;
    }
    OVAuthorizationFlowPresenter *presenter = authorizationFlowPresenter();
    if (!presenter) {
        completion(authError("No root view controller available."));
        return;
    }
    // The caller's completion gets the presenter's result directly. The stored identity token is
    // left as it is here, unlike in resetAuthState, so a sign-out that failed or was cancelled can
    // be tried again.
    std::shared_ptr<OVAuthorizationFlowSession> session = presenter->presentEndSessionRequest(OVOAuthEndSessionRequest::fromPreferences(idToken), completion);
    QMutexLocker locker(&m_stateMutex);
    m_logoutSessions = session;
}

// ---- Single sign-on ---------------------------------------------------------------------------

void OVAuthenticationController::setAuthorizationFlowPresenter(OVAuthorizationFlowPresenter *presenter)
{
    authControllerPresenter.store(presenter);
}

OVAuthorizationFlowPresenter *OVAuthenticationController::authorizationFlowPresenter()
{
    return authControllerPresenter.load();
}

OV_SEAM(OVAuthenticationController::setAuthorizationFlowPresenter, OVAuthenticationController::authorizationFlowPresenter(),
        OVAuthenticationController::setAuthorizationFlowPresenter(nullptr));

std::optional<OVOAuthAuthState> OVAuthenticationController::authState() const
{
    QMutexLocker locker(&m_stateMutex);
    // Copied while the lock is held, so a later reset on another thread does not alter what the
    // caller received.
    return m_authState;
}

void OVAuthenticationController::setAuthState(const std::optional<OVOAuthAuthState> &authState)
{
    QMutexLocker locker(&m_stateMutex);
    m_authState = authState;
}

std::shared_ptr<OVAuthorizationFlowSession> OVAuthenticationController::currentAuthorizationFlow() const
{
    QMutexLocker locker(&m_stateMutex);
    // The returned shared pointer keeps the flow object alive for the caller even if logout()
    // drops it in the meantime.
    return m_currentAuthorizationFlow;
}

void OVAuthenticationController::setCurrentAuthorizationFlow(const std::shared_ptr<OVAuthorizationFlowSession> &flow)
{
    QMutexLocker locker(&m_stateMutex);
    m_currentAuthorizationFlow = flow;
}

std::shared_ptr<OVAuthorizationFlowSession> OVAuthenticationController::logoutSessions() const
{
    QMutexLocker locker(&m_stateMutex);
    return m_logoutSessions;
}

void OVAuthenticationController::acquireOAuthToken(TokenCompletion completion)
{
    OVPreferences *preferences = authPreferences();
    // Decides between three ways: a fresh token pair only has its user details confirmed, an
    // expired pair with a refresh token is refreshed, and anything else needs the browser. An
    // access token without an identity token counts as no pair.
    const bool haveTokens = !preferences->accessToken().isEmpty() && !preferences->idToken().isEmpty();
    if (haveTokens && !isAccessTokenExpired()) {
        updateUserDetailsWithAccessToken(preferences->accessToken(), [this, completion](const std::optional<OVError> &error) {
            if (!error) {
                OVDispatch::async([completion] { completion(nullWhenEmpty(authPreferences()->accessToken()), std::nullopt); });
                return;
            }
            OVLog::info(QStringLiteral("Could not fetch user data. ") + error->description());
            // Only these two codes throw the stored session away and open the browser. The restart
            // is queued, so it begins after this callback has returned.
            if (error->code() == 100701 || error->code() == -1003) {
                OVDispatch::async([this, completion] {
                    resetAuthState();
                    startAuthorizationFlow(completion);
                });
                return;
            }
            // The stored token is delivered together with the error. A caller must look at both
            // and not take a token alone for full success.
            completion(nullWhenEmpty(authPreferences()->accessToken()), error);
        });
        return;
    }
    if (haveTokens && !preferences->refreshToken().isNull()) {
        OVLog::info(QStringLiteral("Token expired, refresh started.."));
        refreshToken([this, completion](const std::optional<QString> &token, const std::optional<OVError> &error) {
            // If the provider refused the refresh token, refreshToken has already gone on to a
            // browser login with this callback. The token arriving here can therefore come from
            // either, and its user details are requested in both cases.
            if (token && !error) {
                OVLog::info(QStringLiteral("Token refresh was successful!"));
                updateUserDetailsWithAccessToken(*token, [token, completion](const std::optional<OVError> &detailsError) {
                    OVDispatch::async([token, detailsError, completion] {
                        if (detailsError)
                            OVLog::info(QStringLiteral("User details request failed with error %1").arg(detailsError->description()));
                        completion(token, detailsError);
                    });
                });
                return;
            }
            OVLog::info(QStringLiteral("Token refresh failed. %1").arg(error ? error->description() : QString()));
            // startAuthorizationFlow reads -3 as a login the user cancelled. That code and 3 end
            // the attempt here, instead of opening a browser right after.
            if (error && (error->code() == 3 || error->code() == -3)) {
                OVDispatch::async([token, error, completion] { completion(token, error); });
                return;
            }
            // A busy or unreachable identity provider keeps the session for the next try; only
            // a refusal of the refresh leads to a new browser sign-in.
            const bool unreachable = error && error->domain() != oAuthTokenErrorDomain() && error->domain() != OVError::appDomain();
            const bool busy = error && error->domain() == oAuthTokenErrorDomain()
                              && error->userInfo().value(QStringLiteral("status")).toInt() >= 500;
            // A transfer error from neither of the two domains counts as unreachable, and a
            // provider status of 503 as busy; both keep the tokens. A provider status of 400 is
            // neither and falls through to the new sign-in.
            if (unreachable || busy) {
                OVDispatch::async([error, completion] { completion(std::nullopt, error); });
                return;
            }
            OVDispatch::async([this, completion] {
                resetAuthState();
                startAuthorizationFlow(completion);
            });
        });
        return;
    }
    // Reached with an incomplete token pair, or with an expired one that has no refresh token to
    // renew it.
    startAuthorizationFlow(std::move(completion));
}

void OVAuthenticationController::startAuthorizationFlow(TokenCompletion completion)
{
    // Presenting is queued, so the caller's own call has finished first, and the presenter is
    // looked up when the step runs: one installed in between is still found.
    OVDispatch::async([this, completion] {
        OVAuthorizationFlowPresenter *presenter = authorizationFlowPresenter();
        if (!OVSeams::filled(presenter, "OVAuthenticationController::setAuthorizationFlowPresenter")) {
            completion(std::nullopt, authError("No root view controller available."));
            return;
        }
        // The running flow is kept so that logout() can cancel a login that is still open in the
        // browser.
        setCurrentAuthorizationFlow(presenter->presentAuthorizationRequest(
            OVOAuthAuthorizationRequest::fromPreferences(), [this, completion](const std::optional<OVOAuthAuthState> &state, const std::optional<OVError> &error) {
                // A callback without a state is treated as a failure even when it brings no error;
                // the message then ends after the general text. Either way the tokens are reset
                // before the caller hears of it.
                if (error || !state) {
                    OVDispatch::async([this, error, completion] {
                        resetAuthState();
                        if (error && error->code() == -3) {
                            completion(std::nullopt, authError("Authentication was cancelled"));
                            return;
                        }
                        completion(std::nullopt, OVUtilities::errorWithTitle(
                                                     QString(), OVLocalizedString("Authentication failed")
                                                                    + (error ? error->text() : QString())));
                    });
                    return;
                }
                setAuthState(state);
                // Stored before the user details are requested, so a new login survives a server
                // that is busy just then. A refusal, or an answer without an access token, undoes
                // it through resetAuthState.
                storeAuthorizationTokens(*state);
                const QString accessToken = authPreferences()->accessToken();
                if (accessToken.isEmpty()) {
                    // An answer without a token is a failed login, never a silent success.
                    OVDispatch::async([this, completion] {
                        resetAuthState();
                        completion(std::nullopt, OVUtilities::errorWithTitle(QString(), OVLocalizedString("No access token received")));
                    });
                    return;
                }
                updateUserDetailsWithAccessToken(accessToken, [this, completion](const std::optional<OVError> &detailsError) {
                    OVDispatch::async([this, detailsError, completion] {
                        if (detailsError) {
                            // A busy or unreachable server keeps the new session for the next try.
                            if (authIsRefusal(*detailsError))
                                resetAuthState();
                            // Reported as failed even where the tokens were kept. The next
                            // acquireOAuthToken finds them, if the pair is complete and not
                            // expired, and only repeats the details request without another
                            // browser login.
                            completion(std::nullopt, detailsError);
                            return;
                        }
                        completion(nullWhenEmpty(authPreferences()->accessToken()), std::nullopt);
                        postDidLogin();
                    });
                });
            }));
    });
}

void OVAuthenticationController::storeAuthorizationTokens(const OVOAuthAuthState &state)
{
    // All three are written even if the answer lacks some of them. A missing one becomes null, so
    // no token of an earlier login is left beside the new ones.
    setToken(nullWhenEmpty(state.accessToken));
    setRefreshToken(nullWhenEmpty(state.refreshToken));
    setIdToken(nullWhenEmpty(state.idToken));
}

// ---- Identity provider's password grant -------------------------------------------------------

void OVAuthenticationController::acquireKeycloakToken(TokenCompletion completion)
{
    if (!completion)
        completion = [](const std::optional<QString> &, const std::optional<OVError> &) {};
    const QString stored = authPreferences()->accessToken();
    if (stored.isEmpty() || isAccessTokenExpired()) {
        if (!stored.isEmpty())
            OVLog::info(QStringLiteral("Token expired, refresh started.."));
        // An expired token leads to a new password grant with the stored user and password here,
        // not to a request with the refresh token. That way is taken by renewAccessToken.
        acquireKeycloakAuthTokenWithUser(m_firstGenAuthentication->user(), m_firstGenAuthentication->password(),
                                         std::move(completion));
        return;
    }
    // The token is unexpired by its own date, but the server may have revoked it. Asking for the
    // user details shows whether it is still accepted.
    updateUserDetailsWithAccessToken(stored, [this, completion](const std::optional<OVError> &error) {
        if (error) {
            OVLog::info(QStringLiteral("Could not fetch user data. %1").arg(error->description()));
            OVDispatch::async([this, error, completion] {
                // After a refusal, such as 401, the tokens are cleared, so the next attempt finds
                // none and requests a new grant. This attempt still ends with the error; no grant
                // is started behind the caller's back.
                if (authIsRefusal(*error))
                    resetAuthState();
                completion(std::nullopt, error);
            });
            return;
        }
        OVDispatch::async([completion] { completion(nullWhenEmpty(authPreferences()->accessToken()), std::nullopt); });
    });
}

std::optional<OVURLRequest> OVAuthenticationController::keycloakTokenRequest(const QString &user, const QString &password,
                                                                             OVError *error) const
{
    // Builds the request without sending it: the login and the silent renewal share the same
    // fields but treat the answer differently, as only the login fetches user details and
    // announces itself.
    OVPreferences *preferences = authPreferences();
    const QUrl tokenURL(preferences->oAuthTokenURL());
    const QString clientID = preferences->oAuthClientID();
    if (!authIsServerURL(tokenURL) || clientID.isEmpty()) {
        OVError::fail(error, authIdentityProviderMissing().value_or(authError("The identity provider is not configured")));
        return std::nullopt;
    }
    OVURLRequest request(tokenURL);
    request.setHttpMethod(QStringLiteral("POST"));
    request.setValue(QStringLiteral("application/x-www-form-urlencoded"), QStringLiteral("Content-Type"));
    request.setHttpBody(authFormBody({{QStringLiteral("grant_type"), QStringLiteral("password")},
                                      {QStringLiteral("client_id"), clientID},
                                      {QStringLiteral("username"), user},
                                      {QStringLiteral("password"), password}}));
    return request;
}

void OVAuthenticationController::acquireKeycloakAuthTokenWithUser(const QString &user, const QString &password,
                                                                  TokenCompletion completion)
{
    if (!completion)
        completion = [](const std::optional<QString> &, const std::optional<OVError> &) {};
    OVError requestError;
    const std::optional<OVURLRequest> request = keycloakTokenRequest(user, password, &requestError);
    if (!request) {
        completion(std::nullopt, requestError);
        return;
    }
    auto manager = std::make_shared<OVRequestManager>();
    manager->addWithRequest(*request, [this, completion](const OVResponse &response) {
        OVResponse validated = response;
        if (const std::optional<OVError> error = validated.validate()) {
            // The provider's own explanation is preferred over the general status error. If the
            // body is no OAuth error, such as an HTML page, the error from the validation is used.
            completion(std::nullopt, authTokenEndpointError(response).value_or(*error));
            return;
        }
        if (!response.data() || response.data()->isEmpty()) {
            completion(std::nullopt, OVUtilities::errorWithText(QStringLiteral("no token")));
            return;
        }
        // From here on the new tokens replace the old ones, before the user details are known. The
        // checks below decide whether they are allowed to stay.
        if (const std::optional<OVError> error = storeKeycloakTokens(*response.data())) {
            completion(std::nullopt, error);
            return;
        }
        const QString accessToken = authPreferences()->accessToken();
        updateUserDetailsWithAccessToken(accessToken, [this, completion](const std::optional<OVError> &error) {
            if (error) {
                // Only a refused token ends the new session; a busy server keeps it.
                if (authIsRefusal(*error))
                    resetAuthState();
                completion(std::nullopt, error);
                return;
            }
            OVDispatch::async([this, completion] {
                // Read again when the queued step runs, so the caller gets the token that is
                // stored at that time, or null if a sign-out came in between.
                completion(nullWhenEmpty(authPreferences()->accessToken()), std::nullopt);
                postDidLogin();
            });
        });
    });
}

std::optional<OVError> OVAuthenticationController::storeKeycloakTokens(const QByteArray &data)
{
    OVError error;
    // Returns nothing on success and an error otherwise. No token is written until the access
    // token has been found good, so an unusable answer leaves the previous set complete.
    const std::optional<QJsonObject> answer = authJsonObject(data, "no token", &error);
    if (!answer)
        return error;
    const QJsonValue access = answer->value(QStringLiteral("access_token"));
    // Only a JSON string is accepted. A number or a flag, which authJsonText would turn into text,
    // is treated like a missing token.
    const QString accessToken = access.isString() ? access.toString() : QString();
    if (accessToken.isEmpty())
        return authError("Access token is empty");
    setToken(accessToken);
    const QJsonValue refresh = answer->value(QStringLiteral("refresh_token"));
    // An answer that does not mention the refresh token keeps the stored one. A member that is
    // present is taken over even when it is null, which stores an empty text.
    if (!refresh.isUndefined())
        setRefreshToken(authJsonText(refresh));
    // Kept so that a sign-out can end the session the grant opened at the identity provider.
    const QJsonValue identity = answer->value(QStringLiteral("id_token"));
    // Replaced only by text that is not empty; otherwise the earlier identity token stays
    // available for the sign-out.
    if (identity.isString() && !identity.toString().isEmpty())
        setIdToken(identity.toString());
    return std::nullopt;
}

// ---- Token decoding ---------------------------------------------------------------------------

bool OVAuthenticationController::isAccessTokenExpired() const
{
    // A token that cannot be read counts as expired, which sends the callers to a refresh, a grant
    // or a login instead of using it. The same holds below for an "exp" that is missing or is not
    // a number.
    const std::optional<QVariantMap> payload = tokenPayload(authPreferences()->accessToken());
    if (!payload)
        return true;
    const QVariant exp = payload->value(QStringLiteral("exp"));
    const int type = exp.typeId();
    if (type != QMetaType::Double && type != QMetaType::LongLong && type != QMetaType::Int)
        return true;
    // The margin makes a token count as expired early, so that it does not run out on the way to
    // the server. With a margin of 60 seconds, for instance, "exp" 1000 gives 940: at 940 the
    // token is still used, at 941 it is expired.
    const qint64 renewFrom = qint64(exp.toDouble()) - tokenRefreshMarginSeconds;
    return renewFrom < OVClock::now().toSecsSinceEpoch();
}

std::optional<QVariantMap> OVAuthenticationController::tokenPayload(const QString &token)
{
    // Logged at debug level because an unreadable or absent token is an ordinary case here. The
    // message holds the reason only, not the token.
    OVError error;
    const std::optional<QVariantMap> payload = decodeWithJwtToken(token, &error);
    if (!payload)
        OVLog::debug(QStringLiteral("The access token cannot be read: ") + error.description());
    return payload;
}

std::optional<QVariantMap> OVAuthenticationController::decodeJWTPart(const QString &part, OVError *error)
{
    QString base64 = part;
    // Base64URL writes "-" and "_" where standard Base64 has "+" and "/"; the decoder below is run
    // with the standard alphabet.
    base64.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
    // Tokens leave out the padding, so the length is rounded up to a multiple of four: 6
    // characters give 8 and two "=", 7 give 8 and one, and 8 stay as they are.
    const qsizetype padded = ((base64.size() + 3) / 4) * 4;
    base64.append(QString(padded - base64.size(), QLatin1Char('=')));
    // By default Qt skips characters that are not Base64; this option turns them into an error. An
    // empty part decodes without one, so it is tested separately below.
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // toLatin1 turns characters it cannot hold into "?", which the strict decoding refuses.
    if (!decoded || part.isEmpty()) {
        OVError::fail(error, OVError(decodeErrorDomain(), int(DecodeErrors::badToken), QStringLiteral("Error"),
                                     QStringLiteral("The token part is not Base64URL text")));
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*decoded, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        OVError::fail(error, OVError(QStringLiteral("QJsonParseError"), int(parseError.error), QStringLiteral("Error"),
                                     parseError.errorString()));
        return std::nullopt;
    }
    if (!document.isObject()) {
        OVError::fail(error, OVError(decodeErrorDomain(), int(DecodeErrors::other), QStringLiteral("Error"),
                                     QStringLiteral("The token part is not a JSON object")));
        return std::nullopt;
    }
    return document.object().toVariantMap();
}

std::optional<QVariantMap> OVAuthenticationController::readValuesWithToken(const QString &token)
{
    return tokenPayload(token);
}

std::optional<QVariantMap> OVAuthenticationController::decodeWithJwtToken(const QString &token, OVError *error)
{
    // Empty parts are kept by the split: "a..c" has three parts and passes the count, and its
    // empty middle is refused by decodeJWTPart. "a.b" has two and fails here.
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3) {
        OVError::fail(error, OVError(decodeErrorDomain(), int(DecodeErrors::badToken), QStringLiteral("Error"),
                                     QStringLiteral("A token has three parts separated by \".\"")));
        return std::nullopt;
    }
    // Only the middle part, the payload, is decoded. Header and signature are not looked at, so
    // the values serve local decisions such as the expiry time; whether a token is genuine is for
    // the server to judge.
    return decodeJWTPart(parts.at(1), error);
}

// ---- Passcode gate ----------------------------------------------------------------------------

void OVAuthenticationController::authenticateWithBioMetrics()
{
    OV_ASSERT_MAIN_THREAD();
    OVBiometricAuthenticationHelper *helper = OVBiometricAuthenticationHelper::current();
    // Without a helper there is nothing to show or to ask, so no gate appears and no success time
    // is written.
    if (!helper)
        return;
    OVPreferences *preferences = authPreferences();
    // The duration is in seconds. With 30 and a last success at 12:00:00, a call at 12:00:20
    // passes without a prompt and one at 12:00:30 asks again. A duration of 0 asks on every call.
    const double reuse = preferences->passcodeReuseDuration();
    const QDateTime last = preferences->successfullPassodeAuthenticationDate();
    const QDateTime now = OVClock::now();
    // A success time ahead of the clock (a clock set back, an edited setting) honours nothing.
    if (last.isValid() && last <= now && last.addMSecs(qint64(reuse * 1000)) > now)
        return;
    // The gate goes up before the check starts, so it is already in place while the prompt is open
    // and remains until gateSucceeded dismisses it.
    helper->showGate();
    helper->authenticateWithBiometrics(QString(), QString(), QString(), gateCheckAnswer(&OVAuthenticationController::biometricCheckEnded));
}

std::function<void(OVBiometricAuthenticationHelper::Result)> OVAuthenticationController::gateCheckAnswer(void (OVAuthenticationController::*ended)(int))
{
    // Only the member pointer is captured, not the controller. The biometric and the passcode
    // check share this adapter and differ just in the method that receives the answer.
    return [ended](OVBiometricAuthenticationHelper::Result result) {
        // A prompt may outlive the shared controller (tests drop it): then the answer goes nowhere.
        if (OVAuthenticationController *controller = OVSharedInstance<OVAuthenticationController>::peek())
            (controller->*ended)(int(result));
    };
}

void OVAuthenticationController::biometricCheckEnded(int code)
{
    using Result = OVBiometricAuthenticationHelper::Result;
    OVBiometricAuthenticationHelper *helper = OVBiometricAuthenticationHelper::current();
    if (!helper)
        return;
    const Result result = OVBiometricAuthenticationHelper::resultFromCode(code);
    // Success and the user's own cancel are handled alike for both kinds of check; the switch sees
    // only what is left.
    if (gateCheckSettled(result))
        return;
    switch (result) {
    case Result::biometryNotEnrolled:
        showBiometricSetupAlert();
        return;
    // No alert and no new prompt follow from here, and the gate is not dismissed. The next call of
    // authenticateWithBioMetrics asks again.
    case Result::systemCancel:
        return;
    default:
        // Every other failure, for example a device without usable biometrics, falls back to the
        // passcode, with the reason shown as the prompt's message.
        showPasscodeAuthenticationWithMessage(helper->messageForResult(result));
        return;
    }
}

void OVAuthenticationController::showPasscodeAuthenticationWithMessage(const QString &message)
{
    OVBiometricAuthenticationHelper *helper = OVBiometricAuthenticationHelper::current();
    if (!helper)
        return;
    // Asked for again because this method is not only the fallback of a failed biometric check:
    // the setup alert leads here as well.
    helper->showGate();
    helper->authenticateWithPasscode(message, QString(), gateCheckAnswer(&OVAuthenticationController::passcodeCheckEnded));
}

void OVAuthenticationController::passcodeCheckEnded(int code)
{
    using Result = OVBiometricAuthenticationHelper::Result;
    if (!OVBiometricAuthenticationHelper::current())
        return;
    const Result result = OVBiometricAuthenticationHelper::resultFromCode(code);
    if (gateCheckSettled(result))
        return;
    // There is no further fallback after the passcode. A passcode that was never set leads to its
    // settings, and any other result ends in an alert that names it.
    if (result == Result::passcodeNotSet) {
        showPasscodeNotSetAlert();
        return;
    }
    // The gate stays closed behind the alert.
    showGateAlert(QStringLiteral("Unhandled error: ") + OVBiometricAuthenticationHelper::nameOfResult(result), {});
}

bool OVAuthenticationController::gateCheckSettled(OVBiometricAuthenticationHelper::Result result)
{
    using Result = OVBiometricAuthenticationHelper::Result;
    if (result == Result::success) {
        gateSucceeded();
        return true;
    }
    // A cancelled passcode prompt takes this way too, so after the alert the user starts over with
    // biometrics rather than with the passcode.
    if (result == Result::userCancel) {
        showBiometricRetryAlert();
        return true;
    }
    return false;
}

void OVAuthenticationController::gateSucceeded()
{
    // authenticateWithBioMetrics measures the reuse duration from this time. Success by passcode
    // counts the same as success by biometrics.
    authPreferences()->setSuccessfullPassodeAuthenticationDate(OVClock::now());
    if (OVBiometricAuthenticationHelper *helper = OVBiometricAuthenticationHelper::current())
        helper->dismissGate();
}

void OVAuthenticationController::showGateAlert(const QString &message, std::function<void()> action)
{
    // Without a helper the alert is not shown and its action is dropped, so nothing that depends
    // on the action may be taken for granted.
    if (OVBiometricAuthenticationHelper *helper = OVBiometricAuthenticationHelper::current())
        helper->showAlert(OVLocalizedString("Orvanta Authentication"), message, std::move(action));
}

void OVAuthenticationController::showBiometricRetryAlert()
{
    // The action starts the whole check again, including the test of the reuse duration.
    // Cancelling again brings this alert back; the rounds are not counted.
    showGateAlert(OVLocalizedString("In order to proceed you must pass biometric authentication. Please, try again"), [] {
        // The shared controller may have been dropped meanwhile (tests): then nothing.
        if (OVSharedInstance<OVAuthenticationController>::peek())
            sharedAuthenticationController()->authenticateWithBioMetrics();
    });
}

void OVAuthenticationController::showBiometricSetupAlert()
{
    showGateAlert(OVLocalizedString("Please, configure biometric authentication of this device"), [] {
        // peek() comes first because sharedAuthenticationController() would create a new
        // controller if the old one had been dropped while the alert was open.
        if (OVSharedInstance<OVAuthenticationController>::peek())
            sharedAuthenticationController()->showPasscodeAuthenticationWithMessage(OVLocalizedString("Enter your passcode"));
    });
}

void OVAuthenticationController::showPasscodeNotSetAlert()
{
    // Only opens the settings: the gate is not dismissed and no new check starts from here. The
    // action needs just the helper, which it looks up again because the alert may have been open
    // for a while.
    showGateAlert(OVLocalizedString("In order to proceed you must first set the passcode of this device"), [] {
        if (OVBiometricAuthenticationHelper *current = OVBiometricAuthenticationHelper::current())
            current->openPasscodeSettings();
    });
}
