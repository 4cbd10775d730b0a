/*
 * Converts between the raw payload of a sync frame and a message struct, in both directions. The
 * frame type decides everything: parse() fills only the members that belong to that type, and
 * payload() switches on the same type to write them back. JSON carries the hello, the subscription
 * and the changes, while proofs and attachments are plain bytes. Sizes and formats are checked on
 * reading only, so a sender must keep to the limits itself or the receiving parse() refuses the
 * frame.
 */
#include "OVPeerStoreSyncMessage.h"

#include "OVPeerStoreAttachment.h"
#include "OVPeerStoreRecordCodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

namespace {

// Shared by the three JSON types. An empty payload is a parse error, and valid JSON with an array
// at the top is refused as well. The caller may pass a null why.
std::optional<QJsonObject> OVPeerStoreSyncMessage_object(const QByteArray &payload, QString *why)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        if (why)
            *why = QStringLiteral("payload is not a JSON object");
        return std::nullopt;
    }
    return document.object();
}

}

// Allows 1 to 64 ASCII letters, digits and hyphens. The length is tested first, so an overlong key
// is refused without scanning it.
bool OVPeerStoreSyncMessage::isPeerKey(const QString &key)
{
    if (key.isEmpty() || key.size() > 64)
        return false;
    for (QChar c : key) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'-'))
            return false;
    }
    return true;
}

// Copies the values unchecked. A nonce that is not 32 bytes long, or a key that isPeerKey()
// rejects, only shows up when the other side parses the hello.
OVPeerStoreSyncMessage OVPeerStoreSyncMessage::hello(const QByteArray &appDigest, const QByteArray &nonce,
                                                     const QString &peerKey, const QString &deviceName)
{
    OVPeerStoreSyncMessage message;
    message.type = OVPeerStoreFrame::Hello;
    message.appDigest = appDigest;
    message.nonce = nonce;
    message.peerKey = peerKey;
    message.deviceName = deviceName;
    return message;
}

// All or nothing: one bad entry refuses the whole frame, and the message built so far is
// discarded. The reason is written only on failure, so why keeps its old content on success.
std::optional<OVPeerStoreSyncMessage> OVPeerStoreSyncMessage::parse(const OVPeerStoreFrame &frame,
                                                                    qint64 maximumDocumentBytes, QString *why)
{
    auto fail = [why](const QString &text) -> std::optional<OVPeerStoreSyncMessage> {
        if (why)
            *why = text;
        return std::nullopt;
    };
    OVPeerStoreSyncMessage message;
    message.type = frame.type;
    switch (frame.type) {
    case OVPeerStoreFrame::Hello: {
        const std::optional<QJsonObject> object = OVPeerStoreSyncMessage_object(frame.payload, why);
        if (!object)
            return std::nullopt;
        // A missing or non-numeric "v" reads as 0 and is refused here, before the other members
        // are looked at.
        if (object->value(QStringLiteral("v")).toInt() != 1)
            return fail(QStringLiteral("unknown protocol version"));
        message.appDigest = object->value(QStringLiteral("app")).toString().toLatin1();
        // Base64 decoding skips invalid characters instead of failing, so the size check below is
        // what catches a damaged nonce.
        message.nonce = QByteArray::fromBase64(object->value(QStringLiteral("nonce")).toString().toLatin1());
        message.peerKey = object->value(QStringLiteral("peer")).toString();
        // An overlong name is cut to 256 UTF-16 units, not refused, unlike the other members.
        message.deviceName = object->value(QStringLiteral("name")).toString().left(256);
        if (!OVPeerStoreAttachmentStore::isHash(message.appDigest) || message.nonce.size() != nonceBytes
            || !isPeerKey(message.peerKey))
            return fail(QStringLiteral("malformed hello"));
        return message;
    }
    case OVPeerStoreFrame::Proof:
        // Only the length is judged here; whether the proof matches is left to the caller.
        if (frame.payload.size() != 32)
            return fail(QStringLiteral("malformed proof"));
        message.proof = frame.payload;
        return message;
    case OVPeerStoreFrame::Subscribe: {
        const std::optional<QJsonObject> object = OVPeerStoreSyncMessage_object(frame.payload, why);
        if (!object)
            return std::nullopt;
        const QJsonValue list = object->value(QStringLiteral("collections"));
        // The limit applies to the list as sent, before duplicates are removed: 1025 entries are
        // refused even if they repeat one name. An empty list is accepted.
        if (!list.isArray() || list.toArray().size() > maximumCollections)
            return fail(QStringLiteral("malformed subscription"));
        for (const QJsonValue &value : list.toArray()) {
            if (!value.isString() || !OVPeerStoreRecordCodec::isCollectionName(value.toString()))
                return fail(QStringLiteral("bad collection name"));
            message.collections.append(value.toString());
        }
        message.collections.removeDuplicates();
        return message;
    }
    case OVPeerStoreFrame::Changes: {
        const std::optional<QJsonObject> object = OVPeerStoreSyncMessage_object(frame.payload, why);
        if (!object)
            return std::nullopt;
        const QJsonValue list = object->value(QStringLiteral("records"));
        if (!list.isArray() || list.toArray().size() > maximumRecordsPerFrame)
            return fail(QStringLiteral("malformed changes"));
        const QJsonArray array = list.toArray();
        // The count was bounded above, so a peer cannot make this reserve more than 5000 records.
        message.records.reserve(array.size());
        for (const QJsonValue &value : array) {
            if (!value.isObject())
                return fail(QStringLiteral("record is not an object"));
            QString recordWhy;
            std::optional<OVPeerStoreRecord> record =
                OVPeerStoreRecordCodec::fromJson(value.toObject(), maximumDocumentBytes, &recordWhy);
            // The codec's own reason is passed on, so the caller learns what was wrong with the
            // record.
            if (!record)
                return fail(recordWhy);
            message.records.append(std::move(*record));
        }
        return message;
    }
    case OVPeerStoreFrame::AttachmentRequest:
    case OVPeerStoreFrame::AttachmentEnd:
    case OVPeerStoreFrame::AttachmentMissing:
        if (!OVPeerStoreAttachmentStore::isHash(frame.payload))
            return fail(QStringLiteral("malformed attachment id"));
        message.hash = frame.payload;
        return message;
    case OVPeerStoreFrame::AttachmentData:
        // The fixed part is 64 hex characters plus an 8-byte offset, hence 72. Testing the minimum
        // first keeps left(64) and the offset read inside the payload. Sizes from 72, meaning no
        // data, to 72 + 262144 = 262216 pass.
        if (frame.payload.size() < 72 || frame.payload.size() - 72 > maximumAttachmentChunk
            || !OVPeerStoreAttachmentStore::isHash(frame.payload.left(64)))
            return fail(QStringLiteral("malformed attachment data"));
        message.hash = frame.payload.left(64);
        // The offset starts right after the hash. Bytes 00 00 00 00 00 04 00 00 read as 262144,
        // the start of the second full-size chunk. It is not compared with any attachment size
        // here.
        message.offset = qFromBigEndian<quint64>(frame.payload.constData() + 64);
        message.data = frame.payload.mid(72);
        return message;
    default:
        return fail(QStringLiteral("unknown frame type"));
    }
}

// Reads only the members that belong to type, so type must be set first.
QByteArray OVPeerStoreSyncMessage::payload() const
{
    switch (type) {
    case OVPeerStoreFrame::Hello:
        return QJsonDocument(QJsonObject{{QStringLiteral("v"), 1},
                                         {QStringLiteral("app"), QString::fromLatin1(appDigest)},
                                         {QStringLiteral("nonce"), QString::fromLatin1(nonce.toBase64())},
                                         {QStringLiteral("peer"), peerKey},
                                         {QStringLiteral("name"), deviceName}})
            .toJson(QJsonDocument::Compact);
    case OVPeerStoreFrame::Proof:
        return proof;
    case OVPeerStoreFrame::Subscribe:
        return QJsonDocument(QJsonObject{{QStringLiteral("collections"), QJsonArray::fromStringList(collections)}})
            .toJson(QJsonDocument::Compact);
    case OVPeerStoreFrame::Changes: {
        QJsonArray array;
        for (const OVPeerStoreRecord &record : records)
            array.append(OVPeerStoreRecordCodec::toJson(record));
        return QJsonDocument(QJsonObject{{QStringLiteral("records"), array}}).toJson(QJsonDocument::Compact);
    }
    case OVPeerStoreFrame::AttachmentData: {
        // The hash has to be exactly 64 bytes, since parse() finds the offset and data by fixed
        // position.
        QByteArray bytes = hash;
        QByteArray offsetBytes(8, Qt::Uninitialized);
        qToBigEndian<quint64>(offset, offsetBytes.data());
        return bytes + offsetBytes + data;
    }
    // Covers the attachment request, end and missing types, whose payload is the bare hash. A
    // message whose type was never set also lands here and gives an empty payload.
    default:
        return hash;
    }
}
