#pragma once

#include "OVPeerStoreChatErrors.h"
#include "OVPeerStoreChatRecords.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class OVPeerStore;
class OVPeerStoreHandle;
class OVPeerStoreChatLocalDataInterface;

// What the chat's view models need of the replicated chat data.
class OVPeerStoreChatReplicatingDataInterface
{
public:
    using Completion = std::function<void(std::optional<OVPeerStoreChatError>)>;
    using Handle = std::shared_ptr<OVPeerStoreHandle>;

    virtual ~OVPeerStoreChatReplicatingDataInterface() = default;

    virtual QList<OVPeerStoreChatRoom> publicRooms() const = 0;
    // Live publishers: the handler runs on the context's thread (the main thread) now and on every
    // change, for as long as the returned handle is kept. An empty handle: nothing will come.
    virtual Handle roomPublisher(const OVPeerStoreChatRoom &room, QObject *context,
                                 std::function<void(std::optional<OVPeerStoreChatRoom>)> handler) = 0;
    virtual Handle messagesPublisher(const OVPeerStoreChatRoom &room, QObject *context,
                                     std::function<void(QList<OVPeerStoreChatMessage>)> handler) = 0;
    virtual Handle messagePublisher(const QString &id, const QString &collectionId, QObject *context,
                                    std::function<void(OVPeerStoreChatMessage)> handler) = 0;
    virtual Handle allUsersPublisher(QObject *context, std::function<void(QList<OVPeerStoreChatUser>)> handler) = 0;

    // Writes; every completion runs on the main thread (and may be empty).
    virtual void addUser(const OVPeerStoreChatUser &user, Completion completion = {}) = 0;
    virtual void createMessage(const OVPeerStoreChatRoom &room, const QString &text, const QString &userId,
                               Completion completion = {}) = 0;
    virtual void saveEditedTextMessage(const OVPeerStoreChatRoom &room, const OVPeerStoreChatMessage &message,
                                       Completion completion = {}) = 0;
    virtual void deleteImageMessage(const OVPeerStoreChatRoom &room, const OVPeerStoreChatMessage &message,
                                    Completion completion = {}) = 0;
    virtual void findUser(const QString &id, std::function<void(std::optional<OVPeerStoreChatUser>)> completion) = 0;
};

// The chat's only access to the peer-to-peer store: the visible public rooms, the sync
// subscriptions that replicate the rooms and their messages from nearby devices, live publishers
// and the writes. Lives on the main thread; the store runs the statements on its workers.
//
// Collection names go into statement text, and rooms come from other devices: a room whose
// messages or own collection is not a plain identifier of at most 64 characters, or names one of
// the chat's shared collections, is left out (and logged) rather than aimed at.
class OVPeerStoreChatService : public QObject, public OVPeerStoreChatReplicatingDataInterface
{
    Q_OBJECT
public:
    OVPeerStoreChatService(OVPeerStore *store, OVPeerStoreChatLocalDataInterface *privateStore, QObject *parent = nullptr);
    ~OVPeerStoreChatService() override;

    OVPeerStore *peerStore() const;

    // A collection name a room may use for its messages or its own document.
    static bool isUsableCollectionName(const QString &name);
    static bool hasUsableCollections(const OVPeerStoreChatRoom &room);

    QList<OVPeerStoreChatRoom> publicRooms() const override { return m_publicRooms; }
    QList<OVPeerStoreChatRoom> allPublicRooms() const { return m_allPublicRooms; }
    // Rooms whose messages this device follows, by room id (tests and diagnostics).
    QStringList followedRoomIds() const { return m_publicRoomMessagesSubscriptions.keys(); }

    Handle roomPublisher(const OVPeerStoreChatRoom &room, QObject *context,
                         std::function<void(std::optional<OVPeerStoreChatRoom>)> handler) override;
    Handle messagesPublisher(const OVPeerStoreChatRoom &room, QObject *context,
                             std::function<void(QList<OVPeerStoreChatMessage>)> handler) override;
    Handle messagePublisher(const QString &id, const QString &collectionId, QObject *context,
                            std::function<void(OVPeerStoreChatMessage)> handler) override;
    Handle allUsersPublisher(QObject *context, std::function<void(QList<OVPeerStoreChatUser>)> handler) override;

    void addUser(const OVPeerStoreChatUser &user, Completion completion = {}) override;
    void createMessage(const OVPeerStoreChatRoom &room, const QString &text, const QString &userId,
                       Completion completion = {}) override;
    void saveEditedTextMessage(const OVPeerStoreChatRoom &room, const OVPeerStoreChatMessage &message,
                               Completion completion = {}) override;
    void deleteImageMessage(const OVPeerStoreChatRoom &room, const OVPeerStoreChatMessage &message,
                            Completion completion = {}) override;
    void findUser(const QString &id, std::function<void(std::optional<OVPeerStoreChatUser>)> completion) override;

    // An image message: the thumbnail is stored and written first, then the full-size image
    // (both JPEG). The text is not stored. Temporary directories go on every path.
    void createImageMessage(const OVPeerStoreChatRoom &room, const QImage &image, const QString &text,
                            Completion completion);
    // Fits 376 x 282 points (282 x 376 unless wider than high) at two pixels a point.
    static QImage makeThumbnail(const QImage &image);
    static QSize thumbnailTargetPixels(const QImage &image);
    static qint64 sizeInBytes(const QImage &image);
    static QString attachmentFileName(const std::optional<OVPeerStoreChatUser> &user, bool isLarge,
                                      const QString &timestamp, const QString &fileExtension);

    // The statement every chat write uses.
    static QString upsertStatement(const QString &collection);

Q_SIGNALS:
    void publicRoomsChanged();

private:
    void createPublicRoom();
    void publicRoomsDelivered(const QList<OVPeerStoreChatRoom> &rooms);
    void privateRoomsDelivered(const QList<OVPeerStoreChatRoom> &rooms);
    void followRoom(const OVPeerStoreChatRoom &room);
    void followPrivateRoom(const OVPeerStoreChatRoom &room);
    struct PreparedAttachment;
    void writeImagePart(const OVPeerStoreChatRoom &room, const QImage &image, const std::optional<OVPeerStoreChatUser> &user,
                        const QString &userId, const QString &messageId, bool isLarge, Completion completion);
    void upsert(const QString &collection, const QVariantMap &document, Completion completion);
    Handle observe(const QString &statement, const QVariantMap &arguments, QObject *context,
                   std::function<void(const QList<QVariantMap> &)> handler);

    QList<OVPeerStoreChatRoom> m_publicRooms;
    QList<OVPeerStoreChatRoom> m_allPublicRooms;
    Handle m_usersSubscription;
    QHash<QString, Handle> m_privateRoomSubscriptions;
    QHash<QString, Handle> m_privateRoomMessagesSubscriptions;
    QHash<QString, Handle> m_publicRoomMessagesSubscriptions;
    QPointer<OVPeerStore> m_peerStore;
    OVPeerStoreChatLocalDataInterface *m_privateStore;
    Handle m_publicRoomsObserver;
};
