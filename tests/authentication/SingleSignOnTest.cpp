/*
 * Drives the app's browser sign-in through real HTTP exchanges with a scripted identity provider
 * and the app's own loopback listener. A test asks the session for tokens, waits until the app
 * hands over a page address, fetches that page to get the provider's redirect, and delivers the
 * redirect, changed or not, to the listener. The session then trades the code for tokens and the
 * completion handler fills an outcome that the test checks together with the session state. The
 * page address must have arrived before it is read or fetched. The remaining tests cover sign-out
 * at the provider and sessions that must survive a busy server.
 */
#include "authentication/AuthenticationFixture.h"

#include "authentication/OVOAuthLoopbackFlow.h"
#include "authentication/screens/OVBrowserAuthorizationFlowPresenter.h"

#include <QDialog>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPushButton>
#include <QTcpSocket>
#include <QUrlQuery>

namespace {

// Plays the desktop's browser: opens the authorisation page at the fake identity provider
// (through the app's proxy, as the app's own requests go) and follows its redirect to the app's
// loopback listener by hand, so that a test can change the redirect on the way.
class TestBrowser
{
public:
    TestBrowser()
    {
        // The opener is set on the class, not on one flow, and the lambda captures this object.
        // That is why the destructor clears it: a later flow would otherwise call into a destroyed
        // browser.
        OVOAuthLoopbackFlow::setBrowserOpener([this](const QUrl &url) {
            opened << url;
            return true;
        });
        // The listener runs on this machine, so its requests must bypass the application proxy.
        // The provider's manager keeps the default and does go through it.
        m_loopback.setProxy(QNetworkProxy::NoProxy);
    }
    ~TestBrowser() { OVOAuthLoopbackFlow::setBrowserOpener(nullptr); }

    // Succeeds at once if an address is already recorded, so a test that signs in repeatedly must
    // clear the list before each attempt. Reading the last address of an empty list is invalid,
    // hence the wait before pageQuery() and signIn().
    bool waitForPage() { return TestWait::until([this] { return !opened.isEmpty(); }, 15000); }
    QUrlQuery pageQuery() const { return QUrlQuery(opened.last()); }

    // The provider's redirect for the page opened last (empty when it did not redirect).
    QUrl signIn()
    {
        QNetworkRequest request(opened.last());
        // With a policy that follows redirects, the manager would call the listener itself and use
        // up the answer before the test could see or alter it.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply *reply = m_provider.get(request);
        TestWait::until([reply] { return reply->isFinished(); }, 15000);
        const QUrl location = QUrl::fromEncoded(reply->rawHeader("Location"));
        reply->deleteLater();
        return location;
    }
    // Delivers a redirect to the loopback listener; answers the listener's HTTP status.
    int deliver(const QUrl &redirect)
    {
        QNetworkReply *reply = m_loopback.get(QNetworkRequest(redirect));
        TestWait::until([reply] { return reply->isFinished(); }, 15000);
        // Without an HTTP answer, such as on a refused connection, the attribute is an invalid
        // variant and the status becomes 0. The replay check relies on this.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        lastPage = reply->readAll();
        reply->deleteLater();
        return status;
    }

    QList<QUrl> opened;
    // The page the listener answered the last redirect with.
    QByteArray lastPage;

private:
    QNetworkAccessManager m_provider;
    QNetworkAccessManager m_loopback;
};

// Shares one session, browser and login counter per test. GoogleTest builds a new fixture object
// for each test, so the counter starts at 0, but it is not reset between several sign-ins inside
// one test.
class SingleSignOnTest : public AuthenticationFixture
{
protected:
    void SetUp() override
    {
        AuthenticationFixture::SetUp();
        useSecondGeneration(false);
        OVAuthenticationController::setAuthorizationFlowPresenter(&presenter);
        OVNotificationCenter::defaultCenter()->addObserver(&owner, QStringLiteral("OVUserDidLoginNotification"),
                                                           [this](const OVNotification &) { ++logins; });
    }
    void TearDown() override
    {
        // A test that stops at a failed ASSERT can leave its waiting sheet open. It is closed
        // here, before the base fixture is torn down.
        if (QDialog *sheet = OVBrowserAuthorizationFlowPresenter::currentSheet())
            sheet->close();
        AuthenticationFixture::TearDown();
    }
    // Asks for null strings, which is stricter than empty ones: a token stored as "" would fail.
    void expectSignedOut()
    {
        EXPECT_TRUE(session()->token().isNull());
        EXPECT_TRUE(session()->refreshToken().isNull());
        EXPECT_FALSE(session()->authState());
        // Gives a login notification that is still queued the chance to arrive before the counter
        // is read.
        TestWait::processEventsFor(20);
        EXPECT_EQ(logins, 0);
    }

    OVBrowserAuthorizationFlowPresenter presenter;
    TestBrowser browser;
    QObject owner;
    int logins = 0;
};

TEST_F(SingleSignOnTest, AuthorisationCodeFlowInTheBrowserStoresTheTokensAndPostsOneLogin)
{
    AuthOutcome outcome;
    session()->acquireTokenWithCompletionHandler(outcome.tokens());
    ASSERT_TRUE(browser.waitForPage());
    ASSERT_TRUE(OVBrowserAuthorizationFlowPresenter::currentSheet());

    // What the browser is sent to: the code flow with PKCE, state and nonce, back to 127.0.0.1.
    const QUrlQuery page = browser.pageQuery();
    // Full decoding matters for values with escaped characters: redirect_uri has to be parsed as a
    // URL again, and scope contains spaces.
    const auto item = [&page](const char *key) { return page.queryItemValue(QLatin1String(key), QUrl::FullyDecoded); };
    EXPECT_EQ(browser.opened.last().host(), server.identityProvider().host());
    EXPECT_EQ(item("response_type"), QStringLiteral("code"));
    EXPECT_EQ(item("client_id"), server.identityProvider().clientID());
    EXPECT_EQ(item("scope"), QStringLiteral("openid profile email"));
    EXPECT_EQ(item("code_challenge_method"), QStringLiteral("S256"));
    // An S256 challenge is a SHA-256 hash in unpadded base64url: 32 bytes are 256 bits, and at 6
    // bits a character that takes 43 characters.
    EXPECT_EQ(item("code_challenge").size(), 43);
    EXPECT_GE(item("state").size(), 43);
    EXPECT_GE(item("nonce").size(), 43);
    EXPECT_NE(item("state"), item("nonce"));
    // The prompt parameter depends on the "login" preference. The next test sets it to
    // "oAuthPrompt" and expects prompt=login.
    EXPECT_FALSE(page.hasQueryItem(QStringLiteral("prompt")));
    const QUrl redirectURI(item("redirect_uri"));
    EXPECT_EQ(redirectURI.scheme(), QStringLiteral("http"));
    EXPECT_EQ(redirectURI.host(), QStringLiteral("127.0.0.1"));
    // QUrl::port() gives -1 when the address names no port, so this also proves that the
    // listener's port is spelled out.
    EXPECT_GT(redirectURI.port(), 0);

    const QUrl redirect = browser.signIn();
    ASSERT_EQ(redirect.host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(browser.deliver(redirect), 200);
    EXPECT_TRUE(browser.lastPage.contains("Signed in")) << browser.lastPage.toStdString();
    ASSERT_TRUE(waitFor(outcome));
    ASSERT_TRUE(outcome.success) << outcome.errorText().toStdString();
    EXPECT_TRUE(outcome.onMainThread);

    // The code went to the token endpoint with the verifier of the challenge.
    const QList<LocalHttpRequest> exchanges = server.identityProvider().requestsTo(QStringLiteral("token"));
    ASSERT_EQ(exchanges.size(), 1);
    const QUrlQuery form = OperatorIdentityProvider::formOf(exchanges.first());
    EXPECT_EQ(form.queryItemValue(QStringLiteral("grant_type")), QStringLiteral("authorization_code"));
    EXPECT_FALSE(form.queryItemValue(QStringLiteral("code_verifier")).isEmpty());
    // OAuth requires the token request to repeat the redirect address of the authorisation
    // request, so both must be equal, port included.
    EXPECT_EQ(QUrl(form.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded)), redirectURI);

    EXPECT_EQ(outcome.token, session()->token());
    // Comparing with a list of one proves two things: the provider issued a single access token,
    // and it is the one the session stored.
    EXPECT_EQ(server.identityProvider().issuedAccessTokens(), QStringList{session()->token()});
    EXPECT_EQ(session()->refreshToken(), QStringLiteral("refresh-1"));
    // Two dots separate the three parts of a signed JWT: header, payload and signature.
    EXPECT_TRUE(session()->idToken().count(QLatin1Char('.')) == 2);
    EXPECT_TRUE(session()->authState());
    EXPECT_EQ(session()->signedInUser(), QStringLiteral("Jo Doe"));
    // Waits for a possible second notification, which would raise the count to 2.
    TestWait::processEventsFor(50);
    EXPECT_EQ(logins, 1);
    EXPECT_FALSE(OVBrowserAuthorizationFlowPresenter::currentSheet());

    // The listener is gone with the flow: a replayed redirect reaches nobody.
    EXPECT_EQ(browser.deliver(redirect), 0);
}

TEST_F(SingleSignOnTest, ARedirectWithAnotherStateIsRefusedAndCancelEndsTheSignIn)
{
    preferences()->setString(QStringLiteral("login"), QStringLiteral("oAuthPrompt"));
    AuthOutcome outcome;
    session()->startAuthorizationFlow(outcome.tokens());
    ASSERT_TRUE(browser.waitForPage());
    EXPECT_EQ(browser.pageQuery().queryItemValue(QStringLiteral("prompt")), QStringLiteral("login"));

    QUrl forged = browser.signIn();
    QUrlQuery query(forged);
    // The state is swapped while the code from the provider stays in the query, so the refusal can
    // be put down to the state alone.
    query.removeAllQueryItems(QStringLiteral("state"));
    query.addQueryItem(QStringLiteral("state"), QStringLiteral("not-the-one"));
    forged.setQuery(query);
    EXPECT_EQ(browser.deliver(forged), 400);
    QUrl stateless = forged;
    // Replaces the whole query, leaving a code and no state at all. Address, port and path stay
    // those of the listener.
    stateless.setQuery(QStringLiteral("code=code-1"));
    EXPECT_EQ(browser.deliver(stateless), 400);
    // A redirect accepted by mistake would need time to reach the token endpoint or finish the
    // outcome. Without this wait the two checks below could pass too early.
    TestWait::processEventsFor(100);
    EXPECT_FALSE(outcome.done());
    EXPECT_TRUE(server.identityProvider().requestsTo(QStringLiteral("token")).isEmpty());

    // The crew member gives up on the waiting sheet.
    QDialog *sheet = OVBrowserAuthorizationFlowPresenter::currentSheet();
    ASSERT_TRUE(sheet);
    auto *wait = sheet->findChild<OVAuthorizationWaitViewController *>();
    ASSERT_TRUE(wait);
    wait->cancelButton()->click();
    ASSERT_TRUE(waitFor(outcome));
    EXPECT_FALSE(outcome.success);
    EXPECT_EQ(outcome.errorText(), QStringLiteral("Authentication was cancelled"));
    expectSignedOut();
}

TEST_F(SingleSignOnTest, TheRedirectListenerRefusesGarbageAndKeepsWaiting)
{
    AuthOutcome outcome;
    session()->startAuthorizationFlow(outcome.tokens());
    ASSERT_TRUE(browser.waitForPage());
    const QUrl redirectURI(browser.pageQuery().queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    // Sends raw bytes over a plain socket, because a network access manager would not produce
    // malformed requests. A failed connection gives an empty answer, which then fails the status
    // check.
    const auto exchange = [&redirectURI](const QByteArray &bytes) {
        QTcpSocket socket;
        socket.setProxy(QNetworkProxy::NoProxy);
        socket.connectToHost(QHostAddress::LocalHost, quint16(redirectURI.port()));
        if (!TestWait::until([&socket] { return socket.state() == QAbstractSocket::ConnectedState; }))
            return QByteArray();
        socket.write(bytes);
        QByteArray answer;
        // Collects the answer until the listener closes the connection. If it stays open, the wait
        // ends after 5 seconds and whatever has arrived is still returned.
        TestWait::until([&socket, &answer] {
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        }, 5000);
        return answer + socket.readAll();
    };
    struct Case
    {
        const char *label;
        QByteArray request;
        QByteArray status;
    };
    // The first request carries 20 * 1024 = 20480 header bytes and no closing blank line, so the
    // listener has to refuse it by size instead of waiting for its end. The POST uses the correct
    // path, which leaves the method as the reason for 405, while the GET for another path gets
    // 404.
    const QList<Case> cases = {
        {"endless header", "GET /callback?code=x HTTP/1.1\r\nX: " + QByteArray(20 * 1024, 'a'), "431"},
        {"not a GET", "POST " + redirectURI.path().toLatin1() + " HTTP/1.1\r\nHost: x\r\n\r\n", "405"},
        {"another path", "GET /favicon.ico HTTP/1.1\r\nHost: x\r\n\r\n", "404"},
        {"no request line", "\x01\x02\x03\r\n\r\n", "405"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QByteArray answer = exchange(c.request);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 " + c.status)) << answer.left(40).toStdString();
    }
    // None of it ended the sign-in: the real answer still gets through.
    EXPECT_FALSE(outcome.done());
    // The page opened at the start is still the last one recorded, so this completes the same
    // attempt that received the garbage.
    EXPECT_EQ(browser.deliver(browser.signIn()), 200);
    ASSERT_TRUE(waitFor(outcome));
    EXPECT_TRUE(outcome.success) << outcome.errorText().toStdString();
}

TEST_F(SingleSignOnTest, AFaultyProviderNeverSignsIn)
{
    struct Case
    {
        const char *label;
        std::function<void(OperatorServer &)> script;
        // An empty text means that the exact wording is not fixed and just its beginning is
        // compared.
        QString error;
    };
    // The expected texts join title and detail with nothing between them: "Authentication failed"
    // and "access_denied" become "Authentication failedaccess_denied".
    const QList<Case> cases = {
        {"sign-in denied", [](OperatorServer &s) { s.identityProvider().denyAuthorization(QStringLiteral("access_denied")); },
         QStringLiteral("Authentication failedaccess_denied")},
        {"no access token", [](OperatorServer &s) { s.identityProvider().omitAccessTokenFromCodeGrant(true); },
         QStringLiteral("Authentication failedNo access token received")},
        {"identity token of another sign-in", [](OperatorServer &s) { s.identityProvider().forceNonce(QStringLiteral("replayed")); },
         QStringLiteral("Authentication failedThe identity token does not belong to this sign-in.")},
        {"code refused",
         [](OperatorServer &s) {
             // The closing 1 limits this answer to one request, so the next case does not inherit
             // it.
             s.identityProvider().answer("POST", QStringLiteral("token"),
                                         LocalHttpResponse::json(QByteArray(R"({"error":"invalid_grant","error_description":"Code not valid"})"), 400), 1);
         },
         QStringLiteral("Authentication failedCode not valid")},
        // Last: its answer stays in place.
        {"token endpoint fails",
         [](OperatorServer &s) { s.identityProvider().answer("POST", QStringLiteral("token"), LocalHttpResponse::withStatus(500, "<html>down</html>")); },
         QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The server lives through all cases, so these three settings are put back before the
        // script applies its own fault.
        server.identityProvider().denyAuthorization(QString());
        server.identityProvider().omitAccessTokenFromCodeGrant(false);
        server.identityProvider().forceNonce(QString());
        c.script(server);
        // Otherwise waitForPage() would return immediately with the previous attempt's page, whose
        // state does not belong to the new flow.
        browser.opened.clear();
        AuthOutcome outcome;
        session()->startAuthorizationFlow(outcome.tokens());
        ASSERT_TRUE(browser.waitForPage());
        const QUrl redirect = browser.signIn();
        // Even a denied sign-in comes back as a redirect to the listener, so every case must pass
        // this check.
        ASSERT_EQ(redirect.host(), QStringLiteral("127.0.0.1"));
        // Returns once the listener has answered. Since the page must also report failures found
        // at the token endpoint, that answer has to wait for the code exchange.
        browser.deliver(redirect);
        ASSERT_TRUE(waitFor(outcome));
        // The browser's page tells the outcome, not a sign-in that did not happen.
        EXPECT_FALSE(browser.lastPage.contains("Signed in")) << browser.lastPage.toStdString();
        EXPECT_TRUE(browser.lastPage.contains("Authentication failed")) << browser.lastPage.toStdString();
        EXPECT_FALSE(outcome.success);
        EXPECT_FALSE(outcome.token);
        ASSERT_TRUE(outcome.error);
        if (!c.error.isEmpty()) {
            EXPECT_EQ(outcome.errorText(), c.error);
        } else {
            EXPECT_TRUE(outcome.errorText().startsWith(QStringLiteral("Authentication failed")));
        }
        // The login counter runs on across the cases, so a login posted in one of them fails this
        // check in the later ones too.
        expectSignedOut();
    }
}

TEST_F(SingleSignOnTest, SignOutAtTheIdentityProviderSendsTheIdentityTokenAndReportsAFailure)
{
    // No sign-in is needed here: the text is not a real token and is just expected back unchanged
    // as id_token_hint.
    session()->setIdToken(QStringLiteral("id.token.hint"));
    AuthOutcome done;
    session()->logoutWithCompletionHandler(done.errors());
    ASSERT_TRUE(waitFor(done));
    EXPECT_FALSE(done.error);
    const QList<LocalHttpRequest> posts = server.identityProvider().requestsTo(QStringLiteral("logout"));
    ASSERT_EQ(posts.size(), 1);
    const QUrlQuery form = OperatorIdentityProvider::formOf(posts.first());
    EXPECT_EQ(form.queryItemValue(QStringLiteral("id_token_hint")), QStringLiteral("id.token.hint"));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("client_id")), server.identityProvider().clientID());

    // Set after the successful sign-out has been checked, so the same call now meets a 502 and has
    // to report an error.
    server.identityProvider().answer("POST", QStringLiteral("logout"), LocalHttpResponse::withStatus(502));
    AuthOutcome failed;
    session()->logoutWithCompletionHandler(failed.errors());
    ASSERT_TRUE(waitFor(failed));
    ASSERT_TRUE(failed.error);
    // The sign-out alone changes nothing locally.
    EXPECT_EQ(session()->idToken(), QStringLiteral("id.token.hint"));
}

}

// A busy server right after the browser sign-in keeps the new session: the next run needs no
// browser, and nothing is ended at the identity provider.
TEST_F(SingleSignOnTest, ABusyServerAfterTheBrowserSignInKeepsTheSession)
{
    // Fails the user lookup once, after the code exchange has already produced tokens. The first
    // attempt therefore reports failure with tokens in place, and the second finds the server
    // answering normally.
    server.identity().answer("GET", QStringLiteral("/users/me"), OperatorFault::status(503, "Service Unavailable"), 1);
    AuthOutcome first;
    session()->acquireTokenWithCompletionHandler(first.tokens());
    ASSERT_TRUE(browser.waitForPage());
    const QUrl redirect = browser.signIn();
    ASSERT_EQ(redirect.host(), QStringLiteral("127.0.0.1"));
    browser.deliver(redirect);
    ASSERT_TRUE(waitFor(first));
    EXPECT_FALSE(first.success);
    // Leaves time for a late clean-up that would wipe the tokens or call the provider's logout.
    TestWait::processEventsFor(50);
    EXPECT_FALSE(session()->token().isEmpty());
    EXPECT_FALSE(session()->idToken().isEmpty());
    EXPECT_TRUE(server.identityProvider().requestsTo(QStringLiteral("logout")).isEmpty());

    // The count is taken before the second run. If it is unchanged afterwards, the stored session
    // was enough and no page was opened.
    const qsizetype pages = browser.opened.size();
    AuthOutcome second;
    session()->acquireTokenWithCompletionHandler(second.tokens());
    ASSERT_TRUE(waitFor(second));
    EXPECT_TRUE(second.success) << second.errorText().toStdString();
    EXPECT_EQ(browser.opened.size(), pages);
    EXPECT_EQ(session()->signedInUser(), QStringLiteral("Jo Doe"));
}

// A busy identity provider when the access token is due for renewal: the refresh fails, the
// session stays for the next try and no browser sign-in is started (a refused refresh still
// starts one: TokenTest).
TEST_F(SingleSignOnTest, ABusyProviderAtTheRefreshKeepsTheSession)
{
    // The token has 60 seconds left, so it has not expired but is close enough to its end for the
    // session to renew it first. The failed outcome below shows that the session did not simply
    // hand it out.
    session()->setToken(OperatorIdentityProvider::jwtExpiringAt(QDateTime::currentSecsSinceEpoch() + 60));
    session()->setRefreshToken(QStringLiteral("refresh-kept"));
    session()->setIdToken(QStringLiteral("id.token.hint"));
    server.identityProvider().answer("POST", QStringLiteral("token"), OperatorFault::status(503, "Service Unavailable"), 1);
    AuthOutcome busy;
    session()->acquireTokenWithCompletionHandler(busy.tokens());
    ASSERT_TRUE(waitFor(busy));
    EXPECT_FALSE(busy.success);
    // A browser sign-in started as a fallback might open its page a little later, so the list is
    // checked after a pause.
    TestWait::processEventsFor(100);
    EXPECT_TRUE(browser.opened.isEmpty());
    EXPECT_EQ(session()->refreshToken(), QStringLiteral("refresh-kept"));
    EXPECT_EQ(session()->idToken(), QStringLiteral("id.token.hint"));
    EXPECT_TRUE(server.identityProvider().requestsTo(QStringLiteral("logout")).isEmpty());
}
