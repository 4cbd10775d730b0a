/*
 * Turns frames into bytes and cuts a received stream back into frames. Received bytes go in
 * through append(), then next() is called until it stops returning Frame, since append() answers
 * NeedMore even when a whole frame is already buffered. Both work on one buffer with a read
 * offset, and a recorded failure blocks all further reading.
 */
#include "OVPeerStoreFrame.h"

#include <QtEndian>

QByteArray OVPeerStoreFrame::encode() const
{
    QByteArray bytes(headerSize + payload.size(), Qt::Uninitialized);
    // The length leaves out its own 4 bytes: a 5-byte payload gives 8 + 1 + 5 = 14, in a frame of
    // 18 bytes.
    qToBigEndian<quint32>(quint32(9 + payload.size()), bytes.data());
    qToBigEndian<quint64>(sequence, bytes.data() + 4);
    bytes[12] = char(type);
    if (!payload.isEmpty())
        memcpy(bytes.data() + headerSize, payload.constData(), size_t(payload.size()));
    return bytes;
}

OVPeerStoreFrameReader::Status OVPeerStoreFrameReader::fail(const QString &why)
{
    // The first reason is kept. A non-empty text is also what marks the reader as failed, so the
    // reason must not be empty.
    if (m_failure.isEmpty())
        m_failure = why;
    m_buffer.clear();
    m_offset = 0;
    return Status::Failed;
}

OVPeerStoreFrameReader::Status OVPeerStoreFrameReader::checkHeader()
{
    if (m_buffer.size() - m_offset < 4)
        return Status::NeedMore;
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData() + m_offset);
    if (length < 9)
        return fail(QStringLiteral("frame shorter than its header"));
    // Judged from the length alone, so an oversized frame is refused without waiting for its
    // payload.
    if (qint64(length) - 9 > m_maximumPayloadBytes)
        return fail(QStringLiteral("frame larger than allowed"));
    return Status::Frame;
}

OVPeerStoreFrameReader::Status OVPeerStoreFrameReader::append(const QByteArray &bytes)
{
    if (!m_failure.isEmpty())
        return Status::Failed;
    // Drop what was read before growing the buffer, so it never holds more than one frame and
    // the bytes just received.
    if (m_offset > 0) {
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
    m_buffer.append(bytes);
    return checkHeader() == Status::Failed ? Status::Failed : Status::NeedMore;
}

OVPeerStoreFrameReader::Status OVPeerStoreFrameReader::next(OVPeerStoreFrame *frame)
{
    if (!m_failure.isEmpty())
        return Status::Failed;
    const Status header = checkHeader();
    if (header != Status::Frame)
        return header;
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData() + m_offset);
    if (m_buffer.size() - m_offset < qsizetype(4 + length))
        return Status::NeedMore;
    const quint64 sequence = qFromBigEndian<quint64>(m_buffer.constData() + m_offset + 4);
    if (sequence != m_expectedSequence)
        return fail(QStringLiteral("frame out of sequence (replayed or missing)"));
    ++m_expectedSequence;
    frame->sequence = sequence;
    frame->type = quint8(m_buffer.at(m_offset + 12));
    frame->payload = m_buffer.mid(m_offset + OVPeerStoreFrame::headerSize, length - 9);
    // Only the offset moves here; the next append() drops the consumed bytes.
    m_offset += 4 + length;
    return Status::Frame;
}
