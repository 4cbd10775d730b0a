#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QNetworkProxy>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslError>
#include <QUrl>
#include <functional>

class QIODevice;
class QSslCertificate;
class QTcpSocket;
class QTimer;
class OVHttpConnectionPool;
class OVHttpTransfer;

// One HTTP/1.1 request as the client sends it. Host and Content-Length are the client's own; a
// body comes from memory or is streamed from a device (not owned, open for reading, positioned at
// its start, bodyDeviceSize bytes long).
struct OVHttpRequest
{
    QByteArray method = QByteArrayLiteral("GET");
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QIODevice *bodyDevice = nullptr;
    qint64 bodyDeviceSize = 0;
    // https only.
    QSslConfiguration sslConfiguration;
    // How long the exchange may go without a byte moving either way (connecting included); 0 waits
    // for ever.
    int idleTimeoutMs = 0;

    bool hasBody() const { return bodyDevice ? bodyDeviceSize > 0 : !body.isEmpty(); }
};

// The status line and header block of an answer. Fields that came several times are joined with
// ", " (Set-Cookie with a line break), in the order they first came.
struct OVHttpResponseHead
{
    int statusCode = 0;
    int minorVersion = 1;
    QByteArray reasonPhrase;
    QList<QPair<QByteArray, QByteArray>> headers;

    QByteArray value(const QByteArray &name) const;
    bool hasValue(const QByteArray &name) const;
};

// What ended an exchange.
enum class OVHttpError {
    None,
    HostNotFound,
    ConnectionRefused,
    TimedOut,
    // The server closed the connection before the answer was whole.
    ConnectionLost,
    TlsFailed,
    // The answer broke the protocol: a status line, header block or chunk that cannot be read or
    // is past its cap.
    ProtocolError,
    ProxyFailed,
    // The body to send could not be read.
    BodyUnreadable,
    Other,
};

// The receiving side of one transfer. Every call comes on the transfer's thread; any of them may
// abort the transfer (nothing more is then called).
class OVHttpTransferHandler
{
public:
    virtual ~OVHttpTransferHandler() = default;
    // The final answer's head (1xx answers are skipped).
    virtual void httpHeadReceived(OVHttpTransfer *transfer, const OVHttpResponseHead &head) = 0;
    // A piece of the body as sent (transfer and content codings as the server applied them, less
    // the chunked framing).
    virtual void httpDataReceived(OVHttpTransfer *transfer, const QByteArray &data) = 0;
    // Body bytes handed to the network so far, of total.
    virtual void httpBodySent(OVHttpTransfer *transfer, qint64 sent, qint64 total) {}
    // The TLS handshake found these problems: the handler names those it vouches for. A connection
    // whose problems were not all vouched for fails and is never kept.
    virtual QList<QSslError> httpTlsErrors(OVHttpTransfer *transfer, const QList<QSslError> &errors,
                                           const QSslCertificate &peerCertificate) { return {}; }
    // The exchange has ended, whole (None) or not.
    virtual void httpFinished(OVHttpTransfer *transfer, OVHttpError error, const QString &errorText) = 0;
};

// One live connection to a server or proxy: a TCP or TLS socket and the reader of the answers on
// it, one exchange at a time. Made and kept by a pool; lives on the pool's thread.
class OVHttpConnection : public QObject
{
    Q_OBJECT
public:
    // A header block past this size or line count, or a chunk-size line past its own cap, is a
    // protocol error.
    static constexpr qsizetype maximumHeaderBlockSize = 64 * 1024;
    static constexpr int maximumHeaderLines = 256;
    static constexpr qsizetype maximumChunkLineSize = 4 * 1024;
    // How much of an answer the socket holds before the client has taken it: past that the
    // client stops reading and the server's sending waits.
    static constexpr qint64 socketReadBufferSize = 256 * 1024;

    ~OVHttpConnection() override;

private:
    friend class OVHttpConnectionPool;
    friend class OVHttpTransfer;
    enum class Phase { Idle, Connecting, StatusLine, Headers, Body, ChunkSize, ChunkData, ChunkEnd, Trailers, Done };
    enum class Framing { None, Length, Chunked, UntilClose };

    OVHttpConnection(OVHttpConnectionPool *pool, const QString &key, const QUrl &url, const QNetworkProxy &proxy,
                     const QSslConfiguration &sslConfiguration);

    void open();
    void begin(OVHttpTransfer *transfer, const QByteArray &requestHead);
    void detach();
    void close();
    bool isUsable() const;
    void writeMoreBody();
    void readIncoming();
    // Reads as far as the buffer allows; false when the exchange ended (or was aborted) meanwhile.
    bool parse();
    bool parseHead();
    bool parseBody();
    void endBody();
    void fail(OVHttpError error, const QString &text);
    void onSocketEnded(OVHttpError error, const QString &text);
    void onBytesWritten(qint64 bytes);
    void onTimer();
    void touch();
    bool deliver(const QByteArray &data);
    bool takeLine(QByteArray *line, qsizetype cap, bool *tooLong);

    OVHttpConnectionPool *m_pool;
    QString m_key;
    QUrl m_url;
    QNetworkProxy m_proxy;
    QSslConfiguration m_sslConfiguration;
    bool m_secure;
    QTcpSocket *m_socket = nullptr;
    QTimer *m_timer = nullptr;
    QElapsedTimer m_activity;
    QElapsedTimer m_idleSince;
    OVHttpTransfer *m_transfer = nullptr;
    Phase m_phase = Phase::Idle;
    Framing m_framing = Framing::None;
    QByteArray m_buffer;
    qsizetype m_bufferPos = 0;
    OVHttpResponseHead m_head;
    qsizetype m_headerBytes = 0;
    qint64 m_remaining = 0;
    qint64 m_received = 0;
    qint64 m_announced = -1;
    qint64 m_headBytesToWrite = 0;
    qint64 m_bodyBytesSent = 0;
    qint64 m_bodyTotal = 0;
    bool m_bodyStreaming = false;
    bool m_gotAnyByte = false;
    bool m_keepAlive = true;
    bool m_connected = false;
    bool m_tlsUnvouched = false;
};

// One request in flight. Made by OVHttpConnectionPool::transfer; the pool's thread drives it and
// the handler hears of it there. A transfer that is aborted or has finished calls nothing more;
// its owner hands it back with OVHttpConnectionPool::retire (also from inside a handler call).
class OVHttpTransfer : public QObject
{
    Q_OBJECT
public:
    ~OVHttpTransfer() override;
    // Sends the request, on a kept connection where one is idle. The handler hears of it from the
    // next turn of the event loop on, never from inside this call.
    void start();
    // Ends the exchange at once, closing its connection; the handler hears nothing more.
    void abort();
    bool isFinished() const { return m_finished; }
    // Whether the exchange runs on a connection that an earlier one had used.
    bool reusedConnection() const { return m_reused; }

private:
    friend class OVHttpConnectionPool;
    friend class OVHttpConnection;
    OVHttpTransfer(OVHttpConnectionPool *pool, const OVHttpRequest &request, OVHttpTransferHandler *handler);

    void send(bool allowReuse);
    QByteArray requestHead() const;
    void connectionEnded(OVHttpError error, const QString &text);
    void finish(OVHttpError error, const QString &text);
    bool canRetry() const;

    OVHttpConnectionPool *m_pool;
    OVHttpRequest m_request;
    OVHttpTransferHandler *m_handler;
    QPointer<OVHttpConnection> m_connection;
    QNetworkProxy m_proxy;
    bool m_viaHttpProxy = false;
    bool m_reused = false;
    bool m_retried = false;
    bool m_headReceived = false;
    bool m_started = false;
    bool m_finished = false;
    bool m_inCallback = false;
};

// Keeps the idle connections of one thread for reuse, a few per scheme, host, port and proxy, and
// starts transfers on them (or on new ones). A connection the server closes while idle, or that
// sends anything unasked, is dropped; one idle past idleLifetimeMs too. Made and used on one
// thread; closeAll() before the thread stops.
class OVHttpConnectionPool : public QObject
{
    Q_OBJECT
public:
    static constexpr int maximumIdlePerKey = 6;
    static constexpr int idleLifetimeMs = 30000;

    explicit OVHttpConnectionPool(QObject *parent = nullptr);
    ~OVHttpConnectionPool() override;

    // A transfer of this request, not yet started (OVHttpTransfer::start). The handler (not owned)
    // must outlive the transfer or abort it; the transfer is the pool's child until its owner
    // deletes it.
    OVHttpTransfer *transfer(const OVHttpRequest &request, OVHttpTransferHandler *handler);
    // Aborts the transfer if it still runs and deletes it once no call of it is under way (without
    // a posted event per request).
    void retire(OVHttpTransfer *transfer);
    // Closes every idle connection (running transfers keep theirs).
    void closeAll();
    int idleConnectionCount() const;

private:
    friend class OVHttpConnection;
    friend class OVHttpTransfer;
    OVHttpConnection *take(const QString &key, const QSslConfiguration &sslConfiguration);
    OVHttpConnection *create(const QString &key, const QUrl &url, const QNetworkProxy &proxy,
                             const QSslConfiguration &sslConfiguration);
    void release(OVHttpConnection *connection);
    void drop(OVHttpConnection *connection);
    void sweep();
    void deleteRetired();

    QHash<QString, QList<OVHttpConnection *>> m_idle;
    QList<OVHttpTransfer *> m_retired;
    QTimer *m_sweepTimer;
};
