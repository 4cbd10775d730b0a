// Chat documents as nearby devices replicate them, and rooms as the local settings keep them:
// rooms, messages and users read from any document, written back and read again; a peer's
// collection names and attachment file names judged.
#include "support/FuzzSupport.h"

#include "chat/OVPeerStoreChatMessageBubbleViewModel.h"
#include "chat/OVPeerStoreChatRecords.h"
#include "chat/OVPeerStoreChatService.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const QByteArray body = FuzzSupport::bytes(data, size);
    (void)OVPeerStoreChatRoom::fromJson(body);
    const QVariantMap document = QJsonDocument::fromJson(body).toVariant().toMap();

    const OVPeerStoreChatRoom room(document);
    const bool usable = OVPeerStoreChatService::hasUsableCollections(room);
    if (usable && (room.messagesId == QLatin1String("users") || room.messagesId == QLatin1String("rooms")
                   || room.messagesId.size() > 64 || room.messagesId.contains(QLatin1Char(' '))))
        abort();
    if (const auto decoded = OVPeerStoreChatRoom::fromJson(room.toJson()); !decoded || decoded->id != room.id)
        abort();

    const OVPeerStoreChatMessage message(document);
    if (OVPeerStoreChatMessage(message.dictionary()) != message)
        abort();
    const OVPeerStoreChatUser user(document);
    if (OVPeerStoreChatUser(user.dictionary()) != user)
        abort();

    QMap<QString, QString> metadata;
    for (auto it = document.constBegin(); it != document.constEnd(); ++it)
        metadata.insert(it.key(), it.value().toString());
    const QString name = OVPeerStoreChatMessageBubbleViewModel::largeImageFileName(metadata);
    if (name.contains(QLatin1Char('/')) || name == QLatin1String("..") || name.isEmpty())
        abort();
    return 0;
}
