#include "OVPeerStoreAnnouncement.h"

#include "OVPeerStoreAttachment.h"
#include "OVPeerStoreSyncMessage.h"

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
    if (datagram.isEmpty() || datagram.size() > maximumDatagramBytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(datagram, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    if (object.value(QStringLiteral("ovps")).toInt() != 1)
        return std::nullopt;
    OVPeerStoreAnnouncement announcement;
    announcement.appDigest = object.value(QStringLiteral("app")).toString().toLatin1();
    announcement.peerKey = object.value(QStringLiteral("peer")).toString();
    announcement.deviceName = object.value(QStringLiteral("name")).toString().left(256);
    const QJsonValue port = object.value(QStringLiteral("port"));
    if (!OVPeerStoreAttachmentStore::isHash(announcement.appDigest)
        || !OVPeerStoreSyncMessage::isPeerKey(announcement.peerKey) || !port.isDouble())
        return std::nullopt;
    const double portNumber = port.toDouble();
    if (portNumber < 1 || portNumber > 65535 || portNumber != double(int(portNumber)))
        return std::nullopt;
    announcement.port = quint16(portNumber);
    return announcement;
}

QByteArray OVPeerStoreAnnouncement::appDigestFor(const QString &appID)
{
    return QCryptographicHash::hash(QByteArrayLiteral("orvanta-peerstore-app:") + appID.toUtf8(),
                                    QCryptographicHash::Sha256)
        .toHex();
}
