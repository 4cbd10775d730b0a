// A connection pool destroyed while transfers run on its connections, kept ones and a new one:
// the pool ends them itself, before its own lists go (the sanitizer build catches a transfer that
// hands its connection back into a destroyed pool).
#include "platform/network/OVHttpConnection.h"
#include "support/TestWait.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

class PoolTeardownHandler : public OVHttpTransferHandler
{
public:
    void httpHeadReceived(OVHttpTransfer *, const OVHttpResponseHead &head) override { status = head.statusCode; }
    void httpDataReceived(OVHttpTransfer *, const QByteArray &data) override { body += data; }
    void httpFinished(OVHttpTransfer *, OVHttpError error, const QString &) override
    {
        finished = true;
        ended = error;
    }
    int status = 0;
    QByteArray body;
    bool finished = false;
    OVHttpError ended = OVHttpError::Other;
};

} // namespace

TEST(HttpPoolTeardown, APoolDestroyedWithATransferOnAConnectionEndsItFirst)
{
    // Answers while answering holds, and holds every later request.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int requests = 0;
    bool answering = true;
    QList<QPointer<QTcpSocket>> sockets;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            sockets.append(socket);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &requests, &answering] {
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                ++requests;
                if (answering)
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
            });
        }
    });
    OVHttpRequest request;
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(server.serverPort()));

    auto pool = std::make_unique<OVHttpConnectionPool>();
    QPointer<OVHttpConnectionPool> watched(pool.get());
    // Two at once leave two connections of the server kept.
    PoolTeardownHandler done1;
    PoolTeardownHandler done2;
    pool->transfer(request, &done1)->start();
    pool->transfer(request, &done2)->start();
    ASSERT_TRUE(TestWait::until([&] { return done1.finished && done2.finished; }));
    EXPECT_EQ(done1.status, 200);
    EXPECT_EQ(done2.body, "ok");
    ASSERT_EQ(pool->idleConnectionCount(), 2);

    // Three more, not answered: two take the kept connections, the third opens one of its own
    // (made after the transfer, so Qt would delete the transfer first).
    answering = false;
    PoolTeardownHandler held[3];
    for (PoolTeardownHandler &handler : held)
        pool->transfer(request, &handler)->start();
    ASSERT_TRUE(TestWait::until([&] { return requests == 5; }));
    ASSERT_EQ(pool->idleConnectionCount(), 0);
    pool.reset();
    EXPECT_TRUE(watched.isNull());
    // The handlers of the running transfers hear nothing more, and the server sees the
    // connections closed.
    for (const PoolTeardownHandler &handler : held)
        EXPECT_FALSE(handler.finished);
    EXPECT_TRUE(TestWait::until([&] {
        return std::all_of(sockets.cbegin(), sockets.cend(), [](const QPointer<QTcpSocket> &socket) {
            return !socket || socket->state() != QAbstractSocket::ConnectedState;
        });
    }));
}
