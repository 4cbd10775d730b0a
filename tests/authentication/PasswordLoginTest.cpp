/*
 * Drives password logins through the shared session against a local server, for both service
 * generations, and checks the outcome, the stored user and token, and the login notification. Each
 * test picks a generation and stores credentials first, because the session logs in with the
 * stored values. Failures are produced by wrong credentials, by scripted answers or by removing
 * the server address. After each failed login the tests also check what must not have changed.
 */
#include "authentication/AuthenticationFixture.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

class PasswordLoginTest : public AuthenticationFixture
{
protected:
    // Counts "OVUserDidLoginNotification" and whether it came after the completion, on the main thread.
    void watchLogins()
    {
        OVNotificationCenter::defaultCenter()->addObserver(&m_owner, QStringLiteral("OVUserDidLoginNotification"),
                                                           [this](const OVNotification &) {
                                                               ++logins;
                                                               // Read at the moment the notification arrives: if
                                                               // the completion has not run by then, done() is
                                                               // still false and the flag records the wrong order.
                                                               // The null check covers a notification that comes
                                                               // before any login() call.
                                                               loginAfterCompletion = currentOutcome && currentOutcome->done();
                                                               loginOnMainThread = OVDispatch::isMainThread();
                                                           });
    }
    void login(AuthOutcome &outcome, const QString &typedUser = QStringLiteral("jdoe"))
    {
        // Set before the call, since the observer looks at this outcome while the login is
        // running.
        currentOutcome = &outcome;
        // The password and the argument after it are dummies: the success case passes with
        // "ignored" here, so what reaches the server comes from storeCredentials().
        session()->authenticateWithUser(typedUser, QStringLiteral("ignored"), QStringLiteral("ignored"), outcome.login());
        ASSERT_TRUE(waitFor(outcome));
        // The notification follows the completion, so waiting for the outcome alone could return
        // before it has been counted.
        TestWait::processEventsFor(50);
    }

    // Running total over all logins of a test; a loop that expects 0 or 1 per round has to reset
    // it.
    int logins = 0;
    bool loginAfterCompletion = false;
    bool loginOnMainThread = false;
    // Points to an outcome owned by the calling test; it is not deleted here.
    AuthOutcome *currentOutcome = nullptr;

private:
    QObject m_owner;
};

TEST_F(PasswordLoginTest, FirstGenerationCheckUserOutcomes)
{
    useFirstGeneration();
    watchLogins();
    struct Case
    {
        const char *label;
        QString user;
        QString password;
        QString tenant;
        // Without a value the server judges the request itself, against the one user accepted
        // below.
        std::optional<LocalHttpResponse> scripted;
        int code; // 0: success
        QString title;
    };
    const QList<Case> cases = {
        {"success", "jdoe", "s3cret", "acme", std::nullopt, 0, {}},
        {"unknown user", "nobody", "s3cret", "acme", std::nullopt, 905, "User Error"},
        {"wrong password", "jdoe", "wrong", "acme", std::nullopt, 906, "Password Error"},
        {"wrong tenant", "jdoe", "s3cret", "other", std::nullopt, 908, "Tenant Error"},
        {"content release in progress", "jdoe", "s3cret", "acme", OperatorFault::soapFault(951), 951, "Server busy"},
    };
    // One accepted combination serves all rounds. Three cases change a single part of it, so each
    // error code has one cause: the user gives 905, the password 906, the tenant 908. The last
    // case sends correct data and fails only through its scripted fault, 951.
    server.firstGeneration().acceptUser(QStringLiteral("jdoe"), OVAuthenticationController::encryptWithString(QStringLiteral("s3cret")),
                                        QStringLiteral("acme"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        logins = 0;
        // Clears the name left by the successful first round; otherwise the isNull() check of the
        // failing rounds would see "jdoe".
        preferences()->setSignedInUser(QString());
        storeCredentials(c.user, c.password);
        session()->setTenant(c.tenant);
        if (c.scripted)
            server.firstGeneration().answer(QStringLiteral("CheckUser_Tenant"), *c.scripted, 1);
        AuthOutcome outcome;
        login(outcome, c.user);
        EXPECT_EQ(outcome.success, c.code == 0);
        if (c.code == 0) {
            EXPECT_FALSE(outcome.error);
            EXPECT_EQ(session()->signedInUser(), c.user);
            EXPECT_EQ(logins, 1);
            EXPECT_TRUE(loginAfterCompletion);
            EXPECT_TRUE(loginOnMainThread);
        } else {
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(outcome.error->code(), c.code);
            EXPECT_EQ(outcome.error->title(), c.title);
            // Only a successful login names the signed-in user.
            EXPECT_TRUE(session()->signedInUser().isNull());
            EXPECT_EQ(logins, 0);
        }
    }
    // The password travels only as the enciphered text, to the service path of the stored server.
    const QList<LocalHttpRequest> checks = server.firstGeneration().requestsFor(QStringLiteral("CheckUser_Tenant"));
    ASSERT_FALSE(checks.isEmpty());
    EXPECT_EQ(checks.first().path, preferences()->iPadManagementServicePathNew());
    // Comparing with a fresh encryption works because the same text gives the same result each
    // time.
    EXPECT_EQ(OperatorFirstGenService::argument(checks.first(), QStringLiteral("password")),
              OVAuthenticationController::encryptWithString(QStringLiteral("s3cret")));
    // Looks at every request the server received, not just the user checks, so the plain password
    // may not turn up in another call's body either.
    for (const LocalHttpRequest &request : server.http().requests())
        EXPECT_FALSE(request.body.contains("s3cret"));
}

TEST_F(PasswordLoginTest, SecondGenerationTokenAndUserDetails)
{
    useSecondGeneration();
    storeCredentials();
    watchLogins();
    AuthOutcome outcome;
    login(outcome);
    ASSERT_TRUE(outcome.success) << outcome.errorText().toStdString();
    EXPECT_TRUE(outcome.onMainThread);
    EXPECT_EQ(logins, 1);
    EXPECT_TRUE(loginAfterCompletion);
    EXPECT_EQ(session()->token(), QStringLiteral("tok-1"));
    // The name comes from the identity service's user details, not from the typed "jdoe" as in the
    // first generation.
    EXPECT_EQ(session()->signedInUser(), QStringLiteral("Jo Doe"));
    EXPECT_EQ(preferences()->signedInUserGUID(), QStringLiteral("7f1c2a90-5b1e-4f7e-9d2a-0c3e4b5a6d7f"));

    // The login takes two steps: one POST to /tokens yields tok-1, then one GET to /users/me
    // presents it as the bearer token. A repeated request would break the counts of 1.
    const QList<LocalHttpRequest> tokens = server.identity().requestsTo(QStringLiteral("/tokens"));
    ASSERT_EQ(tokens.size(), 1);
    EXPECT_EQ(tokens.first().jsonBody().object().value(QStringLiteral("password")).toString(), QStringLiteral("s3cret"));
    const QList<LocalHttpRequest> me = server.identity().requestsTo(QStringLiteral("/users/me"));
    ASSERT_EQ(me.size(), 1);
    EXPECT_EQ(me.first().bearerToken(), QByteArray("tok-1"));

    // A wrong password: the service's refusal, and the session stays.
    storeCredentials(QStringLiteral("jdoe"), QStringLiteral("wrong"));
    AuthOutcome refused;
    login(refused);
    EXPECT_FALSE(refused.success);
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code(), 905);
    EXPECT_EQ(session()->token(), QStringLiteral("tok-1"));
    // The counter was not reset after the first login, so 1 means that the refused login posted
    // nothing.
    EXPECT_EQ(logins, 1);
}

TEST_F(PasswordLoginTest, NoConfiguredServerEndsAtOnce)
{
    for (const bool secondGeneration : {false, true}) {
        SCOPED_TRACE(secondGeneration ? "second generation" : "first generation");
        preferences()->setIsOAuthEnabled(secondGeneration);
        // Both addresses are emptied, so that neither the last valid one nor the default is left
        // to use.
        preferences()->setLastValidServerUrl(QString());
        preferences()->setDefaultServerUrl(QString());
        storeCredentials();
        AuthOutcome outcome;
        // Calls the session directly instead of login(), which would wait. The outcome is checked
        // right after the call, so the completion has to run before authenticateWithUser()
        // returns.
        session()->authenticateWithUser(QStringLiteral("jdoe"), {}, {}, outcome.login());
        ASSERT_TRUE(outcome.done());
        EXPECT_FALSE(outcome.success);
        EXPECT_EQ(outcome.errorText(), QStringLiteral("No server address is configured"));
        EXPECT_EQ(server.http().requestCount(), 0);
    }
}

TEST_F(PasswordLoginTest, MalformedAnswersEndTheLoginAndKeepThePreviousSession)
{
    struct Case
    {
        const char *label;
        // Selects which service gets the scripted answer. First-generation cases are scripted by
        // action name, so their method and path are not used.
        bool secondGeneration;
        QByteArray method;
        QString path;
        LocalHttpResponse answer;
    };
    // Some answers are well formed but still useless: an HTML page with status 200, an object
    // without "value", an array instead of an object. In the user details cases the token request
    // is left unscripted, so the login fails only in its second step, and a token already issued
    // must not replace the previous one.
    const QList<Case> cases = {
        {"token: truncated JSON", true, "POST", "/tokens", OperatorFault::truncatedJson()},
        {"token: HTML error page", true, "POST", "/tokens", OperatorFault::htmlErrorPage(200)},
        {"token: empty body", true, "POST", "/tokens", OperatorFault::emptyBody()},
        {"token: 2 MB body", true, "POST", "/tokens", OperatorFault::hugeBody(2 * 1024 * 1024)},
        {"token: cut off", true, "POST", "/tokens", OperatorFault::cut(LocalHttpResponse::json(QByteArray(R"({"value":"tok-cut"})")), 8)},
        {"token: no value", true, "POST", "/tokens", LocalHttpResponse::json(QByteArray(R"({"token":"x"})"))},
        {"token: array", true, "POST", "/tokens", LocalHttpResponse::json(QByteArray(R"(["tok-1"])"))},
        {"user details: HTML error page", true, "GET", "/users/me", OperatorFault::htmlErrorPage(200)},
        {"user details: truncated JSON", true, "GET", "/users/me", OperatorFault::truncatedJson()},
        {"user details: 2 MB body", true, "GET", "/users/me", OperatorFault::hugeBody(2 * 1024 * 1024)},
        {"user details: refused", true, "GET", "/users/me", OperatorFault::status(401)},
        {"check user: HTML error page", false, "POST", {}, OperatorFault::htmlErrorPage(200)},
        {"check user: empty body", false, "POST", {}, OperatorFault::emptyBody()},
        {"check user: 2 MB body", false, "POST", {}, OperatorFault::hugeBody(2 * 1024 * 1024)},
    };
    watchLogins();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        if (c.secondGeneration) {
            useSecondGeneration();
            server.identity().answer(c.method, c.path, c.answer, 1);
        } else {
            useFirstGeneration();
            server.firstGeneration().answer(QStringLiteral("CheckUser_Tenant"), c.answer, 1);
        }
        storeCredentials();
        // Plants a recognisable earlier session in each round, so that a partly stored login shows
        // up as a changed token, name or GUID.
        session()->setToken(QStringLiteral("previous-token"));
        preferences()->setSignedInUser(QStringLiteral("Previous User"));
        preferences()->setSignedInUserGUID(QStringLiteral("previous-guid"));
        logins = 0;

        AuthOutcome outcome;
        login(outcome);
        EXPECT_FALSE(outcome.success);
        EXPECT_TRUE(outcome.error);
        EXPECT_EQ(logins, 0);
        EXPECT_EQ(session()->token(), QStringLiteral("previous-token"));
        EXPECT_EQ(session()->signedInUser(), QStringLiteral("Previous User"));
        EXPECT_EQ(preferences()->signedInUserGUID(), QStringLiteral("previous-guid"));
    }
}

TEST_F(PasswordLoginTest, UserDetailsAreStoredFromTheIdentityService)
{
    useSecondGeneration();
    // Makes the service accept this token without a login, so the user details can be tested
    // alone.
    server.identity().acceptToken(QStringLiteral("tok-given"));
    AuthOutcome outcome;
    session()->updateUserDetailsWithAccessToken(QStringLiteral("tok-given"), outcome.errors());
    ASSERT_TRUE(waitFor(outcome));
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(session()->signedInUser(), QStringLiteral("Jo Doe"));

    // A missing name is stored as the empty text; an error stores nothing.
    server.identity().answer("GET", QStringLiteral("/users/me"), LocalHttpResponse::json(QByteArray(R"({"guid":"g2"})")), 1);
    AuthOutcome nameless;
    // An empty URL still reaches the configured server, as the stored "g2" shows.
    session()->fetchUserDetailsWithAccessToken(QStringLiteral("tok-given"), QUrl(), nameless.errors());
    ASSERT_TRUE(waitFor(nameless));
    EXPECT_FALSE(nameless.error);
    // Qt treats a null and an empty QString as equal, so this accepts either; it proves that "Jo
    // Doe" is gone.
    EXPECT_EQ(session()->signedInUser(), QString());
    EXPECT_EQ(preferences()->signedInUserGUID(), QStringLiteral("g2"));

    AuthOutcome refused;
    session()->fetchUserDetailsWithAccessToken(QStringLiteral("unknown"), QUrl(), refused.errors());
    ASSERT_TRUE(waitFor(refused));
    ASSERT_TRUE(refused.error);
    // "g2" is left from the step before, so this check depends on the order of the steps.
    EXPECT_EQ(preferences()->signedInUserGUID(), QStringLiteral("g2"));

    // Without any server address the completion still comes, with an error.
    preferences()->setLastValidServerUrl(QString());
    preferences()->setDefaultServerUrl(QString());
    AuthOutcome nowhere;
    session()->updateUserDetailsWithAccessToken(QStringLiteral("tok-given"), nowhere.errors());
    // Checked without waiting: with no address the completion runs within the call itself.
    ASSERT_TRUE(nowhere.done());
    EXPECT_EQ(nowhere.errorText(), QStringLiteral("No server address is configured"));
}

}
