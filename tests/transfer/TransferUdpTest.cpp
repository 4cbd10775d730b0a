/*
 * Runs UDPBroadcastConnection over real sockets on the machine's own network. Received datagrams
 * reach a callback that appends them to a list, so the first test sends, lets TestWait run the
 * event loop until the list has grown, then reads it by position. Failures come back as optional
 * errors, and an empty optional means success.
 */
#include "TransferTestSupport.h"
#include "support/TestAppHome.h"
#include "support/TestLogCapture.h"
#include "support/TestWait.h"
#include "transfer/devices/UDPBroadcastConnection.h"

#include <QUdpSocket>
#include <gtest/gtest.h>

namespace {

class TransferUdp : public TestAppHomeFixture
{
protected:
    const quint16 port = transferFreeUdpPort();
    const QHostAddress loopbackBroadcast{QStringLiteral("127.255.255.255")};
};

TEST_F(TransferUdp, BoundSocketsHearBroadcastsCutTo4096Bytes)
{
    TestLogCapture log;
    QList<QPair<QString, QByteArray>> heard;
    std::optional<UDPBroadcastConnection::ConnectionError> error;
    UDPBroadcastConnection listener(
        port, loopbackBroadcast, QHostAddress(QStringLiteral("127.0.0.2")), true,
        [&heard](const QString &address, quint16, const QByteArray &bytes) { heard << qMakePair(address, bytes); }, {}, &error);
    ASSERT_FALSE(error.has_value());
    // A second listener on the same port: several instances share it.
    UDPBroadcastConnection second(port, loopbackBroadcast, QHostAddress(QStringLiteral("127.0.0.4")), true, {}, {}, &error);
    EXPECT_FALSE(error.has_value());

    UDPBroadcastConnection sender(port, loopbackBroadcast, QHostAddress(QStringLiteral("127.0.0.3")), false, {}, {});
    EXPECT_FALSE(sender.isOpen()) << "an unbound connection opens on its first send";
    EXPECT_FALSE(sender.broadcast(QByteArray("hello")).has_value());
    EXPECT_TRUE(sender.isOpen());
    // The oversized send still reports success: of the 5000 bytes 4096 arrive, and the loss shows
    // only in the log.
    EXPECT_FALSE(sender.broadcast(QByteArray(5000, 'x')).has_value());
    ASSERT_TRUE(TestWait::until([&heard] { return heard.size() >= 2; }));
    EXPECT_EQ(heard.at(0).first, "127.0.0.3");
    EXPECT_EQ(heard.at(0).second, "hello");
    EXPECT_EQ(heard.at(1).second.size(), 4096);
    EXPECT_TRUE(log.contains(QStringLiteral("cut to its first 4096")));

    // Its own datagrams come back too; the manager filters them by address.
    EXPECT_FALSE(listener.broadcast(QByteArray("self")).has_value());
    ASSERT_TRUE(TestWait::until([&heard] { return heard.size() >= 3; }));
    EXPECT_EQ(heard.at(2).first, "127.0.0.2");

    listener.closeSocket(false);
    EXPECT_FALSE(listener.isOpen());
    EXPECT_FALSE(sender.broadcast(QByteArray("unheard")).has_value());
    // An absence can't be waited for, so the loop runs a fixed 200 ms; a late datagram would raise
    // the count to 4.
    TestWait::processEventsFor(200);
    EXPECT_EQ(heard.size(), 3);
}

TEST_F(TransferUdp, ABadLocalAddressFailsAtOnce)
{
    std::optional<UDPBroadcastConnection::ConnectionError> error;
    UDPBroadcastConnection bad(port, loopbackBroadcast, QHostAddress(QStringLiteral("192.0.2.77")), true, {}, {}, &error);
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(bad.isOpen());
    // Without binding, the same bad address comes to light only at the first send.
    UDPBroadcastConnection unbound(port, loopbackBroadcast, QHostAddress(QStringLiteral("192.0.2.77")), false, {}, {});
    EXPECT_TRUE(unbound.broadcast(QByteArray("x")).has_value());
}

}
