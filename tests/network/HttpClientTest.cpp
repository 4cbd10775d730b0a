/*
 * Sends real requests through OVURLSession to small servers on the loopback interface and checks
 * bodies, error codes and the number of connections used. ScriptedServer collects each request and
 * hands the socket to the test's callback, which writes the answer byte for byte, often with the
 * help of pathOf and plainAnswer. HttpClientTest sends requests one at a time over one session, so
 * a later request shows whether the earlier connection was kept. TunnelProxy stands between client
 * and server in the proxy tests. The servers live on the test's thread, so they answer while the
 * test pumps events.
 */
#include "NetworkTestFixture.h"

#include "network/OVURLError.h"
#include "network/OVURLSession.h"
#include "platform/network/OVHttpConnection.h"
#include "platform/network/OVLoopbackNames.h"
#include "support/TestCertificateAuthority.h"

#include <QMutex>
#include <QNetworkProxy>
#include <QPointer>
#include <QScopeGuard>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

// The session's own HTTP/1.1 client against a raw server that frames its answers by hand: kept
// connections the server has dropped or left bytes on, chunked bodies with extensions and
// trailers, header blocks past their cap, and a TLS tunnel through an HTTP proxy.
namespace {

// Reads whole requests (head and announced body) off each connection and lets the test answer
// each one by writing to the socket as it likes. Lives on the test's thread.
class ScriptedServer : public QObject
{
public:
    // connection: 0 for the first one accepted; exchange: 0 for a connection's first request.
    using Answer = std::function<void(QTcpSocket *socket, int connection, int exchange, const QByteArray &request)>;

    // Each accepted connection gets its own number, and an exchange counter and buffer that are
    // owned by its readyRead closure, so requests on different connections don't mix.
    explicit ScriptedServer(Answer answer) : m_answer(std::move(answer))
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                const int connection = m_connections++;
                auto exchange = std::make_shared<int>(0);
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [=, this] {
                    *buffer += socket->readAll();
                    // One read may bring part of a request or several at once. The loop takes
                    // whole requests off the front and returns when the rest is incomplete,
                    // leaving it in the buffer for the next read.
                    for (;;) {
                        const qsizetype end = buffer->indexOf("\r\n\r\n");
                        if (end < 0)
                            return;
                        qsizetype length = 0;
                        const QList<QByteArray> lines = buffer->left(end).split('\n');
                        for (const QByteArray &line : lines) {
                            // Lines are split at \n, so trimmed() also drops the \r; 15 is the
                            // length of "content-length:". Without this header the length stays 0
                            // and the request ends with its head.
                            if (line.toLower().startsWith("content-length:"))
                                length = line.mid(15).trimmed().toLongLong();
                        }
                        // The 4 is the blank line that ends the head: 50 bytes of head and a
                        // 7-byte body need 61 bytes in the buffer.
                        if (buffer->size() < end + 4 + length)
                            return;
                        const QByteArray request = buffer->left(end + 4 + length);
                        buffer->remove(0, request.size());
                        {
                            QMutexLocker locker(&m_mutex);
                            // Recorded before the answer is written, so a client that has its
                            // answer finds its request in the list.
                            m_requests.append(request);
                        }
                        m_answer(socket, connection, (*exchange)++, request);
                        // The answer may have closed or aborted the socket. Requests left in the
                        // buffer are then dropped, as their answers could no longer be sent.
                        if (socket->state() != QAbstractSocket::ConnectedState)
                            return;
                    }
                });
                // Deleted later, not at once, because disconnected can be emitted from inside the
                // answer callback while the loop above still uses the socket.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    int connectionCount() const { return m_connections; }
    QList<QByteArray> requests() const
    {
        QMutexLocker locker(&m_mutex);
        return m_requests;
    }

private:
    Answer m_answer;
    QTcpServer m_server;
    int m_connections = 0;
    mutable QMutex m_mutex;
    QList<QByteArray> m_requests;
};

QByteArray pathOf(const QByteArray &request)
{
    // The second word of the request line: "GET /one HTTP/1.1" gives "/one". A line without a
    // second word gives an empty path.
    const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
    return words.size() > 1 ? words.at(1) : QByteArray();
}

// The length is counted from the body, so "bye" gives Content-Length: 3. Each line in extraHeaders
// must end with \r\n, as the blank line follows directly.
QByteArray plainAnswer(const QByteArray &body, const QByteArray &extraHeaders = {})
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + extraHeaders + "\r\n"
           + body;
}

struct Outcome
{
    std::optional<QByteArray> data;
    std::optional<OVURLResponse> response;
    std::optional<OVError> error;
};

class HttpClientTest : public NetworkTestFixture
{
protected:
    // Sends the requests one after the other on one session (so that its connections are kept).
    QList<Outcome> sendInTurn(const QList<OVURLRequest> &requests)
    {
        QList<Outcome> outcomes;
        for (const OVURLRequest &request : requests) {
            // The lock covers a completion that runs on another thread than the waiting test.
            QMutex mutex;
            std::optional<Outcome> outcome;
            auto task = session.dataTask(request, [&](const std::optional<QByteArray> &data,
                                                      const std::optional<OVURLResponse> &response,
                                                      const std::optional<OVError> &error) {
                QMutexLocker locker(&mutex);
                outcome = Outcome{data, response, error};
            });
            task->resume();
            EXPECT_TRUE(waitFor([&] {
                QMutexLocker locker(&mutex);
                return outcome.has_value();
            }));
            QMutexLocker locker(&mutex);
            outcomes.append(outcome.value_or(Outcome{}));
        }
        return outcomes;
    }
    Outcome get(const QUrl &url) { return sendInTurn({OVURLRequest(url)}).value(0); }

    // GoogleTest builds a new fixture for each test, so connections kept here don't carry over to
    // the next one.
    OVURLSession session{nullptr, QStringLiteral("HttpClientTest")};
};

TEST_F(HttpClientTest, KeptConnectionsTheServerDroppedAreRetriedOnceOnAFreshOne)
{
    // Every connection takes one request; the next one on it finds the connection closed.
    ScriptedServer server([](QTcpSocket *socket, int connection, int exchange, const QByteArray &request) {
        // A second request on a connection aborts it, so the client learns that its kept
        // connection is dead only after sending. /one uses connection 0; /two is dropped there and
        // goes again on 1; the POST is dropped on 1 and goes again on 2.
        if (exchange > 0) {
            socket->abort();
            return;
        }
        socket->write(plainAnswer("answer " + QByteArray::number(connection) + " to " + pathOf(request)));
    });
    OVURLRequest post(server.url(QStringLiteral("/post")));
    post.setHttpMethod(QStringLiteral("POST"));
    post.setHttpBody("payload");
    const QList<Outcome> outcomes =
        sendInTurn({OVURLRequest(server.url(QStringLiteral("/one"))), OVURLRequest(server.url(QStringLiteral("/two"))), post});
    ASSERT_EQ(outcomes.size(), 3);
    for (const Outcome &outcome : outcomes)
        ASSERT_FALSE(outcome.error) << outcome.error->text().toStdString();
    EXPECT_EQ(outcomes[0].data.value(), QByteArray("answer 0 to /one"));
    EXPECT_EQ(outcomes[1].data.value(), QByteArray("answer 1 to /two"));
    EXPECT_EQ(outcomes[2].data.value(), QByteArray("answer 2 to /post"));
    // The POST that is sent again must carry its whole body, not just its head.
    EXPECT_TRUE(server.requests().last().endsWith("\r\n\r\npayload"));
    EXPECT_EQ(server.connectionCount(), 3);
}

TEST_F(HttpClientTest, AKeptConnectionClosedWhileIdleIsNotUsedAgain)
{
    ScriptedServer server([](QTcpSocket *socket, int connection, int, const QByteArray &) {
        socket->write(plainAnswer("answer " + QByteArray::number(connection)));
        socket->flush();
        // The answer is complete before the close, so /one succeeds and the close finds the
        // connection idle.
        QTimer::singleShot(20, socket, [socket] { socket->disconnectFromHost(); });
    });
    const Outcome first = get(server.url(QStringLiteral("/one")));
    ASSERT_FALSE(first.error) << first.error->text().toStdString();
    // The server's close reaches the idle connection before the next request.
    TestWait::processEventsFor(200);
    const Outcome second = get(server.url(QStringLiteral("/two")));
    ASSERT_FALSE(second.error) << second.error->text().toStdString();
    // "answer 1" comes from the second connection, and the two requests counted below mean that
    // neither reached the server twice.
    EXPECT_EQ(second.data.value(), QByteArray("answer 1"));
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(HttpClientTest, AConnectionIsKeptOnlyWhenItsAnswerEndedCleanly)
{
    struct Case
    {
        const char *name;
        QByteArray first;   // the answer to /first
        QByteArray expected; // what /first's body is
        // 1 means that /second reused the connection, 2 that the client gave it up after /first.
        int connections;    // after /first and /second
    };
    // The chunks of 5 and 6 bytes make up "hello world"; their extensions and the trailers must be
    // read past for the connection to stay usable. A 204 has no body whatever its Content-Length
    // says, so a client that waited for the announced 40 bytes would hang. HTTP/1.0 closes by
    // default.
    const QList<Case> cases = {
        {"plain", plainAnswer("one"), "one", 1},
        {"chunked with extensions and trailers",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;name=value\r\nhello\r\n6 ; x\r\n world\r\n0\r\n"
         "X-Checksum: abc\r\nX-Other: def\r\n\r\n",
         "hello world", 1},
        {"no body for 204", "HTTP/1.1 204 No Content\r\nContent-Length: 40\r\n\r\n", "", 1},
        {"interim answer skipped", "HTTP/1.1 100 Continue\r\n\r\n" + plainAnswer("after"), "after", 1},
        {"Connection: close", plainAnswer("bye", "Connection: close\r\n"), "bye", 2},
        {"HTTP/1.0 without keep-alive", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok", "ok", 2},
        // Bytes past the announced length would be read as the next answer on a kept connection.
        {"bytes after the announced length", plainAnswer("five!") + plainAnswer("smuggled"), "five!", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server([&](QTcpSocket *socket, int, int, const QByteArray &request) {
            socket->write(pathOf(request) == "/first" ? c.first : plainAnswer("second"));
        });
        OVURLSession ownSession(nullptr, QStringLiteral("HttpClientTestCase"));
        const QList<Outcome> outcomes =
            sendInTurn({OVURLRequest(server.url(QStringLiteral("/first"))), OVURLRequest(server.url(QStringLiteral("/second")))});
        ASSERT_EQ(outcomes.size(), 2);
        ASSERT_FALSE(outcomes[0].error) << outcomes[0].error->text().toStdString();
        ASSERT_FALSE(outcomes[1].error) << outcomes[1].error->text().toStdString();
        EXPECT_EQ(outcomes[0].data.value(), c.expected);
        EXPECT_EQ(outcomes[1].data.value(), QByteArray("second"));
        EXPECT_EQ(server.connectionCount(), c.connections);
    }
}

// Global because Qt's message handler is a plain function pointer and can't capture anything.
QStringList g_httpClientTimerWarnings;

void httpClientCollectTimerWarnings(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (message.contains(QStringLiteral("Timer")))
        g_httpClientTimerWarnings << message;
}

// A session torn down while a task is held against its deadline stops its timer on its own
// thread: Qt refuses to stop a timer from any other one.
TEST_F(HttpClientTest, ASessionTornDownWhileADeadlineRunsStopsItsTimerOnItsThread)
{
    ScriptedServer server([](QTcpSocket *, int, int, const QByteArray &) {}); // never answers
    auto ownSession = std::make_unique<OVURLSession>(nullptr, QStringLiteral("HttpClientTestDeadline"));
    OVURLRequest request(server.url(QStringLiteral("/silent")));
    OVTransferLimits limits;
    limits.deadline = 60;
    request.setTransferLimits(limits);
    auto task = ownSession->dataTask(request, [](const std::optional<QByteArray> &, const std::optional<OVURLResponse> &,
                                                 const std::optional<OVError> &) {});
    task->resume();
    // Once the request has reached the server the task is under way, and it stays so because no
    // answer comes.
    ASSERT_TRUE(waitFor([&] { return server.requests().size() == 1; }));
    g_httpClientTimerWarnings.clear();
    // The handler is in place just for the teardown and goes back before the check, so that other
    // output isn't swallowed.
    const QtMessageHandler previous = qInstallMessageHandler(httpClientCollectTimerWarnings);
    // The session goes first, while the test still holds the task; that is the order under test.
    ownSession.reset();
    task.reset();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_httpClientTimerWarnings.isEmpty()) << g_httpClientTimerWarnings.join('\n').toStdString();
}

TEST_F(HttpClientTest, ABodyUntilCloseEndsWithTheConnection)
{
    ScriptedServer server([](QTcpSocket *socket, int, int, const QByteArray &) {
        // Neither a length nor chunking is announced, so the close is the sole mark of the body's
        // end and must not count as a lost connection.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nall of it");
        socket->disconnectFromHost();
    });
    const Outcome outcome = get(server.url(QStringLiteral("/")));
    ASSERT_FALSE(outcome.error) << outcome.error->text().toStdString();
    EXPECT_EQ(outcome.data.value(), QByteArray("all of it"));
}

TEST_F(HttpClientTest, AnswersThatBreakTheProtocolAreClearErrors)
{
    // 80 lines with 1,000 filler bytes each make a head of more than 80,000 bytes.
    QByteArray bigHead = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < 80; ++i)
        bigHead += "X-Filler-" + QByteArray::number(i) + ": " + QByteArray(1000, 'f') + "\r\n";
    // These 300 short lines come to about 2,900 bytes, far less than the head above, so here it is
    // the number of lines that must be refused.
    QByteArray manyLines = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < 300; ++i)
        manyLines += "X-" + QByteArray::number(i) + ": 1\r\n";
    // The head that never ends lacks its blank line while the connection stays open, so the client
    // has to give up on size alone. In the chunk cases "zz" is no hexadecimal number, and after
    // the 2 bytes "he" the line break is missing. Two different lengths leave it open where the
    // body ends.
    const struct
    {
        const char *name;
        QByteArray answer;
        bool close;
    } cases[] = {
        {"header block over its cap", bigHead + "Content-Length: 0\r\n\r\n", false},
        {"header block that never ends", bigHead, false},
        {"too many header lines", manyLines + "Content-Length: 0\r\n\r\n", false},
        {"no status line", "SSH-2.0-OpenSSH\r\n\r\n", false},
        {"chunk size that is no number", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n", false},
        {"chunk longer than its size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhello\r\n0\r\n\r\n", false},
        {"lengths that disagree", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server([&](QTcpSocket *socket, int, int, const QByteArray &) {
            socket->write(c.answer);
            if (c.close)
                socket->disconnectFromHost();
        });
        const Outcome outcome = get(server.url(QStringLiteral("/")));
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->code(), OVURLError::BadServerResponse) << outcome.error->text().toStdString();
        EXPECT_FALSE(outcome.error->text().isEmpty());
    }
}

TEST_F(HttpClientTest, AChunkedBodyCutShortIsALostConnection)
{
    ScriptedServer server([](QTcpSocket *socket, int, int, const QByteArray &) {
        // Chunk sizes are hexadecimal: 10 announces 16 bytes, but just 9 arrive before the close.
        // Unlike a malformed answer, this is reported as a lost connection.
        socket->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n10\r\nonly part");
        socket->disconnectFromHost();
    });
    const Outcome outcome = get(server.url(QStringLiteral("/")));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code(), OVURLError::NetworkConnectionLost);
}

// An HTTP proxy that only tunnels (CONNECT) to this machine, whatever host is named, piping bytes
// both ways.
class TunnelProxy : public QObject
{
public:
    TunnelProxy()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = m_server.nextPendingConnection()) {
                auto head = std::make_shared<QByteArray>();
                QPointer<QTcpSocket> upstream;
                // The closure is mutable because it keeps its own upstream pointer between calls:
                // null while the CONNECT head is being collected, set afterwards, when bytes are
                // passed on unread. QPointer turns null again if the upstream socket is destroyed.
                QObject::connect(client, &QTcpSocket::readyRead, client, [=, this]() mutable {
                    if (upstream) {
                        upstream->write(client->readAll());
                        return;
                    }
                    *head += client->readAll();
                    const qsizetype end = head->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    // In "CONNECT documents.tunnel.test:8443 HTTP/1.1" the second word splits into
                    // name and port, and just the port is used for connecting.
                    const QList<QByteArray> words = head->left(head->indexOf("\r\n")).split(' ');
                    m_connects.append(head->left(head->indexOf("\r\n")));
                    const QList<QByteArray> target = words.value(1).split(':');
                    upstream = new QTcpSocket(client);
                    QTcpSocket *up = upstream;
                    // The 200 goes out once the server is reached, as the client takes it as leave
                    // to start its TLS handshake. Bytes that came in behind the CONNECT head are
                    // passed on here, or they would be lost.
                    QObject::connect(up, &QTcpSocket::connected, client, [client, up, rest = head->mid(end + 4)] {
                        client->write("HTTP/1.1 200 Connection established\r\n\r\n");
                        if (!rest.isEmpty())
                            up->write(rest);
                    });
                    QObject::connect(up, &QTcpSocket::readyRead, client, [client, up] { client->write(up->readAll()); });
                    QObject::connect(up, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
                    // Every host name is this machine.
                    up->connectToHost(QHostAddress::LocalHost, target.value(1).toUShort());
                });
                QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    QList<QByteArray> connects() const { return m_connects; }

private:
    QTcpServer m_server;
    QList<QByteArray> m_connects;
};

TEST_F(HttpClientTest, TlsThroughAnHttpProxyTunnelsToTheServer)
{
    // A TLS server for a name that is not loopback (Qt's proxy choice skips loopback names).
    const TestCertificateAuthority authority =
        TestCertificateAuthority::generate({QStringLiteral("documents.tunnel.test")}, {});
    ASSERT_TRUE(authority.isValid()) << authority.errorString().toStdString();
    QSslServer server;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(authority.serverCertificate());
    configuration.setPrivateKey(authority.serverPrivateKey());
    server.setSslConfiguration(configuration);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int connections = 0;
    // QSslServer hands out a connection here after its handshake, so connections counts the TLS
    // connections that were set up.
    QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [&] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            ++connections;
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer] {
                *buffer += socket->readAll();
                // Each blank line ends one request: these GETs have no body, so the head is all
                // there is to remove.
                while (buffer->contains("\r\n\r\n")) {
                    buffer->remove(0, buffer->indexOf("\r\n\r\n") + 4);
                    socket->write(plainAnswer("through the tunnel"));
                }
            });
        }
    });
    ASSERT_TRUE(appHome().writeManagedConfiguration(
        {{QStringLiteral("TrustedCertificateAuthorities"), QVariantList{QString::fromLatin1(authority.caCertificatePem())}}}));
    // Reset after the write, so that the trust object made next starts with the test's authority
    // in the configuration.
    OVServerTrust::resetSharedInstance();
    TunnelProxy proxy;
    const QNetworkProxy previous = QNetworkProxy::applicationProxy();
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port()));
    const QUrl url(QStringLiteral("https://documents.tunnel.test:%1/secret").arg(server.serverPort()));
    const QList<Outcome> outcomes = sendInTurn({OVURLRequest(url), OVURLRequest(url)});
    // Restored before the assertions, since a failing ASSERT returns from the test and would leave
    // the proxy set for the tests after it.
    QNetworkProxy::setApplicationProxy(previous);
    ASSERT_EQ(outcomes.size(), 2);
    for (const Outcome &outcome : outcomes) {
        ASSERT_FALSE(outcome.error) << outcome.error->text().toStdString();
        EXPECT_EQ(outcome.data.value(), QByteArray("through the tunnel"));
    }
    // One tunnel, kept for the second request.
    ASSERT_EQ(proxy.connects().size(), 1);
    // The proxy is given the host's name, not a resolved address; what follows the port on this
    // line is the HTTP version.
    EXPECT_TRUE(proxy.connects().first().startsWith("CONNECT documents.tunnel.test:" + QByteArray::number(server.serverPort())));
    EXPECT_EQ(connections, 1);
}


TEST(LoopbackNames, LocalhostAndEveryNameUnderItAreThisMachine)
{
    const struct
    {
        const char *host;
        bool loopback;
    } cases[] = {
        {"localhost", true},          {"LocalHost.", true},           {"identity.demo.localhost", true},
        {"SSO.LOCALHOST", true},      {"a.b.c.localhost.", true},     {"localhost.example.com", false},
        {"mylocalhost", false},       {".localhost", false},          {"a..localhost", false},
        {"ops.example.test", false},  {"127.0.0.1", false},           {"", false},
    };
    for (const auto &c : cases) {
        const QString host = QString::fromLatin1(c.host);
        EXPECT_EQ(OVLoopbackNames::isLoopbackName(host), c.loopback) << c.host;
        EXPECT_EQ(OVLoopbackNames::connectAddress(host), c.loopback ? QStringLiteral("127.0.0.1") : host) << c.host;
    }
}

TEST_F(HttpClientTest, NamesUnderLocalhostReachThisMachineWithoutResolverOrProxy)
{
    // A proxy that would take every request: loopback names must pass it by.
    TunnelProxy proxy;
    const QNetworkProxy previous = QNetworkProxy::applicationProxy();
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port()));
    // A scope guard, as the ASSERTs below can leave the test early with the proxy still set.
    const auto restoreProxy = qScopeGuard([previous] { QNetworkProxy::setApplicationProxy(previous); });

    ScriptedServer plain([](QTcpSocket *socket, int, int, const QByteArray &request) {
        socket->write(plainAnswer("plain " + pathOf(request)));
    });
    const Outcome answered = get(QUrl(QStringLiteral("http://identity.demo.localhost:%1/users/me").arg(plain.url({}).port())));
    ASSERT_FALSE(answered.error) << answered.error->text().toStdString();
    EXPECT_EQ(answered.data.value(), QByteArray("plain /users/me"));
    ASSERT_EQ(plain.requests().size(), 1);
    // The Host header must keep the name, although the connection goes to 127.0.0.1.
    EXPECT_TRUE(plain.requests().first().contains("\r\nHost: identity.demo.localhost:" + QByteArray::number(plain.url({}).port())));

    // Over TLS the certificate is checked against the name, not against the address connected to.
    const TestCertificateAuthority authority =
        TestCertificateAuthority::generate({QStringLiteral("documents.demo.localhost")}, {});
    ASSERT_TRUE(authority.isValid()) << authority.errorString().toStdString();
    QSslServer server;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(authority.serverCertificate());
    configuration.setPrivateKey(authority.serverPrivateKey());
    server.setSslConfiguration(configuration);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [&server] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer] {
                *buffer += socket->readAll();
                while (buffer->contains("\r\n\r\n")) {
                    buffer->remove(0, buffer->indexOf("\r\n\r\n") + 4);
                    socket->write(plainAnswer("secure"));
                }
            });
        }
    });
    ASSERT_TRUE(appHome().writeManagedConfiguration(
        {{QStringLiteral("TrustedCertificateAuthorities"), QVariantList{QString::fromLatin1(authority.caCertificatePem())}}}));
    OVServerTrust::resetSharedInstance();
    const Outcome secure = get(QUrl(QStringLiteral("https://documents.demo.localhost:%1/").arg(server.serverPort())));
    ASSERT_FALSE(secure.error) << secure.error->text().toStdString();
    EXPECT_EQ(secure.data.value(), QByteArray("secure"));
    // Same server and same certificate, but that certificate names documents.demo.localhost, so
    // the name check has to refuse it.
    const Outcome otherName = get(QUrl(QStringLiteral("https://news.demo.localhost:%1/").arg(server.serverPort())));
    EXPECT_TRUE(otherName.error) << "a certificate for another name is refused";
    // The proxy notes the first line of whatever reaches it, plain requests included, so an empty
    // list shows that all three requests went past it.
    EXPECT_TRUE(proxy.connects().isEmpty());
}
}
