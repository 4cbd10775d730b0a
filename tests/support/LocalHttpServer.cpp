/*
 * Runs an HTTP or HTTPS server on the loopback address in a thread of its own and answers from a
 * list of routes that a test can change at any time. The listener and the sockets live in the
 * worker thread, where each Connection parses requests, picks a route and streams the answer. The
 * test's thread and the worker meet in State, whose mutex guards each access. Starting and
 * stopping are blocking calls into the worker, so they must not be made from a handler or
 * condition, which would wait for itself.
 */
#include "support/LocalHttpServer.h"

#include "support/TestCertificateAuthority.h"
#include "support/TestWait.h"

#include <QFile>
#include <QMutex>
#include <QPointer>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

#include <exception>

// Shared by the server, the listener's callback and the connections through a shared_ptr. The
// mutex is not recursive: code that holds it must not call a public method that locks it again.
struct LocalHttpServer::State
{
    mutable QMutex mutex;
    QList<QPair<RouteId, LocalHttpRoute>> routes;
    // Grows with each added route, so the id of a removed route is not given out again.
    RouteId nextRouteId = 1;
    QList<LocalHttpRequest> requests;
    // Counts accepted sockets and also supplies the connection ids, so clearing the requests
    // leaves it alone.
    int connections = 0;
    int tlsFailures = 0;
    quint16 port = 0;
    bool listening = false;
    QString error;
};

namespace {

// Limits a request head that has not ended yet; beyond it the client gets 431.
constexpr qsizetype maximumHeadSize = 1024 * 1024;
// How much a connection lets pile up in the socket's buffer before waiting for the client.
constexpr qint64 writeWindow = 256 * 1024;

QByteArray lowerTrimmed(const QByteArray &value) { return value.trimmed().toLower(); }

// Compares whole list items, so "close" is found in "Keep-Alive, Close" but not in "closed". The
// token must be passed in lower case.
bool headerListContains(const QByteArray &value, const QByteArray &token)
{
    for (const QByteArray &part : value.split(',')) {
        if (lowerTrimmed(part) == token)
            return true;
    }
    return false;
}

// "LocalHost:8080" gives "localhost". An IPv6 address has colons of its own, so brackets are
// handled first: "[::1]:8080" gives "::1".
QString hostWithoutPort(QByteArray host)
{
    host = lowerTrimmed(host);
    if (host.startsWith('[')) {
        const qsizetype end = host.indexOf(']');
        return QString::fromLatin1(end > 0 ? host.mid(1, end - 1) : host);
    }
    const qsizetype colon = host.lastIndexOf(':');
    return QString::fromLatin1(colon >= 0 ? host.left(colon) : host);
}

// Hands over the raw descriptor instead of letting QTcpServer create a plain socket, so that the
// callback can choose between QTcpSocket and QSslSocket. onIncoming must be set before listening
// starts.
class Listener : public QTcpServer
{
public:
    std::function<void(qintptr)> onIncoming;

protected:
    void incomingConnection(qintptr descriptor) override { onIncoming(descriptor); }
};

// One client connection: reads requests one after another (keep-alive, pipelined ones in order)
// and writes each answer, streaming bodies so that large files never sit in memory whole.
class Connection : public QObject
{
public:
    // The socket is the parent, so the connection is deleted with it and needs no other owner.
    // Input drives the parser, and drained output drives pump() except while a pause between
    // pieces is running.
    Connection(LocalHttpServer *server, std::shared_ptr<LocalHttpServer::State> state, QTcpSocket *socket,
               int id, bool tls)
        : QObject(socket), m_server(server), m_state(std::move(state)), m_socket(socket), m_id(id), m_tls(tls)
    {
        connect(socket, &QTcpSocket::readyRead, this, [this] { onReadyRead(); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this] {
            if (!m_pieceTimerPending)
                pump();
        });
    }

private:
    // A request goes from Head to Body, or through ChunkSize and ChunkData in turns to Trailers,
    // or straight on when it has no body. Answering then leads back to Head on a kept connection,
    // or to Closing.
    enum class Phase { Head, Body, ChunkSize, ChunkData, Trailers, Answering, Closing };

    void onReadyRead()
    {
        // Input is collected even while an answer is going out. A pipelined request waits in m_in
        // until finishAnswer() calls process().
        m_in += m_socket->readAll();
        process();
    }

    void process()
    {
        // Repeats until a step needs more bytes or an answer is under way, since one read may hold
        // a head, its body and the next request.
        while (m_phase != Phase::Answering && m_phase != Phase::Closing) {
            if (!step())
                return;
        }
    }

    // Consumes what it can of the input; false when it needs more bytes.
    bool step()
    {
        switch (m_phase) {
        case Phase::Head: {
            const qsizetype end = m_in.indexOf("\r\n\r\n");
            if (end < 0) {
                if (m_in.size() > maximumHeadSize)
                    fail(431);
                // Clients may send blank lines between requests.
                while (m_in.startsWith("\r\n"))
                    m_in.remove(0, 2);
                return false;
            }
            const QByteArray head = m_in.left(end);
            // The 4 bytes are the blank line that ends the head. What remains is the body or the
            // next request.
            m_in.remove(0, end + 4);
            return parseHead(head);
        }
        case Phase::Body: {
            // Takes no more than the body still needs, because further bytes belong to the next
            // request. With 10 bytes due and 6 there, 4 remain; a length of 0 completes at once.
            const qint64 take = qMin<qint64>(m_remaining, m_in.size());
            m_request.body += m_in.left(take);
            m_in.remove(0, take);
            m_remaining -= take;
            if (m_remaining > 0)
                return false;
            complete();
            return true;
        }
        case Phase::ChunkSize: {
            const qsizetype end = m_in.indexOf("\r\n");
            if (end < 0)
                return false;
            QByteArray line = m_in.left(end);
            m_in.remove(0, end + 2);
            // A chunk size may carry an extension after a semicolon: "1a;x=y" is cut to "1a",
            // which is hexadecimal for 26.
            const qsizetype semicolon = line.indexOf(';');
            if (semicolon >= 0)
                line.truncate(semicolon);
            bool ok = false;
            const qint64 size = line.trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0) {
                fail(400);
                return false;
            }
            m_remaining = size;
            // The chunk of size 0 ends the data, and optional trailer fields follow it.
            m_phase = size == 0 ? Phase::Trailers : Phase::ChunkData;
            return true;
        }
        case Phase::ChunkData: {
            // Waits for the whole chunk and its closing line break, so a 5-byte chunk is taken
            // once 7 bytes are there.
            if (m_in.size() < m_remaining + 2)
                return false;
            m_request.body += m_in.left(m_remaining);
            if (m_in.mid(m_remaining, 2) != "\r\n") {
                fail(400);
                return false;
            }
            m_in.remove(0, m_remaining + 2);
            m_phase = Phase::ChunkSize;
            return true;
        }
        case Phase::Trailers: {
            const qsizetype end = m_in.indexOf("\r\n");
            if (end < 0)
                return false;
            const QByteArray line = m_in.left(end);
            m_in.remove(0, end + 2);
            // An empty line ends the request. Other lines join the request's headers, so look-ups
            // find trailer fields as well.
            if (line.isEmpty())
                complete();
            else
                appendHeaderLine(line);
            return true;
        }
        case Phase::Answering:
        case Phase::Closing:
            return false;
        }
        return false;
    }

    // Returns false for a line without a name before the colon. In the head that leads to 400;
    // among the trailers the line is skipped.
    bool appendHeaderLine(const QByteArray &line)
    {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return false;
        m_request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        return true;
    }

    bool parseHead(const QByteArray &head)
    {
        // Starts from an empty request, so nothing of the previous one on this connection remains.
        m_request = LocalHttpRequest();
        m_request.connectionId = m_id;
        m_request.tls = m_tls;
        // Splitting at the line feed leaves a carriage return at the end of each line, which
        // trimmed() removes.
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        // Method, target and version must be separated by single spaces, as a second space would
        // make a fourth, empty item.
        if (requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/1.")) {
            fail(400);
            return false;
        }
        m_request.method = requestLine.at(0);
        m_request.target = requestLine.at(1);
        m_request.httpVersion = requestLine.at(2);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            if (!line.isEmpty() && !appendHeaderLine(line)) {
                fail(400);
                return false;
            }
        }

        QByteArray pathAndQuery = m_request.target;
        m_request.host = hostWithoutPort(m_request.header("Host"));
        if (!pathAndQuery.startsWith('/') && pathAndQuery.contains("://")) {
            // Absolute form: the client takes this server for its proxy.
            const QUrl absolute = QUrl::fromEncoded(pathAndQuery);
            // The host in the target replaces the Host header, so routes with onHost() work for
            // proxy requests too.
            m_request.host = absolute.host().toLower();
            pathAndQuery = absolute.path(QUrl::FullyEncoded).toLatin1();
            if (pathAndQuery.isEmpty())
                pathAndQuery = "/";
            if (absolute.hasQuery())
                pathAndQuery += '?' + absolute.query(QUrl::FullyEncoded).toLatin1();
        }
        // The query is cut off before decoding, so an encoded question mark stays in the path:
        // "/a%3Fb?x=1" gives path "/a?b" and query "x=1".
        const qsizetype question = pathAndQuery.indexOf('?');
        m_request.path = QUrl::fromPercentEncoding(question >= 0 ? pathAndQuery.left(question) : pathAndQuery);
        m_request.query = question >= 0 ? QString::fromLatin1(pathAndQuery.mid(question + 1)) : QString();

        const QByteArray connection = m_request.header("Connection");
        // HTTP/1.1 keeps the connection unless told to close it; HTTP/1.0 closes it unless asked
        // to keep it.
        m_keepAlive = m_request.httpVersion == "HTTP/1.1" ? !headerListContains(connection, "close")
                                                          : headerListContains(connection, "keep-alive");

        if (m_request.method == "CONNECT") {
            fail(501);
            return false;
        }
        const bool expectsContinue = headerListContains(m_request.header("Expect"), "100-continue");
        // Chunked encoding is checked first, so a Content-Length sent along with it is ignored.
        if (headerListContains(m_request.header("Transfer-Encoding"), "chunked")) {
            m_request.chunked = true;
            m_phase = Phase::ChunkSize;
        } else if (m_request.hasHeader("Content-Length")) {
            bool ok = false;
            // Repeated fields arrive joined, such as "5, 5", which is not a number and so gives
            // 400.
            m_remaining = m_request.header("Content-Length").trimmed().toLongLong(&ok);
            if (!ok || m_remaining < 0) {
                fail(400);
                return false;
            }
            m_phase = Phase::Body;
        } else {
            // With neither header there is no body. The answer may be finished within this call
            // and the next request parsed, so m_request must not be used after it.
            complete();
            return true;
        }
        // A client that sent Expect holds its body back until this line arrives, so it goes out
        // before the body is awaited.
        if (expectsContinue)
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        return true;
    }

    // Picks the route, records the request and starts the answer. Requests that match no route are
    // recorded too and get 404.
    void complete()
    {
        m_phase = Phase::Answering;
        LocalHttpRoute route;
        bool found = false;
        {
            // Conditions and handlers run without the lock, so they may ask the server things.
            QList<QPair<LocalHttpServer::RouteId, LocalHttpRoute>> routes;
            {
                QMutexLocker lock(&m_state->mutex);
                routes = m_state->routes;
            }
            // Runs from the newest route to the oldest, so a test can override an earlier route by
            // adding another.
            for (qsizetype i = routes.size() - 1; i >= 0 && !found; --i) {
                QStringList captures;
                if (routes.at(i).second.matches(m_request, &captures)) {
                    m_request.pathCaptures = captures;
                    route = routes.at(i).second;
                    found = true;
                    QMutexLocker lock(&m_state->mutex);
                    // The use is counted on the shared entry, not on the copy. It is looked up by
                    // id because the list may have changed since it was copied; if the route is
                    // gone, nothing is counted.
                    for (auto &entry : m_state->routes) {
                        if (entry.first == routes.at(i).first)
                            entry.second.use();
                    }
                }
            }
            QMutexLocker lock(&m_state->mutex);
            // Recorded after matching and before answering: a handler finds its own request in
            // requests(), a condition does not. A test that waits for the request may therefore
            // wake up before the answer is sent.
            m_state->requests.append(m_request);
        }
        // Emitted from the worker thread with the lock released, so a directly connected receiver
        // can call the server's getters.
        Q_EMIT m_server->requestReceived(m_request.method, m_request.path);

        if (!found) {
            m_response = LocalHttpResponse::notFound();
        } else {
            // An exception must not pass through Qt's event loop, so it becomes a 500 whose body
            // tells the test what was thrown.
            try {
                m_response = route.answer(m_request);
            } catch (const std::exception &e) {
                m_response = LocalHttpResponse::withStatus(500, QByteArray("handler threw: ") + e.what());
            } catch (...) {
                m_response = LocalHttpResponse::withStatus(500, "handler threw");
            }
        }
        // With this object as context, the timer's call is dropped if the connection is deleted
        // during the delay.
        if (m_response.delayMs > 0)
            QTimer::singleShot(m_response.delayMs, this, [this] { sendHead(); });
        else
            sendHead();
    }

    // Answers a request that could not be read: no route is asked and nothing is recorded. The
    // connection closes afterwards, because the start of the next request in the input is no
    // longer known.
    void fail(int status)
    {
        m_keepAlive = false;
        m_response = LocalHttpResponse::withStatus(status, LocalHttpResponse::standardReason(status));
        m_phase = Phase::Answering;
        m_isHead = false;
        sendHead();
    }

    // Fixes all that depends on the response (body source, length, framing, closing), writes the
    // head and starts the body. The phase must already be Answering, or pump() would return at
    // once.
    void sendHead()
    {
        LocalHttpResponse &r = m_response;
        m_isHead = m_request.method == "HEAD";
        m_file.reset();
        if (!r.filePath.isEmpty()) {
            m_file = std::make_unique<QFile>(r.filePath);
            if (!m_file->open(QIODevice::ReadOnly)) {
                m_file.reset();
                // Replaces the whole response, including file path and piece settings, so the
                // lines below describe the error text instead.
                r = LocalHttpResponse::withStatus(500, "cannot open " + r.filePath.toUtf8());
            }
        }
        // An open file comes first, then a generated size, then the bytes in body.
        m_bodyLength = m_file ? m_file->size() : (r.generatedSize >= 0 ? r.generatedSize : r.body.size());
        const bool statusHasNoBody = (r.status >= 100 && r.status < 200) || r.status == 204 || r.status == 304;
        // A HEAD answer keeps the headers, length included, but sends no body.
        m_sendBody = !m_isHead && !statusHasNoBody;
        m_chunked = r.chunked && m_sendBody;
        // A planned break in the body also forces closing, even if its limit lies beyond the end
        // of the body.
        m_closeAfter = !m_keepAlive || r.closeConnection || r.closeAfterBodyBytes >= 0
                       || headerListContains(r.header("Connection"), "close");

        QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + ' '
                          + (r.reason.isEmpty() ? LocalHttpResponse::standardReason(r.status) : r.reason) + "\r\n";
        // The route's headers go out unchanged, and those below are added just where the route set
        // none. A test can thus announce a wrong Content-Length.
        for (const auto &h : r.headers)
            head += h.first + ": " + h.second + "\r\n";
        // Tests the response's own flag rather than m_chunked, so HEAD on a chunked answer does
        // not claim a length.
        if (!statusHasNoBody && !r.chunked && !r.hasHeader("Content-Length"))
            head += "Content-Length: " + QByteArray::number(m_bodyLength) + "\r\n";
        if (m_chunked && !r.hasHeader("Transfer-Encoding"))
            head += "Transfer-Encoding: chunked\r\n";
        if (!r.hasHeader("Connection")) {
            if (m_closeAfter)
                head += "Connection: close\r\n";
            else if (m_request.httpVersion == "HTTP/1.0")
                head += "Connection: keep-alive\r\n";
        }
        head += "\r\n";
        m_socket->write(head);
        m_bodySent = 0;
        pump();
    }

    // Sends body pieces until the socket's buffer is full, the body ends or a pause is due. It is
    // entered from sendHead(), from the pause timer and each time the socket has written
    // something, and m_bodySent tells where to go on.
    void pump()
    {
        // Bytes of an earlier answer may still drain while the next request is being read.
        if (m_phase != Phase::Answering)
            return;
        // With pieces of 64 KB about four fit in the window. After that the loop ends, and
        // bytesWritten resumes it when the client has taken some.
        while (m_socket->bytesToWrite() < writeWindow) {
            if (!m_sendBody || m_bodySent >= m_bodyLength) {
                finishAnswer();
                return;
            }
            // At least 1 byte per piece, since a piece size of 0 would keep the loop going without
            // progress.
            qint64 count = qMin<qint64>(qMax(1, m_response.pieceSize), m_bodyLength - m_bodySent);
            if (m_response.closeAfterBodyBytes >= 0) {
                // With a limit of 100000 and pieces of 65536, the second piece is cut to 34464
                // bytes and the next round closes the connection.
                count = qMin(count, m_response.closeAfterBodyBytes - m_bodySent);
                if (count <= 0) {
                    // Broken on purpose: fewer bytes than announced, then the connection ends.
                    closeConnection();
                    return;
                }
            }
            const QByteArray piece = m_file ? m_file->read(count)
                                     : m_response.generatedSize >= 0 ? LocalHttpResponse::generatedBytes(m_bodySent, count)
                                                                     : m_response.body.mid(m_bodySent, count);
            // The file gave less than its size promised. The announced length can no longer be
            // met, so closing is the way to tell the client.
            if (piece.size() != count) {
                closeConnection();
                return;
            }
            if (m_chunked)
                m_socket->write(QByteArray::number(count, 16) + "\r\n" + piece + "\r\n");
            else
                m_socket->write(piece);
            m_bodySent += count;
            // No pause follows the last piece; the loop goes round once more and finishes the
            // answer.
            if (m_response.pieceDelayMs > 0 && m_bodySent < m_bodyLength) {
                // Keeps bytesWritten from calling pump() before the pause is over.
                m_pieceTimerPending = true;
                QTimer::singleShot(m_response.pieceDelayMs, this, [this] {
                    m_pieceTimerPending = false;
                    pump();
                });
                return;
            }
        }
    }

    void finishAnswer()
    {
        if (m_chunked)
            m_socket->write("0\r\n\r\n");
        m_file.reset();
        // Frees the body now instead of holding it while an idle connection stays open.
        m_response = LocalHttpResponse();
        if (m_closeAfter) {
            closeConnection();
            return;
        }
        m_phase = Phase::Head;
        // A pipelined request already in m_in brings no new readyRead signal, so parsing has to be
        // resumed here.
        process();
    }

    void closeConnection()
    {
        m_phase = Phase::Closing;
        m_file.reset();
        // Bytes still waiting are written before the socket disconnects. Its disconnected signal
        // then schedules the deletion of the socket and, with it, of this object.
        m_socket->disconnectFromHost();
    }

    // Not owned. The server's destructor removes the connections and waits for the thread before
    // the server goes away.
    LocalHttpServer *m_server;
    std::shared_ptr<LocalHttpServer::State> m_state;
    QTcpSocket *m_socket;
    int m_id;
    bool m_tls;

    Phase m_phase = Phase::Head;
    QByteArray m_in;
    // In Body the bytes still to come; in ChunkData the size of the current chunk.
    qint64 m_remaining = 0;
    LocalHttpRequest m_request;
    bool m_keepAlive = true;

    LocalHttpResponse m_response;
    std::unique_ptr<QFile> m_file;
    qint64 m_bodyLength = 0;
    // Counts body bytes without chunk framing, so it is also the offset for generatedBytes() and
    // for the early close.
    qint64 m_bodySent = 0;
    bool m_isHead = false;
    bool m_sendBody = true;
    bool m_chunked = false;
    bool m_closeAfter = false;
    bool m_pieceTimerPending = false;
};

}

// A null authority selects the shared one, see authority().
LocalHttpServer::LocalHttpServer(Mode mode, QObject *parent) : LocalHttpServer(mode, nullptr, parent) {}

LocalHttpServer::LocalHttpServer(const TestCertificateAuthority &authority, QObject *parent)
    : LocalHttpServer(Mode::Https, std::make_shared<const TestCertificateAuthority>(authority), parent)
{
}

// The thread must run before startListening(), which waits for it. A constructor cannot return
// failure, so the caller checks isListening() and errorString().
LocalHttpServer::LocalHttpServer(Mode mode, std::shared_ptr<const TestCertificateAuthority> ownAuthority, QObject *parent)
    : QObject(parent), m_mode(mode), m_ownAuthority(std::move(ownAuthority)), m_state(std::make_shared<State>())
{
    m_thread.setObjectName(QStringLiteral("LocalHttpServer"));
    // Created without a parent, because an object with a parent cannot be moved to another thread.
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    m_thread.start();
    startListening(0);
}

const TestCertificateAuthority &LocalHttpServer::authority() const
{
    return m_ownAuthority ? *m_ownAuthority : TestCertificateAuthority::shared();
}

LocalHttpServer::~LocalHttpServer()
{
    // The order matters: stop() needs the worker's event loop, so the thread ends after it, and
    // the worker is deleted once nothing runs in its thread.
    stop();
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
}

// Port 0 lets the system choose a free one. The work runs in the worker thread, because sockets
// belong to the thread that creates them, and the blocking call makes the result ready on return.
bool LocalHttpServer::startListening(quint16 port)
{
    const bool tls = m_mode == Mode::Https;
    if (tls && !authority().isValid()) {
        QMutexLocker lock(&m_state->mutex);
        m_state->error = authority().errorString();
        return false;
    }
    QMetaObject::invokeMethod(
        m_worker,
        [this, port, tls] {
            auto *listener = new Listener;
            listener->setParent(m_worker);
            std::shared_ptr<State> state = m_state;
            // Capturing the authority's shared_ptr by value keeps the certificate alive as long as
            // the listener.
            listener->onIncoming = [this, state, tls, own = m_ownAuthority](qintptr descriptor) {
                // The worker as parent lets stop() find the open sockets.
                QTcpSocket *socket = tls ? new QSslSocket(m_worker) : new QTcpSocket(m_worker);
                if (!socket->setSocketDescriptor(descriptor)) {
                    delete socket;
                    return;
                }
                int id = 0;
                {
                    QMutexLocker lock(&state->mutex);
                    // Incremented before it is read, so the first connection has id 1.
                    id = ++state->connections;
                }
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                // An answer leaves in several writes (head, body pieces). With Nagle's algorithm a
                // short last segment waits for the client to acknowledge the one before, which the
                // client may delay by 40 ms: answers would stall in a way a real server's do not,
                // and any timing taken against this server would mostly measure those stalls.
                socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                new Connection(this, state, socket, id, tls);
                if (tls) {
                    auto *ssl = static_cast<QSslSocket *>(socket);
                    // A client that refuses the certificate may just hang up: any end before the
                    // handshake completed counts as a failed handshake.
                    QObject::connect(ssl, &QSslSocket::disconnected, ssl, [state, ssl] {
                        if (!ssl->isEncrypted()) {
                            QMutexLocker lock(&state->mutex);
                            ++state->tlsFailures;
                        }
                    });
                    const TestCertificateAuthority &authority = own ? *own : TestCertificateAuthority::shared();
                    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
                    configuration.setLocalCertificate(authority.serverCertificate());
                    configuration.setPrivateKey(authority.serverPrivateKey());
                    // Clients are not asked for a certificate.
                    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
                    ssl->setSslConfiguration(configuration);
                    ssl->startServerEncryption();
                }
            };
            const bool ok = listener->listen(QHostAddress::LocalHost, port);
            QMutexLocker lock(&m_state->mutex);
            m_state->listening = ok;
            if (ok) {
                // The port really in use is stored; restart() needs it to come back at the same
                // address.
                m_state->port = listener->serverPort();
                m_state->error.clear();
            } else {
                m_state->error = listener->errorString();
                delete listener;
            }
        },
        Qt::BlockingQueuedConnection);
    return isListening();
}

void LocalHttpServer::stop()
{
    QMetaObject::invokeMethod(
        m_worker,
        [this] {
            // Listener and sockets are the worker's children; their connections go with them.
            const QObjectList children = m_worker->children();
            // Aborts each socket before any deletion. Unsent bytes are dropped, so clients see a
            // broken connection rather than a finished answer.
            for (QObject *child : children) {
                if (auto *socket = qobject_cast<QTcpSocket *>(child))
                    socket->abort();
            }
            qDeleteAll(m_worker->children());
        },
        Qt::BlockingQueuedConnection);
    QMutexLocker lock(&m_state->mutex);
    // The port stays stored for restart().
    m_state->listening = false;
}

// Routes, recorded requests and counters live in State and so survive, while open connections do
// not. If no listen has succeeded yet, the stored port is 0 and a free one is chosen.
bool LocalHttpServer::restart()
{
    stop();
    quint16 port = 0;
    {
        QMutexLocker lock(&m_state->mutex);
        port = m_state->port;
    }
    return startListening(port);
}

bool LocalHttpServer::isListening() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->listening;
}

QString LocalHttpServer::errorString() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->error;
}

quint16 LocalHttpServer::port() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->port;
}

QUrl LocalHttpServer::url() const
{
    QUrl u;
    u.setScheme(m_mode == Mode::Https ? QStringLiteral("https") : QStringLiteral("http"));
    u.setHost(QStringLiteral("127.0.0.1"));
    u.setPort(port());
    return u;
}

QUrl LocalHttpServer::url(const QString &pathAndQuery) const
{
    // A missing slash is added: "a/b" and "/a/b" give the same URL.
    QString text = url().toString();
    if (!pathAndQuery.startsWith(QLatin1Char('/')))
        text += QLatin1Char('/');
    return QUrl(text + pathAndQuery);
}

QByteArray LocalHttpServer::caCertificatePem() const
{
    return authority().caCertificatePem();
}

QSslCertificate LocalHttpServer::caCertificate() const
{
    return authority().caCertificate();
}

QSslConfiguration LocalHttpServer::clientSslConfiguration() const
{
    // Works on a copy of the default configuration, so the test authority is trusted just where
    // the result is used.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificate(caCertificate());
    return configuration;
}

// The new route comes before all older ones in matching and applies from the next request that is
// looked up.
LocalHttpServer::RouteId LocalHttpServer::addRoute(const LocalHttpRoute &route)
{
    QMutexLocker lock(&m_state->mutex);
    const RouteId id = m_state->nextRouteId++;
    m_state->routes.append({id, route});
    return id;
}

LocalHttpServer::RouteId LocalHttpServer::on(const QByteArray &method, const QString &path, const LocalHttpResponse &response)
{
    return addRoute(LocalHttpRoute::exact(method, path).respond(response));
}

LocalHttpServer::RouteId LocalHttpServer::on(const QByteArray &method, const QString &path, Handler handler)
{
    return addRoute(LocalHttpRoute::exact(method, path).handle(std::move(handler)));
}

LocalHttpServer::RouteId LocalHttpServer::onPrefix(const QByteArray &method, const QString &pathPrefix,
                                                   const LocalHttpResponse &response)
{
    return addRoute(LocalHttpRoute::prefix(method, pathPrefix).respond(response));
}

LocalHttpServer::RouteId LocalHttpServer::onPrefix(const QByteArray &method, const QString &pathPrefix, Handler handler)
{
    return addRoute(LocalHttpRoute::prefix(method, pathPrefix).handle(std::move(handler)));
}

LocalHttpServer::RouteId LocalHttpServer::onRegex(const QByteArray &method, const QString &pattern,
                                                  const LocalHttpResponse &response)
{
    return addRoute(LocalHttpRoute::regex(method, pattern).respond(response));
}

LocalHttpServer::RouteId LocalHttpServer::onRegex(const QByteArray &method, const QString &pattern, Handler handler)
{
    return addRoute(LocalHttpRoute::regex(method, pattern).handle(std::move(handler)));
}

void LocalHttpServer::removeRoute(RouteId id)
{
    QMutexLocker lock(&m_state->mutex);
    // An unknown id changes nothing. A request already being matched works on its own copy of the
    // list and may still use the route.
    m_state->routes.removeIf([id](const auto &entry) { return entry.first == id; });
}

void LocalHttpServer::clearRoutes()
{
    QMutexLocker lock(&m_state->mutex);
    m_state->routes.clear();
}

QList<LocalHttpRequest> LocalHttpServer::requests() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->requests;
}

QList<LocalHttpRequest> LocalHttpServer::requestsTo(const QString &path) const
{
    QList<LocalHttpRequest> result;
    // requests() returns a copy, so the worker is not held up by the comparison. The path is
    // compared decoded and without its query.
    for (const LocalHttpRequest &r : requests()) {
        if (r.path == path)
            result.append(r);
    }
    return result;
}

int LocalHttpServer::requestCount() const
{
    QMutexLocker lock(&m_state->mutex);
    return int(m_state->requests.size());
}

LocalHttpRequest LocalHttpServer::lastRequest() const
{
    QMutexLocker lock(&m_state->mutex);
    // With nothing recorded, a default request with an empty method comes back.
    return m_state->requests.isEmpty() ? LocalHttpRequest() : m_state->requests.last();
}

void LocalHttpServer::clearRequests()
{
    QMutexLocker lock(&m_state->mutex);
    m_state->requests.clear();
}

bool LocalHttpServer::waitForRequests(int count, int timeoutMs) const
{
    // requestCount() takes the lock afresh for each check, which leaves the worker free to record
    // requests in between.
    return TestWait::until([this, count] { return requestCount() >= count; }, timeoutMs);
}

int LocalHttpServer::connectionCount() const
{
    QMutexLocker lock(&m_state->mutex);
    // Includes closed connections and those whose TLS handshake failed.
    return m_state->connections;
}

int LocalHttpServer::tlsHandshakeFailures() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->tlsFailures;
}
