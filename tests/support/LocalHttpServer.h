#pragma once

#include "support/LocalHttpRequest.h"
#include "support/LocalHttpResponse.h"
#include "support/LocalHttpRoute.h"

#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QThread>
#include <QUrl>
#include <memory>

class TestCertificateAuthority;

// A real HTTP/1.1 server on 127.0.0.1, on a free port, for tests of server exchanges. It runs on
// a thread of its own, so a test may use blocking clients or its own event loop alike.
//
// Tests script it route by route; the route added last is tried first, so a test can override
// a fixture's routes. A request no route takes gets 404. Every request is recorded.
//
//   LocalHttpServer server;
//   server.on("GET", "/status", LocalHttpResponse::json(R"({"ok":true})"));
//   server.onPrefix("GET", "/files/", [](const LocalHttpRequest &r) { ... });
//   QUrl url = server.url("/status");
//
// Per-tenant host names ("documents.tenant.host") are served too: the client connects to
// 127.0.0.1 and names the host in its Host header (or sends absolute-form requests, treating
// the server as its HTTP proxy), and a route may match on the host (LocalHttpRoute::onHost).
//
// In Https mode the server presents a certificate for "localhost" and 127.0.0.1 signed by a
// certificate authority made at run time: a client trusts it only when given caCertificatePem().
class LocalHttpServer : public QObject
{
    Q_OBJECT
public:
    enum class Mode { Http, Https };
    using RouteId = int;
    using Handler = LocalHttpRoute::Handler;

    // Starts listening at once; isListening() tells whether that worked.
    explicit LocalHttpServer(Mode mode = Mode::Http, QObject *parent = nullptr);
    // Https with a certificate of the given authority instead of the process's shared one: for a
    // client that remembers what it accepted (a web engine) and must meet a certificate anew.
    explicit LocalHttpServer(const TestCertificateAuthority &authority, QObject *parent = nullptr);
    ~LocalHttpServer() override;

    bool isListening() const;
    QString errorString() const;
    Mode mode() const { return m_mode; }
    quint16 port() const;
    // http(s)://127.0.0.1:PORT
    QUrl url() const;
    // The server's URL with this path (and query): url("/a/b?x=1").
    QUrl url(const QString &pathAndQuery) const;

    // Closes the listening socket and every open connection (a server that went away), and
    // starts again on the same port.
    void stop();
    bool restart();

    // Https mode: the authority that signed the server's certificate.
    QByteArray caCertificatePem() const;
    QSslCertificate caCertificate() const;
    // The default client configuration with the authority added to the trusted ones.
    QSslConfiguration clientSslConfiguration() const;

    RouteId addRoute(const LocalHttpRoute &route);
    RouteId on(const QByteArray &method, const QString &path, const LocalHttpResponse &response);
    RouteId on(const QByteArray &method, const QString &path, Handler handler);
    RouteId onPrefix(const QByteArray &method, const QString &pathPrefix, const LocalHttpResponse &response);
    RouteId onPrefix(const QByteArray &method, const QString &pathPrefix, Handler handler);
    RouteId onRegex(const QByteArray &method, const QString &pattern, const LocalHttpResponse &response);
    RouteId onRegex(const QByteArray &method, const QString &pattern, Handler handler);
    void removeRoute(RouteId id);
    void clearRoutes();

    QList<LocalHttpRequest> requests() const;
    // The recorded requests whose path is exactly this one.
    QList<LocalHttpRequest> requestsTo(const QString &path) const;
    int requestCount() const;
    LocalHttpRequest lastRequest() const;
    void clearRequests();
    // Processes the calling thread's events until this many requests have arrived in all.
    bool waitForRequests(int count, int timeoutMs = 5000) const;

    // How many connections the server has accepted, and how many TLS handshakes failed.
    int connectionCount() const;
    int tlsHandshakeFailures() const;

    struct State;

Q_SIGNALS:
    // Emitted on the server object's thread for every complete request, before it is answered.
    void requestReceived(const QByteArray &method, const QString &path);

private:
    LocalHttpServer(Mode mode, std::shared_ptr<const TestCertificateAuthority> ownAuthority, QObject *parent);
    bool startListening(quint16 port);
    const TestCertificateAuthority &authority() const;

    Mode m_mode;
    // Null for the shared authority.
    std::shared_ptr<const TestCertificateAuthority> m_ownAuthority;
    std::shared_ptr<State> m_state;
    QThread m_thread;
    QObject *m_worker = nullptr;
};
