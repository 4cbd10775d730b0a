#pragma once

#include "platform/peerstore/OVPeerStore.h"

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QUdpSocket>
#include <memory>

// Two discovery ports on loopback that were free a moment ago, for two store instances.
inline QList<quint16> benchFreeDiscoveryPorts()
{
    QUdpSocket first, second;
    first.bind(QHostAddress::LocalHost, 0);
    second.bind(QHostAddress::LocalHost, 0);
    return {first.localPort(), second.localPort()};
}

// A store instance in folder (its device name is the folder's name) that announces itself on port
// every 50 ms to every port of ports on loopback.
inline std::unique_ptr<OVPeerStore> benchOpenPeerStore(const QString &folder, quint16 port, const QList<quint16> &ports,
                                                       const QString &appID = QStringLiteral("bench"))
{
    OVPeerStore::Configuration c;
    c.appID = appID;
    c.sharedKey = QByteArrayLiteral("bench-key");
    c.deviceName = folder.section(QLatin1Char('/'), -1);
    c.folder = folder;
    c.discoveryPort = port;
    for (quint16 p : ports)
        c.discoveryTargets.append({QHostAddress(QHostAddress::LocalHost), p});
    c.announceIntervalMs = 50;
    return OVPeerStore::open(c);
}
