#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The discovery datagram a device sends on the local link while it syncs:
// {"ovps": 1, "app": SHA-256 hex of the app id, "peer": peer key, "name": device name, "port": TLS port}.
// The app id itself never leaves the device; a device of another app (or app id) is ignored.
struct OVPeerStoreAnnouncement
{
    QByteArray appDigest;
    QString peerKey;
    QString deviceName;
    quint16 port = 0;

    static constexpr int maximumDatagramBytes = 1024;

    QByteArray encode() const;
    static std::optional<OVPeerStoreAnnouncement> parse(const QByteArray &datagram);
    // The digest that stands for the app id in datagrams and greetings.
    static QByteArray appDigestFor(const QString &appID);
};
