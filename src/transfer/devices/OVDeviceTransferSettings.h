#pragma once

#include "transfer/devices/OVTCPFramer.h"

#include <QHostAddress>

// Where the TCP transfer mode listens, connects and broadcasts, and how much a peer may send at
// once. Settings of the user defaults, read when the transfer mode starts; the defaults are the
// protocol's own (TCP 1027, UDP 15000, broadcast to 255.255.255.255, any local address). The
// test app home sets ORVANTA_TRANSFER_LOOPBACK, which moves the defaults onto the loopback
// network (broadcast 127.255.255.255, local 127.0.0.1, any free TCP port) so no test reaches a
// real one.
struct OVDeviceTransferSettings
{
    quint16 tcpPort = 1027;
    quint16 udpPort = 15000;
    QHostAddress broadcastAddress{QStringLiteral("255.255.255.255")};
    // Null: any local address.
    QHostAddress localAddress;
    OVTCPFramer::Limits limits;

    static OVDeviceTransferSettings current();

    static QString tcpPortKey() { return QStringLiteral("deviceTransferTCPPort"); }
    static QString udpPortKey() { return QStringLiteral("deviceTransferUDPPort"); }
    static QString broadcastAddressKey() { return QStringLiteral("deviceTransferBroadcastAddress"); }
    static QString localAddressKey() { return QStringLiteral("deviceTransferLocalAddress"); }
    static QString maximumMessageBytesKey() { return QStringLiteral("deviceTransferMaximumMessageBytes"); }
    static QString maximumFileBytesKey() { return QStringLiteral("deviceTransferMaximumFileBytes"); }
};
