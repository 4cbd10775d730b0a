/*
 * Keeps the chat's device settings in user defaults and checks the type of each value it reads.
 * The three room lists are decoded once, in the constructor, and served from memory; the user id,
 * the switches and the archived public room ids are looked up on every call. Setters write
 * straight to the defaults.
 */
#include "OVPeerStoreChatLocalStoreService.h"

#include "platform/foundation/OVUserDefaults.h"

#include <cstdio>

namespace {

// These names address values already saved on devices: after a rename the old value is no longer
// found and the setting reads as its default.
const QString chatUserIdKey = QStringLiteral("userId");
const QString chatAcceptLargeImagesKey = QStringLiteral("acceptLargeImages");
const QString chatBasicChatKey = QStringLiteral("basicChat");
const QString chatPrivateRoomsKey = QStringLiteral("privateRooms");
const QString chatArchivedPrivateRoomsKey = QStringLiteral("archivedPrivateRooms");
const QString chatArchivedPublicRoomsKey = QStringLiteral("archivedPublicRooms");

// A stored boolean, or the fallback when the key is unset or holds another type.
bool chatStoredBool(const OVUserDefaults *defaults, const QString &key, bool fallback)
{
    const QVariant value = defaults->objectForKey(key);
    // The type must match exactly: a stored integer 1 gives the fallback, not true.
    return value.typeId() == QMetaType::Bool ? value.toBool() : fallback;
}

// A dictionary from texts to data; anything else is no dictionary.
std::optional<QVariantMap> chatStoredRoomDictionary(const OVUserDefaults *defaults, const QString &key)
{
    const QVariant value = defaults->objectForKey(key);
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = value.toMap();
    for (const QVariant &item : map) {
        // One item of another type rejects the whole dictionary: with two rooms as data and one as
        // text, none of the three is read. Data that is merely not valid room JSON passes here and
        // costs only that room later.
        if (item.typeId() != QMetaType::QByteArray)
            return std::nullopt;
    }
    return map;
}

}

OVPeerStoreChatLocalStoreService::OVPeerStoreChatLocalStoreService(OVUserDefaults *defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults ? defaults : OVUserDefaults::standardUserDefaults())
{
    m_privateRooms = readRooms(chatPrivateRoomsKey);
    m_archivedPrivateRooms = readRooms(chatArchivedPrivateRoomsKey);
    m_archivedPublicRooms = readRooms(chatArchivedPublicRoomsKey);
    // Stored from the first opening on, so that the settings show the switch.
    m_defaults->setBool(basicChat(), chatBasicChatKey);
}

// A missing and a malformed setting both give an empty list. QVariantMap iterates by sorted key,
// so rooms stored as "b", "a" come back as "a", "b".
QList<OVPeerStoreChatRoom> OVPeerStoreChatLocalStoreService::readRooms(const QString &key) const
{
    const auto dictionary = chatStoredRoomDictionary(m_defaults, key);
    if (!dictionary)
        return {};
    QByteArrayList items;
    for (const QVariant &item : *dictionary)
        items.append(item.toByteArray());
    return decodeRoomsFromData(items);
}

QList<OVPeerStoreChatRoom> OVPeerStoreChatLocalStoreService::decodeRoomsFromData(const QByteArrayList &items)
{
    QList<OVPeerStoreChatRoom> rooms;
    for (const QByteArray &item : items) {
        // A bad item is logged and passed over, so the result can be shorter than the input and
        // positions need not match.
        if (auto room = OVPeerStoreChatRoom::fromJson(item))
            rooms.append(*room);
        else
            std::fprintf(stdout, "LocalStoreService.decodeRoomsFromData(_:): ERROR decoding room from json data\n");
    }
    return rooms;
}

// Only a missing or non-text value counts as no id. A stored empty string is still an id, and
// saveCurrentUser would keep it.
std::optional<QString> OVPeerStoreChatLocalStoreService::userId() const
{
    const QVariant value = m_defaults->objectForKey(chatUserIdKey);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// Passing no id removes the key, after which saveCurrentUser makes a new id.
void OVPeerStoreChatLocalStoreService::setUserId(const std::optional<QString> &userId)
{
    if (userId)
        m_defaults->setString(*userId, chatUserIdKey);
    else
        m_defaults->removeObjectForKey(chatUserIdKey);
}

bool OVPeerStoreChatLocalStoreService::acceptLargeImages() const
{
    return chatStoredBool(m_defaults, chatAcceptLargeImagesKey, false);
}

void OVPeerStoreChatLocalStoreService::setAcceptLargeImages(bool accept)
{
    m_defaults->setBool(accept, chatAcceptLargeImagesKey);
}

// An unset switch reads as true. The constructor writes this result back, so a value of another
// type is replaced by a real boolean there.
bool OVPeerStoreChatLocalStoreService::basicChat() const
{
    return chatStoredBool(m_defaults, chatBasicChatKey, true);
}

void OVPeerStoreChatLocalStoreService::setBasicChat(bool basic)
{
    m_defaults->setBool(basic, chatBasicChatKey);
}

// Overwrites the whole stored dictionary, so rooms left out of the list are gone from the
// settings. Of two rooms with one id the later wins. The list in memory is untouched:
// privateRooms() keeps returning what the constructor read.
void OVPeerStoreChatLocalStoreService::setPrivateRooms(const QList<OVPeerStoreChatRoom> &rooms)
{
    QVariantMap dictionary;
    for (const OVPeerStoreChatRoom &room : rooms)
        dictionary.insert(room.id, room.toJson());
    m_defaults->setObject(dictionary, chatPrivateRoomsKey);
}

// Uses the keys alone and decodes nothing, so a room whose JSON cannot be read still counts as
// archived here although archivedPublicRooms() lacks it.
QStringList OVPeerStoreChatLocalStoreService::archivedPublicRoomIds() const
{
    const QVariant value = m_defaults->objectForKey(chatArchivedPublicRoomsKey);
    return value.typeId() == QMetaType::QVariantMap ? value.toMap().keys() : QStringList();
}
