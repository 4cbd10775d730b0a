/*
 * Checks how the session reads, stores, reuses and renews its tokens. The first tests work on
 * token text alone: expiry and the decoding of the Base64URL parts. The later ones run grants and
 * refreshes against a local identity provider and compare the stored tokens with the ones it
 * issued and with the requests it received. The provider numbers its refresh and identity tokens,
 * so "refresh-1" or "id-2" tells which answer a stored value came from. Several tests carry the
 * session from one step to the next, so their steps cannot be reordered.
 */
#include "authentication/AuthenticationFixture.h"

#include "platform/foundation/OVClock.h"

#include <QDateTime>
#include <QJsonObject>

namespace {

class TokenTest : public AuthenticationFixture
{
protected:
    // Seconds since the epoch, the unit of a token's "exp" claim.
    static qint64 now() { return OVClock::now().toSecsSinceEpoch(); }
    // Encodes JSON as one part of a token: the URL alphabet and no trailing "=", so the length
    // need not be a multiple of four.
    static QString part(const QByteArray &json)
    {
        return QString::fromLatin1(json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    }
};

TEST_F(TokenTest, ExpiryIsReadFromTheTokenWithAnHourOfMargin)
{
    struct Case
    {
        const char *label;
        QString token;
        bool expired;
    };
    const qint64 t = now();
    // The margin is 3600 s: with 3601 s left a token still counts as valid, with 3599 s left it
    // does not. A token whose expiry cannot be read counts as expired, which leads to a renewal
    // rather than to the use of a doubtful token. "four parts" starts from a token with a day
    // left, so only the extra part can be what makes it expired.
    const QList<Case> cases = {
        {"3601 s left", OperatorIdentityProvider::jwtExpiringAt(t + 3601), false},
        {"3599 s left", OperatorIdentityProvider::jwtExpiringAt(t + 3599), true},
        {"a day left", OperatorIdentityProvider::jwtExpiringAt(t + 86400), false},
        {"past", OperatorIdentityProvider::jwtExpiringAt(t - 10), true},
        {"exp as text", OperatorIdentityProvider::jwt(QJsonObject{{"exp", QString::number(t + 86400)}}), true},
        {"no exp", OperatorIdentityProvider::jwt(QJsonObject{{"sub", "jdoe"}}), true},
        {"two parts", QStringLiteral("eyJhbGciOiJub25lIn0.eyJleHAiOjk5OTk5OTk5OTl9"), true},
        {"four parts", OperatorIdentityProvider::jwtExpiringAt(t + 86400) + QStringLiteral(".x"), true},
        {"not Base64", QStringLiteral("a.!!!!.c"), true},
        {"empty payload", QStringLiteral("a..c"), true},
        {"opaque token", QStringLiteral("tok-1"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        session()->setToken(c.token);
        EXPECT_EQ(session()->isAccessTokenExpired(), c.expired);
    }
}

TEST_F(TokenTest, TokenPartsDecodeAsBase64URL)
{
    // "-" and "_" of Base64URL: the payload {"exp":1,"n":"~~~???"} holds both once encoded.
    const QByteArray json = R"({"exp":1,"n":"~~~???"})";
    // The bytes :"~ end in the six-bit value 62, written "-", and the bytes ~~? that follow end in
    // 63, written "_". A decoder for plain Base64 would stumble over both.
    const QString payload = part(json);
    ASSERT_TRUE(payload.contains(QLatin1Char('-')) || payload.contains(QLatin1Char('_')));
    // "h" and "s" are no encoded JSON, yet decoding succeeds: only the middle part is read, and
    // the signature is not checked here.
    const std::optional<QVariantMap> decoded = OVAuthenticationController::decodeWithJwtToken(QStringLiteral("h.") + payload + QStringLiteral(".s"));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->value(QStringLiteral("n")).toString(), QStringLiteral("~~~???"));

    // A part of 6 characters is padded to 8; one of 8 is taken as it is.
    const QString six = part("{  }");
    const QString eight = part("{\"\":1}");
    // Four bytes encode to 6 characters once the padding is dropped, and six bytes to exactly 8.
    // The sizes are asserted so that a changed sample cannot silently stop covering the two paths.
    ASSERT_EQ(six.size(), 6);
    ASSERT_EQ(eight.size(), 8);
    EXPECT_TRUE(OVAuthenticationController::decodeJWTPart(six));
    EXPECT_TRUE(OVAuthenticationController::decodeJWTPart(eight));

    struct Bad
    {
        const char *label;
        QString token;
        QString domain;
        // A negative value means that only the domain is compared.
        int code;
    };
    // The domain and code tell the stages apart: 0 when no payload can be taken from the token, 1
    // when the payload is valid JSON but not an object. Text that is not JSON carries the parser's
    // own domain, and its code is left open.
    const QList<Bad> bad = {
        {"array payload", QStringLiteral("h.") + part("[1,2]") + QStringLiteral(".s"), OVAuthenticationController::decodeErrorDomain(), 1},
        {"not Base64", QStringLiteral("h.%%%.s"), OVAuthenticationController::decodeErrorDomain(), 0},
        {"one part", QStringLiteral("justonepart"), OVAuthenticationController::decodeErrorDomain(), 0},
        {"empty", QString(), OVAuthenticationController::decodeErrorDomain(), 0},
        {"not JSON", QStringLiteral("h.") + part("not json") + QStringLiteral(".s"), QStringLiteral("QJsonParseError"), -1},
    };
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.label);
        OVError error;
        EXPECT_FALSE(OVAuthenticationController::decodeWithJwtToken(b.token, &error));
        EXPECT_EQ(error.domain(), b.domain);
        if (b.code >= 0) {
            EXPECT_EQ(error.code(), b.code);
        }
        // The reader built for the same tokens must give nothing either, instead of an empty set
        // of values.
        EXPECT_FALSE(OVAuthenticationController::readValuesWithToken(b.token));
    }
}

TEST_F(TokenTest, PasswordGrantEncodesTheFormAndStoresTheTokens)
{
    useSecondGeneration();
    // Holds the characters that have a meaning in a form body (&, =, +, %), a space and a letter
    // outside ASCII. Left unescaped, "&" would cut the password short and "+" would be read as a
    // space.
    const QString password = QStringLiteral("p&a=s+s%w rd\u00e9");
    server.identityProvider().acceptUser(QStringLiteral("jo doe"), password);
    QObject owner;
    int logins = 0;
    OVNotificationCenter::defaultCenter()->addObserver(&owner, QStringLiteral("OVUserDidLoginNotification"),
                                                       [&logins](const OVNotification &) { ++logins; });

    AuthOutcome outcome;
    session()->acquireKeycloakAuthTokenWithUser(QStringLiteral("jo doe"), password, outcome.tokens());
    ASSERT_TRUE(waitFor(outcome));
    ASSERT_TRUE(outcome.success) << outcome.errorText().toStdString();
    // Lets a notification that is posted after the completion handler arrive, and a second one
    // too, so that the count of 1 is exact.
    TestWait::processEventsFor(20);
    EXPECT_EQ(logins, 1);

    const QList<LocalHttpRequest> requests = server.identityProvider().requestsTo(QStringLiteral("token"));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    // The space becomes %20 and not "+", and é becomes the two UTF-8 bytes C3 A9. The raw body is
    // compared, since a decoded form would hide the difference.
    EXPECT_TRUE(requests.first().body.contains("password=p%26a%3Ds%2Bs%25w%20rd%C3%A9"));
    EXPECT_TRUE(requests.first().body.contains("username=jo%20doe"));
    EXPECT_TRUE(requests.first().body.contains("grant_type=password"));

    EXPECT_EQ(*outcome.token, server.identityProvider().issuedAccessTokens().last());
    EXPECT_EQ(session()->token(), *outcome.token);
    EXPECT_EQ(session()->refreshToken(), QStringLiteral("refresh-1"));
    // The grant's identity token is kept: a sign-out ends the provider's session with it.
    EXPECT_EQ(session()->idToken(), QStringLiteral("id-1"));
    EXPECT_FALSE(session()->isAccessTokenExpired());
}

TEST_F(TokenTest, GrantAnswersWithoutAnAccessTokenKeepNothing)
{
    // Both values are set beforehand, so a rejected answer can be told from one that overwrote or
    // cleared them.
    session()->setToken(QStringLiteral("previous"));
    session()->setRefreshToken(QStringLiteral("previous-refresh"));
    struct Case
    {
        const char *label;
        QByteArray answer;
    };
    // The first three answers do bring a refresh token, "r2". It must not be stored without its
    // access token, or the session would hold a mixed pair.
    const QList<Case> cases = {
        {"no access token", R"({"refresh_token":"r2"})"},
        {"null access token", R"({"access_token":null,"refresh_token":"r2"})"},
        {"empty access token", R"({"access_token":"","refresh_token":"r2"})"},
        {"not JSON", "<html>sign in</html>"},
        {"truncated", R"({"access_token":"abc)"},
        {"array", R"(["abc"])"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The return value is the error: true here means that the answer was refused, and false
        // further down that the tokens were stored.
        EXPECT_TRUE(session()->storeKeycloakTokens(c.answer));
        EXPECT_EQ(session()->token(), QStringLiteral("previous"));
        EXPECT_EQ(session()->refreshToken(), QStringLiteral("previous-refresh"));
    }
    // An answer without a refresh token keeps the stored one.
    EXPECT_FALSE(session()->storeKeycloakTokens(R"({"access_token":"a2"})"));
    EXPECT_EQ(session()->token(), QStringLiteral("a2"));
    EXPECT_EQ(session()->refreshToken(), QStringLiteral("previous-refresh"));
}

TEST_F(TokenTest, DirectGrantReusesAValidTokenAndRenewsAnExpiredOne)
{
    useSecondGeneration();
    storeCredentials();
    QObject owner;
    int logins = 0;
    OVNotificationCenter::defaultCenter()->addObserver(&owner, QStringLiteral("OVUserDidLoginNotification"),
                                                       [&logins](const OVNotification &) { ++logins; });

    // Nothing stored: the grant runs with the stored credentials.
    AuthOutcome first;
    session()->acquireTokenWithCompletionHandler(first.tokens());
    ASSERT_TRUE(waitFor(first));
    ASSERT_TRUE(first.success) << first.errorText().toStdString();
    TestWait::processEventsFor(20);
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(session()->signedInUser(), QStringLiteral("Jo Doe"));
    // The probe of the identity provider carries no credentials.
    const QList<LocalHttpRequest> probes = server.identityProvider().requestsTo(QStringLiteral("auth"));
    ASSERT_EQ(probes.size(), 1);
    EXPECT_EQ(probes.first().method, QByteArray("HEAD"));
    EXPECT_FALSE(probes.first().hasHeader("Authorization"));
    EXPECT_TRUE(probes.first().body.isEmpty());

    // A valid token is reused: no grant, no login notification.
    AuthOutcome reused;
    session()->acquireTokenWithCompletionHandler(reused.tokens());
    ASSERT_TRUE(waitFor(reused));
    EXPECT_EQ(reused.token, first.token);
    // No request is needed for a reused token, but the handler must still be called on the main
    // thread as after a grant.
    EXPECT_TRUE(reused.onMainThread);
    EXPECT_EQ(server.identityProvider().requestsTo(QStringLiteral("token")).size(), 1);
    TestWait::processEventsFor(20);
    EXPECT_EQ(logins, 1);

    // A token inside the margin is renewed with a new grant.
    session()->setToken(OperatorIdentityProvider::jwtExpiringAt(now() + 600));
    AuthOutcome renewed;
    session()->acquireTokenWithCompletionHandler(renewed.tokens());
    ASSERT_TRUE(waitFor(renewed));
    ASSERT_TRUE(renewed.success);
    EXPECT_NE(renewed.token, first.token);
    EXPECT_EQ(server.identityProvider().requestsTo(QStringLiteral("token")).size(), 2);
}

TEST_F(TokenTest, TokenAcquisitionChecksInOrder)
{
    struct Case
    {
        const char *label;
        bool authorizationURL;
        bool online;
        bool oAuth;
        std::optional<LocalHttpResponse> probe;
        QString error; // empty: succeeds
    };
    // The early cases also fail the checks that come after their own: the first has no address, is
    // offline and has token login off, the second is offline with token login off. The message
    // therefore shows which check ran first. Swapping two checks in the session would change the
    // error reported here.
    const QList<Case> cases = {
        {"no authorisation address wins", false, false, false, std::nullopt, "Authorization URL is not set"},
        {"offline", true, false, false, std::nullopt, "Internet connection is not available. Please, try again later"},
        {"token login off", true, true, false, std::nullopt, "oAuth authentication is not activated"},
        {"identity provider missing", true, true, true, OperatorFault::status(404), "Service is unavailable \n "},
        {"HEAD not allowed counts as there", true, true, true, OperatorFault::status(405), {}},
    };
    storeCredentials();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Applied anew for each case, because the first one empties the provider's address, which
        // the later ones need.
        useSecondGeneration();
        preferences()->setIsOAuthEnabled(c.oAuth);
        if (!c.authorizationURL)
            preferences()->setKeycloakBaseURL(QString());
        // Set in every round, also when online, since the offline state of the second case would
        // otherwise carry over.
        OVNetworkPathMonitor::shared()->updatePath({c.online, false});
        if (c.probe)
            server.identityProvider().answer("HEAD", QStringLiteral("auth"), *c.probe, 1);
        AuthOutcome outcome;
        session()->acquireTokenWithCompletionHandler(outcome.tokens());
        ASSERT_TRUE(waitFor(outcome));
        if (c.error.isEmpty()) {
            EXPECT_TRUE(outcome.success) << outcome.errorText().toStdString();
        } else {
            EXPECT_FALSE(outcome.token);
            // Only the beginning is compared, so the message may go on with further details.
            EXPECT_TRUE(outcome.errorText().startsWith(c.error)) << outcome.errorText().toStdString();
        }
        // With a valid token left behind, a following case could be answered by reuse and would
        // not test its own path.
        session()->setToken(QString());
    }
}

TEST_F(TokenTest, RefreshReplacesTheTokensAndAnInvalidGrantClearsThem)
{
    useSecondGeneration(false);
    storeCredentials();
    // A first grant gives the refresh token "refresh-1".
    AuthOutcome granted;
    session()->acquireKeycloakAuthTokenWithUser(QStringLiteral("jdoe"), QStringLiteral("s3cret"), granted.tokens());
    ASSERT_TRUE(waitFor(granted));
    ASSERT_TRUE(granted.success);
    // Replaces the "id-1" of the grant, so that "id-2" below can only come from the refresh.
    session()->setIdToken(QStringLiteral("id-old"));

    AuthOutcome refreshed;
    session()->refreshToken(refreshed.tokens());
    ASSERT_TRUE(waitFor(refreshed));
    ASSERT_TRUE(refreshed.success) << refreshed.errorText().toStdString();
    EXPECT_EQ(session()->token(), *refreshed.token);
    EXPECT_NE(*refreshed.token, *granted.token);
    EXPECT_EQ(session()->refreshToken(), QStringLiteral("refresh-2"));
    EXPECT_EQ(session()->idToken(), QStringLiteral("id-2"));
    // The last token request is the refresh; the one before it was the password grant. It must
    // carry the refresh token that was stored before the answer replaced it.
    const QUrlQuery form = OperatorIdentityProvider::formOf(server.identityProvider().requestsTo(QStringLiteral("token")).last());
    EXPECT_EQ(form.queryItemValue(QStringLiteral("grant_type")), QStringLiteral("refresh_token"));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("refresh_token")), QStringLiteral("refresh-1"));

    // An answer without a refresh token removes the stored one.
    server.identityProvider().answer("POST", QStringLiteral("token"),
                                     LocalHttpResponse::json(QByteArray(R"({"access_token":"a3","id_token":"i3"})")), 1);
    AuthOutcome partial;
    session()->refreshToken(partial.tokens());
    ASSERT_TRUE(waitFor(partial));
    EXPECT_EQ(partial.token, QStringLiteral("a3"));
    EXPECT_TRUE(session()->refreshToken().isNull());

    // No access token in the answer: the grant message error, tokens kept.
    server.identityProvider().answer("POST", QStringLiteral("token"), LocalHttpResponse::json(QByteArray(R"({"token_type":"Bearer"})")), 1);
    AuthOutcome empty;
    session()->refreshToken(empty.tokens());
    ASSERT_TRUE(waitFor(empty));
    EXPECT_EQ(empty.errorText(), QStringLiteral("No tokens were received in the Refresh Token Grant message"));
    EXPECT_EQ(session()->token(), QStringLiteral("a3"));

    // A revoked refresh token: both tokens go before a new login starts, which needs a screen.
    session()->setRefreshToken(QStringLiteral("refresh-revoked"));
    AuthOutcome rejected;
    session()->refreshToken(rejected.tokens());
    ASSERT_TRUE(waitFor(rejected));
    EXPECT_FALSE(rejected.token);
    // The caller gets the error of the new login, not the provider's refusal. Without the password
    // form a refused refresh goes on to a browser sign-in, and that stops here because there is no
    // screen to show it on.
    EXPECT_EQ(rejected.errorText(), QStringLiteral("No root view controller available."));
    EXPECT_TRUE(session()->token().isNull());
    EXPECT_TRUE(session()->refreshToken().isNull());

    // Any other refusal is handed back as it is, tokens kept.
    session()->setToken(QStringLiteral("kept"));
    session()->setRefreshToken(QStringLiteral("refresh-x"));
    server.identityProvider().answer("POST", QStringLiteral("token"), OperatorFault::htmlErrorPage(503), 1);
    AuthOutcome failed;
    session()->refreshToken(failed.tokens());
    ASSERT_TRUE(waitFor(failed));
    ASSERT_TRUE(failed.error);
    // An HTML page with status 503 says nothing about the refresh token, so it must not be treated
    // like a revoked one. It is reported in the token error domain and no new login is started.
    EXPECT_EQ(failed.error->domain(), OVAuthenticationController::oAuthTokenErrorDomain());
    EXPECT_EQ(session()->token(), QStringLiteral("kept"));
    EXPECT_EQ(session()->refreshToken(), QStringLiteral("refresh-x"));
}

}
