#pragma once

#include "authentication/OVAuthorizationFlowPresenter.h"
#include "authentication/OVBiometricAuthenticationHelper.h"
#include "authentication/OVFirstGenAuthentication.h"
#include "network/OVSessionCredentials.h"
#include "network/OVURLRequest.h"
#include "platform/foundation/OVError.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class OVInternetReachability;

// The user session of the app: who is signed in, with which user name, password, tenant and
// service account, and with which second-generation tokens; and every way to sign in, renew the
// session and sign out. One instance per process (sharedAuthenticationController), which installs
// itself as the transfer layer's OVSessionCredentials when it is created.
//
// The controller holds almost nothing itself. User name, password and service account live in the
// secret store through firstGenAuthentication(); the tokens live in the secret store through the
// preferences (never in the settings file); the tenant and the signed-in user's name and
// identifier are plain settings. Nothing here writes a password, a token or the enciphered
// password to the log.
//
// Getters and setters may be called from any thread. Completions run on the thread named at each
// operation; callers that touch screens move to the main queue themselves.
class OVAuthenticationController final : public OVSessionCredentials
{
public:
    using LoginCompletion = std::function<void(bool success, const std::optional<OVError> &error)>;
    using TokenCompletion = std::function<void(const std::optional<QString> &token, const std::optional<OVError> &error)>;
    using ErrorCompletion = std::function<void(const std::optional<OVError> &error)>;

    // The cases of a token that cannot be read; as error codes 0 and 1 in decodeErrorDomain().
    enum class DecodeErrors { badToken = 0, other = 1 };
    static QString decodeErrorDomain() { return QStringLiteral("OVAuthenticationController.DecodeErrors"); }
    // Errors of the identity provider's token endpoint (RFC 6749, 5.2).
    static QString oAuthTokenErrorDomain() { return QStringLiteral("OVOAuthTokenError"); }
    enum OAuthTokenErrorCode { OAuthTokenErrorOther = -1, OAuthTokenErrorInvalidGrant = 2 };
    // The settings that hold the first-generation credential cipher's key and IV (Base64).
    static QString credentialCipherKeySetting() { return QStringLiteral("credentialCipherKey"); }
    static QString credentialCipherIVSetting() { return QStringLiteral("credentialCipherIV"); }
    // Answers from the login services above this size are refused: none of them is legitimately large.
    static constexpr qint64 answerSizeLimit = 1024 * 1024;
    // A stored access token is renewed from this long before its expiry on.
    static constexpr qint64 tokenRefreshMarginSeconds = 3600;

    static OVAuthenticationController *sharedAuthenticationController();
    // Drops the shared controller and uninstalls it from the transfer layer (tests with a fresh home).
    static void resetSharedAuthenticationController();

    ~OVAuthenticationController() override;
    OVAuthenticationController(const OVAuthenticationController &) = delete;
    OVAuthenticationController &operator=(const OVAuthenticationController &) = delete;

    // ---- Session values -----------------------------------------------------------------------
    // The transfer layer's view (OVSessionCredentials): empty texts read as null.
    QString user() const override;
    QString password() const override;
    QString tenant() const override;
    QString currentTenant() const override;
    QString token() const override;
    // The credential cipher applied to the stored password (the empty text when none is stored);
    // null only when the cipher's key or IV setting is missing or unusable.
    QString hashedCredentials() const override;

    void setUser(const QString &user);
    void setPassword(const QString &password);
    QString serviceUser() const;
    void setServiceUser(const QString &serviceUser);
    QString servicePassword() const;
    void setServicePassword(const QString &servicePassword);
    // A null tenant removes the setting.
    void setTenant(const QString &tenant);
    void setToken(const QString &token);
    QString refreshToken() const;
    void setRefreshToken(const QString &refreshToken);
    QString idToken() const;
    void setIdToken(const QString &idToken);
    QString signedInUser() const;

    OVFirstGenAuthentication *firstGenAuthentication() const { return m_firstGenAuthentication.get(); }
    OVInternetReachability *internetReachability() const { return m_internetReachability.get(); }

    // Whether the stored credentials suffice to start a synchronisation without asking the user.
    bool hasCredentials() const override;
    // A request refused (401) with the stored token: an expired token is refreshed (refreshToken),
    // and where the identity provider's password grant is in use and the password is held, a
    // token the refresh cannot renew (or one revoked before its expiry) is granted anew. Refusals
    // that arrive together share one renewal; a token renewed meanwhile is handed out at once.
    // done hears the new token, or the null text when nothing better than the refused one is had.
    void renewRefusedToken(const QString &refusedToken, std::function<void(const QString &token)> done) override;
    // The credential cipher (AES-256-CBC, PKCS#7, key and IV from the settings, Base64 out): the
    // first-generation server reads the password back from it. Null when it cannot be made.
    static QString encryptWithString(const QString &text);
    // Copies the configured service account into the secret store (once at start-up).
    void configureCredentialsItems();

    // ---- Password login, token acquisition, user details --------------------------------------
    // Checks the stored user name, password and tenant with the server (only the user argument is
    // used, as the name the user typed). Nothing of the new session is stored until the whole
    // login has succeeded; a failed login leaves the previous session as it was. Without a
    // configured server the completion hears an error at once, on the caller's thread; otherwise
    // on the transfer thread, except a second-generation success, which completes on the main
    // queue. "OVUserDidLoginNotification" follows every success on the main queue.
    void authenticateWithUser(const QString &user, const QString &password, const QString &tenant,
                              LoginCompletion completion);
    // A valid access token for a second-generation call: checks the settings and the network,
    // probes the identity provider (without credentials) and continues with the identity
    // provider's password grant or the single sign-on login.
    void acquireTokenWithCompletionHandler(TokenCompletion completion);
    // Establishes the connection to the default server and stores the token owner's name and
    // identifier. The completion is always called (an error when no server is configured).
    void updateUserDetailsWithAccessToken(const QString &token, ErrorCompletion completion);
    // The identity service's "users/me" for the token; stores "guid" and "name". The service URL
    // is not used: the address comes from the settings.
    void fetchUserDetailsWithAccessToken(const QString &token, const QUrl &serviceURL, ErrorCompletion completion);

    // ---- Refresh, reset, logout ---------------------------------------------------------------
    // Exchanges the stored refresh token at the identity provider's token endpoint. An invalid
    // grant removes the stored refresh and access tokens and starts a new single sign-on login.
    void refreshToken(TokenCompletion completion);
    // Forgets the tokens and the auth state; signs out at the identity provider when an identity
    // token is stored (the identity token is removed once that has ended, or at once without a screen).
    void resetAuthState();
    // Ends the local session: "OVUserWillLogoutNotification", the login item, the session's
    // settings and tokens, "OVUserDidLogoutNotification" (both with the user name as their object).
    void logout();
    // The identity provider's sign-out alone; clears nothing locally.
    void logoutWithCompletionHandler(ErrorCompletion completion);

    // ---- Single sign-on (what the session needs of it) ----------------------------------------
    // Reuses, refreshes or (through the installed presenter) renews the token.
    void acquireOAuthToken(TokenCompletion completion);
    void startAuthorizationFlow(TokenCompletion completion);
    // The presenter of the single sign-on screens (not owned; null: none).
    static void setAuthorizationFlowPresenter(OVAuthorizationFlowPresenter *presenter);
    static OVAuthorizationFlowPresenter *authorizationFlowPresenter();
    std::optional<OVOAuthAuthState> authState() const;
    void setAuthState(const std::optional<OVOAuthAuthState> &authState);
    std::shared_ptr<OVAuthorizationFlowSession> currentAuthorizationFlow() const;
    void setCurrentAuthorizationFlow(const std::shared_ptr<OVAuthorizationFlowSession> &flow);
    std::shared_ptr<OVAuthorizationFlowSession> logoutSessions() const;

    // ---- Identity provider's password grant and token decoding -------------------------------
    void acquireKeycloakToken(TokenCompletion completion);
    void acquireKeycloakAuthTokenWithUser(const QString &user, const QString &password, TokenCompletion completion);
    // The form POST of the password grant; nothing (and the error) without a token endpoint or client id.
    std::optional<OVURLRequest> keycloakTokenRequest(const QString &user, const QString &password,
                                                     OVError *error = nullptr) const;
    // Stores "access_token" and, when sent, "refresh_token" of a grant's answer. An answer that is
    // no JSON object or has no non-empty "access_token" is an error and stores nothing.
    std::optional<OVError> storeKeycloakTokens(const QByteArray &data);
    // Whether the stored access token must be renewed: undecodable, no numeric "exp", or less
    // than tokenRefreshMarginSeconds before it.
    bool isAccessTokenExpired() const;
    static std::optional<QVariantMap> tokenPayload(const QString &token);
    static std::optional<QVariantMap> decodeJWTPart(const QString &part, OVError *error = nullptr);
    static std::optional<QVariantMap> readValuesWithToken(const QString &token);
    // A token must be three "."-separated parts; anything else is the badToken error.
    static std::optional<QVariantMap> decodeWithJwtToken(const QString &token, OVError *error = nullptr);

    // ---- Passcode gate (through OVBiometricAuthenticationHelper; main thread) -----------------
    // Runs the gate once: nothing while the last success is honoured (a success time in the future
    // is not), else the app's content is hidden and the device owner is asked until one check
    // succeeds. Without a helper nothing is asked.
    void authenticateWithBioMetrics();
    void showPasscodeAuthenticationWithMessage(const QString &message);
    void showBiometricRetryAlert();
    void showBiometricSetupAlert();
    void showPasscodeNotSetAlert();

    // Who a token belongs to, as the identity service's "users/me" answers it.
    struct UserDetails
    {
        QString guid;
        QString name;
    };
    // Reads a "users/me" answer; nothing (and the error) for a body that is no JSON object.
    static std::optional<UserDetails> userDetailsFromAnswer(const std::optional<QByteArray> &data, OVError *error = nullptr);

private:
    OVAuthenticationController();
    void biometricCheckEnded(int result);
    void passcodeCheckEnded(int result);
    // The answers both checks share: a success opens the gate, a cancel asks again. False for the rest.
    bool gateCheckSettled(OVBiometricAuthenticationHelper::Result result);
    void gateSucceeded();
    // The prompt's completion, handing the answer to the shared controller while there is one.
    static std::function<void(OVBiometricAuthenticationHelper::Result)> gateCheckAnswer(void (OVAuthenticationController::*ended)(int));
    // The gate's one-button alert under the app's title; nothing without a helper.
    static void showGateAlert(const QString &message, std::function<void()> action);

    using UserDetailsCompletion =
        std::function<void(const std::optional<UserDetails> &details, const std::optional<OVError> &error)>;

    // The server address of the session: the last valid server, else the default one; nothing
    // when neither is an http(s) URL with a host.
    static std::optional<QUrl> serverAddress(bool preferDefault);
    static OVError noServerError();
    void loginAnswered(const QString &user, bool secondGeneration, const QByteArray &data, LoginCompletion completion);
    void finishSecondGenerationLogin(const QString &token, LoginCompletion completion);
    // Connects to the default server and asks who the token belongs to, storing nothing.
    void configureConnectionWithDefaultServer(const QString &token, UserDetailsCompletion completion);
    void requestUserDetails(const QString &token, UserDetailsCompletion completion);
    static void storeUserDetails(const UserDetails &details);
    void refreshAnswered(const std::optional<QByteArray> &data, int status, const std::optional<OVError> &transportError,
                         TokenCompletion completion);
    void storeAuthorizationTokens(const OVOAuthAuthState &state);
    // The renewal behind renewRefusedToken: refresh, then the password grant; renewalEnded hands
    // the outcome to every waiting request.
    void renewAccessToken(const QString &refusedToken);
    void renewWithPasswordGrant();
    void renewalEnded(const QString &token);
    void postDidLogin() const;

    std::unique_ptr<OVInternetReachability> m_internetReachability;
    std::unique_ptr<OVFirstGenAuthentication> m_firstGenAuthentication;
    mutable QMutex m_stateMutex;
    std::optional<OVOAuthAuthState> m_authState;
    std::shared_ptr<OVAuthorizationFlowSession> m_currentAuthorizationFlow;
    std::shared_ptr<OVAuthorizationFlowSession> m_logoutSessions;
    QMutex m_renewalMutex;
    QList<std::function<void(const QString &)>> m_renewalWaiters;
};
