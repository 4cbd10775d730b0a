#include "SOAPFake.h"
#include "network/NetworkTestFixture.h"

#include "network/OVBackendConnectivity.h"
#include "network/OVCheckServerOperation.h"
#include "network/OVConnectivity.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVOperationQueue.h"
#include "platform/logging/OVLog.h"

#include <QMutex>
#include <QNetworkProxy>
#include <atomic>
#include <gtest/gtest.h>

namespace {

class ConnectivityTest : public NetworkTestFixture
{
protected:
    void SetUp() override
    {
        NetworkTestFixture::SetUp();
        ASSERT_TRUE(server.isListening());
        preferences()->setUser(QStringLiteral("jdoe"));
        preferences()->setTenant(QStringLiteral("acme"));
        preferences()->setLastValidServerUrl(QStringLiteral("http://old.example.test"));
    }

    struct CheckOutcome
    {
        bool called = false;
        bool valid = false;
        bool onMainThread = false;
        std::optional<OVError> error;
    };
    CheckOutcome checkConnection()
    {
        CheckOutcome outcome;
        OVConnectivity::sharedConnectivity()->checkConnectionWithCompletionHandler(
            [&](bool valid, const std::optional<OVError> &error) {
                outcome = {true, valid, OVDispatch::isMainThread(), error};
            });
        EXPECT_TRUE(waitFor([&] { return outcome.called; }));
        return outcome;
    }

    struct ConfigureOutcome
    {
        std::atomic<bool> called{false};
        std::atomic<int> calls{0};
        bool onMainThread = true;
        std::optional<QUrl> url;
        std::optional<OVError> error;
    };
    // Blocks of the configuring completion run on another thread: the outcome is guarded.
    OVBackendConnectivity::ConfigureCompletion recorder(ConfigureOutcome &outcome)
    {
        return [&outcome](const std::optional<QUrl> &url, const std::optional<OVError> &error) {
            outcome.url = url;
            outcome.error = error;
            outcome.onMainThread = OVDispatch::isMainThread();
            ++outcome.calls;
            outcome.called = true;
        };
    }

    bool isOrvanta20Key() const { return preferences()->boolForKey(QStringLiteral("isOrvanta20")); }

    LocalHttpServer server;
    SOAPFake fake{server};
};

// Requests to named hosts (the server and its per-tenant identity host) reach the loopback
// server through it acting as the HTTP proxy.
class ConnectivityHostsTest : public ConnectivityTest
{
protected:
    void SetUp() override
    {
        ConnectivityTest::SetUp();
        m_proxy = QNetworkProxy::applicationProxy();
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), server.port()));
    }
    void TearDown() override
    {
        QNetworkProxy::setApplicationProxy(m_proxy);
        ConnectivityTest::TearDown();
    }
    QNetworkProxy m_proxy;
};

}

TEST_F(ConnectivityTest, CheckStoresVersionAndServerAndUsesTenantActions)
{
    fake.answer(QStringLiteral("GetServiceVersion"), SOAPFake::reply(QStringLiteral("GetServiceVersionResponse.xml")));
    fake.answer(QStringLiteral("CheckUser_Tenant"), SOAPFake::reply(QStringLiteral("CheckUserResponse.xml")));
    preferences()->setDefaultServerUrl(fake.address() + QStringLiteral("/"));

    const CheckOutcome outcome = checkConnection();
    EXPECT_TRUE(outcome.valid);
    EXPECT_FALSE(outcome.error);
    EXPECT_TRUE(outcome.onMainThread);
    EXPECT_EQ(preferences()->backendVersion(), QStringLiteral("4.2.1"));
    EXPECT_EQ(preferences()->lastValidServerUrl(), fake.address());
    EXPECT_EQ(fake.actionsReceived(), QStringList({QStringLiteral("GetServiceVersion"), QStringLiteral("CheckUser_Tenant")}));
}

TEST_F(ConnectivityTest, FailedUserCheckNeverLeavesTheServerAsLastValid)
{
    struct Case
    {
        const char *label;
        LocalHttpResponse answer;
        int code;
        QString title;
    };
    const QList<Case> cases = {
        {"password fault", SOAPFake::reply(QStringLiteral("Fault906.xml"), 500), 906, QStringLiteral("Password Error")},
        {"server error page", LocalHttpResponse::withStatus(500, "<html>oops</html>"), 500, QStringLiteral("Error")},
        {"fault sent with 200", SOAPFake::reply(QStringLiteral("FaultWithoutCode.xml"), 200), 500, QStringLiteral("Error")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        server.clearRoutes();
        preferences()->setLastValidServerUrl(QStringLiteral("http://old.example.test"));
        fake.answer(QStringLiteral("GetServiceVersion"), SOAPFake::reply(QStringLiteral("GetServiceVersionResponse.xml")));
        fake.answer(QStringLiteral("CheckUser_Tenant"), c.answer);
        preferences()->setDefaultServerUrl(fake.address());

        const CheckOutcome outcome = checkConnection();
        EXPECT_FALSE(outcome.valid);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->code(), c.code);
        EXPECT_EQ(outcome.error->title(), c.title);
        EXPECT_TRUE(preferences()->lastValidServerUrl().isEmpty());
    }
}

TEST_F(ConnectivityTest, VersionAnswerDecidesTenantActionsAndGeneration)
{
    struct Case
    {
        const char *label;
        LocalHttpResponse versionAnswer;
        bool markedSecondGeneration;
    };
    const QList<Case> cases = {
        {"no management service", LocalHttpResponse::withStatus(404, "not here"), true},
        {"empty version", SOAPFake::reply(QStringLiteral("GetServiceVersionEmptyResponse.xml")), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        server.clearRoutes();
        server.clearRequests();
        preferences()->setBackendVersion(QStringLiteral("1.0"));
        preferences()->setIsOrvanta20(false);
        fake.answer(QStringLiteral("GetServiceVersion"), c.versionAnswer);
        fake.answer(QStringLiteral("CheckUser"), SOAPFake::reply(QStringLiteral("CheckUserResponse.xml")));
        preferences()->setDefaultServerUrl(fake.address());

        const CheckOutcome outcome = checkConnection();
        EXPECT_TRUE(outcome.valid);
        EXPECT_EQ(preferences()->backendVersion(), QString());
        EXPECT_EQ(isOrvanta20Key(), c.markedSecondGeneration);
        EXPECT_EQ(fake.actionsReceived(), QStringList({QStringLiteral("GetServiceVersion"), QStringLiteral("CheckUser")}));
    }
}

// Only a missing service (a plain "not found", or a fault naming 404, 500 or 403) turns the
// tenant actions off; a server error page keeps the version and the tenant check.
TEST_F(ConnectivityTest, VersionRequestErrorsKeepTheVersionUnlessTheServiceIsMissing)
{
    const auto fault = [](int code) {
        return LocalHttpResponse::withStatus(
            500, QStringLiteral("<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                                "<s:Body><s:Fault><faultcode>s:Server</faultcode><detail><ServiceFault>"
                                "<ErrorCode>%1</ErrorCode></ServiceFault></detail></s:Fault></s:Body></s:Envelope>")
                     .arg(code)
                     .toUtf8());
    };
    struct Case
    {
        const char *label;
        LocalHttpResponse versionAnswer;
        bool serviceMissing;
    };
    const QList<Case> cases = {
        {"plain 500", LocalHttpResponse::withStatus(500, "<html>oops</html>"), false},
        {"plain 403", LocalHttpResponse::withStatus(403, "<html>forbidden</html>"), false},
        {"plain 404", LocalHttpResponse::withStatus(404, "not here"), true},
        {"fault 500", fault(500), true},
        {"fault 403", fault(403), true},
        {"fault 404", fault(404), true},
        {"fault without code", SOAPFake::reply(QStringLiteral("FaultWithoutCode.xml"), 500), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        server.clearRoutes();
        server.clearRequests();
        preferences()->setBackendVersion(QStringLiteral("1.0"));
        preferences()->setIsOrvanta20(false);
        fake.answer(QStringLiteral("GetServiceVersion"), c.versionAnswer);
        fake.answer(QStringLiteral("CheckUser"), SOAPFake::reply(QStringLiteral("CheckUserResponse.xml")));
        fake.answer(QStringLiteral("CheckUser_Tenant"), SOAPFake::reply(QStringLiteral("CheckUserResponse.xml")));
        preferences()->setDefaultServerUrl(fake.address());

        const CheckOutcome outcome = checkConnection();
        EXPECT_TRUE(outcome.valid);
        EXPECT_EQ(preferences()->backendVersion(), c.serviceMissing ? QString() : QStringLiteral("1.0"));
        EXPECT_EQ(isOrvanta20Key(), c.serviceMissing);
        EXPECT_EQ(fake.actionsReceived().value(1), c.serviceMissing ? QStringLiteral("CheckUser") : QStringLiteral("CheckUser_Tenant"));
        EXPECT_EQ(preferences()->lastValidServerUrl(), fake.address());
    }
}

TEST_F(ConnectivityTest, WaitingCheckOnTheMainThreadIsRefusedAndChangesNothing)
{
    fake.answer(QStringLiteral("GetServiceVersion"), SOAPFake::reply(QStringLiteral("GetServiceVersionResponse.xml")));
    preferences()->setDefaultServerUrl(fake.address());
    OVError error;
    EXPECT_FALSE(OVConnectivity::sharedConnectivity()->checkConnection(&error));
    EXPECT_EQ(error.code(), -1);
    EXPECT_EQ(preferences()->lastValidServerUrl(), QStringLiteral("http://old.example.test"));
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(ConnectivityTest, CheckWithoutServerFailsAndClearsLastValid)
{
    const CheckOutcome outcome = checkConnection();
    EXPECT_FALSE(outcome.valid);
    EXPECT_TRUE(outcome.error);
    EXPECT_TRUE(preferences()->lastValidServerUrl().isEmpty());
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(ConnectivityTest, FirstGenerationConfigureRecordsTheServer)
{
    fake.answer(QStringLiteral("GetServiceVersion"), SOAPFake::reply(QStringLiteral("GetServiceVersionResponse.xml")));
    QStringList logLines;
    QMutex logMutex;
    const int token = OVLog::addObserver([&](OVLog::Level, const QDateTime &, const QString &message) {
        QMutexLocker locker(&logMutex);
        logLines << message;
    });

    OVBackendConnectivity connectivity;
    ConfigureOutcome outcome;
    connectivity.configureConnectionWithServerURL(server.url(), QStringLiteral("acme"), recorder(outcome));
    ASSERT_TRUE(waitFor([&] { return outcome.called.load(); }));
    OVLog::removeObserver(token);

    EXPECT_FALSE(outcome.onMainThread);
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(outcome.url, server.url());
    EXPECT_NE(connectivity.operationQueue(), nullptr);
    EXPECT_EQ(preferences()->backendVersion(), QStringLiteral("4.2.1"));
    EXPECT_EQ(preferences()->lastValidServerUrl(), server.url().toString());
    EXPECT_EQ(preferences()->defaultServerUrl(), server.url().toString());
    QMutexLocker locker(&logMutex);
    EXPECT_TRUE(logLines.contains(QStringLiteral("Found a valid server: ") + server.url().toString()));
}

TEST_F(ConnectivityHostsTest, FirstGenerationCheckFallsBackToTheIdentityService)
{
    const QUrl address(QStringLiteral("http://ops.example.test"));
    struct Case
    {
        const char *label;
        int identityStatus;
        bool fails;
    };
    const QList<Case> cases = {
        {"identity service answers", 200, false},
        {"identity service refuses the credential-less probe", 401, false},
        {"no identity service", 404, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        server.clearRoutes();
        server.clearRequests();
        preferences()->setLastValidServerUrl(QStringLiteral("http://old.example.test"));
        preferences()->setIsOrvanta20(true);
        server.addRoute(LocalHttpRoute::exact("POST", SOAPFake::servicePath()).onHost(QStringLiteral("ops.example.test"))
                            .respond(SOAPFake::reply(QStringLiteral("FaultWithoutCode.xml"), 500)));
        server.addRoute(LocalHttpRoute::exact("POST", QStringLiteral("/tokens")).onHost(QStringLiteral("identity.acme.ops.example.test"))
                            .respond(LocalHttpResponse::json(QByteArray(R"({"accessToken":"x"})"), c.identityStatus)));

        OVBackendConnectivity connectivity;
        ConfigureOutcome outcome;
        connectivity.configureConnectionWithServerURL(address, QStringLiteral("acme"), recorder(outcome));
        ASSERT_TRUE(waitFor([&] { return outcome.called.load(); }));
        EXPECT_EQ(server.requestsTo(QStringLiteral("/tokens")).size(), 1);
        EXPECT_EQ(server.requestsTo(QStringLiteral("/tokens")).first().body, QByteArray("{}"));
        EXPECT_EQ(preferences()->backendVersion(), QString());
        ASSERT_EQ(outcome.error.has_value(), c.fails);
        if (c.fails) {
            EXPECT_TRUE(preferences()->lastValidServerUrl().isEmpty());
            EXPECT_FALSE(isOrvanta20Key());
        } else {
            EXPECT_EQ(preferences()->lastValidServerUrl(), address.toString());
        }
    }
}

TEST_F(ConnectivityTest, UnreadableVersionAnswerIsAParseErrorWithoutIdentityAttempt)
{
    fake.answer(QStringLiteral("GetServiceVersion"), LocalHttpResponse::text("all good"));
    std::atomic<bool> called{false};
    std::optional<QString> version;
    std::optional<OVError> error;
    auto operation = std::make_shared<OVCheckServerOperation>(
        server.url(), QStringLiteral("acme"),
        [&](const QUrl &, const std::optional<QString> &v, const std::optional<OVError> &e) {
            version = v;
            error = e;
            called = true;
        });
    OVOperationQueue queue;
    queue.addOperation(operation);
    ASSERT_TRUE(waitFor([&] { return called.load() && operation->isFinished(); }));
    EXPECT_FALSE(version);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->text(), QStringLiteral("Check Server version. Error while parsing server response"));
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(ConnectivityTest, SecondGenerationChecksTheAddressOnly)
{
    preferences()->setIsOAuthEnabled(true);
    struct Case
    {
        QString text;
        bool valid;
    };
    const QList<Case> cases = {
        {QStringLiteral("https://ops.example.com"), true},
        {QStringLiteral("ops.example.com"), false},
        {QStringLiteral("https://"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        preferences()->setLastValidServerUrl(QStringLiteral("http://old.example.test"));
        preferences()->setIsOrvanta20(true);
        OVBackendConnectivity connectivity;
        ConfigureOutcome outcome;
        connectivity.configureConnectionWithServerURL(QUrl(c.text), QStringLiteral("acme"), recorder(outcome));
        // Answered before the call returns.
        ASSERT_TRUE(outcome.called.load());
        EXPECT_TRUE(outcome.onMainThread);
        EXPECT_EQ(preferences()->backendVersion(), QString());
        if (c.valid) {
            EXPECT_FALSE(outcome.error);
            EXPECT_EQ(preferences()->lastValidServerUrl(), c.text);
            EXPECT_EQ(preferences()->defaultServerUrl(), c.text);
        } else {
            ASSERT_TRUE(outcome.error);
            EXPECT_FALSE(outcome.url);
            EXPECT_EQ(outcome.error->text(), QStringLiteral("invalid url ") + QUrl(c.text).toString());
            EXPECT_TRUE(preferences()->lastValidServerUrl().isEmpty());
            EXPECT_FALSE(isOrvanta20Key());
        }
    }
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(ConnectivityTest, ConfigureWithoutServerAnswersWithTheInvalidAddressError)
{
    OVBackendConnectivity connectivity;
    ConfigureOutcome outcome;
    connectivity.configureConnectionWithCompletionHandler(recorder(outcome));
    ASSERT_TRUE(waitFor([&] { return outcome.called.load(); }, 2000));
    EXPECT_EQ(outcome.calls.load(), 1);
    ASSERT_TRUE(outcome.error);
    EXPECT_TRUE(outcome.error->text().startsWith(QStringLiteral("invalid url")));
    EXPECT_EQ(preferences()->lastValidServerUrl(), QStringLiteral("http://old.example.test"));
    EXPECT_EQ(connectivity.operationQueue(), nullptr);
}

TEST_F(ConnectivityTest, ConfigureFromPreferencesUsesTheCurrentTenant)
{
    fake.answer(QStringLiteral("GetServiceVersion"), SOAPFake::reply(QStringLiteral("GetServiceVersionResponse.xml")));
    preferences()->setDefaultServerUrl(fake.address());
    OVBackendConnectivity connectivity;
    ConfigureOutcome first;
    ConfigureOutcome second;
    connectivity.configureConnectionWithCompletionHandler(recorder(first));
    OVOperationQueue *firstQueue = connectivity.operationQueue();
    connectivity.configureConnectionWithCompletionHandler(recorder(second));
    EXPECT_NE(connectivity.operationQueue(), firstQueue);
    // The second check replaces the queue without cancelling the first.
    ASSERT_TRUE(waitFor([&] { return first.called.load() && second.called.load(); }));
    EXPECT_FALSE(first.error);
    EXPECT_FALSE(second.error);
    EXPECT_EQ(preferences()->lastValidServerUrl(), fake.address());
}

TEST_F(ConnectivityTest, ReachabilityProbeCountsOnly200And405)
{
    struct Case
    {
        int status;
        bool reachable;
    };
    for (const Case &c : QList<Case>{{200, true}, {405, true}, {404, false}, {500, false}}) {
        SCOPED_TRACE(c.status);
        server.clearRoutes();
        server.on("HEAD", QStringLiteral("/authorize"), LocalHttpResponse::withStatus(c.status));
        std::atomic<int> answer{-1};
        OVBackendConnectivity::checkServerReachable(server.url(QStringLiteral("/authorize")),
                                                    [&](bool reachable) { answer = reachable ? 1 : 0; });
        ASSERT_TRUE(waitFor([&] { return answer.load() >= 0; }));
        EXPECT_EQ(answer.load() == 1, c.reachable);
        EXPECT_EQ(server.lastRequest().method, "HEAD");
    }
    std::atomic<int> answer{-1};
    OVBackendConnectivity::checkServerReachable(QUrl(QStringLiteral("http://127.0.0.1:1/")),
                                                [&](bool reachable) { answer = reachable ? 1 : 0; });
    ASSERT_TRUE(waitFor([&] { return answer.load() >= 0; }));
    EXPECT_EQ(answer.load(), 0);
}
