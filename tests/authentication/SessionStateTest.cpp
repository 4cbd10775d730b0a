/*
 * Checks what the session reports and keeps as the sign-in state changes: when credentials count
 * as present, where tenant, cipher text, user and tokens are stored, and what a logout or a reset
 * leaves behind. The tests write through the fixture's session() or preferences() and then look at
 * the other side, the secret store or the shared instances, so a value that reached only one place
 * is noticed. The order of steps matters, because some reads change what is stored: reading the
 * user moves it out of the settings, and the first-generation tenant read writes its fallback.
 * Logout and provider sign-out run against small local classes that record what they were told.
 */
#include "authentication/AuthenticationFixture.h"

#include "platform/crypto/OVCrypto.h"
#include "platform/keychain/OVSecretStore.h"
#include "preferences/OVKeychainItemWrapper.h"
#include "support/TestSession.h"

namespace {

// Adds nothing to the fixture; its own name makes these tests one suite. GoogleTest builds a new
// fixture object for each test.
class SessionStateTest : public AuthenticationFixture
{
};

TEST_F(SessionStateTest, HasCredentialsFollowsTheServerGenerationSwitches)
{
    // The rows fill this by position and five of the six fields are bool, so two swapped flags
    // would still compile and quietly test something else.
    struct Case
    {
        const char *label;
        bool oAuth;
        bool directGrant;
        bool userAndPassword;
        bool signedIn;
        bool expected;
    };
    // With single sign-on alone the signed-in user decides. Once direct grant is on as well, a
    // signed-in user is not enough: row five has no stored user and password and expects false,
    // row six adds them and expects true.
    const QList<Case> cases = {
        {"fresh install, first generation", false, false, false, false, false},
        {"fresh install, single sign-on", true, false, false, false, false},
        {"first generation with user and password", false, false, true, false, true},
        {"single sign-on with a signed-in user only", true, false, false, true, true},
        {"direct grant needs the password too", true, true, false, true, false},
        {"direct grant with everything", true, true, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Clears what an earlier row stored. Without it the user and password of the third row
        // would still be there in the fifth, which expects them to be missing.
        session()->firstGenAuthentication()->logout();
        preferences()->setSignedInUser(c.signedIn ? QStringLiteral("Jo Doe") : QString());
        preferences()->setIsOAuthEnabled(c.oAuth);
        preferences()->setIsKeycloakAuthEnabled(c.directGrant);
        if (c.userAndPassword)
            storeCredentials();
        EXPECT_EQ(session()->hasCredentials(), c.expected);
    }
}

TEST_F(SessionStateTest, TenantFallsBackToDefaultWithoutWritingIt)
{
    // An empty text that is not null, so the key exists and holds nothing. tenant() must answer
    // "default" for it and leave the stored text as it is.
    preferences()->setString(QString(QLatin1String("")), QStringLiteral("key_tenant"));
    EXPECT_EQ(session()->tenant(), QStringLiteral("default"));
    EXPECT_EQ(preferences()->objectForKey(QStringLiteral("key_tenant")), QVariant(QString()));

    // A null tenant removes the key, unlike the empty text above that stayed in the settings.
    session()->setTenant(QString());
    EXPECT_FALSE(preferences()->objectForKey(QStringLiteral("key_tenant")).isValid());
    EXPECT_EQ(session()->currentTenant(), QStringLiteral("default"));

    // The credential store's own read writes its fallback back.
    EXPECT_EQ(session()->firstGenAuthentication()->tenant(), QStringLiteral("default"));
    // This check comes last because the read before it has a side effect: run earlier, it would
    // put "default" into the setting and spoil the checks above that expect it empty or absent.
    EXPECT_EQ(preferences()->stringForKey(QStringLiteral("key_tenant")), QStringLiteral("default"));
}

TEST_F(SessionStateTest, CredentialCipherComesFromTheSettings)
{
    // An empty password is one enciphered padding block: 24 characters, the same on every call.
    const QString empty = OVAuthenticationController::encryptWithString(QString());
    // One AES block is 16 bytes; Base64 turns each started group of 3 bytes into 4 characters, so
    // 6 groups give 24.
    EXPECT_EQ(empty.size(), 24);
    EXPECT_EQ(OVAuthenticationController::encryptWithString(QString()), empty);
    // With no password stored the session enciphers an empty one and does not answer null; null is
    // kept for a missing key, as the end of this test shows.
    EXPECT_EQ(session()->hashedCredentials(), empty);

    storeCredentials(QStringLiteral("jdoe"), QStringLiteral("a much longer password"));
    const QString cipher = session()->hashedCredentials();
    EXPECT_EQ(cipher.size(), 44); // 22 bytes -> 32 bytes of cipher -> 44 Base64 characters
    EXPECT_FALSE(cipher.contains(QStringLiteral("password")));

    // The server reads it back with the configured key and IV.
    const QByteArray key = QByteArray::fromBase64(preferences()->stringForKey(OVAuthenticationController::credentialCipherKeySetting()).toLatin1());
    const QByteArray iv = QByteArray::fromBase64(preferences()->stringForKey(OVAuthenticationController::credentialCipherIVSetting()).toLatin1());
    // 32 bytes make an AES-256 key and 16 bytes are one block, the length CBC needs for its IV.
    ASSERT_EQ(key.size(), 32);
    ASSERT_EQ(iv.size(), 16);
    const std::optional<QByteArray> plain = OVCrypto::aesCbcDecrypt(key, iv, QByteArray::fromBase64(cipher.toLatin1()));
    // Stops the test on a failed decryption, since the optional is dereferenced in the next line.
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain, QByteArray("a much longer password"));

    // Another configured key gives another text; no key gives none.
    preferences()->setString(QString::fromLatin1(QByteArray(32, 'k').toBase64()), OVAuthenticationController::credentialCipherKeySetting());
    // The password was not stored again, so the new text shows that the cipher is worked out from
    // the current settings at the time of the call.
    EXPECT_NE(session()->hashedCredentials(), cipher);
    preferences()->setString(QString(), OVAuthenticationController::credentialCipherKeySetting());
    // Null, not empty: a caller can tell "no key" from an enciphered empty password, which has 24
    // characters.
    EXPECT_TRUE(session()->hashedCredentials().isNull());
}

TEST_F(SessionStateTest, CredentialsLiveInTheSecretStoreAndConfiguredOnesMoveThere)
{
    // Configuration writes the user name and password as settings; the next read moves them.
    preferences()->setUser(QStringLiteral("configured"));
    preferences()->setPassword(QStringLiteral("configured-pass"));
    EXPECT_EQ(session()->user(), QStringLiteral("configured"));
    EXPECT_EQ(session()->password(), QStringLiteral("configured-pass"));
    // Has to follow the two reads above, because reading is what moves the values; before that the
    // settings would still hold both.
    EXPECT_EQ(preferences()->user(), QString());
    EXPECT_EQ(preferences()->password(), QString());

    // Another store instance (the shared one) sees the same items.
    EXPECT_EQ(OVFirstGenAuthentication::sharedAuthenticationController()->user(), QStringLiteral("configured"));
    // The description names the user but puts a fixed marker where the password would be, so text
    // built from it does not carry the password.
    EXPECT_EQ(OVFirstGenAuthentication::sharedAuthenticationController()->description(),
              QStringLiteral("user:configured password:<redacted>"));

    // The service account follows the configuration at every start.
    preferences()->setServiceUser(QStringLiteral("svc"));
    preferences()->setServicePassword(QStringLiteral("svc-pass"));
    session()->configureCredentialsItems();
    EXPECT_EQ(session()->serviceUser(), QStringLiteral("svc"));
    EXPECT_EQ(session()->servicePassword(), QStringLiteral("svc-pass"));
    // Only the password is taken away, yet after the next configuration the service user is gone
    // as well: the account is kept as a pair or not at all.
    preferences()->setServicePassword(QString());
    session()->configureCredentialsItems();
    EXPECT_EQ(session()->serviceUser(), QString());
    // Asks the store itself, to tell a removed item from one that is still there with empty
    // fields.
    EXPECT_TRUE(OVSecretStore::sharedInstance()->secret(OVKeychainItemWrapper::secretServiceName(),
                                                        OVKeychainItemWrapper::serviceLoginDataIdentifier()) == std::nullopt);

    // The transfer layer reads the installed session.
    session()->setToken(QStringLiteral("tok-x"));
    EXPECT_EQ(OVSessionCredentials::current(), session());
    EXPECT_EQ(OVSessionCredentials::current()->token(), QStringLiteral("tok-x"));
    // setToken() also writes the settings, which is where the logout test reads the token from
    // inside its observers.
    EXPECT_EQ(preferences()->accessToken(), QStringLiteral("tok-x"));
    // A controller that goes is read no more: the next one is, and with none provided the empty one.
    OVAuthenticationController::resetSharedAuthenticationController();
    EXPECT_EQ(OVSessionCredentials::current(), OVAuthenticationController::sharedAuthenticationController());
    {
        // Stands in for a session without a user as long as it lives; the inner braces end it
        // before the fixture is torn down.
        TestSession::NobodySignedIn nobody;
        EXPECT_TRUE(OVSessionCredentials::current()->token().isNull());
        EXPECT_TRUE(OVSessionCredentials::current()->user().isNull());
    }
}

TEST_F(SessionStateTest, LogoutTellsBeforeAndAfterAndClearsTheSession)
{
    storeCredentials();
    preferences()->setSignedInUser(QStringLiteral("Jo Doe"));
    preferences()->setSignedInUserGUID(QStringLiteral("guid-1"));
    preferences()->setLastValidServerUrl(OperatorServer::serverURL().toString());
    preferences()->setLatestReleaseID(42);
    session()->setToken(QStringLiteral("access"));
    session()->setRefreshToken(QStringLiteral("refresh"));
    session()->setIdToken(QStringLiteral("id"));
    session()->setAuthState(OVOAuthAuthState{QStringLiteral("access"), QStringLiteral("refresh"), QStringLiteral("id")});
    // Records the cancel. The test keeps its own shared pointer, so the flag can still be read
    // after the session has dropped the flow.
    struct Flow : OVAuthorizationFlowSession
    {
        bool cancelled = false;
        void cancel() override { cancelled = true; }
    };
    auto flow = std::make_shared<Flow>();
    session()->setCurrentAuthorizationFlow(flow);

    // A snapshot taken inside the observer. Reading the settings after logout() would show only
    // the final state, not that the token was still there at the first notification.
    struct Seen
    {
        QString name;
        QString user;
        QString tokenThen;
        QString signedInThen;
    };
    QList<Seen> seen;
    // Declared after seen, so it is destroyed before the list that the observers registered on it
    // write into.
    QObject owner;
    for (const QString &name : {QStringLiteral("OVUserWillLogoutNotification"), QStringLiteral("OVUserDidLogoutNotification")}) {
        OVNotificationCenter::defaultCenter()->addObserver(&owner, name, [&seen](const OVNotification &n) {
            seen.append({n.name, n.value.toString(), OVPreferences::sharedInstance()->accessToken(),
                         OVPreferences::sharedInstance()->signedInUser()});
        });
    }

    session()->logout();

    // Both notifications have arrived by the time logout() returns, with no event loop run in
    // between. The assertion also guards the indexing below.
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].name, QStringLiteral("OVUserWillLogoutNotification"));
    EXPECT_EQ(seen[0].user, QStringLiteral("jdoe"));
    EXPECT_EQ(seen[0].tokenThen, QStringLiteral("access"));
    EXPECT_EQ(seen[0].signedInThen, QStringLiteral("Jo Doe"));
    EXPECT_EQ(seen[1].name, QStringLiteral("OVUserDidLogoutNotification"));
    // The name is still delivered although the token and the signed-in name are already gone, so
    // logout must hold on to it before clearing.
    EXPECT_EQ(seen[1].user, QStringLiteral("jdoe"));
    EXPECT_TRUE(seen[1].tokenThen.isNull());
    EXPECT_TRUE(seen[1].signedInThen.isNull());

    EXPECT_TRUE(session()->user().isNull());
    EXPECT_TRUE(session()->password().isNull());
    EXPECT_TRUE(session()->refreshToken().isNull());
    EXPECT_TRUE(session()->idToken().isNull());
    EXPECT_TRUE(preferences()->signedInUserGUID().isNull());
    EXPECT_TRUE(preferences()->lastValidServerUrl().isNull());
    // Set to 42 above; back to 0, so nothing of the former user's release state is carried into
    // the next login.
    EXPECT_EQ(preferences()->latestReleaseID(), 0);
    EXPECT_FALSE(session()->authState());
    EXPECT_TRUE(flow->cancelled);
    EXPECT_FALSE(session()->currentAuthorizationFlow());
    // The tenant stays for the next login on this device.
    EXPECT_EQ(session()->tenant(), QStringLiteral("acme"));

    // Nobody signed in: both notifications still come, with an empty name.
    seen.clear();
    session()->logout();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].user, QString());
}

TEST_F(SessionStateTest, ResetAuthStateAndSignOutAtTheIdentityProvider)
{
    // Keeps the end-of-session callback without calling it, so the test decides when the sign-out
    // page has ended.
    struct Presenter : OVAuthorizationFlowPresenter
    {
        QString hint;
        EndSessionCallback pending;
        std::shared_ptr<OVAuthorizationFlowSession> presentAuthorizationRequest(const OVOAuthAuthorizationRequest &,
                                                                                AuthorizationCallback) override
        {
            return {};
        }
        std::shared_ptr<OVAuthorizationFlowSession> presentEndSessionRequest(const OVOAuthEndSessionRequest &request,
                                                                             EndSessionCallback callback) override
        {
            // Shows which identity token went out with the request.
            hint = request.idTokenHint;
            pending = std::move(callback);
            return {};
        }
    };

    // No screen to present on: the identity token goes at once.
    session()->setToken(QStringLiteral("a"));
    session()->setRefreshToken(QStringLiteral("r"));
    session()->setIdToken(QStringLiteral("i"));
    preferences()->setSignedInUser(QStringLiteral("Jo Doe"));
    session()->resetAuthState();
    EXPECT_TRUE(session()->token().isNull());
    EXPECT_TRUE(session()->refreshToken().isNull());
    EXPECT_TRUE(session()->idToken().isNull());
    // A reset drops the tokens but, unlike logout(), leaves the signed-in name alone.
    EXPECT_EQ(session()->signedInUser(), QStringLiteral("Jo Doe"));

    // With a screen: the identity token stays until the sign-out page has ended.
    Presenter presenter;
    OVAuthenticationController::setAuthorizationFlowPresenter(&presenter);
    session()->setIdToken(QStringLiteral("i2"));
    session()->resetAuthState();
    EXPECT_EQ(presenter.hint, QStringLiteral("i2"));
    EXPECT_EQ(session()->idToken(), QStringLiteral("i2"));
    // An error ends the page just as a success would: a cancelled sign-out still drops the
    // identity token "i2".
    presenter.pending(OVError(QStringLiteral("test"), -3, QStringLiteral("cancelled")));
    EXPECT_TRUE(session()->idToken().isNull());

    // The sign-out alone: nothing to do without an identity token, and no local change.
    AuthOutcome outcome;
    session()->setToken(QStringLiteral("keep"));
    session()->logoutWithCompletionHandler(outcome.errors());
    // Checked without waiting, because with no identity token left the handler is called before
    // the function returns.
    ASSERT_TRUE(outcome.done());
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(session()->token(), QStringLiteral("keep"));
}

}
