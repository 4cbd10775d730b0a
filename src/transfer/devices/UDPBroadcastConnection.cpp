/*
 * Sends datagrams to one broadcast address and, when bound, hands those arriving on the same port
 * to a handler. Two sockets do this: a sender on a port the system picks and a receiver on the
 * shared port. openSocket() creates whichever is missing, and a failure on either closes both.
 * After a send or receive error both are closed, and a bound connection tries once to open them
 * again from the event loop; an unbound one opens its sender at the next broadcast(). Handlers run
 * synchronously and may destroy the object.
 */
#include "transfer/devices/UDPBroadcastConnection.h"

#include "platform/logging/OVLog.h"

#include <QNetworkDatagram>
#include <QPointer>
#include <QTimer>
#include <QNetworkProxy>
#include <QUdpSocket>

QString UDPBroadcastConnection::describe(ConnectionError error)
{
    switch (error) {
    case ConnectionError::createSocketFailed: return QStringLiteral("createSocketFailed");
    case ConnectionError::enableBroadcastFailed: return QStringLiteral("enableBroadcastFailed");
    case ConnectionError::bindSocketFailed: return QStringLiteral("bindSocketFailed");
    case ConnectionError::messageEncodingFailed: return QStringLiteral("messageEncodingFailed");
    case ConnectionError::sendingMessageFailed: return QStringLiteral("sendingMessageFailed");
    case ConnectionError::receivedEndOfFile: return QStringLiteral("receivedEndOfFile");
    case ConnectionError::receiveFailed: return QStringLiteral("receiveFailed");
    case ConnectionError::getEndpointFailed: return QStringLiteral("getEndpointFailed");
    case ConnectionError::reopeningSocketFailed: return QStringLiteral("reopeningSocketFailed");
    case ConnectionError::underlying: return QStringLiteral("underlying");
    }
    return {};
}

// An unbound connection opens nothing here and leaves error untouched. A bound one reports through
// error, where an empty optional means success; a failed open still leaves an object whose
// broadcast() tries again.
UDPBroadcastConnection::UDPBroadcastConnection(quint16 port, const QHostAddress &broadcastAddress,
                                               const QHostAddress &localAddress, bool shouldBeBound, Handler handler,
                                               ErrorHandler errorHandler, std::optional<ConnectionError> *error,
                                               QObject *parent)
    : QObject(parent), m_port(port), m_broadcastAddress(broadcastAddress), m_localAddress(localAddress),
      m_shouldBeBound(shouldBeBound), m_handler(std::move(handler)), m_errorHandler(std::move(errorHandler))
{
    if (!shouldBeBound)
        return;
    const std::optional<ConnectionError> opened = openSocket();
    if (error)
        *error = opened;
}

UDPBroadcastConnection::~UDPBroadcastConnection()
{
    closeSocket(false);
}

bool UDPBroadcastConnection::isOpen() const
{
    return m_sender || m_receiver;
}

// Can be repeated at any time: sockets that are already open are kept.
std::optional<UDPBroadcastConnection::ConnectionError> UDPBroadcastConnection::openSocket()
{
    if (!m_sender) {
        m_sender = new QUdpSocket(this);
        m_sender->setProxy(QNetworkProxy::NoProxy);
        // Without a local address the system chooses the interface by its routes; port 0 lets it
        // choose a free port.
        const QHostAddress from = m_localAddress.isNull() ? QHostAddress(QHostAddress::AnyIPv4) : m_localAddress;
        if (!m_sender->bind(from, 0)) {
            OVLog::error(QStringLiteral("UDP socket cannot bind to %1: %2").arg(from.toString(), m_sender->errorString()));
            closeSocket(false);
            return ConnectionError::createSocketFailed;
        }
        // Set after bind(), as the option needs an existing native socket. Multicast sent from
        // here is then also heard on this machine.
        m_sender->setSocketOption(QAbstractSocket::MulticastLoopbackOption, 1);
    }
    if (m_shouldBeBound && !m_receiver) {
        m_receiver = new QUdpSocket(this);
        // The local network is reached directly: an HTTP proxy the application sets is for the servers.
        m_receiver->setProxy(QNetworkProxy::NoProxy);
        // Every instance on one machine hears the same port (a test runs several).
        if (!m_receiver->bind(QHostAddress::AnyIPv4, m_port,
                              QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
            OVLog::error(QStringLiteral("UDP socket cannot bind to port %1: %2").arg(m_port).arg(m_receiver->errorString()));
            closeSocket(false);
            return ConnectionError::bindSocketFailed;
        }
        connect(m_receiver, &QUdpSocket::readyRead, this, &UDPBroadcastConnection::receiveDatagrams);
    }
    return std::nullopt;
}

// May run inside a slot of the very socket it closes, hence deleteLater(). The pointers become
// null at once, so isOpen() and openSocket() already see the sockets as gone.
void UDPBroadcastConnection::closeSocket(bool reopenIfBound)
{
    for (QUdpSocket **socket : {&m_sender, &m_receiver}) {
        if (*socket) {
            (*socket)->disconnect(this);
            (*socket)->close();
            (*socket)->deleteLater();
            *socket = nullptr;
        }
    }
    if (m_shouldBeBound && reopenIfBound) {
        // With this as its context the timer is dropped if the object dies first.
        QTimer::singleShot(0, this, [this] {
            // A broadcast() in between may already have opened the sockets.
            if (isOpen())
                return;
            // A set optional is an error, so this branch is the failed case. openSocket() has then
            // closed everything without a new timer, and the next attempt is left to broadcast().
            if (openSocket() && m_errorHandler)
                m_errorHandler(ConnectionError::reopeningSocketFailed);
        });
    }
}

// The data of a failed send is not kept or sent again; the caller gets the error and decides.
std::optional<UDPBroadcastConnection::ConnectionError> UDPBroadcastConnection::broadcast(const QByteArray &data)
{
    if (!m_sender) {
        if (const auto error = openSocket())
            return error;
        if (!m_sender)
            return std::nullopt;
    }
    if (m_sender->writeDatagram(data, m_broadcastAddress, m_port) < 0) {
        OVLog::info(QStringLiteral("UDP send to %1:%2 failed: %3")
                        .arg(m_broadcastAddress.toString())
                        .arg(m_port)
                        .arg(m_sender->errorString()));
        closeSocket(true);
        return ConnectionError::sendingMessageFailed;
    }
    return std::nullopt;
}

void UDPBroadcastConnection::receiveDatagrams()
{
    // The handler may delete this object or close the socket, so each turn checks the guard first
    // and only then reads m_receiver.
    QPointer<UDPBroadcastConnection> guard(this);
    while (guard && m_receiver && m_receiver->hasPendingDatagrams()) {
        // Asked before the read, because the datagram returned holds at most maximumDatagramBytes
        // and no longer shows its full length.
        const qint64 size = m_receiver->pendingDatagramSize();
        const QNetworkDatagram datagram = m_receiver->receiveDatagram(maximumDatagramBytes);
        if (!datagram.isValid()) {
            OVLog::info(QStringLiteral("UDP receive failed: ") + m_receiver->errorString());
            // Closed before the error handler is called: that call may destroy the object, and
            // nothing after it touches a member.
            closeSocket(true);
            if (m_errorHandler)
                m_errorHandler(ConnectionError::receiveFailed);
            return;
        }
        if (size > maximumDatagramBytes)
            OVLog::info(QStringLiteral("UDP datagram of %1 bytes from %2 cut to its first %3")
                            .arg(size)
                            .arg(datagram.senderAddress().toString())
                            .arg(maximumDatagramBytes));
        QHostAddress sender = datagram.senderAddress();
        bool isV4 = false;
        const quint32 v4 = sender.toIPv4Address(&isV4);
        if (isV4)
            sender = QHostAddress(v4);
        if (m_handler)
            m_handler(sender.toString(), quint16(datagram.senderPort()), datagram.data());
    }
}
