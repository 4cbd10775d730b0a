#pragma once

#include "OVPeerStoreFrame.h"
#include "OVPeerStoreRecord.h"

#include <QList>
#include <QStringList>
#include <optional>

// The content of one sync frame, read from its payload with every limit checked:
//   Hello     {"v": 1, "app": SHA-256 hex of the app id, "nonce": base64 of 32 bytes, "peer": key, "name": device}
//   Proof     32 bytes: HMAC-SHA256 of the session's nonces and certificates under the shared key
//   Subscribe {"collections": [names]}: every collection the sender follows, replacing the last list
//   Changes   {"records": [records as OVPeerStoreRecordCodec writes them]}
//   AttachmentRequest, AttachmentEnd, AttachmentMissing: the attachment's SHA-256 hex
//   AttachmentData: SHA-256 hex, 8-byte big-endian offset, then bytes
struct OVPeerStoreSyncMessage
{
    quint8 type = 0;
    // Hello
    QByteArray appDigest; // hex
    QByteArray nonce;
    QString peerKey;
    QString deviceName;
    // Proof
    QByteArray proof;
    // Subscribe
    QStringList collections;
    // Changes
    QList<OVPeerStoreRecord> records;
    // Attachments
    QByteArray hash; // hex
    quint64 offset = 0;
    QByteArray data;

    static constexpr int nonceBytes = 32;
    static constexpr int maximumCollections = 1024;
    static constexpr int maximumRecordsPerFrame = 5000;
    static constexpr int maximumAttachmentChunk = 256 * 1024;

    static std::optional<OVPeerStoreSyncMessage> parse(const OVPeerStoreFrame &frame, qint64 maximumDocumentBytes,
                                                       QString *why = nullptr);
    QByteArray payload() const;

    static OVPeerStoreSyncMessage hello(const QByteArray &appDigest, const QByteArray &nonce, const QString &peerKey,
                                        const QString &deviceName);
    static bool isPeerKey(const QString &key);
};
