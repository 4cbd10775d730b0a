#pragma once

#include "OVPeerStoreChatRecords.h"

#include <QByteArrayList>
#include <QList>
#include <QObject>
#include <optional>

class OVUserDefaults;

// What the chat keeps on this device: its chat user id, two display switches and three lists of
// rooms. The chat service reads it through this interface.
class OVPeerStoreChatLocalDataInterface
{
public:
    virtual ~OVPeerStoreChatLocalDataInterface() = default;

    virtual std::optional<QString> userId() const = 0;
    virtual void setUserId(const std::optional<QString> &userId) = 0;
    virtual bool acceptLargeImages() const = 0;
    virtual bool basicChat() const = 0;
    // The private rooms read when the chat was opened.
    virtual QList<OVPeerStoreChatRoom> privateRooms() const = 0;
    virtual QList<OVPeerStoreChatRoom> archivedPrivateRooms() const = 0;
    // The ids of the archived public rooms, read afresh from the settings on every call.
    virtual QStringList archivedPublicRoomIds() const = 0;
};

// The local chat settings in the user-defaults store: "userId", "acceptLargeImages",
// "basicChat", and "privateRooms", "archivedPrivateRooms", "archivedPublicRooms" as dictionaries
// from room id to the room's JSON. A value of another type reads as its default.
class OVPeerStoreChatLocalStoreService : public QObject, public OVPeerStoreChatLocalDataInterface
{
    Q_OBJECT
public:
    explicit OVPeerStoreChatLocalStoreService(OVUserDefaults *defaults = nullptr, QObject *parent = nullptr);

    OVUserDefaults *defaults() const { return m_defaults; }

    std::optional<QString> userId() const override;
    void setUserId(const std::optional<QString> &userId) override;
    bool acceptLargeImages() const override;
    void setAcceptLargeImages(bool accept);
    bool basicChat() const override;
    void setBasicChat(bool basic);
    QList<OVPeerStoreChatRoom> privateRooms() const override { return m_privateRooms; }
    void setPrivateRooms(const QList<OVPeerStoreChatRoom> &rooms);
    QList<OVPeerStoreChatRoom> archivedPrivateRooms() const override { return m_archivedPrivateRooms; }
    QList<OVPeerStoreChatRoom> archivedPublicRooms() const { return m_archivedPublicRooms; }
    QStringList archivedPublicRoomIds() const override;

    // Each item decoded as a room's JSON; items that do not decode are skipped.
    static QList<OVPeerStoreChatRoom> decodeRoomsFromData(const QByteArrayList &items);

private:
    QList<OVPeerStoreChatRoom> readRooms(const QString &key) const;

    OVUserDefaults *m_defaults;
    QList<OVPeerStoreChatRoom> m_privateRooms;
    QList<OVPeerStoreChatRoom> m_archivedPrivateRooms;
    QList<OVPeerStoreChatRoom> m_archivedPublicRooms;
};
