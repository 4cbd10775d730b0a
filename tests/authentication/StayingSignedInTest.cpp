/*
 * Signs a user in against a local server whose answers each test sets, then checks what is left of
 * the session. A password sign-in first gets tokens from the identity provider and then asks the
 * app server for /users/me; a fault at that second step decides whether the new tokens stay.
 * Results are read in two places: the tokens held by session() and the requests the provider has
 * recorded. An answer has to be set before the call it is meant for, and waitFor has to return
 * before an outcome is read.
 */
#include "authentication/AuthenticationFixture.h"

#include "authentication/OVOAuthLoopbackFlow.h"
#include "authentication/screens/OVBrowserAuthorizationFlowPresenter.h"

// The session of a password-form device against a busy, a refusing and a changed-password server.
class StayingSignedInTest : public AuthenticationFixture
{
protected:
    // The base fixture is set up first, because the steps after it build on its server and
    // session. The presenter is handed over by address; as a member of the fixture it stays alive
    // for the whole test body.
    void SetUp() override
    {
        AuthenticationFixture::SetUp();
        useSecondGeneration(true);
        storeCredentials();
        OVAuthenticationController::setAuthorizationFlowPresenter(&presenter);
    }

    QList<LocalHttpRequest> signOuts() { return server.identityProvider().requestsTo(QStringLiteral("logout")); }
    qsizetype grants() { return server.identityProvider().requestsTo(QStringLiteral("token")).size(); }

    OVBrowserAuthorizationFlowPresenter presenter;
};

// A server that cannot answer "who am I" right after the grant keeps the new session; one that
// refuses the token ends it, at the identity provider too.
TEST_F(StayingSignedInTest, OnlyARefusedTokenEndsTheSessionAfterTheGrant)
{
    struct Case
    {
        const char *label;
        LocalHttpResponse usersMe;
        int times; // a 401 is retried once with a renewed token: the last case refuses for good
        bool kept;
    };
    // A 5xx answer says nothing about the token, so those cases keep it. 403 and 401 are verdicts
    // on the token and end the session.
    const QList<Case> cases = {
        {"busy", OperatorFault::status(503, "Service Unavailable"), 1, true},
        {"busy, no body", OperatorFault::status(503), 1, true},
        {"gateway page", OperatorFault::htmlErrorPage(502), 1, true},
        {"forbidden", OperatorFault::status(403), 1, false},
        {"refused", OperatorFault::status(401, "[905] The credentials are not valid"), -1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        session()->setToken(QString());
        session()->setRefreshToken(QString());
        session()->setIdToken(QString());
        // Each case starts with an empty request log. Otherwise the sign-out recorded for
        // "forbidden" would already satisfy the wait for one in "refused".
        server.http().clearRequests();
        // With a count of 1 the fault is used up by the first request, so the second run of a kept
        // case gets the server's normal answer.
        server.identity().answer("GET", QStringLiteral("/users/me"), c.usersMe, c.times);

        AuthOutcome granted;
        session()->acquireKeycloakAuthTokenWithUser(QStringLiteral("jdoe"), QStringLiteral("s3cret"), granted.tokens());
        ASSERT_TRUE(waitFor(granted));
        // The caller is told of a failure in every case, also where the session is kept; only the
        // stored tokens tell the two apart.
        EXPECT_FALSE(granted.success);
        ASSERT_TRUE(granted.error);
        // A sign-out may follow the completion handler. Without this pause the check for an empty
        // list below could pass simply because it ran too early.
        TestWait::processEventsFor(50);
        if (!c.kept) {
            EXPECT_TRUE(session()->token().isNull());
            EXPECT_TRUE(session()->refreshToken().isNull());
            // The session the grant opened is ended where it was opened.
            EXPECT_TRUE(TestWait::until([this] { return !signOuts().isEmpty(); }, 15000));
            continue;
        }
        // The kept token has to be the one this grant issued, not merely some token that is not
        // empty.
        EXPECT_EQ(session()->token(), server.identityProvider().issuedAccessTokens().last());
        EXPECT_FALSE(session()->refreshToken().isEmpty());
        EXPECT_TRUE(signOuts().isEmpty());
        // The next run goes on with the kept token: no new grant.
        const qsizetype before = grants();
        AuthOutcome next;
        // The fault on /users/me is spent by now, so this run can succeed. The unchanged grant
        // count proves that it used the stored token instead of sending the password again.
        session()->acquireKeycloakToken(next.tokens());
        ASSERT_TRUE(waitFor(next));
        EXPECT_TRUE(next.success) << next.errorText().toStdString();
        EXPECT_EQ(grants(), before);
        EXPECT_EQ(session()->signedInUser(), QStringLiteral("Jo Doe"));
    }
}

// Here the fault meets a run that starts from a stored token, whereas the cases above meet it
// directly after a grant. The first sign-in must succeed, so that a good token is in place before
// the server turns busy.
TEST_F(StayingSignedInTest, ABusyServerKeepsAStoredTokenToo)
{
    AuthOutcome granted;
    session()->acquireKeycloakAuthTokenWithUser(QStringLiteral("jdoe"), QStringLiteral("s3cret"), granted.tokens());
    ASSERT_TRUE(waitFor(granted));
    ASSERT_TRUE(granted.success);
    const QString token = session()->token();
    server.identity().answer("GET", QStringLiteral("/users/me"), OperatorFault::status(503), 1);
    AuthOutcome busy;
    session()->acquireKeycloakToken(busy.tokens());
    ASSERT_TRUE(waitFor(busy));
    EXPECT_FALSE(busy.success);
    TestWait::processEventsFor(50);
    EXPECT_EQ(session()->token(), token);
    EXPECT_TRUE(signOuts().isEmpty());
}

TEST_F(StayingSignedInTest, ASignOutEndsTheProviderSessionThatTheGrantOpened)
{
    AuthOutcome granted;
    session()->acquireKeycloakAuthTokenWithUser(QStringLiteral("jdoe"), QStringLiteral("s3cret"), granted.tokens());
    ASSERT_TRUE(waitFor(granted));
    ASSERT_TRUE(granted.success);

    AuthOutcome ended;
    session()->logoutWithCompletionHandler(ended.errors());
    ASSERT_TRUE(waitFor(ended));
    EXPECT_TRUE(ended.success) << ended.errorText().toStdString();
    const QList<LocalHttpRequest> posts = signOuts();
    // Asserted rather than expected, because first() below must not be called on an empty list. It
    // also rules out a second sign-out request.
    ASSERT_EQ(posts.size(), 1);
    const QUrlQuery form = OperatorIdentityProvider::formOf(posts.first());
    // "id-1" is the identity token of the first grant. Its presence in the form shows that the
    // grant stored it and that the sign-out passed it on.
    EXPECT_EQ(form.queryItemValue(QStringLiteral("id_token_hint")), QStringLiteral("id-1"));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("client_id")), server.identityProvider().clientID());
}

// A changed password: the provider's refusal reaches the crew member as its own words and counts
// as refused credentials (so the run asks for the password); a refused refresh never opens the
// browser sign-in on a password-form device.
TEST_F(StayingSignedInTest, AChangedPasswordIsARefusalInTheProvidersWords)
{
    // The provider now knows jdoe by the new password, so the old one sent below is refused.
    server.identityProvider().acceptUser(QStringLiteral("jdoe"), QStringLiteral("n3w"));
    AuthOutcome refused;
    session()->acquireKeycloakAuthTokenWithUser(QStringLiteral("jdoe"), QStringLiteral("s3cret"), refused.tokens());
    ASSERT_TRUE(waitFor(refused));
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code(), 401);
    EXPECT_EQ(refused.error->text(), QStringLiteral("Invalid user credentials"));

    QList<QUrl> browserPages;
    // Records the pages instead of opening them. Returning true reports success, so an unwanted
    // browser sign-in would go ahead and show up in browserPages.
    OVOAuthLoopbackFlow::setBrowserOpener([&browserPages](const QUrl &url) {
        browserPages << url;
        return true;
    });
    // Both tokens are filled first, so that finding them null after the refresh proves that the
    // refusal cleared them.
    session()->setToken(QStringLiteral("stale"));
    session()->setRefreshToken(QStringLiteral("refresh-revoked"));
    AuthOutcome refresh;
    session()->refreshToken(refresh.tokens());
    ASSERT_TRUE(waitFor(refresh));
    OVOAuthLoopbackFlow::setBrowserOpener(nullptr);
    EXPECT_FALSE(refresh.token);
    EXPECT_EQ(refresh.errorText(), QStringLiteral("Token is not active"));
    EXPECT_TRUE(session()->token().isNull());
    EXPECT_TRUE(session()->refreshToken().isNull());
    EXPECT_TRUE(browserPages.isEmpty());
    EXPECT_FALSE(OVBrowserAuthorizationFlowPresenter::currentSheet());
}

// Token login on, identity provider not (fully) configured: the message names the setting the
// operator's configuration lacks.
TEST_F(StayingSignedInTest, AMissingIdentityProviderSettingIsNamed)
{
    struct Case
    {
        const char *label;
        bool passwordForm;
        QString keycloakURL;
        QString clientID;
        QString missing;
    };
    const QString provider = server.identityProvider().baseURL();
    const QList<Case> cases = {
        {"browser sign-in, no address", false, {}, QStringLiteral("orvanta-crew"), QStringLiteral("KeycloakURL")},
        {"password form, no address", true, {}, QStringLiteral("orvanta-crew"), QStringLiteral("KeycloakURL")},
        {"address not a URL", true, QStringLiteral("sso"), QStringLiteral("orvanta-crew"), QStringLiteral("KeycloakURL")},
        {"password form, no client", true, provider, {}, QStringLiteral("ClientID")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        preferences()->setIsKeycloakAuthEnabled(c.passwordForm);
        preferences()->setKeycloakBaseURL(c.keycloakURL);
        preferences()->setOAuthClientID(c.clientID);
        const qsizetype requests = server.http().requests().size();
        AuthOutcome outcome;
        // Cases with a password form and some address go through the password grant; the other two
        // take the general entry point. "address not a URL" has the text "sso", which is not
        // empty, so it reaches the password grant and has to be refused there.
        if (c.passwordForm && !c.keycloakURL.isEmpty())
            session()->acquireKeycloakAuthTokenWithUser(QStringLiteral("jdoe"), QStringLiteral("s3cret"), outcome.tokens());
        else
            session()->acquireTokenWithCompletionHandler(outcome.tokens());
        ASSERT_TRUE(waitFor(outcome));
        EXPECT_FALSE(outcome.success);
        // The quotes are part of the match, so the setting has to be named exactly and set off
        // from the sentence around it.
        EXPECT_TRUE(outcome.errorText().contains(QLatin1Char('"') + c.missing + QLatin1Char('"'))) << outcome.errorText().toStdString();
        // That more general wording belongs to the case where token login is off as well; with
        // token login on it would hide which setting is missing.
        EXPECT_FALSE(outcome.errorText().contains(QStringLiteral("Authorization URL")));
        // An unchanged count means the gap was found from the settings alone, before anything was
        // sent.
        EXPECT_EQ(server.http().requests().size(), requests);
    }
}
