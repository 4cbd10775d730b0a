#pragma once

#include "support/LocalHttpServer.h"

#include <QNetworkProxy>
#include <QUrl>
#include <memory>

class OperatorBriefingService;
class OperatorChangesService;
class OperatorEnvironmentService;
class OperatorFirstGenService;
class OperatorIdentityService;
class OperatorIdentityProvider;
class OperatorNewsService;
class OperatorNotificationService;
class OperatorStatusService;
class OperatorSystemFileService;
class OperatorUploadService;

// A fake operator server on LocalHttpServer, for tests of every exchange with the operator: the
// first generation's SOAP management service, the second generation's per-tenant JSON services
// (identity first) and the identity provider's OpenID Connect endpoints. Each service answers
// from small fixture files under tests/data/operator/ and can be scripted with faults
// (OperatorFault) route by route.
//
// The server goes by its operator's names: "ops.example.test" and the per-tenant hosts
// "<service>.<tenant>.ops.example.test", and "sso.ops.example.test" for the identity provider.
// Those names resolve nowhere: while the object lives, the application's HTTP proxy is the
// loopback server, so every request reaches 127.0.0.1 and names its host. The previous proxy
// comes back when it goes. Make one per test, on the test's thread.
//
//   OperatorServer server;
//   preferences()->setDefaultServerUrl(server.serverURL().toString());
//   server.identity().acceptUser("jdoe", "s3cret", "Jo Doe");
//
// The first generation's upload path (log files) answers too, and the briefing service
// (OperatorBriefingService) and the first generation's server status (OperatorStatusService).
// Other services join as one file each in this folder.
class OperatorServer
{
public:
    explicit OperatorServer(const QString &tenant = QStringLiteral("acme"));
    ~OperatorServer();
    OperatorServer(const OperatorServer &) = delete;
    OperatorServer &operator=(const OperatorServer &) = delete;

    bool isListening() const { return m_http.isListening(); }
    LocalHttpServer &http() { return m_http; }

    static QString host();
    // The operator's host name for servers made from now on ("ops.example.test" unless set):
    // the stand-alone server answers as "localhost", so an app on this machine reaches it
    // without a proxy.
    static void setHost(const QString &host);
    // "http://ops.example.test": the address a user types.
    static QUrl serverURL() { return QUrl(QStringLiteral("http://") + host()); }
    const QString &tenant() const { return m_tenant; }
    // "<service>.<tenant>.ops.example.test".
    QString serviceHost(const QString &service) const;

    OperatorFirstGenService &firstGeneration() { return *m_firstGeneration; }
    OperatorIdentityService &identity() { return *m_identity; }
    OperatorIdentityProvider &identityProvider() { return *m_identityProvider; }
    OperatorUploadService &uploads() { return *m_uploads; }
    OperatorChangesService &changes() { return *m_changes; }
    OperatorEnvironmentService &environment() { return *m_environment; }
    OperatorBriefingService &briefings() { return *m_briefings; }
    OperatorStatusService &status() { return *m_status; }
    OperatorSystemFileService &systemFiles() { return *m_systemFiles; }
    OperatorNewsService &news() { return *m_news; }
    OperatorNotificationService &notifications() { return *m_notifications; }

    // The bytes of a fixture file below tests/data/operator/ (empty when it is missing).
    static QByteArray fixture(const QString &relativePath);
    // Where fixture() reads from instead of tests/data/operator/ (a program that carries the
    // fixtures as resources: ":/operator"); empty: tests/data/operator/ again.
    static void setFixtureFolder(const QString &folder);
    // A signed-in second-generation session against this server ("acme", user "jdoe" with an
    // access token) on a usable network path that no longer follows the machine's. Defined with
    // the test support (support/TestSignIn.cpp): it needs the app's session, the server does not.
    static void signInSecondGeneration();

private:
    LocalHttpServer m_http;
    QString m_tenant;
    QNetworkProxy m_previousProxy;
    std::unique_ptr<OperatorFirstGenService> m_firstGeneration;
    std::unique_ptr<OperatorIdentityService> m_identity;
    std::unique_ptr<OperatorIdentityProvider> m_identityProvider;
    std::unique_ptr<OperatorUploadService> m_uploads;
    std::unique_ptr<OperatorChangesService> m_changes;
    std::unique_ptr<OperatorEnvironmentService> m_environment;
    std::unique_ptr<OperatorBriefingService> m_briefings;
    std::unique_ptr<OperatorStatusService> m_status;
    std::unique_ptr<OperatorSystemFileService> m_systemFiles;
    std::unique_ptr<OperatorNewsService> m_news;
    std::unique_ptr<OperatorNotificationService> m_notifications;
};
