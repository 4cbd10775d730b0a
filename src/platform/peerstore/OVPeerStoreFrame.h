#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

// One frame of a sync session: a 4-byte big-endian length of what follows, an 8-byte big-endian
// sequence number, a 1-byte type and the payload. Each side numbers its frames from 0 up by one;
// a frame out of that order (a replay, a gap) ends the session.
struct OVPeerStoreFrame
{
    enum Type : quint8 {
        Hello = 1,
        Proof = 2,
        Subscribe = 3,
        Changes = 4,
        AttachmentRequest = 5,
        AttachmentData = 6,
        AttachmentEnd = 7,
        AttachmentMissing = 8,
    };

    quint64 sequence = 0;
    quint8 type = 0;
    QByteArray payload;

    static constexpr int headerSize = 13;
    QByteArray encode() const;
};

// Cuts a received byte stream into frames, checking lengths and sequence numbers before anything
// is handed on. Once it failed it stays failed.
class OVPeerStoreFrameReader
{
public:
    explicit OVPeerStoreFrameReader(qint64 maximumPayloadBytes) : m_maximumPayloadBytes(maximumPayloadBytes) {}

    enum class Status { NeedMore, Frame, Failed };

    // Appends received bytes. Returns Failed at once when the buffered bytes announce a frame
    // larger than allowed.
    Status append(const QByteArray &bytes);
    // The next complete frame, if one is buffered.
    Status next(OVPeerStoreFrame *frame);
    const QString &failure() const { return m_failure; }
    qint64 bufferedBytes() const { return m_buffer.size() - m_offset; }

private:
    Status fail(const QString &why);
    Status checkHeader();

    qint64 m_maximumPayloadBytes;
    QByteArray m_buffer;
    qsizetype m_offset = 0;
    quint64 m_expectedSequence = 0;
    QString m_failure;
};
