#include "OVPeerStoreChatService.h"

#include "OVPeerStoreChatLocalStoreService.h"
#include "platform/peerstore/OVPeerStore.h"

#include <QRegularExpression>
#include <QUuid>
#include <algorithm>
#include <cstdio>

namespace {

const QString chatRoomsCollection = QStringLiteral("rooms");
const QString chatUsersCollection = QStringLiteral("users");

void chatServiceLog(const QString &line)
{
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
}

OVPeerStoreChatError chatServiceNoStoreError()
{
    return OVPeerStoreChatAppError::featureUnavailable(QStringLiteral("The peer-to-peer store is not running"));
}

}

OVPeerStoreChatService::OVPeerStoreChatService(OVPeerStore *store, OVPeerStoreChatLocalDataInterface *privateStore,
                                               QObject *parent)
    : QObject(parent)
    , m_peerStore(store)
    , m_privateStore(privateStore)
{
    Q_ASSERT(store && privateStore);
    m_usersSubscription = m_peerStore->registerSubscription(QStringLiteral("SELECT * FROM users"));
    if (!m_privateStore->userId())
        createPublicRoom();
    m_publicRoomsObserver = observe(QStringLiteral("SELECT * FROM rooms ORDER BY createdOn ASC"), {}, this,
                                    [this](const QList<QVariantMap> &documents) {
                                        QList<OVPeerStoreChatRoom> rooms;
                                        for (const QVariantMap &document : documents)
                                            rooms.append(OVPeerStoreChatRoom(document));
                                        publicRoomsDelivered(rooms);
                                    });
    privateRoomsDelivered(m_privateStore->privateRooms());
}

OVPeerStoreChatService::~OVPeerStoreChatService() = default;

bool OVPeerStoreChatService::isUsableCollectionName(const QString &name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    return name != chatRoomsCollection && name != chatUsersCollection && identifier.match(name).hasMatch();
}

bool OVPeerStoreChatService::hasUsableCollections(const OVPeerStoreChatRoom &room)
{
    if (!isUsableCollectionName(room.messagesId))
        return false;
    return !room.isPrivate || (room.collectionId && isUsableCollectionName(*room.collectionId));
}

QString OVPeerStoreChatService::upsertStatement(const QString &collection)
{
    return QStringLiteral("INSERT INTO ") + collection + QStringLiteral(" DOCUMENTS (:doc) ON ID CONFLICT DO MERGE");
}

void OVPeerStoreChatService::createPublicRoom()
{
    const QVariantMap document{{QStringLiteral("_id"), QStringLiteral("public")},
                               {QStringLiteral("name"), QStringLiteral("Public Room")},
                               {QStringLiteral("collectionId"), chatRoomsCollection},
                               {QStringLiteral("messagesId"), OVPeerStoreChatRoom::publicRoomMessagesId()},
                               {QStringLiteral("createdOn"), OVPeerStoreChatDates::text(QDateTime::currentDateTimeUtc())},
                               {QStringLiteral("isPrivate"), false}};
    upsert(chatRoomsCollection, document, {});
}

void OVPeerStoreChatService::publicRoomsDelivered(const QList<OVPeerStoreChatRoom> &rooms)
{
    m_allPublicRooms = rooms;
    const QStringList archived = m_privateStore->archivedPublicRoomIds();
    QList<OVPeerStoreChatRoom> visible;
    for (const OVPeerStoreChatRoom &room : rooms) {
        if (archived.contains(room.id))
            continue;
        if (!hasUsableCollections(room)) {
            chatServiceLog(QStringLiteral("OVPeerStoreChatService: skipping room \"%1\": its collection names are not usable")
                               .arg(room.id.left(80)));
            continue;
        }
        visible.append(room);
    }
    std::stable_sort(visible.begin(), visible.end(),
                     [](const OVPeerStoreChatRoom &a, const OVPeerStoreChatRoom &b) { return a.createdOn > b.createdOn; });
    for (const OVPeerStoreChatRoom &room : std::as_const(visible)) {
        if (room.isPrivate)
            followPrivateRoom(room);
        else
            followRoom(room);
    }
    m_publicRooms = visible;
    Q_EMIT publicRoomsChanged();
}

void OVPeerStoreChatService::privateRoomsDelivered(const QList<OVPeerStoreChatRoom> &rooms)
{
    m_privateRoomSubscriptions.clear();
    m_privateRoomMessagesSubscriptions.clear();
    for (const OVPeerStoreChatRoom &room : rooms) {
        if (!hasUsableCollections(room)) {
            chatServiceLog(QStringLiteral("OVPeerStoreChatService: skipping private room \"%1\": its collection names are not usable")
                               .arg(room.id.left(80)));
            continue;
        }
        if (room.isPrivate)
            followPrivateRoom(room);
        else
            followRoom(room);
    }
}

void OVPeerStoreChatService::followRoom(const OVPeerStoreChatRoom &room)
{
    if (!m_peerStore)
        return;
    // Registered afresh on every delivery: the new handle replaces (and so ends) the earlier one.
    if (Handle handle = m_peerStore->registerSubscription(QStringLiteral("SELECT * FROM ") + room.messagesId))
        m_publicRoomMessagesSubscriptions.insert(room.id, handle);
    else
        m_publicRoomMessagesSubscriptions.remove(room.id);
}

void OVPeerStoreChatService::followPrivateRoom(const OVPeerStoreChatRoom &room)
{
    if (!m_peerStore || !room.collectionId)
        return;
    if (Handle handle = m_peerStore->registerSubscription(QStringLiteral("SELECT * FROM ") + *room.collectionId))
        m_privateRoomSubscriptions.insert(room.id, handle);
    else
        m_privateRoomSubscriptions.remove(room.id);
    if (Handle handle = m_peerStore->registerSubscription(QStringLiteral("SELECT * FROM ") + room.messagesId))
        m_privateRoomMessagesSubscriptions.insert(room.id, handle);
    else
        m_privateRoomMessagesSubscriptions.remove(room.id);
}

OVPeerStoreChatService::Handle OVPeerStoreChatService::observe(const QString &statement, const QVariantMap &arguments,
                                                               QObject *context,
                                                               std::function<void(const QList<QVariantMap> &)> handler)
{
    if (!m_peerStore)
        return {};
    OVError error;
    Handle handle = m_peerStore->registerObserver(
        statement, arguments, context, [handler = std::move(handler)](const QList<OVPeerStoreQueryResultItem> &items) {
            QList<QVariantMap> documents;
            documents.reserve(items.size());
            for (const OVPeerStoreQueryResultItem &item : items)
                documents.append(item.value());
            handler(documents);
        },
        &error);
    if (!handle)
        chatServiceLog(QStringLiteral("OVPeerStoreChatService: live query failed: ") + error.description());
    return handle;
}

OVPeerStoreChatService::Handle OVPeerStoreChatService::roomPublisher(
    const OVPeerStoreChatRoom &room, QObject *context, std::function<void(std::optional<OVPeerStoreChatRoom>)> handler)
{
    const QString collection = room.isPrivate && room.collectionId ? *room.collectionId : chatRoomsCollection;
    if (collection != chatRoomsCollection && !isUsableCollectionName(collection))
        return {};
    return observe(QStringLiteral("SELECT * FROM ") + collection + QStringLiteral(" WHERE _id = :id"),
                   {{QStringLiteral("id"), room.id}}, context, [handler = std::move(handler)](const QList<QVariantMap> &documents) {
                       if (documents.isEmpty())
                           handler(std::nullopt);
                       else
                           handler(OVPeerStoreChatRoom(documents.first()));
                   });
}

OVPeerStoreChatService::Handle OVPeerStoreChatService::messagesPublisher(
    const OVPeerStoreChatRoom &room, QObject *context, std::function<void(QList<OVPeerStoreChatMessage>)> handler)
{
    if (!isUsableCollectionName(room.messagesId))
        return {};
    return observe(QStringLiteral("SELECT * FROM ") + room.messagesId + QStringLiteral(" ORDER BY createdOn ASC"), {},
                   context, [handler = std::move(handler)](const QList<QVariantMap> &documents) {
                       QList<OVPeerStoreChatMessage> messages;
                       messages.reserve(documents.size());
                       for (const QVariantMap &document : documents)
                           messages.append(OVPeerStoreChatMessage(document));
                       handler(messages);
                   });
}

OVPeerStoreChatService::Handle OVPeerStoreChatService::messagePublisher(const QString &id, const QString &collectionId,
                                                                        QObject *context,
                                                                        std::function<void(OVPeerStoreChatMessage)> handler)
{
    if (!isUsableCollectionName(collectionId))
        return {};
    return observe(QStringLiteral("SELECT * FROM ") + collectionId + QStringLiteral(" WHERE _id = :id"),
                   {{QStringLiteral("id"), id}}, context, [handler = std::move(handler)](const QList<QVariantMap> &documents) {
                       if (!documents.isEmpty())
                           handler(OVPeerStoreChatMessage(documents.first()));
                   });
}

OVPeerStoreChatService::Handle OVPeerStoreChatService::allUsersPublisher(QObject *context,
                                                                         std::function<void(QList<OVPeerStoreChatUser>)> handler)
{
    return observe(QStringLiteral("SELECT * FROM users"), {}, context,
                   [handler = std::move(handler)](const QList<QVariantMap> &documents) {
                       QList<OVPeerStoreChatUser> users;
                       users.reserve(documents.size());
                       for (const QVariantMap &document : documents)
                           users.append(OVPeerStoreChatUser(document));
                       handler(users);
                   });
}

void OVPeerStoreChatService::upsert(const QString &collection, const QVariantMap &document, Completion completion)
{
    if (!m_peerStore) {
        if (completion)
            completion(chatServiceNoStoreError());
        return;
    }
    m_peerStore->executeAsync(upsertStatement(collection), {{QStringLiteral("doc"), document}},
                              [completion = std::move(completion)](std::optional<OVPeerStoreQueryResult>, std::optional<OVError> error) {
                                  if (completion)
                                      completion(error ? std::optional<OVPeerStoreChatError>(*error) : std::nullopt);
                              });
}

void OVPeerStoreChatService::addUser(const OVPeerStoreChatUser &user, Completion completion)
{
    upsert(chatUsersCollection, user.dictionary(), std::move(completion));
}

void OVPeerStoreChatService::createMessage(const OVPeerStoreChatRoom &room, const QString &text, const QString &userId,
                                           Completion completion)
{
    if (!isUsableCollectionName(room.messagesId)) {
        if (completion)
            completion(OVPeerStoreChatAppError::unknown(QStringLiteral("This room cannot take messages")));
        return;
    }
    // Our store takes no document without an id, so the message gets its id here, as image
    // messages do.
    const QVariantMap document{{QStringLiteral("_id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                               {QStringLiteral("createdOn"), OVPeerStoreChatDates::text(QDateTime::currentDateTimeUtc())},
                               {QStringLiteral("roomId"), room.id},
                               {QStringLiteral("text"), text},
                               {QStringLiteral("userId"), userId}};
    upsert(room.messagesId, document, std::move(completion));
}

void OVPeerStoreChatService::saveEditedTextMessage(const OVPeerStoreChatRoom &room, const OVPeerStoreChatMessage &message,
                                                   Completion completion)
{
    if (!isUsableCollectionName(room.messagesId) || message.id.isEmpty()) {
        if (completion)
            completion(OVPeerStoreChatAppError::unknown(QStringLiteral("This message cannot be changed")));
        return;
    }
    upsert(room.messagesId, message.dictionary(), std::move(completion));
}

void OVPeerStoreChatService::deleteImageMessage(const OVPeerStoreChatRoom &room, const OVPeerStoreChatMessage &message,
                                                Completion completion)
{
    saveEditedTextMessage(room, message, std::move(completion));
}

void OVPeerStoreChatService::findUser(const QString &id, std::function<void(std::optional<OVPeerStoreChatUser>)> completion)
{
    if (!m_peerStore) {
        completion(std::nullopt);
        return;
    }
    m_peerStore->executeAsync(QStringLiteral("SELECT * FROM users WHERE _id = :id"), {{QStringLiteral("id"), id}},
                              [completion = std::move(completion)](std::optional<OVPeerStoreQueryResult> result, std::optional<OVError>) {
                                  if (!result || result->items.isEmpty())
                                      completion(std::nullopt);
                                  else
                                      completion(OVPeerStoreChatUser(result->items.first().value()));
                              });
}
