/*
 * Sends HTTP/1.1 requests over plain or TLS sockets, parses the answers as the bytes arrive and
 * keeps finished connections for later requests to the same destination. A transfer picks its
 * proxy, builds the request head and takes an idle connection from the pool or has one made; the
 * connection writes the request and then steps through its phases from status line to end of body,
 * calling the transfer's handler on the way. Connection and transfer point at each other while a
 * request runs, and the connection lets go before it reports the end. A handler may abort the
 * transfer from inside a callback, so m_transfer is compared again afterwards.
 */
#include "platform/network/OVHttpConnection.h"

#include "platform/foundation/OVNetworkSignals.h"
#include "platform/network/OVLoopbackNames.h"

#include <QIODevice>
#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

namespace {

// A memory body up to this size goes out with the head in one write.
const qsizetype httpConnectionCoalescedBodySize = 64 * 1024;
// How much of a streamed body waits in the socket at most.
const qint64 httpConnectionUploadWindow = 256 * 1024;
// The window is tested before each read, so one piece can still land on top of it: 262143 waiting
// bytes plus 65536 make 327679.
const qint64 httpConnectionUploadPiece = 64 * 1024;
// Bounds how long a dead idle connection lingers, not whether it is used again: take() tests the
// age itself through isUsable().
const int httpConnectionSweepIntervalMs = 5000;

// Compares whole list items, so "Upgrade, Close" holds the token close but "closed" does not. An
// empty value holds no token.
bool httpConnectionHasToken(const QByteArray &value, const char *token)
{
    const QList<QByteArray> parts = value.split(',');
    for (const QByteArray &part : parts) {
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// RemoteHostClosedError and NetworkError fall together here, so onSocketEnded() has to ask the
// socket again where the difference matters.
OVHttpError httpConnectionErrorFor(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::HostNotFoundError: return OVHttpError::HostNotFound;
    case QAbstractSocket::ConnectionRefusedError: return OVHttpError::ConnectionRefused;
    case QAbstractSocket::SocketTimeoutError: return OVHttpError::TimedOut;
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::NetworkError: return OVHttpError::ConnectionLost;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError: return OVHttpError::TlsFailed;
    case QAbstractSocket::ProxyAuthenticationRequiredError:
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
    case QAbstractSocket::ProxyNotFoundError:
    case QAbstractSocket::ProxyProtocolError: return OVHttpError::ProxyFailed;
    default: return OVHttpError::Other;
    }
}

// Used both by open() and by the transfer's constructor, which must agree: if one took the proxy
// for an HTTP one and the other did not, the request line would have the wrong form for its
// receiver.
bool httpConnectionIsProxiedHttp(const QNetworkProxy &proxy)
{
    return proxy.type() == QNetworkProxy::HttpProxy || proxy.type() == QNetworkProxy::HttpCachingProxy;
}

}

// ---- response head ------------------------------------------------------------------------------

QByteArray OVHttpResponseHead::value(const QByteArray &name) const
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return {};
}

// Tells a field that is present but empty from one that is absent, which value() cannot. An empty
// Content-Length is thus refused by parseHead() instead of being read as a body that runs until
// the close.
bool OVHttpResponseHead::hasValue(const QByteArray &name) const
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// ---- connection ---------------------------------------------------------------------------------

OVHttpConnection::OVHttpConnection(OVHttpConnectionPool *pool, const QString &key, const QUrl &url,
                                   const QNetworkProxy &proxy, const QSslConfiguration &sslConfiguration)
    : QObject(pool), m_pool(pool), m_key(key), m_url(url), m_proxy(proxy), m_sslConfiguration(sslConfiguration),
      m_secure(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
{
}

// The socket is a child and is deleted by QObject's destructor, after this class's members have
// gone. Its signals are cut first so that closing it cannot call back into a half-destroyed
// object.
OVHttpConnection::~OVHttpConnection()
{
    if (m_socket)
        OVNetworkSignals::disconnect(m_socket, this);
}

// Makes the socket, settles which address and proxy it uses, wires the signals and starts
// connecting. Nothing is written here: the ready handler below calls begin() again once the
// connection, with TLS if any, stands.
void OVHttpConnection::open()
{
    QSslSocket *tls = nullptr;
    if (m_secure) {
        tls = new QSslSocket(this);
        tls->setSslConfiguration(m_sslConfiguration);
        m_socket = tls;
    } else {
        m_socket = new QTcpSocket(this);
    }
    // Caps what the socket holds between two reads, so that a fast server is slowed by TCP flow
    // control instead of filling memory.
    m_socket->setReadBufferSize(socketReadBufferSize);
    const bool throughHttpProxy = httpConnectionIsProxiedHttp(m_proxy);
    QString host = m_url.host();
    quint16 port = quint16(m_url.port(m_secure ? 443 : 80));
    if (throughHttpProxy && !m_secure) {
        // Plain HTTP goes to the proxy itself, which is asked for absolute URIs.
        m_socket->setProxy(QNetworkProxy::NoProxy);
        host = m_proxy.hostName();
        port = m_proxy.port();
    } else if (throughHttpProxy) {
        // TLS through an HTTP proxy tunnels (CONNECT), which the socket does itself.
        QNetworkProxy tunnel = m_proxy;
        // An HttpCachingProxy entry stands for a proxy that handles requests, not tunnels, so the
        // copy gets the tunnelling type. Host, port and credentials carry over.
        tunnel.setType(QNetworkProxy::HttpProxy);
        m_socket->setProxy(tunnel);
    } else if (m_proxy.type() == QNetworkProxy::Socks5Proxy) {
        m_socket->setProxy(m_proxy);
    } else {
        m_socket->setProxy(QNetworkProxy::NoProxy);
        // A loopback name is this machine's, whatever the resolver says; TLS still checks the
        // certificate against the name itself.
        host = OVLoopbackNames::connectAddress(host);
    }

    connect(m_socket, &QIODevice::readyRead, this, &OVHttpConnection::readIncoming);
    connect(m_socket, &QIODevice::bytesWritten, this, &OVHttpConnection::onBytesWritten);
    // One close can raise both this signal and disconnected(). The first normally ends in the
    // pool's drop(), whose close() cuts the signals; if it left the connection idle instead, the
    // second finds no transfer and drops it.
    OVNetworkSignals::connect(m_socket, "errorOccurred(QAbstractSocket::SocketError)", this, [this] {
        onSocketEnded(httpConnectionErrorFor(m_socket->error()), m_socket->errorString());
    });
    OVNetworkSignals::connect(m_socket, "disconnected()", this, [this] {
        onSocketEnded(OVHttpError::ConnectionLost, QStringLiteral("The server closed the connection."));
    });
    auto ready = [this] {
        m_connected = true;
        // Turns off Nagle's algorithm, so that a short last segment of a request does not wait for
        // the server to acknowledge the one before.
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        touch();
        if (m_transfer)
            begin(m_transfer, m_transfer->requestHead());
    };
    if (tls) {
        // Waits for encrypted() and not connected(), so the request is written only after the
        // handshake.
        OVNetworkSignals::connect(tls, "encrypted()", this, ready);
        // The errors the signal carries are the handshake's so far.
        OVNetworkSignals::connect(tls, "sslErrors(QList<QSslError>)", this, [this, tls] {
            const QList<QSslError> errors = tls->sslHandshakeErrors();
            QList<QSslError> vouched;
            if (m_transfer && m_transfer->m_handler)
                vouched = m_transfer->m_handler->httpTlsErrors(m_transfer, errors, tls->peerCertificate());
            // An error the handler did not accept marks the connection for good. Even where the
            // TLS configuration lets the handshake go on, endBody() then will not keep the
            // connection for another request.
            for (const QSslError &error : errors) {
                if (!vouched.contains(error))
                    m_tlsUnvouched = true;
            }
            if (!vouched.isEmpty())
                tls->ignoreSslErrors(vouched);
        });
        tls->connectToHostEncrypted(host, port, m_url.host());
    } else {
        OVNetworkSignals::connect(m_socket, "connected()", this, ready);
        m_socket->connectToHost(host, port);
    }
}

// Runs once on a reused connection and twice on a new one: the first call parks the transfer in
// Phase::Connecting and arms the timer, the second, from open()'s ready handler, resets the same
// fields and writes the request. The read buffer is not reset here because endBody() empties it
// before a connection can go back to the pool.
void OVHttpConnection::begin(OVHttpTransfer *transfer, const QByteArray &requestHead)
{
    m_transfer = transfer;
    m_phase = m_connected ? Phase::StatusLine : Phase::Connecting;
    m_head = OVHttpResponseHead();
    m_headerBytes = 0;
    m_remaining = 0;
    m_received = 0;
    m_announced = -1;
    m_framing = Framing::None;
    m_gotAnyByte = false;
    m_keepAlive = true;
    touch();
    const OVHttpRequest &request = transfer->m_request;
    // The timer also covers connecting, since it is armed before the socket is opened. A timeout
    // of zero or less means no limit.
    if (request.idleTimeoutMs > 0) {
        if (!m_timer) {
            m_timer = new QTimer(this);
            m_timer->setSingleShot(true);
            connect(m_timer, &QTimer::timeout, this, &OVHttpConnection::onTimer);
        }
        m_timer->start(request.idleTimeoutMs);
    }
    if (!m_connected) {
        // Opened one turn later, so that a connection that fails at once still reports after the
        // caller has its transfer in hand.
        if (!m_socket)
            QMetaObject::invokeMethod(this, [this] { if (!m_socket) open(); }, Qt::QueuedConnection);
        return;
    }

    m_bodyBytesSent = 0;
    // bytesWritten reports head and body as one stream, so the head's length is kept for
    // onBytesWritten() to subtract.
    m_headBytesToWrite = requestHead.size();
    m_bodyStreaming = false;
    if (request.bodyDevice) {
        m_bodyTotal = request.bodyDeviceSize;
        m_socket->write(requestHead);
        // A device body of size 0 leaves streaming off, and writeMoreBody() then returns without
        // reading the device.
        m_bodyStreaming = m_bodyTotal > 0;
        writeMoreBody();
    } else {
        m_bodyTotal = request.body.size();
        // Joining copies the body, which is worth it for a small one: 65536 bytes still go out in
        // one write with the head, 65537 are written separately.
        if (request.body.size() <= httpConnectionCoalescedBodySize) {
            m_socket->write(request.body.isEmpty() ? requestHead : requestHead + request.body);
        } else {
            m_socket->write(requestHead);
            m_socket->write(request.body);
        }
    }
    // Sent now rather than on the next turn of the event loop.
    m_socket->flush();
}

// Tops the socket up to the upload window. begin() makes the first call and onBytesWritten() the
// later ones, so each stretch that drains pulls in the next pieces and a large body is never
// loaded whole.
void OVHttpConnection::writeMoreBody()
{
    if (!m_bodyStreaming || !m_transfer)
        return;
    QIODevice *device = m_transfer->m_request.bodyDevice;
    while (m_socket->bytesToWrite() < httpConnectionUploadWindow) {
        const QByteArray piece = device->read(httpConnectionUploadPiece);
        // Streaming ends only at a read that yields nothing, so the flag outlasts the last piece,
        // and endBody() will not reuse the connection until it is cleared. If the device still
        // claims bytes, the flag stays set and the next bytesWritten tries again.
        if (piece.isEmpty()) {
            if (device->atEnd() || device->bytesAvailable() == 0) {
                m_bodyStreaming = false;
                // Takes the body to start at position 0 of the device. With 1000 bytes announced
                // and the position at 600, the Content-Length already sent can no longer be met,
                // so the request fails. The connection is deleted later, not at once, which lets
                // begin() still flush the socket after this.
                if (device->pos() < m_bodyTotal) {
                    fail(OVHttpError::BodyUnreadable, QStringLiteral("The body to send ended early: %1").arg(device->errorString()));
                }
            }
            return;
        }
        m_socket->write(piece);
    }
}

void OVHttpConnection::onBytesWritten(qint64 bytes)
{
    touch();
    if (!m_transfer)
        return;
    // The head is used up first. With a head of 200 bytes and a body of 1000, a first signal of
    // 700 counts 200 for the head and reports 500 of 1000 to the handler.
    const qint64 head = qMin(bytes, m_headBytesToWrite);
    m_headBytesToWrite -= head;
    const qint64 body = bytes - head;
    if (body > 0 && m_bodyTotal > 0) {
        m_bodyBytesSent += body;
        OVHttpTransfer *transfer = m_transfer;
        if (transfer->m_handler)
            transfer->m_handler->httpBodySent(transfer, m_bodyBytesSent, m_bodyTotal);
        // The handler may have aborted the transfer, and with it the body device must no longer be
        // read.
        if (m_transfer != transfer)
            return;
    }
    writeMoreBody();
}

// Only the clock is restarted, not the timer, which keeps this cheap enough to call for every
// piece; onTimer() works out the rest.
void OVHttpConnection::touch()
{
    m_activity.start();
}

void OVHttpConnection::onTimer()
{
    if (!m_transfer)
        return;
    const int timeout = m_transfer->m_request.idleTimeoutMs;
    const qint64 quiet = m_activity.elapsed();
    // Activity since the timer was armed moves the deadline. With a timeout of 30000 ms and the
    // last activity 12000 ms ago, the timer is set for the remaining 18000.
    if (quiet < timeout) {
        m_timer->start(int(timeout - quiet));
        return;
    }
    fail(OVHttpError::TimedOut, QStringLiteral("Nothing moved for %1 seconds.").arg(double(timeout) / 1000));
}

// Unread bytes rule a connection out, because they would be taken for the start of the next
// answer. The state is what the event loop last saw, so a close not yet noticed passes here;
// canRetry() covers that case. m_idleSince is started by release(), so a connection that was never
// idle does not qualify.
bool OVHttpConnection::isUsable() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState && m_socket->bytesAvailable() == 0
           && m_idleSince.isValid() && m_idleSince.elapsed() < OVHttpConnectionPool::idleLifetimeMs;
}

void OVHttpConnection::readIncoming()
{
    if (!m_transfer || m_phase == Phase::Connecting) {
        // Nothing is asked: a server that talks now is out of step, and the connection is dropped.
        if (!m_transfer)
            m_pool->drop(this);
        return;
    }
    QByteArray data = m_socket->readAll();
    if (data.isEmpty())
        return;
    touch();
    m_gotAnyByte = true;
    // With everything parsed the new bytes replace the buffer without a copy. Otherwise the
    // unparsed rest moves to the front: of 100 bytes with 90 consumed, the last 10 stay and the
    // new ones follow. Both ways parsing resumes at 0.
    if (m_bufferPos >= m_buffer.size()) {
        m_buffer = std::move(data);
    } else {
        m_buffer.remove(0, m_bufferPos);
        m_buffer += data;
    }
    m_bufferPos = 0;
    parse();
}

// Takes one line off the buffer without its LF or CRLF. False means that no line end has arrived;
// the bytes then stay for the next read, and tooLong tells the caller to give up rather than
// buffer without limit. A line can also be taken and yet be too long, so callers test both. The
// cap is measured before the CR is removed.
bool OVHttpConnection::takeLine(QByteArray *line, qsizetype cap, bool *tooLong)
{
    const qsizetype end = m_buffer.indexOf('\n', m_bufferPos);
    if (end < 0) {
        *tooLong = m_buffer.size() - m_bufferPos > cap;
        return false;
    }
    qsizetype length = end - m_bufferPos;
    *tooLong = length > cap;
    if (length > 0 && m_buffer.at(end - 1) == '\r')
        --length;
    *line = m_buffer.mid(m_bufferPos, length);
    m_bufferPos = end + 1;
    return true;
}

// Repeats single steps until one needs more bytes or the transfer has ended, so a whole answer in
// one read is handled in one call. A step returns true only when another may follow at once.
bool OVHttpConnection::parse()
{
    while (m_transfer) {
        bool progressed = false;
        switch (m_phase) {
        case Phase::StatusLine:
        case Phase::Headers:
        case Phase::Trailers: progressed = parseHead(); break;
        case Phase::Body:
        case Phase::ChunkSize:
        case Phase::ChunkData:
        case Phase::ChunkEnd: progressed = parseBody(); break;
        default: return m_transfer != nullptr;
        }
        if (!progressed)
            break;
    }
    if (m_bufferPos >= m_buffer.size()) {
        m_buffer.clear();
        m_bufferPos = 0;
    }
    return m_transfer != nullptr;
}

// Handles one line a call, for the status line, the header fields and the trailers after a chunked
// body alike. True asks parse() to go on; false means more bytes are needed or the transfer is
// over.
bool OVHttpConnection::parseHead()
{
    QByteArray line;
    bool tooLong = false;
    if (!takeLine(&line, maximumHeaderBlockSize, &tooLong)) {
        // The unfinished line counts together with the lines already taken, so a block cannot
        // outgrow the cap by never ending its last line.
        if (tooLong || m_headerBytes + (m_buffer.size() - m_bufferPos) > maximumHeaderBlockSize)
            fail(OVHttpError::ProtocolError, QStringLiteral("The server's header block is larger than %1 bytes.").arg(maximumHeaderBlockSize));
        return false;
    }
    // The 2 stands for the CRLF that takeLine() removed: a line of 20 characters counts 22.
    m_headerBytes += line.size() + 2;
    if (tooLong || m_headerBytes > maximumHeaderBlockSize) {
        fail(OVHttpError::ProtocolError, QStringLiteral("The server's header block is larger than %1 bytes.").arg(maximumHeaderBlockSize));
        return false;
    }

    if (m_phase == Phase::StatusLine) {
        // Each blank line counts 2 bytes, so four pass (2, 4, 6, 8); a fifth makes 10 and fails as
        // a bad status line.
        if (line.isEmpty() && m_headerBytes <= 8)
            return true; // blank lines before a status line are tolerated
        // HTTP/1.x NNN reason
        if (line.size() < 12 || !line.startsWith("HTTP/1.") || line.at(8) != ' ') {
            fail(OVHttpError::ProtocolError, QStringLiteral("The server's answer does not begin with an HTTP status line."));
            return false;
        }
        bool ok = false;
        // In "HTTP/1.1 200 OK" the minor version is at index 7, the status at 9 to 11 and the
        // reason from 13 on. Twelve characters are enough because the reason and the space before
        // it may be missing.
        const int status = line.mid(9, 3).toInt(&ok);
        if (!ok || status < 100 || status > 999 || (line.size() > 12 && line.at(12) != ' ')) {
            fail(OVHttpError::ProtocolError, QStringLiteral("The server's status line cannot be read."));
            return false;
        }
        m_head.statusCode = status;
        m_head.minorVersion = line.at(7) == '0' ? 0 : 1;
        m_head.reasonPhrase = line.mid(13);
        m_phase = Phase::Headers;
        return true;
    }

    // Counts the entries kept, so repeated fields that are joined and continuation lines weigh
    // only against the byte cap.
    const int lineCount = int(m_head.headers.size());
    if (!line.isEmpty()) {
        if (lineCount >= maximumHeaderLines) {
            fail(OVHttpError::ProtocolError, QStringLiteral("The server sent more than %1 header lines.").arg(maximumHeaderLines));
            return false;
        }
        if (m_phase == Phase::Trailers) {
            // Trailer fields are read past and not kept; they still count against the caps.
            m_head.headers.append(QPair<QByteArray, QByteArray>());
            return true;
        }
        // A line that starts with a blank continues the last entry: "X: a" followed by a tab and
        // "b" gives "a b". As the first line of the block it has nothing to continue.
        if (line.at(0) == ' ' || line.at(0) == '\t') {
            if (m_head.headers.isEmpty()) {
                fail(OVHttpError::ProtocolError, QStringLiteral("The server's header block cannot be read."));
                return false;
            }
            m_head.headers.last().second += ' ' + line.trimmed();
            return true;
        }
        const qsizetype colon = line.indexOf(':');
        // Refuses both a line without a colon (-1) and one with no name before it (0).
        if (colon <= 0) {
            fail(OVHttpError::ProtocolError, QStringLiteral("The server's header block cannot be read."));
            return false;
        }
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // Repeated fields become one entry, which value() needs since it returns the first match.
        // Two Content-Length fields of 5 turn into "5, 5", checked for agreement below. Set-Cookie
        // is joined with a line feed because cookie dates contain commas.
        for (auto &header : m_head.headers) {
            if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
                header.second += (name.compare("Set-Cookie", Qt::CaseInsensitive) == 0 ? "\n" : ", ") + value;
                return true;
            }
        }
        m_head.headers.append({name, value});
        return true;
    }

    // The blank line after the trailers is the true end of a chunked answer; only here can the
    // connection be judged for reuse.
    if (m_phase == Phase::Trailers) {
        endBody();
        return false;
    }
    // The end of the head.
    if (m_head.statusCode < 200) {
        // An interim answer (100 Continue and the like) is read past.
        m_head = OVHttpResponseHead();
        m_headerBytes = 0;
        m_phase = Phase::StatusLine;
        return true;
    }
    const QByteArray connection = m_head.value("Connection");
    // HTTP/1.1 connections stay open unless told to close, HTTP/1.0 ones close unless told to
    // stay.
    m_keepAlive = m_head.minorVersion >= 1 ? !httpConnectionHasToken(connection, "close")
                                           : httpConnectionHasToken(connection, "keep-alive");
    const OVHttpRequest &request = m_transfer->m_request;
    // Tested before the length fields, because these answers have no body whatever they announce:
    // a HEAD answer with Content-Length 5000 would otherwise wait for bytes that never come.
    // Transfer-Encoding is tested next and so wins over a Content-Length sent beside it.
    if (request.method == "HEAD" || m_head.statusCode == 204 || m_head.statusCode == 304) {
        m_framing = Framing::None;
    } else if (m_head.hasValue("Transfer-Encoding")) {
        const QList<QByteArray> codings = m_head.value("Transfer-Encoding").split(',');
        // Only chunked as the last coding marks its own end; with anything else last, the close of
        // the connection is the end.
        if (codings.last().trimmed().compare("chunked", Qt::CaseInsensitive) == 0) {
            m_framing = Framing::Chunked;
        } else {
            m_framing = Framing::UntilClose;
            m_keepAlive = false;
        }
    } else if (m_head.hasValue("Content-Length")) {
        // Several fields (joined) must agree.
        const QList<QByteArray> values = m_head.value("Content-Length").split(',');
        // -1 means no value seen yet. "5, 5" gives 5, while "5, 6" fails at the second value.
        qint64 length = -1;
        for (const QByteArray &value : values) {
            bool ok = false;
            const qint64 one = value.trimmed().toLongLong(&ok);
            if (!ok || one < 0 || (length >= 0 && one != length)) {
                fail(OVHttpError::ProtocolError, QStringLiteral("The server's Content-Length cannot be read."));
                return false;
            }
            length = one;
        }
        // A length of 0 is framed as no body, so the answer ends at once; Phase::Body would sit
        // waiting for a byte.
        m_framing = length > 0 ? Framing::Length : Framing::None;
        m_remaining = length;
        m_announced = length;
    } else {
        // Without any framing the body runs until the server closes, which leaves no connection to
        // keep.
        m_framing = Framing::UntilClose;
        m_keepAlive = false;
    }

    OVHttpTransfer *transfer = m_transfer;
    // Set before the handler is called: once it has seen an answer, canRetry() must refuse to send
    // the request again.
    transfer->m_headReceived = true;
    if (transfer->m_handler)
        transfer->m_handler->httpHeadReceived(transfer, m_head);
    if (m_transfer != transfer)
        return false;
    switch (m_framing) {
    case Framing::None: endBody(); return false;
    case Framing::Chunked: m_phase = Phase::ChunkSize; break;
    default: m_phase = Phase::Body; break;
    }
    return true;
}

// False when the handler ended the transfer during the call; the caller must then stop parsing.
// The old pointer is only compared, not followed, as the transfer may be gone. The connection
// itself outlives the callback because drop() deletes it later.
bool OVHttpConnection::deliver(const QByteArray &data)
{
    OVHttpTransfer *transfer = m_transfer;
    m_received += data.size();
    if (transfer->m_handler)
        transfer->m_handler->httpDataReceived(transfer, data);
    return m_transfer == transfer;
}

bool OVHttpConnection::parseBody()
{
    const qsizetype available = m_buffer.size() - m_bufferPos;
    switch (m_phase) {
    case Phase::Body:
    case Phase::ChunkData: {
        if (available <= 0)
            return false;
        // With 1000 bytes buffered and 300 remaining, 300 are taken and 700 stay for the next
        // phase.
        const qint64 take = m_framing == Framing::UntilClose ? available : qMin<qint64>(available, m_remaining);
        QByteArray piece;
        // When the whole buffer belongs to the body it is handed over without a copy. Position and
        // remaining count are brought up to date before deliver(), so the state is consistent
        // while the handler runs.
        if (m_bufferPos == 0 && take == m_buffer.size()) {
            piece = std::move(m_buffer);
            m_buffer = QByteArray();
            m_bufferPos = 0;
        } else {
            piece = m_buffer.mid(m_bufferPos, take);
            m_bufferPos += take;
        }
        if (m_framing != Framing::UntilClose)
            m_remaining -= take;
        if (!deliver(piece))
            return false;
        // More of the same body is expected; going on makes sense only if bytes are left in the
        // buffer.
        if (m_framing == Framing::UntilClose || m_remaining > 0)
            return m_bufferPos < m_buffer.size();
        if (m_phase == Phase::ChunkData) {
            m_phase = Phase::ChunkEnd;
            return true;
        }
        endBody();
        return false;
    }
    case Phase::ChunkSize: {
        QByteArray line;
        bool tooLong = false;
        if (!takeLine(&line, maximumChunkLineSize, &tooLong) || tooLong) {
            if (tooLong)
                fail(OVHttpError::ProtocolError, QStringLiteral("The server's chunk header is longer than %1 bytes.").arg(maximumChunkLineSize));
            return false;
        }
        const qsizetype semicolon = line.indexOf(';'); // extensions are read past
        const QByteArray digits = (semicolon >= 0 ? line.left(semicolon) : line).trimmed();
        bool ok = false;
        // Chunk sizes are hexadecimal: "1a" and "1a;name=value" both give 26. At most 15 digits
        // are accepted, which keeps the value well inside a qint64.
        const qint64 size = digits.toLongLong(&ok, 16);
        if (!ok || size < 0 || digits.size() > 15) {
            fail(OVHttpError::ProtocolError, QStringLiteral("The server's chunk size cannot be read."));
            return false;
        }
        // The chunk of size 0 ends the data but not the answer: trailers and a blank line follow.
        // The header list is emptied, the handler having had it already, so that it can count the
        // trailer lines from zero.
        if (size == 0) {
            m_phase = Phase::Trailers;
            m_head.headers.clear();
            m_headerBytes = 0;
        } else {
            m_remaining = size;
            m_phase = Phase::ChunkData;
        }
        return true;
    }
    case Phase::ChunkEnd: {
        QByteArray line;
        bool tooLong = false;
        // Only a line end may follow the data. Three bytes without a line feed already exceed the
        // cap of 2 and fail at once instead of waiting for more.
        if (!takeLine(&line, 2, &tooLong)) {
            if (tooLong)
                fail(OVHttpError::ProtocolError, QStringLiteral("The server's chunk does not end where its size says."));
            return false;
        }
        if (!line.isEmpty() || tooLong) {
            fail(OVHttpError::ProtocolError, QStringLiteral("The server's chunk does not end where its size says."));
            return false;
        }
        m_phase = Phase::ChunkSize;
        return true;
    }
    default: return false;
    }
}

// Ends a complete answer. The transfer is detached and the connection handed back to the pool
// before the handler hears of it, so a request started from httpFinished() can already take this
// connection. For that reason nothing may touch the connection's state after connectionEnded().
void OVHttpConnection::endBody()
{
    OVHttpTransfer *transfer = m_transfer;
    m_phase = Phase::Done;
    if (m_timer)
        m_timer->stop();
    // Kept only when the answer ended exactly where its framing said, the whole request went out,
    // and neither side asked to close.
    bool reusable = m_keepAlive && m_framing != Framing::UntilClose && m_bufferPos >= m_buffer.size()
                    && m_socket->bytesAvailable() == 0 && !m_bodyStreaming && m_headBytesToWrite == 0
                    && m_socket->bytesToWrite() == 0 && !m_tlsUnvouched
                    && m_socket->state() == QAbstractSocket::ConnectedState;
    // The caller's own request may have asked for the close, in which case the server will hang up
    // whatever its answer says.
    for (const auto &header : transfer->m_request.headers) {
        if (header.first.compare("Connection", Qt::CaseInsensitive) == 0 && httpConnectionHasToken(header.second, "close"))
            reusable = false;
    }
    m_transfer = nullptr;
    m_buffer.clear();
    m_bufferPos = 0;
    if (reusable)
        m_pool->release(this);
    else
        m_pool->drop(this);
    transfer->connectionEnded(OVHttpError::None, {});
}

void OVHttpConnection::fail(OVHttpError error, const QString &text)
{
    // Kept in a local because the pool's drop() clears m_transfer. The report comes last, since
    // connectionEnded() may send the request again on a new connection.
    OVHttpTransfer *transfer = m_transfer;
    m_transfer = nullptr;
    m_pool->drop(this);
    if (transfer)
        transfer->connectionEnded(error, text);
}

// Decides what a closed or failed socket means for the running transfer: the regular end of a body
// without framing, or a failure. An idle connection is simply dropped.
void OVHttpConnection::onSocketEnded(OVHttpError error, const QString &text)
{
    if (!m_transfer) {
        m_pool->drop(this);
        return;
    }
    // A server often answers and closes in one go, so the bytes still in the socket are parsed
    // first; they may complete the answer and end the transfer.
    if (m_socket->bytesAvailable() > 0 && m_phase != Phase::Connecting) {
        readIncoming();
        if (!m_transfer)
            return;
    }
    // Here the close is the end of the body. ConnectionLost also stands for NetworkError, which is
    // excluded so that a broken network is not reported as a complete answer.
    if (m_phase == Phase::Body && m_framing == Framing::UntilClose
        && (error == OVHttpError::ConnectionLost && m_socket->error() != QAbstractSocket::NetworkError)) {
        endBody();
        return;
    }
    if (m_framing == Framing::Length && m_phase == Phase::Body) {
        fail(OVHttpError::ConnectionLost, QStringLiteral("The reply ended after %1 of the %2 bytes announced.")
                                              .arg(m_received)
                                              .arg(m_announced));
        return;
    }
    // Everything else ends here: a failed connect, a head cut short, a chunked body without its
    // last chunk.
    fail(error, text);
}

// The signals are cut before abort(), which can emit disconnected() at once and would lead back
// through onSocketEnded() into drop(). Works before open() and more than once.
void OVHttpConnection::close()
{
    if (m_timer)
        m_timer->stop();
    if (m_socket) {
        OVNetworkSignals::disconnect(m_socket, this);
        m_socket->abort();
    }
}

// ---- transfer -----------------------------------------------------------------------------------

OVHttpTransfer::OVHttpTransfer(OVHttpConnectionPool *pool, const OVHttpRequest &request, OVHttpTransferHandler *handler)
    : QObject(pool), m_pool(pool), m_request(request), m_handler(handler)
{
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(request.url));
    m_proxy = proxies.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy) : proxies.first();
    // Names of this machine are reached directly even when the system configures a proxy. Of the
    // proxies offered only the first is considered.
    if (m_proxy.type() == QNetworkProxy::DefaultProxy || m_proxy.type() == QNetworkProxy::FtpCachingProxy
        || OVLoopbackNames::isLoopbackName(request.url.host()))
        m_proxy = QNetworkProxy(QNetworkProxy::NoProxy);
    // True for plain HTTP only. Under https the proxy merely tunnels, and the head is written as
    // for a direct connection.
    m_viaHttpProxy = httpConnectionIsProxiedHttp(m_proxy)
                     && request.url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0;
}

// A connection may still point here, so it is detached first. abort() also clears the handler,
// which therefore gets no callback from a destructor.
OVHttpTransfer::~OVHttpTransfer()
{
    abort();
}

// Works once; a transfer aborted before its start stays silent.
void OVHttpTransfer::start()
{
    if (m_started || m_finished)
        return;
    m_started = true;
    send(true);
}

// The handler hears nothing after this, not even httpFinished(). The connection is dropped rather
// than released, because the rest of the answer could still arrive and would be taken for the next
// one's.
void OVHttpTransfer::abort()
{
    if (m_finished)
        return;
    m_finished = true;
    m_handler = nullptr;
    if (OVHttpConnection *connection = m_connection) {
        m_connection = nullptr;
        if (connection->m_transfer == this) {
            connection->m_transfer = nullptr;
            m_pool->drop(connection);
        }
    }
}

// Builds the head afresh from the request on each call and changes nothing, so open() and a second
// send() can both ask for it.
QByteArray OVHttpTransfer::requestHead() const
{
    const QUrl &url = m_request.url;
    const bool secure = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    QByteArray head;
    head.reserve(256 + 64 * m_request.headers.size());
    head += m_request.method;
    head += ' ';
    if (m_viaHttpProxy) {
        QUrl absolute = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment);
        if (absolute.path().isEmpty())
            absolute.setPath(QStringLiteral("/"));
        head += absolute.toEncoded();
    } else {
        const QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
        // A URL without a path still needs one in the request line: an empty target becomes "/",
        // and "?q=1" becomes "/?q=1".
        if (!target.startsWith('/'))
            head += '/';
        head += target;
    }
    head += " HTTP/1.1\r\n";
    bool hasHost = false;
    for (const auto &header : m_request.headers) {
        if (header.first.compare("Host", Qt::CaseInsensitive) == 0)
            hasHost = true;
    }
    if (!hasHost) {
        head += "Host: ";
        const QString host = url.host(QUrl::FullyEncoded);
        // A host that contains colons is an IPv6 literal and needs brackets, or its colons would
        // be taken for the one before the port.
        head += host.contains(QLatin1Char(':')) ? '[' + host.toLatin1() + ']' : host.toLatin1();
        const int port = url.port();
        // The scheme's default port is left out: 8080 is appended as ":8080", while 80 under http
        // adds nothing.
        if (port != -1 && port != (secure ? 443 : 80))
            head += ':' + QByteArray::number(port);
        head += "\r\n";
    }
    for (const auto &header : m_request.headers) {
        // The caller's value is skipped because the length is written below from the actual body;
        // a second, different one would make the request's end ambiguous.
        if (header.first.compare("Content-Length", Qt::CaseInsensitive) == 0)
            continue;
        head += header.first;
        head += ": ";
        head += header.second;
        head += "\r\n";
    }
    const qint64 bodySize = m_request.bodyDevice ? m_request.bodyDeviceSize : m_request.body.size();
    // POST, PUT and PATCH state a length of 0 for an empty body, so the server knows that none
    // follows; a GET without a body sends no such field.
    if (bodySize > 0 || m_request.method == "POST" || m_request.method == "PUT" || m_request.method == "PATCH") {
        head += "Content-Length: ";
        head += QByteArray::number(bodySize);
        head += "\r\n";
    }
    // Only a plain request read by the proxy itself carries the proxy credentials. Through a
    // tunnel this head reaches the server, which must not see them.
    if (m_viaHttpProxy && !m_proxy.user().isEmpty()) {
        head += "Proxy-Authorization: Basic ";
        head += (m_proxy.user() + QLatin1Char(':') + m_proxy.password()).toUtf8().toBase64();
        head += "\r\n";
    }
    head += "\r\n";
    return head;
}

// The key joins all that makes two connections interchangeable: scheme, host, port and the proxy's
// type, host, port and user. The TLS configuration is not part of it, so take() compares that
// separately.
void OVHttpTransfer::send(bool allowReuse)
{
    const QUrl &url = m_request.url;
    const bool secure = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    const QString key = url.scheme().toLower() + QLatin1Char('|') + url.host().toLower() + QLatin1Char('|')
                        + QString::number(url.port(secure ? 443 : 80)) + QLatin1Char('|')
                        + QString::number(int(m_proxy.type())) + QLatin1Char('|') + m_proxy.hostName()
                        + QLatin1Char('|') + QString::number(m_proxy.port()) + QLatin1Char('|') + m_proxy.user();
    OVHttpConnection *connection = allowReuse ? m_pool->take(key, m_request.sslConfiguration) : nullptr;
    m_reused = connection != nullptr;
    if (!connection)
        connection = m_pool->create(key, url, m_proxy, m_request.sslConfiguration);
    // Set before begin(), which can fail at once and come back through connectionEnded(). For the
    // same reason begin() is the last call here.
    m_connection = connection;
    m_headReceived = false;
    connection->begin(this, requestHead());
}

// One repeat at most, and only after a reused connection, where a close by the server during the
// idle time is a likely cause. A device body rules it out because part of it may have been read
// already.
bool OVHttpTransfer::canRetry() const
{
    return m_reused && !m_retried && !m_headReceived && !m_request.bodyDevice;
}

void OVHttpTransfer::connectionEnded(OVHttpError error, const QString &text)
{
    m_connection = nullptr;
    // A kept connection that the server had closed (or that held stale bytes) fails before any
    // answer: the request goes once more, on a new connection.
    if (error != OVHttpError::None && error != OVHttpError::TimedOut && error != OVHttpError::BodyUnreadable
        && canRetry()) {
        // Marked before sending, as send() can fail and re-enter this method. Other kept
        // connections may be just as stale, so the repeat does not take one from the pool.
        m_retried = true;
        send(false);
        return;
    }
    finish(error, text);
}

// Calls httpFinished() at most once. The flag is written again after the callback returns, so the
// handler may retire this transfer but must not delete it; deleteRetired() passes over a transfer
// whose flag is set.
void OVHttpTransfer::finish(OVHttpError error, const QString &text)
{
    if (m_finished)
        return;
    m_finished = true;
    OVHttpTransferHandler *handler = m_handler;
    m_handler = nullptr;
    if (handler) {
        m_inCallback = true;
        handler->httpFinished(this, error, text);
        m_inCallback = false;
    }
}

// ---- pool ---------------------------------------------------------------------------------------

OVHttpConnectionPool::OVHttpConnectionPool(QObject *parent)
    : QObject(parent), m_sweepTimer(new QTimer(this))
{
    // Not started here: release() and retire() start it when there is something to clean up.
    m_sweepTimer->setInterval(httpConnectionSweepIntervalMs);
    connect(m_sweepTimer, &QTimer::timeout, this, &OVHttpConnectionPool::sweep);
}

// Qt deletes the transfers and connections, the pool's children, only after the pool's own lists
// have gone, and a transfer that still had its connection would hand it back into them: both are
// ended here, while the lists are there.
OVHttpConnectionPool::~OVHttpConnectionPool()
{
    const QList<OVHttpTransfer *> transfers = findChildren<OVHttpTransfer *>(QString(), Qt::FindDirectChildrenOnly);
    for (OVHttpTransfer *transfer : transfers)
        transfer->abort();
    m_retired.clear();
    m_idle.clear();
    // Collected after the aborts, so it holds the idle connections and also those that drop() left
    // waiting for deleteLater(). Qt discards a pending deletion when its object is deleted first.
    const QList<OVHttpConnection *> connections = findChildren<OVHttpConnection *>(QString(), Qt::FindDirectChildrenOnly);
    for (OVHttpConnection *connection : connections) {
        connection->m_transfer = nullptr;
        connection->close();
    }
    qDeleteAll(connections);
}

// The transfer comes back unstarted, as a child of the pool, and lives until it is retired or the
// pool goes.
OVHttpTransfer *OVHttpConnectionPool::transfer(const OVHttpRequest &request, OVHttpTransferHandler *handler)
{
    deleteRetired();
    return new OVHttpTransfer(this, request, handler);
}

// Ends the transfer now but deletes it later, since this may be called from its own
// httpFinished(). Call it once for each transfer: the list is not checked for duplicates, and each
// entry is deleted.
void OVHttpConnectionPool::retire(OVHttpTransfer *transfer)
{
    transfer->abort();
    m_retired.append(transfer);
    if (!m_sweepTimer->isActive())
        m_sweepTimer->start();
}

void OVHttpConnectionPool::deleteRetired()
{
    // Runs backwards, so that removing an entry does not shift those still to be visited.
    for (qsizetype i = m_retired.size() - 1; i >= 0; --i) {
        OVHttpTransfer *transfer = m_retired.at(i);
        if (!transfer->m_inCallback) {
            m_retired.removeAt(i);
            delete transfer;
        }
    }
}

// Returns a connection fit for the request or null, and closes the unfit ones it meets. The one
// returned is no longer in the idle list and belongs to the caller's transfer until release() or
// drop().
OVHttpConnection *OVHttpConnectionPool::take(const QString &key, const QSslConfiguration &sslConfiguration)
{
    auto found = m_idle.find(key);
    if (found == m_idle.end())
        return nullptr;
    QList<OVHttpConnection *> &idle = found.value();
    OVHttpConnection *chosen = nullptr;
    while (!idle.isEmpty() && !chosen) {
        // The last one in went idle most recently and is the least likely to have been closed by
        // the server.
        OVHttpConnection *connection = idle.takeLast();
        if (connection->isUsable() && (!connection->m_secure || connection->m_sslConfiguration == sslConfiguration)) {
            chosen = connection;
        } else {
            connection->close();
            connection->deleteLater();
        }
    }
    // idle refers to the value inside this entry, so the entry is erased only once the list is no
    // longer needed.
    if (idle.isEmpty())
        m_idle.erase(found);
    return chosen;
}

OVHttpConnection *OVHttpConnectionPool::create(const QString &key, const QUrl &url, const QNetworkProxy &proxy,
                                               const QSslConfiguration &sslConfiguration)
{
    return new OVHttpConnection(this, key, url, proxy, sslConfiguration);
}

void OVHttpConnectionPool::release(OVHttpConnection *connection)
{
    QList<OVHttpConnection *> &idle = m_idle[connection->m_key];
    // At the limit it is the newcomer that goes, not an older idle one.
    if (idle.size() >= maximumIdlePerKey) {
        drop(connection);
        return;
    }
    connection->m_idleSince.start();
    idle.append(connection);
    if (!m_sweepTimer->isActive())
        m_sweepTimer->start();
}

// Takes the connection out of service, whether idle or busy. Deletion waits for the event loop
// because the call often comes from a signal of the connection's own socket. The transfer is not
// told; callers that owe it a result report it themselves.
void OVHttpConnectionPool::drop(OVHttpConnection *connection)
{
    auto found = m_idle.find(connection->m_key);
    if (found != m_idle.end()) {
        found.value().removeOne(connection);
        if (found.value().isEmpty())
            m_idle.erase(found);
    }
    connection->m_transfer = nullptr;
    connection->close();
    connection->deleteLater();
}

void OVHttpConnectionPool::sweep()
{
    // Collected first and dropped afterwards, because drop() removes entries from the map this
    // loop walks.
    QList<OVHttpConnection *> stale;
    for (const QList<OVHttpConnection *> &idle : std::as_const(m_idle)) {
        for (OVHttpConnection *connection : idle) {
            if (!connection->isUsable())
                stale.append(connection);
        }
    }
    for (OVHttpConnection *connection : std::as_const(stale))
        drop(connection);
    deleteRetired();
    // A retired transfer still inside its callback keeps the timer running, so a later sweep can
    // delete it.
    if (m_idle.isEmpty() && m_retired.isEmpty())
        m_sweepTimer->stop();
}

// Closes idle connections only; running transfers keep theirs and may release them into the pool
// later, which starts the timer again.
void OVHttpConnectionPool::closeAll()
{
    const auto all = m_idle;
    m_idle.clear();
    for (const QList<OVHttpConnection *> &idle : all) {
        for (OVHttpConnection *connection : idle) {
            // Later, not now: this may run inside a signal of the connection's own socket.
            connection->close();
            connection->deleteLater();
        }
    }
    deleteRetired();
    m_sweepTimer->stop();
}

// Includes connections that have expired but have not been swept yet.
int OVHttpConnectionPool::idleConnectionCount() const
{
    int count = 0;
    for (const QList<OVHttpConnection *> &idle : m_idle)
        count += int(idle.size());
    return count;
}
