/*
 * Cuts each read to the bytes the source has and runs it under the source's mutex, so readBytes
 * gets a range inside the source.
 */
#include "platform/pdf/OVPDFByteSource.h"

#include <algorithm>

qint64 OVPDFByteSource::readAt(qint64 offset, char *buffer, qint64 length)
{
    const qint64 total = size();
    if (offset < 0 || length <= 0 || offset >= total)
        return 0;
    length = std::min(length, total - offset);
    std::lock_guard<std::mutex> guard(m_mutex);
    return std::max<qint64>(0, readBytes(offset, buffer, length));
}

QByteArray OVPDFByteSource::readAt(qint64 offset, qint64 length)
{
    if (offset < 0 || length <= 0)
        return {};
    // Capped before allocating: offset 90 of 100 bytes with length 20 takes 10.
    QByteArray bytes(qsizetype(std::min(length, std::max<qint64>(0, size() - offset))), Qt::Uninitialized);
    bytes.truncate(qsizetype(readAt(offset, bytes.data(), bytes.size())));
    return bytes;
}
