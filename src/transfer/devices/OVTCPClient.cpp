/*
 * Creates the socket and its connection up front and connects only in start().
 */
#include "transfer/devices/OVTCPClient.h"

#include "transfer/devices/OVTCPConnection.h"

#include <QTcpSocket>

// The connection is this object's child and adopts the socket, so all three go together.
OVTCPClient::OVTCPClient(const QHostAddress &host, quint16 port, OVTCPConnectionDelegate *delegate,
                         OVTCPFramer::Limits limits, const QHostAddress &localAddress, QObject *parent)
    : QObject(parent), m_connection(new OVTCPConnection(new QTcpSocket, delegate, limits, this)), m_host(host),
      m_port(port), m_localAddress(localAddress)
{
}

void OVTCPClient::start()
{
    m_connection->startConnecting(m_host, m_port, m_localAddress);
}
