// A server's answer to the HTTP/1.1 client, over a real connection to a server in this process on
// 127.0.0.1. The first byte picks the size of the writes the answer is cut into, the second what
// the exchange does around it; the rest is the answer as the server sends it.
//
// Flags (second byte):
//   0x01  the request is a HEAD
//   0x02  a second request follows on the same pool; the server answers it with a fixed, whole
//         answer, which must arrive intact whatever the first answer left behind
//   0x04  the server keeps the connection open after the answer: an unfinished exchange ends by
//         the idle time-out, made short
//   0x08  the handler aborts the transfer once (flags >> 5) * 64 body bytes have come
//   0x10  the server closes the connection after the answer even when the exchange is whole
//
// Checked: the handler hears of a head at most once and before any body, nothing after the end or
// an abort, never more body than the server sent; a whole answer with a plain Content-Length
// delivers exactly that many bytes; every exchange ends within its time-out; a connection that
// the pool keeps never carries anything of the first answer into the second.
#include "support/FuzzSupport.h"

#include "platform/network/OVHttpConnection.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHash>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

struct Recorder : OVHttpTransferHandler
{
    qint64 bodyLimit = 0;
    qint64 abortAfter = -1;
    int heads = 0;
    bool finished = false;
    bool aborted = false;
    OVHttpError error = OVHttpError::None;
    OVHttpResponseHead head;
    qint64 delivered = 0;
    QByteArray body;

    bool done() const { return finished || aborted; }

    void httpHeadReceived(OVHttpTransfer *, const OVHttpResponseHead &received) override
    {
        if (done() || heads > 0)
            __builtin_trap();
        ++heads;
        head = received;
    }

    void httpDataReceived(OVHttpTransfer *transfer, const QByteArray &data) override
    {
        if (done() || heads != 1)
            __builtin_trap();
        delivered += data.size();
        if (delivered > bodyLimit)
            __builtin_trap();
        if (body.size() < 64)
            body += data.left(64);
        if (abortAfter >= 0 && delivered >= abortAfter) {
            aborted = true;
            transfer->abort();
        }
    }

    void httpFinished(OVHttpTransfer *, OVHttpError finishedWith, const QString &) override
    {
        if (done())
            __builtin_trap();
        finished = true;
        error = finishedWith;
    }
};

// What the server side of the exchange has seen.
struct ServerSide
{
    QList<QPointer<QTcpSocket>> sockets;
    QHash<QTcpSocket *, QByteArray> pending;
    QPointer<QTcpSocket> firstAnswerSocket;
    bool firstRequestSeen = false;
    int laterRequests = 0;
};

const QByteArray httpResponseFixedAnswer = QByteArrayLiteral("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");

QTcpServer *httpResponseServer()
{
    static QTcpServer *server = [] {
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        auto *made = new QTcpServer;
        if (!made->listen(QHostAddress::LocalHost, 0))
            __builtin_trap();
        return made;
    }();
    return server;
}

// Runs the event loop until the condition holds or the time is up; false on the time.
bool httpResponseRunUntil(const std::function<bool()> &condition, int ms)
{
    QTimer tick;
    tick.start(2);
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The answer to one request: false when the server never got it.
bool httpResponseExchange(OVHttpConnectionPool *pool, OVHttpTransfer **transfer, Recorder *recorder,
                          const OVHttpRequest &request, const std::function<bool()> &requestArrived)
{
    *transfer = pool->transfer(request, recorder);
    (*transfer)->start();
    return httpResponseRunUntil([&] { return requestArrived() || recorder->done(); }, 3000);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    if (size < 3)
        return 0;
    QTcpServer *server = httpResponseServer();
    const QByteArray answer = FuzzSupport::bytes(data + 2, size - 2);
    const int flags = data[1];
    // Small answers come in pieces down to single bytes; a large one in at most 512 writes.
    qsizetype pieceSize = data[0] < 192 ? 1 + data[0] % 64 : answer.size();
    pieceSize = std::max(pieceSize, (answer.size() + 511) / 512);

    ServerSide side;
    auto context = std::make_unique<QObject>();
    QObject::connect(server, &QTcpServer::newConnection, context.get(), [&side, server, &context] {
        while (QTcpSocket *socket = server->nextPendingConnection()) {
            side.sockets.append(socket);
            QObject::connect(socket, &QIODevice::readyRead, context.get(), [&side, socket] {
                QByteArray &buffered = side.pending[socket];
                buffered += socket->readAll();
                qsizetype end;
                while ((end = buffered.indexOf("\r\n\r\n")) >= 0) {
                    buffered.remove(0, end + 4);
                    if (!side.firstRequestSeen) {
                        side.firstRequestSeen = true;
                        side.firstAnswerSocket = socket;
                    } else {
                        ++side.laterRequests;
                        socket->write(httpResponseFixedAnswer);
                        socket->flush();
                    }
                }
            });
        }
    });

    auto *pool = new OVHttpConnectionPool;
    OVHttpRequest request;
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/answer").arg(server->serverPort()));
    request.method = (flags & 0x01) ? QByteArrayLiteral("HEAD") : QByteArrayLiteral("GET");
    request.idleTimeoutMs = (flags & 0x04) ? 25 : 2000;

    Recorder first;
    first.bodyLimit = answer.size();
    if (flags & 0x08)
        first.abortAfter = qint64(flags >> 5) * 64;
    Recorder second;
    second.bodyLimit = httpResponseFixedAnswer.size();
    OVHttpTransfer *firstTransfer = nullptr;
    OVHttpTransfer *secondTransfer = nullptr;
    if (httpResponseExchange(pool, &firstTransfer, &first, request, [&] { return !side.firstAnswerSocket.isNull(); })
        && side.firstAnswerSocket) {
        QTcpSocket *socket = side.firstAnswerSocket;
        for (qsizetype at = 0; at < answer.size(); at += pieceSize) {
            if (!side.firstAnswerSocket || socket->state() != QAbstractSocket::ConnectedState)
                break;
            socket->write(answer.mid(at, pieceSize));
            socket->flush();
            QCoreApplication::processEvents();
        }
        if (side.firstAnswerSocket && (!first.done() || (flags & 0x10)) && !(flags & 0x04))
            socket->disconnectFromHost();
        // Ends by the answer, the server's close or the idle time-out; anything else hangs.
        if (!httpResponseRunUntil([&] { return first.done(); }, 5000))
            __builtin_trap();
        if (first.finished && first.error == OVHttpError::None && !(flags & 0x01) && first.head.statusCode != 204
            && first.head.statusCode != 304 && !first.head.hasValue("Transfer-Encoding")) {
            bool ok = false;
            const qint64 length = first.head.value("Content-Length").toLongLong(&ok);
            if (ok && length >= 0 && first.delivered != length)
                __builtin_trap();
        }

        if (flags & 0x02) {
            // Whatever the first answer still had in flight reaches the client before the next
            // request, as it would on a real network given a moment.
            for (int i = 0; i < 4; ++i)
                QCoreApplication::processEvents();
            request.method = QByteArrayLiteral("GET");
            request.idleTimeoutMs = 2000;
            const int before = side.laterRequests;
            httpResponseExchange(pool, &secondTransfer, &second, request, [&] { return side.laterRequests > before; });
            if (!httpResponseRunUntil([&] { return second.done(); }, 5000))
                __builtin_trap();
            if (second.error != OVHttpError::None || second.head.statusCode != 200 || second.body != "ok")
                __builtin_trap();
            if (secondTransfer->reusedConnection() && !(first.finished && first.error == OVHttpError::None))
                __builtin_trap();
        }
    }

    if (firstTransfer)
        firstTransfer->abort();
    if (secondTransfer)
        secondTransfer->abort();
    pool->closeAll();
    delete pool;
    context.reset();
    for (const QPointer<QTcpSocket> &socket : std::as_const(side.sockets))
        delete socket.data();
    QCoreApplication::processEvents();
    while (QTcpSocket *late = server->nextPendingConnection())
        delete late;
    FuzzSupport::settle();
    return 0;
}
