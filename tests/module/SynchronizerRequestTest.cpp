/*
 * Drives the synchronizer's request building against the fake operator server: confirmation
 * addresses, module service addresses, state queries and the bearer token. SetUp stores one token
 * and the server's address in the preferences, and the code under test builds its requests from
 * these. The tests then clear or replace those settings to show that a missing server or token
 * gives no address or request at all. Answers arrive through callbacks, so the test that sends
 * requests pumps events until its callback has run.
 */
#include "sync/SyncFixture.h"
#include "sync/SynchronizerTestNews.h"

#include "platform/keychain/OVSecretStore.h"

#include <QUrlQuery>
#include <nlohmann/json.hpp>

namespace {

// The synchronizer's confirmation address and its plain JSON request against the fake server.
class SynchronizerRequestTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        preferences()->setIsOAuthEnabled(true);
        preferences()->setAccessToken(QStringLiteral("token-1"));
        preferences()->setLastValidServerUrl(OperatorServer::serverURL().toString());
    }
};

TEST_F(SynchronizerRequestTest, ConfirmationURLIsBuiltFromTheServerAndRefusesIdsThatLeaveTheirSegment)
{
    SynchronizerTestNews news;
    // The space in "d 1" is allowed: it stays inside its path segment, and path() shows it
    // decoded.
    news.confirmURLForBaseItemForEntity(QStringLiteral("documents"), QStringLiteral("d 1"), QStringLiteral("v1"));
    ASSERT_TRUE(news.url().has_value());
    EXPECT_EQ(news.url()->host(), OperatorServer::serverURL().host());
    EXPECT_EQ(news.url()->path(), QStringLiteral("/documents/d 1/versions/v1/confirmations"));

    // Each of these would change the path's shape: an empty id leaves an empty segment, ".."
    // climbs a level, and a slash or backslash can split the segment. The object held a good
    // address just before, so the first refusal also shows that the old one is cleared.
    for (const QString &bad : {QStringLiteral(""), QStringLiteral(".."), QStringLiteral("a/b"), QStringLiteral("..\\x")}) {
        SCOPED_TRACE(bad.toStdString());
        news.confirmURLForBaseItemForEntity(QStringLiteral("documents"), bad, QStringLiteral("v1"));
        EXPECT_FALSE(news.url().has_value());
    }
    preferences()->setLastValidServerUrl(QString());
    // Both ids are good here, so the missing server is the one reason left for having no address.
    news.confirmURLForBaseItemForEntity(QStringLiteral("documents"), QStringLiteral("d1"), QStringLiteral("v1"));
    EXPECT_FALSE(news.url().has_value());
}

TEST_F(SynchronizerRequestTest, SendRequestGivesTheAnswersJSONAndRecordsRefusalsAndBadBodies)
{
    struct Case
    {
        const char *name;
        LocalHttpResponse response;
        // json tells whether the callback gets a document, error whether the synchronizer records
        // an error. The empty 200 body sets neither, so "nothing to read" stays distinct from a
        // failure.
        bool json;
        bool error;
    };
    const Case cases[] = {
        {"json", LocalHttpResponse::json(QByteArray(R"({"ok":true})")), true, false},
        {"empty body", LocalHttpResponse::withStatus(200), false, false},
        {"refused", LocalHttpResponse::withStatus(500, "boom"), false, true},
        {"not json", LocalHttpResponse::text("{\"ok\":"), false, true},
        {"not utf-8", LocalHttpResponse::bytes(QByteArray("\"\xff\xfe\"")), false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto route = server.http().on("GET", QStringLiteral("/probe"), c.response);
        SynchronizerTestNews news;
        // Kept apart from the answer, because an empty answer is a valid outcome and waiting for a
        // document would run into the timeout.
        bool done = false;
        std::optional<nlohmann::json> answer;
        QUrl address = OperatorServer::serverURL();
        address.setPath(QStringLiteral("/probe"));
        news.sendRequest(address, [&](const std::optional<nlohmann::json> &json) {
            answer = json;
            done = true;
        });
        ASSERT_TRUE(TestWait::until([&] { return done; }, 10000));
        EXPECT_EQ(answer.has_value(), c.json);
        if (answer) {
            EXPECT_EQ((*answer)["ok"], true);
        }
        EXPECT_EQ(news.error().has_value(), c.error);
        const LocalHttpRequest sent = server.http().lastRequest();
        EXPECT_EQ(sent.header("Authorization"), QByteArray("Bearer token-1"));
        server.http().removeRoute(route);
    }

    SynchronizerTestNews news;
    bool called = false;
    // Without an address the callback must run before sendRequest returns, since nothing here
    // pumps events; called turns true only if the callback is given no document.
    news.sendRequest(std::nullopt, [&](const std::optional<nlohmann::json> &json) { called = !json; });
    EXPECT_TRUE(called);
}

TEST_F(SynchronizerRequestTest, ModuleServiceAddressKeepsEachIdInOneSegmentAndRequestCarriesTheState)
{
    const std::optional<QUrl> base = OVSynchronizer::moduleServiceURL(QStringLiteral("eform"));
    ASSERT_TRUE(base.has_value());
    const std::optional<QUrl> address =
        OVSynchronizer::moduleServiceURL(QStringLiteral("eform"), {QStringLiteral("definitions"), QStringLiteral("a/b c")});
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(address->host(), base->host());
    // The slash and the space of "a/b c" become %2F and %20. The encoded form is compared, since
    // there an escaped slash can't be mistaken for a separator.
    EXPECT_TRUE(address->path(QUrl::FullyEncoded).endsWith(QStringLiteral("/definitions/a%2Fb%20c")))
        << address->toString().toStdString();
    // Escaping can't turn an empty id or a dot segment into an ordinary segment, so the whole
    // address is refused, where a slash is merely escaped.
    for (const QString &bad : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(OVSynchronizer::moduleServiceURL(QStringLiteral("eform"), {QStringLiteral("definitions"), bad}).has_value());
    }

    SynchronizerTestNews news;
    for (const bool testing : {false, true}) {
        preferences()->setIsTesting(testing);
        const std::optional<OVURLRequest> request =
            news.stateQueryRequest(address, {{QStringLiteral("includeVersions"), QStringLiteral("true")}});
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(request->httpMethod(), QStringLiteral("GET"));
        // Adding the query must leave the path's encoding alone: %2F may become neither a bare
        // slash nor %252F.
        EXPECT_EQ(request->url().path(QUrl::FullyEncoded), address->path(QUrl::FullyEncoded));
        const QUrlQuery query(request->url());
        // Decoded in full, because the bar in "test|prod" may be percent-encoded in the query.
        EXPECT_EQ(query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded), testing ? QStringLiteral("test|prod") : QStringLiteral("prod"));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("includeVersions")), QStringLiteral("true"));
    }
    EXPECT_FALSE(news.stateQueryRequest(std::nullopt).has_value());

    preferences()->setLastValidServerUrl(QString());
    EXPECT_FALSE(OVSynchronizer::moduleServiceURL(QStringLiteral("eform")).has_value());
}

TEST_F(SynchronizerRequestTest, AccessTokenIsReadOnceAndAgainAfterASecretIsSet)
{
    // Builds a fresh confirmation request on each call, so the header shows the token in use at
    // that moment; an empty string stands for no request.
    auto bearer = [] {
        const std::optional<OVURLRequest> request =
            OVSynchronizer::confirmationRequest(std::nullopt, QStringLiteral("read"), QStringLiteral("id"), QStringLiteral("1"), QString());
        return request ? request->valueForHTTPHeaderField(QStringLiteral("Authorization")) : QString();
    };
    EXPECT_EQ(bearer(), QStringLiteral("Bearer token-1"));
    // Written behind the settings' back: the token kept is used, the store is not read per request.
    OVSecretStore::sharedInstance()->setSecret(OVPreferences::secretServiceName(), QStringLiteral("accessToken"), "behind");
    EXPECT_EQ(OVSynchronizer::accessToken(), QStringLiteral("token-1"));
    // A refresh through the settings is in the next request; so is a sign-out.
    preferences()->setAccessToken(QStringLiteral("token-2"));
    EXPECT_EQ(bearer(), QStringLiteral("Bearer token-2"));
    preferences()->setAccessToken(QString());
    EXPECT_EQ(OVSynchronizer::accessToken(), QString());
    EXPECT_FALSE(OVSynchronizer::confirmationRequest(std::nullopt, QStringLiteral("read"), QStringLiteral("id"), QStringLiteral("1"), QString())
                     .has_value());
    // New settings (another home, a restart) read the store again.
    OVSecretStore::sharedInstance()->setSecret(OVPreferences::secretServiceName(), QStringLiteral("accessToken"), "token-3");
    OVPreferences::resetSharedInstance();
    EXPECT_EQ(OVSynchronizer::accessToken(), QStringLiteral("token-3"));
}

} // namespace
