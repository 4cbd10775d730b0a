#pragma once

#include <QList>
#include <QString>

// One connection between two peers and the transport it runs on.
struct OVPeerStoreConnection
{
    QString transport; // "TLS over TCP (local network)"
    QString peerKey1;
    QString peerKey2;
};

// A device in the presence graph.
struct OVPeerStorePeer
{
    QString peerKey;
    QString deviceName;
    QString address; // dotted text; empty for the local peer
    QList<OVPeerStoreConnection> connections;
};

// Who the store sees: this device and the remote peers it has an authenticated session with.
struct OVPeerStorePresenceGraph
{
    OVPeerStorePeer localPeer;
    QList<OVPeerStorePeer> remotePeers;
};
