#include "OVPeerStoreAnnouncement.h"

#include "OVPeerStoreAttachment.h"
#include "OVPeerStoreSyncMessage.h"
#include "OVPeerStoreWire.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

QByteArray OVPeerStoreAnnouncement::encode() const
{
    return QJsonDocument(QJsonObject{{QStringLiteral("ovps"), 1},
                                     {QStringLiteral("app"), QString::fromLatin1(appDigest)},
                                     {QStringLiteral("peer"), peerKey},
                                     {QStringLiteral("name"), deviceName.left(256)},
                                     {QStringLiteral("port"), int(port)}})
        .toJson(QJsonDocument::Compact);
}

std::optional<OVPeerStoreAnnouncement> OVPeerStoreAnnouncement::parse(const QByteArray &datagram)
{
    const std::optional<QJsonObject> read = OVPeerStoreWire::datagramObject(datagram, maximumDatagramBytes);
    if (!read)
        return std::nullopt;
    const QJsonObject &object = *read;
    if (object.value(QStringLiteral("ovps")).toInt() != 1)
        return std::nullopt;
    OVPeerStoreAnnouncement announcement;
    announcement.appDigest = object.value(QStringLiteral("app")).toString().toLatin1();
    announcement.peerKey = object.value(QStringLiteral("peer")).toString();
    announcement.deviceName = object.value(QStringLiteral("name")).toString().left(256);
    const std::optional<quint16> port = OVPeerStoreWire::port(object.value(QStringLiteral("port")));
    if (!OVPeerStoreAttachmentStore::isHash(announcement.appDigest)
        || !OVPeerStoreSyncMessage::isPeerKey(announcement.peerKey) || !port)
        return std::nullopt;
    announcement.port = *port;
    return announcement;
}

QByteArray OVPeerStoreAnnouncement::appDigestFor(const QString &appID)
{
    return QCryptographicHash::hash(QByteArrayLiteral("orvanta-peerstore-app:") + appID.toUtf8(),
                                    QCryptographicHash::Sha256)
        .toHex();
}
