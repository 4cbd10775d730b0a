/*
 * Gathers a payload in memory and moves it to a temporary file once it outgrows the limit, while
 * size and MD5 run along with every piece. append() may be called many times, then finish() passes
 * the bytes or the file path on, and from there the receiver owns the file.
 */
#include "transfer/devices/OVTCPPayload.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

// A file that cannot be opened reads as an empty array, just like an empty payload.
QByteArray OVTCPPayload::readAll() const
{
    if (!isOnDisk())
        return bytes;
    QFile file(filePath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void OVTCPPayload::discard() const
{
    if (isOnDisk())
        QFile::remove(filePath);
}

OVTCPPayloadSpool::OVTCPPayloadSpool(const QString &folder, qint64 memoryLimit)
    : m_folder(folder.isEmpty() ? QDir::tempPath() : folder), m_memoryLimit(memoryLimit)
{
}

OVTCPPayloadSpool::~OVTCPPayloadSpool()
{
    if (m_file)
        m_file->remove();
}

bool OVTCPPayloadSpool::spill()
{
    QDir().mkpath(m_folder);
    auto file = std::make_unique<QTemporaryFile>(QDir(m_folder).filePath(QStringLiteral(".tcp-payload-XXXXXX")));
    // The file must outlive its QTemporaryFile after finish(), so each path that gives it up
    // removes it explicitly.
    file->setAutoRemove(false);
    if (!file->open() || file->write(m_memory) != m_memory.size()) {
        m_error = file->errorString();
        file->remove();
        return false;
    }
    m_memory.clear();
    m_memory.squeeze();
    m_file = std::move(file);
    return true;
}

bool OVTCPPayloadSpool::append(const char *data, qsizetype size)
{
    if (m_failed)
        return false;
    if (size <= 0)
        return true;
    m_md5.addData(QByteArrayView(data, size));
    m_size += size;
    if (!m_file) {
        m_memory.append(data, size);
        // The limit itself still fits: with 4 MiB, 4194304 bytes stay in memory and one more moves
        // them all to disk.
        if (m_memory.size() <= m_memoryLimit)
            return true;
        if (spill())
            return true;
    } else if (m_file->write(data, size) == size) {
        return true;
    } else {
        m_error = m_file->errorString();
    }
    // Failure is final: later pieces are refused, so a payload with a gap never goes on growing.
    m_failed = true;
    m_memory.clear();
    if (m_file) {
        m_file->remove();
        m_file.reset();
    }
    return false;
}

OVTCPPayload OVTCPPayloadSpool::finish()
{
    OVTCPPayload payload;
    payload.size = m_size;
    payload.md5 = QString::fromLatin1(m_md5.result().toHex());
    if (m_file) {
        // Buffered bytes may fail to reach the disk only here; the payload then has no path, and
        // hasFailed() tells why.
        if (m_file->flush()) {
            payload.filePath = m_file->fileName();
            m_file->close();
        } else {
            m_failed = true;
            m_file->remove();
        }
        m_file.reset();
    } else {
        payload.bytes.swap(m_memory);
    }
    m_md5.reset();
    m_size = 0;
    return payload;
}
