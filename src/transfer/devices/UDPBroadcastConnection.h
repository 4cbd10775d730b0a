#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QUdpSocket;

// A UDP socket pair for discovery: datagrams go to the broadcast address on one port, sent from
// the local address when one is set (so the datagrams carry it as their sender); with binding,
// datagrams arriving on that port (from any sender, this device's own included) reach the receive
// handler with the sender's address and port, each cut to its first 4096 bytes. Knows nothing of
// what the datagrams say.
//
// Lives on the thread that made it (the device connection manager's queue); handlers run there.
class UDPBroadcastConnection : public QObject
{
    Q_OBJECT
public:
    enum class ConnectionError {
        createSocketFailed,
        enableBroadcastFailed,
        bindSocketFailed,
        messageEncodingFailed,
        sendingMessageFailed,
        receivedEndOfFile,
        receiveFailed,
        getEndpointFailed,
        reopeningSocketFailed,
        underlying,
    };
    static QString describe(ConnectionError error);

    static constexpr qint64 maximumDatagramBytes = 4096;

    using Handler = std::function<void(const QString &address, quint16 port, const QByteArray &bytes)>;
    using ErrorHandler = std::function<void(ConnectionError error)>;

    // With the bind flag the receiving socket opens at once, and a failure comes back through
    // error (the object is then closed); otherwise sockets open on the first send.
    UDPBroadcastConnection(quint16 port, const QHostAddress &broadcastAddress, const QHostAddress &localAddress,
                           bool shouldBeBound, Handler handler, ErrorHandler errorHandler,
                           std::optional<ConnectionError> *error = nullptr, QObject *parent = nullptr);
    ~UDPBroadcastConnection() override;

    std::optional<ConnectionError> broadcast(const QByteArray &data);
    // Closes both sockets; a bound connection opens its receiving socket again on the next turn
    // when asked to.
    void closeSocket(bool reopenIfBound);
    std::optional<ConnectionError> openSocket();

    bool isOpen() const;
    bool isBound() const { return m_shouldBeBound; }
    quint16 port() const { return m_port; }
    // The address this device's datagrams carry as their sender: the local address when set.
    QHostAddress localAddress() const { return m_localAddress; }

private:
    void receiveDatagrams();

    quint16 m_port;
    QHostAddress m_broadcastAddress;
    QHostAddress m_localAddress;
    bool m_shouldBeBound;
    Handler m_handler;
    ErrorHandler m_errorHandler;
    QUdpSocket *m_sender = nullptr;
    QUdpSocket *m_receiver = nullptr;
};
