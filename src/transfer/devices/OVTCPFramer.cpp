#include "transfer/devices/OVTCPFramer.h"

#include <algorithm>

bool OVTCPFramer::feed(const QByteArray &bytes)
{
    if (m_failed)
        return false;
    qsizetype position = 0;
    while (!m_failed && (position < bytes.size() || m_payloadDue)) {
        if (m_raw) {
            const qint64 missing = m_fileSizeToReach - m_buffer.size();
            const qsizetype take = qsizetype(std::min<qint64>(missing, bytes.size() - position));
            if (take > 0) {
                m_buffer.append(bytes.constData() + position, take);
                position += take;
                if (onRawChunk)
                    onRawChunk(take);
            }
            if (m_buffer.size() >= m_fileSizeToReach)
                deliverCompletedPayload();
            else
                m_payloadDue = false;
            continue;
        }
        m_payloadDue = false;
        const qsizetype end = bytes.indexOf(char(0x04), position);
        const qsizetype stop = end < 0 ? bytes.size() : end;
        const qint64 limit = m_sessionAccepted ? m_limits.maximumMessageBytes
                                               : std::min(m_limits.maximumMessageBytes, m_limits.maximumMessageBytesBeforeSession);
        if (m_buffer.size() + (stop - position) > limit) {
            fail(QStringLiteral("a message longer than %1 bytes%2")
                     .arg(limit)
                     .arg(m_sessionAccepted ? QString() : QStringLiteral(" before the session was accepted")));
            break;
        }
        m_buffer.append(bytes.constData() + position, stop - position);
        if (end < 0)
            break;
        position = end + 1;
        QByteArray message;
        message.swap(m_buffer);
        if (onMessage)
            onMessage(message);
    }
    return !m_failed;
}

void OVTCPFramer::setReceivingRawTransferData(bool raw, qint64 size)
{
    if (m_failed)
        return;
    if (!raw) {
        m_raw = false;
        m_fileSizeToReach = 0;
        m_payloadDue = false;
        return;
    }
    if (!m_sessionAccepted) {
        fail(QStringLiteral("a file of %1 bytes announced before the session was accepted").arg(size));
        return;
    }
    if (size < 0 || size > m_limits.maximumFileBytes) {
        fail(QStringLiteral("a file of %1 bytes announced (limit %2)").arg(size).arg(m_limits.maximumFileBytes));
        return;
    }
    // Bytes of a message still being collected belong to no payload.
    m_buffer.clear();
    m_raw = true;
    m_fileSizeToReach = size;
    m_payloadDue = size == 0;
}

void OVTCPFramer::deliverCompletedPayload()
{
    QByteArray payload;
    payload.swap(m_buffer);
    const QString requestID = m_requestID;
    m_raw = false;
    m_fileSizeToReach = 0;
    m_requestID.clear();
    m_payloadDue = false;
    if (onFile)
        onFile(requestID, payload);
}

void OVTCPFramer::fail(const QString &reason)
{
    m_failed = true;
    m_raw = false;
    m_payloadDue = false;
    m_buffer.clear();
    m_buffer.squeeze();
    if (onFailure)
        onFailure(reason);
}
