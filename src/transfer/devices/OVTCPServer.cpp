/*
 * Accepts sockets on one address and port and keeps a connection object for each, by id, until it
 * is removed or all are closed. A connection takes the delegate and limits that are set when it is
 * accepted, so the delegate has to be set before start() to reach the first one. Connections are
 * dropped through deleteLater(), as the call may come from inside one of them.
 */
#include "transfer/devices/OVTCPServer.h"

#include "platform/foundation/OVNetworkSignals.h"
#include "platform/logging/OVLog.h"
#include "transfer/devices/OVTCPConnection.h"

#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>

OVTCPServer::OVTCPServer(const QHostAddress &address, quint16 port, OVTCPFramer::Limits limits, QObject *parent)
    : QObject(parent), m_listener(new QTcpServer(this)), m_address(address), m_port(port), m_limits(limits)
{
}

OVTCPServer::~OVTCPServer()
{
    closeAllConnections();
}

bool OVTCPServer::start()
{
    OVLog::info(QStringLiteral("server will start"));
    // Once, however often it starts.
    if (!m_accepting)
        m_accepting = OVNetworkSignals::connect(m_listener, "newConnection()", this, [this] { didAccept(); });
    // The local network is reached directly: an HTTP proxy the application sets is for the servers.
    m_listener->setProxy(QNetworkProxy::NoProxy);
    if (!m_listener->listen(m_address, m_port)) {
        OVLog::error(QStringLiteral("server did fail, error: ") + m_listener->errorString());
        return false;
    }
    return true;
}

void OVTCPServer::stop()
{
    OVLog::info(QStringLiteral("server will stop"));
    QObject::disconnect(m_accepting);
    // An empty handle makes the next start() connect the signal again.
    m_accepting = {};
    m_listener->close();
    closeAllConnections();
}

quint16 OVTCPServer::serverPort() const
{
    return m_listener->serverPort();
}

void OVTCPServer::closeAllConnections()
{
    // The loop runs over a copy and the member is emptied first, so a removeConnection() called
    // during cancel() finds nothing and cannot disturb the iteration.
    const QMap<int, OVTCPConnection *> connections = m_connectionsByID;
    m_connectionsByID.clear();
    for (OVTCPConnection *connection : connections) {
        connection->setDelegate(nullptr);
        connection->cancel(QStringLiteral("closed by this device"));
        // Never deleted at once: the connection may be in the middle of delivering a read.
        connection->deleteLater();
    }
}

// An unknown id, or a second removal, does nothing.
void OVTCPServer::removeConnection(int id)
{
    if (OVTCPConnection *connection = m_connectionsByID.take(id))
        connection->deleteLater();
}

void OVTCPServer::didAccept()
{
    // Several sockets may be waiting behind one signal, so the queue is emptied.
    while (QTcpSocket *socket = m_listener->nextPendingConnection()) {
        auto *connection = new OVTCPConnection(socket, m_delegate, m_limits, this);
        // Stored before start(), so that a removal by id during start() finds it; deleteLater()
        // keeps the pointer usable for the lines below.
        m_connectionsByID.insert(connection->id(), connection);
        connection->start();
        OVLog::info(QStringLiteral("server did open connection %1").arg(connection->id()));
        Q_EMIT didAcceptConnection(connection);
    }
}
