/*
 * Connects the chat to the peer store: it subscribes to the collections of the known rooms, turns
 * live query results into chat records and writes users, rooms and messages. Live data comes in
 * through observe, which the publisher methods wrap with a statement and a conversion; documents
 * go out through upsert. Collection names are joined into the statements as text and may come from
 * documents, so they have to pass isUsableCollectionName before a statement is built from them. An
 * image message takes the longest path: a user lookup, then a thumbnail and a large image, each
 * made on a worker and merged into one document from the main thread.
 */
#include "OVPeerStoreChatService.h"

#include "OVPeerStoreChatLocalStoreService.h"
#include "OVPeerStoreChatTemporaryFile.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/peerstore/OVPeerStore.h"

#include <QFile>
#include <QImageWriter>
#include <QRegularExpression>
#include <QUuid>
#include <algorithm>
#include <cstdio>

namespace {

const QString chatRoomsCollection = QStringLiteral("rooms");
const QString chatUsersCollection = QStringLiteral("users");

// Flushed after each line, because stdout is buffered in blocks when it goes to a file or a pipe
// and the line would otherwise appear late.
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

// The public room is written only while the local store holds no user id. Its document id is
// fixed, so writing it again merges into the same document and makes no second room. The private
// rooms are taken once from the local store at the end, while the public ones keep arriving
// through the observer.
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

// May be null, which is why the methods here test m_peerStore before they use it.
OVPeerStore *OVPeerStoreChatService::peerStore() const
{
    return m_peerStore.data();
}

bool OVPeerStoreChatService::isUsableCollectionName(const QString &name)
{
    // One leading letter or underscore and up to 63 further characters, so 64 at most. "room_1"
    // passes; "1room" fails on its first character, and a UUID written with dashes fails on the
    // dashes. The two shared collections are refused by name, so that no room can claim "rooms" or
    // "users" for its messages.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    return name != chatRoomsCollection && name != chatUsersCollection && identifier.match(name).hasMatch();
}

// A public room needs only a usable messagesId, since its own document lies in the shared
// collection. A private room needs both names: without a collectionId it is refused even if its
// messagesId is fine.
bool OVPeerStoreChatService::hasUsableCollections(const OVPeerStoreChatRoom &room)
{
    if (!isUsableCollectionName(room.messagesId))
        return false;
    return !room.isPrivate || (room.collectionId && isUsableCollectionName(*room.collectionId));
}

// The caller must have checked the collection name; only the document is bound as an argument. On
// an id that already exists the store merges, so keys left out of the document keep their stored
// values. The two-step image message relies on this.
QString OVPeerStoreChatService::upsertStatement(const QString &collection)
{
    return QStringLiteral("INSERT INTO ") + collection + QStringLiteral(" DOCUMENTS (:doc) ON ID CONFLICT DO MERGE");
}

// The "collectionId" written here is one that isUsableCollectionName refuses, which does no harm
// as hasUsableCollections looks at it for private rooms only. No "createdBy" is written, so the
// room reads back with an empty one. The empty completion means that a failed write is not
// reported.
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

// Takes the complete list on every delivery, not a change to it. m_allPublicRooms keeps that list
// unfiltered, while m_publicRooms gets only rooms that are neither archived nor carry unusable
// collection names.
void OVPeerStoreChatService::publicRoomsDelivered(const QList<OVPeerStoreChatRoom> &rooms)
{
    m_allPublicRooms = rooms;
    const QStringList archived = m_privateStore->archivedPublicRoomIds();
    QList<OVPeerStoreChatRoom> visible;
    for (const OVPeerStoreChatRoom &room : rooms) {
        if (archived.contains(room.id))
            continue;
        if (!hasUsableCollections(room)) {
            // The id comes from a document and may have any length, so the log line takes 80
            // characters of it at most.
            chatServiceLog(QStringLiteral("OVPeerStoreChatService: skipping room \"%1\": its collection names are not usable")
                               .arg(room.id.left(80)));
            continue;
        }
        visible.append(room);
    }
    // The query delivers the oldest room first and the list is wanted newest first. The stable
    // sort leaves rooms of the same date in query order: dates 1, 2a, 2b, 3 become 3, 2a, 2b, 1.
    std::stable_sort(visible.begin(), visible.end(),
                     [](const OVPeerStoreChatRoom &a, const OVPeerStoreChatRoom &b) { return a.createdOn > b.createdOn; });
    for (const OVPeerStoreChatRoom &room : std::as_const(visible)) {
        // A document in the shared collection can carry isPrivate as well, so both kinds have to
        // be handled here.
        if (room.isPrivate)
            followPrivateRoom(room);
        else
            followRoom(room);
    }
    // Assigned before the signal, so that a slot reading the list sees the new rooms. The signal
    // follows every delivery, even one that leaves the visible list as it was.
    m_publicRooms = visible;
    Q_EMIT publicRoomsChanged();
}

// Clearing both maps first lets go of the handles of rooms that are no longer in the list; the
// rooms that remain are then registered anew.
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

// Expects a room that passed hasUsableCollections, as messagesId goes into the statement
// unchecked. If registration fails, the old entry is removed too, so the map holds no handle from
// an earlier delivery.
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

// A private room needs two subscriptions, one for the collection with its own document and one for
// its messages. They are registered independently, so one can fail while the other stays in place.
// The room's names must have been checked by the caller.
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

// The common base of the publishers. It unpacks the result items into plain maps, so that handlers
// deal with documents only, and passes an empty result on as an empty list. An empty handle means
// that no live query is running: without a store it is returned silently, after a failed
// registration the reason is logged. The statement is used as given, so names inside it must be
// checked before.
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
    // A private room is looked up in its own collection, any other room in the shared one. The
    // shared name is exempt from the check below because isUsableCollectionName refuses it.
    const QString collection = room.isPrivate && room.collectionId ? *room.collectionId : chatRoomsCollection;
    if (collection != chatRoomsCollection && !isUsableCollectionName(collection))
        return {};
    return observe(QStringLiteral("SELECT * FROM ") + collection + QStringLiteral(" WHERE _id = :id"),
                   {{QStringLiteral("id"), room.id}}, context, [handler = std::move(handler)](const QList<QVariantMap> &documents) {
                       // No document with this id is reported as nullopt, so the handler can tell
                       // a missing room from one with default fields.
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
    // Sorting on createdOn is a comparison of texts; it gives time order because the dates are
    // written with fixed width and in UTC. Every delivery carries all messages of the room and
    // converts each of them again.
    return observe(QStringLiteral("SELECT * FROM ") + room.messagesId + QStringLiteral(" ORDER BY createdOn ASC"), {},
                   context, [handler = std::move(handler)](const QList<QVariantMap> &documents) {
                       QList<OVPeerStoreChatMessage> messages;
                       messages.reserve(documents.size());
                       for (const QVariantMap &document : documents)
                           messages.append(OVPeerStoreChatMessage(document));
                       handler(messages);
                   });
}

// Unlike roomPublisher, this one stays silent when no document has the id: the handler is not
// called, so a caller cannot learn from it that the message is missing.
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

// Without a store the completion runs at once, before upsert returns; otherwise it runs from the
// store's callback. Callers must cope with both orders. An empty completion is allowed, and
// success is reported as nullopt. The collection name is not checked here.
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

// Adding a user whose id is already stored merges into that document, so the same call also
// changes a user's names.
void OVPeerStoreChatService::addUser(const OVPeerStoreChatUser &user, Completion completion)
{
    upsert(chatUsersCollection, user.dictionary(), std::move(completion));
}

void OVPeerStoreChatService::createMessage(const OVPeerStoreChatRoom &room, const QString &text, const QString &userId,
                                           Completion completion)
{
    // Checked here because the name becomes part of the statement; the caller gets an error
    // through the completion and nothing is written.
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

// The message's dictionary holds every key, so this write replaces all stored fields, including
// the creation date and both tokens. The caller must therefore pass the complete message and not
// just its new text; an unset token clears the stored one. An empty id, which is what a document
// without "_id" reads as, is refused because it names no message to change.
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

// Neither removes the document nor clears the tokens by itself. The caller passes the message as
// it shall look afterwards, with its tokens unset, and the merge then takes the image out of the
// stored message.
void OVPeerStoreChatService::deleteImageMessage(const OVPeerStoreChatRoom &room, const OVPeerStoreChatMessage &message,
                                                Completion completion)
{
    saveEditedTextMessage(room, message, std::move(completion));
}

// A failed query and an unknown id both end in nullopt. The completion is called without a test,
// so unlike in upsert it must not be empty.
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

// A box of 752 by 564 pixels for landscape images and 564 by 752 for all others; a square image
// counts as portrait.
QSize OVPeerStoreChatService::thumbnailTargetPixels(const QImage &image)
{
    return image.width() > image.height() ? QSize(376 * 2, 282 * 2) : QSize(282 * 2, 376 * 2);
}

QImage OVPeerStoreChatService::makeThumbnail(const QImage &image)
{
    if (image.isNull())
        return {};
    // The image is fitted into the box, not cropped: 4000 by 3000 becomes 752 by 564, and 4000 by
    // 2000 becomes 752 by 376. Small images are enlarged, so 100 by 100 gives 564 by 564.
    return image.scaled(thumbnailTargetPixels(image), Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

qint64 OVPeerStoreChatService::sizeInBytes(const QImage &image)
{
    if (image.isNull()) {
        chatServiceLog(QStringLiteral("sizeInBytes ERROR: image without a bitmap - RETURN ZERO"));
        return 0;
    }
    // This is the size of the bitmap in memory, not of a JPEG file: with 4 bytes per pixel, 1000
    // by 500 pixels give 2,000,000. Any padding at the end of the lines is included.
    return qint64(image.bytesPerLine()) * image.height();
}

// User "Ann Lee" with a thumbnail at "2024-03-09 07:05:00 +0000" gives
// "Ann-Lee_thumbnail_2024-03-09 07-05-00 +0000.jpg". Spaces are replaced before the timestamp is
// added, so those of the timestamp stay; its colons are replaced because some file systems do not
// allow them.
QString OVPeerStoreChatService::attachmentFileName(const std::optional<OVPeerStoreChatUser> &user, bool isLarge,
                                                   const QString &timestamp, const QString &fileExtension)
{
    QString name = user ? user->firstName + QLatin1Char(' ') + user->lastName : QStringLiteral("UnknownUserName");
    name.replace(QLatin1Char(' '), QLatin1Char('-'));
    name += QLatin1Char('_') + QLatin1String(isLarge ? "large" : "thumbnail");
    name += QLatin1Char('_') + QString(timestamp).replace(QLatin1Char(':'), QLatin1Char('-'));
    return name + fileExtension;
}

// Runs three steps in a chain, each started from the callback of the one before: find the user,
// write the thumbnail part, write the large part. If the large part fails, the message with its
// thumbnail is already stored and stays, and the completion gets the error. The completion must
// not be empty, since the error paths call it directly.
void OVPeerStoreChatService::createImageMessage(const OVPeerStoreChatRoom &room, const QImage &image, const QString &,
                                                Completion completion)
{
    if (!m_peerStore) {
        completion(chatServiceNoStoreError());
        return;
    }
    if (!isUsableCollectionName(room.messagesId)) {
        completion(OVPeerStoreChatAppError::unknown(QStringLiteral("This room cannot take messages")));
        return;
    }
    const QString userId = m_privateStore->userId().value_or(QStringLiteral("[unknown]"));
    // The service can be destroyed while a step is under way, so each callback tests this pointer
    // before it goes on; the completion still runs then, with an error.
    QPointer<OVPeerStoreChatService> self(this);
    findUser(userId, [self, room, image, userId, completion](std::optional<OVPeerStoreChatUser> user) {
        if (!self)
            return completion(chatServiceNoStoreError());
        // One id for both parts: the second write merges into the document that the first one
        // made.
        const QString messageId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        self->writeImagePart(room, image, user, userId, messageId, false,
                             [self, room, image, user, userId, messageId, completion](const std::optional<OVPeerStoreChatError> &error) {
                                 if (error)
                                     return completion(error);
                                 if (!self)
                                     return completion(chatServiceNoStoreError());
                                 self->writeImagePart(room, image, user, userId, messageId, true, completion);
                             });
    });
}

// One attachment of an image message: JPEG and attachment made on a worker, the document
// written from the main thread. The temporary directory is gone before the completion runs.
void OVPeerStoreChatService::writeImagePart(const OVPeerStoreChatRoom &room, const QImage &image,
                                            const std::optional<OVPeerStoreChatUser> &user, const QString &userId,
                                            const QString &messageId, bool isLarge, Completion completion)
{
    if (!m_peerStore)
        return completion(chatServiceNoStoreError());
    using AttachmentError = OVPeerStoreChatAttachmentError;
    // Taken anew for each part, so the two file names can differ by some seconds. Only the
    // thumbnail's timestamp becomes the message's creation date.
    const QString timestamp = OVPeerStoreChatDates::text(QDateTime::currentDateTimeUtc());
    const QString fileName = attachmentFileName(user, isLarge, timestamp, QStringLiteral(".jpg"));
    const QMap<QString, QString> metadata{{QStringLiteral("filename"), fileName},
                                          {QStringLiteral("userId"), m_privateStore->userId().value_or(QString())},
                                          {QStringLiteral("username"), user ? user->firstName + QLatin1Char(' ') + user->lastName
                                                                            : QStringLiteral("UnknownUserName")},
                                          {QStringLiteral("fileformat"), QStringLiteral(".jpg")},
                                          {QStringLiteral("filesize"), QString::number(sizeInBytes(image))},
                                          {QStringLiteral("timestamp"), timestamp}};
    // Fetched before the dispatch, so that the worker needs neither the store pointer nor the
    // service while it builds the attachment.
    const OVPeerStore::AttachmentMaker maker = m_peerStore->attachmentMaker();
    QPointer<OVPeerStoreChatService> self(this);
    OVDispatch::asyncGlobal([=]() {
        // Every way out of the worker goes through here and back by OVDispatch::async, so the
        // completion and the store write do not run on the worker. The guarded pointer is tested
        // only after that hop, because a QPointer tested on another thread could become null right
        // after the test.
        auto finish = [=](std::variant<QVariantMap, OVPeerStoreChatError> outcome) {
            OVDispatch::async([=]() {
                if (const auto *error = std::get_if<OVPeerStoreChatError>(&outcome))
                    return completion(*error);
                if (!self)
                    return completion(chatServiceNoStoreError());
                // The thumbnail write comes first and carries the fields that make the document a
                // message. The large image adds only its token, and the merge leaves date, room
                // and user as they were.
                QVariantMap document{{QStringLiteral("_id"), messageId}};
                if (isLarge) {
                    document.insert(QStringLiteral("largeImageToken"), std::get<QVariantMap>(outcome));
                } else {
                    document.insert(QStringLiteral("createdOn"), timestamp);
                    document.insert(QStringLiteral("roomId"), room.id);
                    document.insert(QStringLiteral("userId"), userId);
                    document.insert(QStringLiteral("thumbnailImageToken"), std::get<QVariantMap>(outcome));
                }
                self->upsert(room.messagesId, document, completion);
            });
        };
        const QImage part = isLarge ? image : makeThumbnail(image);
        // A null source image fails at the thumbnail already, since makeThumbnail hands a null
        // image back; the large part is then not started.
        if (part.isNull()) {
            chatServiceLog(QStringLiteral("OVPeerStoreChatService.createImageMessage: ERROR - expected non-nil thumbnail"));
            return finish(AttachmentError::make(isLarge ? AttachmentError::Kind::ImageDataFail
                                                        : AttachmentError::Kind::ThumbnailCreateFail));
        }
        auto directory = OVPeerStoreChatTemporaryFile::makeDirectory();
        if (!directory) {
            chatServiceLog(QStringLiteral("OVPeerStoreChatService.createImageMessage: Error creating TMP storage directory"));
            return finish(AttachmentError::make(AttachmentError::Kind::TmpStorageCreateFail));
        }
        directory->setFileName(isLarge ? QStringLiteral("largeImage.jpg") : QStringLiteral("thumbnail.jpg"));
        OVPeerStoreChatTemporaryDirectoryGuard guard(*directory);
        QImageWriter writer(directory->filePath, "jpg");
        // 100 is the top of Qt's quality scale: the least loss, at the price of larger files.
        writer.setQuality(100);
        if (!writer.write(part)) {
            chatServiceLog(QStringLiteral("Error writing JPG attachment data to file at path: ") + directory->filePath
                           + QStringLiteral(" --> Throw"));
            return finish(AttachmentError::make(AttachmentError::Kind::TmpStorageWriteFail));
        }
        OVError error;
        // The maker reads the file by its path, so the directory has to exist until this call has
        // returned.
        const std::optional<QVariantMap> token = maker(directory->filePath, metadata, &error);
        if (!token) {
            chatServiceLog(QStringLiteral("OVPeerStoreChatService.createImageMessage: could not create the %1 image attachment: %2")
                               .arg(isLarge ? QStringLiteral("large") : QStringLiteral("thumbnail"), error.description()));
            return finish(AttachmentError::make(AttachmentError::Kind::CreateFail));
        }
        // Removed explicitly, not left to the end of the scope, so that a failure can be reported.
        // The part then counts as failed and its token is not written to the document, although
        // the attachment was made.
        if (!guard.remove())
            return finish(AttachmentError::make(AttachmentError::Kind::TmpStorageCleanupFail));
        finish(*token);
    });
}
