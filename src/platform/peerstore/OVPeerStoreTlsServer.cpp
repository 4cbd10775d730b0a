#include "OVPeerStoreTlsServer.h"

#include <QSslSocket>

void OVPeerStoreTlsServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    m_accepted(socket);
}
