#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariantMap>
#include <optional>

// The chat's three records as plain values, with the exact forms in which they are read from and
// written to store documents (and, for rooms, JSON of the local settings). Reading never fails:
// every field is read on its own, and a missing, null or wrongly typed value gives its default.

// A chat room. Only isPrivate changes after construction.
struct OVPeerStoreChatRoom
{
    QString id;
    QString name;
    QString messagesId;   // the collection of the room's messages
    bool isPrivate = false;
    std::optional<QString> collectionId; // the collection of the room's own document
    QString createdBy;
    QDateTime createdOn;

    OVPeerStoreChatRoom() = default;
    explicit OVPeerStoreChatRoom(const QVariantMap &document);

    // The built-in public room; createdBy is the local chat user id or "[unknown]".
    static OVPeerStoreChatRoom publicRoom(const QString &localUserId = {});
    // The fixed messages collection of the public room, the same on every device.
    static QString publicRoomMessagesId();

    // JSON of the local chat settings: every key but "collectionId" is required.
    QByteArray toJson() const;
    static std::optional<OVPeerStoreChatRoom> fromJson(const QByteArray &json);

    bool operator==(const OVPeerStoreChatRoom &other) const = default;
};
size_t qHash(const OVPeerStoreChatRoom &room, size_t seed = 0);

struct OVPeerStoreChatUser
{
    QString id;
    QString firstName;
    QString lastName;

    OVPeerStoreChatUser() = default;
    OVPeerStoreChatUser(QString id, QString firstName, QString lastName)
        : id(std::move(id)), firstName(std::move(firstName)), lastName(std::move(lastName)) {}
    explicit OVPeerStoreChatUser(const QVariantMap &document);
    QVariantMap dictionary() const;

    bool operator==(const OVPeerStoreChatUser &other) const = default;
};
size_t qHash(const OVPeerStoreChatUser &user, size_t seed = 0);

// A message of a room. Equality leaves the two attachment tokens out; the hash covers id only.
struct OVPeerStoreChatMessage
{
    QString id;
    QDateTime createdOn;
    QString roomId;
    QString text;
    QString userId;
    std::optional<QVariantMap> largeImageToken;
    std::optional<QVariantMap> thumbnailImageToken;

    OVPeerStoreChatMessage() = default;
    explicit OVPeerStoreChatMessage(const QVariantMap &document);
    // Always all seven keys; an absent token is an explicit null so that a merge removes it.
    QVariantMap dictionary() const;
    bool hasImage() const { return thumbnailImageToken.has_value(); }

    bool operator==(const OVPeerStoreChatMessage &other) const;
};
size_t qHash(const OVPeerStoreChatMessage &message, size_t seed = 0);

// A message with the user shown as its sender; identity is the message id.
struct OVPeerStoreChatMessageWithUser
{
    OVPeerStoreChatMessage message;
    OVPeerStoreChatUser user;

    const QString &id() const { return message.id; }
    bool operator==(const OVPeerStoreChatMessageWithUser &other) const = default;
};
size_t qHash(const OVPeerStoreChatMessageWithUser &pair, size_t seed = 0);

namespace OVPeerStoreChatDates {
// The UTC zone text of chat documents ("yyyy-MM-dd HH:mm:ss +0000"): ordering these texts as
// texts orders them in time.
QString text(const QDateTime &date);
// The date of a document's "createdOn"; now when it is no text or unreadable.
QDateTime read(const QVariant &value);
}
