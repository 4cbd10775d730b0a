/*
 * Converts an announcement to one compact JSON datagram and back, and derives the digest that
 * stands in for the app id in it. Encoding measures the finished JSON, since escaping makes its
 * size unpredictable from the name's length, and shortens only the name. Parsing yields an
 * announcement only when the version, digest, peer key and port all pass; otherwise it returns
 * nothing.
 */
#include "OVPeerStoreAnnouncement.h"

#include "OVPeerStoreAttachment.h"
#include "OVPeerStoreSyncMessage.h"
#include "OVPeerStoreWire.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QByteArray peerStoreAnnouncementJson(const OVPeerStoreAnnouncement &announcement, const QString &name)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("ovps"), 1},
                                     {QStringLiteral("app"), QString::fromLatin1(announcement.appDigest)},
                                     {QStringLiteral("peer"), announcement.peerKey},
                                     {QStringLiteral("name"), name},
                                     {QStringLiteral("port"), int(announcement.port)}})
        .toJson(QJsonDocument::Compact);
}

// The first characters of the name, never half a surrogate pair.
QString peerStoreAnnouncementPrefix(const QString &name, qsizetype length)
{
    // Stepping back one unit keeps the pair whole: for "a" plus an emoji (three UTF-16 units),
    // length 2 would end on the high surrogate, so only "a" is returned.
    if (length > 0 && length < name.size() && name.at(length - 1).isHighSurrogate())
        --length;
    return name.left(length);
}

} // namespace

// The name is cut to what fits the datagram as encoded (a control character takes six bytes, a
// character of most scripts three), so that every announcement sent is one a peer reads.
QByteArray OVPeerStoreAnnouncement::encode() const
{
    const QString name = peerStoreAnnouncementPrefix(deviceName, 256);
    QByteArray datagram = peerStoreAnnouncementJson(*this, name);
    if (datagram.size() <= maximumDatagramBytes)
        return datagram;
    // Binary search over prefix lengths: tooLong is known to overflow, and fits is the longest
    // length measured to fit, or 0 before any has. With 256 units the first probe is 128; the loop
    // ends when the bounds are adjacent.
    qsizetype fits = 0;
    qsizetype tooLong = name.size();
    while (tooLong - fits > 1) {
        const qsizetype middle = (fits + tooLong) / 2;
        if (peerStoreAnnouncementJson(*this, peerStoreAnnouncementPrefix(name, middle)).size() <= maximumDatagramBytes)
            fits = middle;
        else
            tooLong = middle;
    }
    return peerStoreAnnouncementJson(*this, peerStoreAnnouncementPrefix(name, fits));
}

std::optional<OVPeerStoreAnnouncement> OVPeerStoreAnnouncement::parse(const QByteArray &datagram)
{
    const std::optional<QJsonObject> read = OVPeerStoreWire::datagramObject(datagram, maximumDatagramBytes);
    if (!read)
        return std::nullopt;
    const QJsonObject &object = *read;
    // toInt() gives 0 for a missing or non-numeric value, so those are rejected along with other
    // versions.
    if (object.value(QStringLiteral("ovps")).toInt() != 1)
        return std::nullopt;
    OVPeerStoreAnnouncement announcement;
    announcement.appDigest = object.value(QStringLiteral("app")).toString().toLatin1();
    announcement.peerKey = object.value(QStringLiteral("peer")).toString();
    announcement.deviceName = object.value(QStringLiteral("name")).toString().left(256);
    const std::optional<quint16> port = OVPeerStoreWire::port(object.value(QStringLiteral("port")));
    // Missing or non-string fields have become empty strings by now, so these checks also cover
    // absent ones.
    if (!OVPeerStoreAttachmentStore::isHash(announcement.appDigest)
        || !OVPeerStoreSyncMessage::isPeerKey(announcement.peerKey) || !port)
        return std::nullopt;
    announcement.port = *port;
    return announcement;
}

QByteArray OVPeerStoreAnnouncement::appDigestFor(const QString &appID)
{
    // The fixed prefix makes this differ from a plain SHA-256 of the app id; the result is 64
    // lowercase hex characters. Changing either would stop devices from matching digests.
    return QCryptographicHash::hash(QByteArrayLiteral("orvanta-peerstore-app:") + appID.toUtf8(),
                                    QCryptographicHash::Sha256)
        .toHex();
}
