#pragma once

#include "platform/peersession/OVPeerSession.h"
#include "platform/peersession/OVPeerSessionDiscovery.h"

// Where the radio session announces itself, listens and how much a peer may send: settings of
// the user defaults, read when the session is set up. By default announcements go to a
// multicast group on the local link; "peerSessionDiscoveryTargets" (a list "host:port,...")
// replaces the group for links without multicast. The test app home's ORVANTA_TRANSFER_LOOPBACK
// keeps everything on 127.0.0.1.
struct OVPeerSessionSettings
{
    OVPeerSessionDiscoveryConfiguration discovery;
    OVPeerSession::Configuration session;

    static OVPeerSessionSettings current();

    static QString multicastGroupKey() { return QStringLiteral("peerSessionMulticastGroup"); }
    static QString discoveryPortKey() { return QStringLiteral("peerSessionDiscoveryPort"); }
    static QString interfaceAddressKey() { return QStringLiteral("peerSessionInterfaceAddress"); }
    static QString discoveryTargetsKey() { return QStringLiteral("peerSessionDiscoveryTargets"); }
    static QString discoveryIntervalKey() { return QStringLiteral("peerSessionDiscoveryIntervalMs"); }
    static QString listenAddressKey() { return QStringLiteral("peerSessionListenAddress"); }
    static QString maximumDataBytesKey() { return QStringLiteral("peerSessionMaximumDataBytes"); }
    static QString maximumResourceBytesKey() { return QStringLiteral("peerSessionMaximumResourceBytes"); }
};
