#pragma once

#include "platform/peerstore/OVPeerStore.h"
#include "support/TestAppHome.h"

#include <QUdpSocket>
#include <memory>

// Two (or more) store instances of one process that find each other on loopback: each announces
// to every other's discovery port (the loopback interface here has no multicast).
namespace PeerStoreTestSupport {

inline QList<quint16> freeUdpPorts(int count)
{
    QList<std::shared_ptr<QUdpSocket>> sockets;
    QList<quint16> ports;
    for (int i = 0; i < count; ++i) {
        auto socket = std::make_shared<QUdpSocket>();
        socket->bind(QHostAddress::LocalHost, 0);
        ports.append(socket->localPort());
        sockets.append(socket);
    }
    return ports;
}

inline OVPeerStore::Configuration configuration(const QString &folder, const QString &deviceName,
                                                 quint16 ownPort, const QList<quint16> &allPorts,
                                                 const QByteArray &sharedKey = QByteArrayLiteral("crew-shared-key"),
                                                 const QString &appID = QStringLiteral("orvanta-test-app"))
{
    OVPeerStore::Configuration c;
    c.appID = appID;
    c.sharedKey = sharedKey;
    c.deviceName = deviceName;
    c.folder = folder;
    c.discoveryPort = ownPort;
    for (quint16 port : allPorts)
        c.discoveryTargets.append({QHostAddress(QHostAddress::LocalHost), port});
    c.announceIntervalMs = 100;
    return c;
}

}
