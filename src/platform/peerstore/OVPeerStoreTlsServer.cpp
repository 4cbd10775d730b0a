/*
 * Lets a QTcpServer do the listening but accepts the connections itself, through a notifier on the
 * server's descriptor. listen() sets this up, and each readable event drains the queue in
 * acceptConnections(), which passes every adopted socket to the callback.
 */
#include "OVPeerStoreTlsServer.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QSocketNotifier>
#include <QSslSocket>
#include <QTcpServer>

#include <cerrno>
#include <sys/socket.h>

OVPeerStoreTlsServer::OVPeerStoreTlsServer(std::function<void(QSslSocket *)> accepted, QObject *parent)
    : QObject(parent), m_accepted(std::move(accepted)), m_listener(new QTcpServer(this))
{
}

// Defined here because the unique_ptr needs the complete QSocketNotifier. The notifier is
// destroyed before the listener, a child deleted later by QObject, closes the descriptor it
// watches.
OVPeerStoreTlsServer::~OVPeerStoreTlsServer() = default;

// Call it before listen(), which is when the proxy is consulted.
void OVPeerStoreTlsServer::setProxy(const QNetworkProxy &proxy)
{
    m_listener->setProxy(proxy);
}

bool OVPeerStoreTlsServer::listen(const QHostAddress &address, quint16 port)
{
    m_incoming.reset();
    if (!m_listener->listen(address, port))
        return false;
    // The server stops watching its socket; this object accepts from it instead.
    m_listener->pauseAccepting();
    m_incoming = std::make_unique<QSocketNotifier>(m_listener->socketDescriptor(), QSocketNotifier::Read);
    connect(m_incoming.get(), &QSocketNotifier::activated, this, &OVPeerStoreTlsServer::acceptConnections);
    return true;
}

bool OVPeerStoreTlsServer::isListening() const
{
    return m_listener->isListening();
}

quint16 OVPeerStoreTlsServer::serverPort() const
{
    return m_listener->serverPort();
}

QString OVPeerStoreTlsServer::errorString() const
{
    return m_listener->errorString();
}

void OVPeerStoreTlsServer::acceptConnections()
{
    for (;;) {
        const int descriptor = ::accept4(int(m_listener->socketDescriptor()), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (descriptor < 0) {
            // These concern one call or one departed client, so others may still be queued. Other
            // errors, such as an empty queue, end the loop until the next notification.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            continue;
        }
        // The socket stays a child of this server unless the callback reparents it. The callback
        // must not delete the server, as the loop goes on using it.
        m_accepted(socket);
    }
}
