#pragma once

#include "platform/crypto/OVCrypto.h"

#include <QByteArray>
#include <QString>
#include <memory>

class QFile;

// A file received over a transfer connection: in memory while small, otherwise in a file of the
// spool folder that the receiver takes over (renames away) or removes. With its size and MD5, so
// no one reads a large package back to check it.
struct OVTCPPayload
{
    QByteArray bytes;
    // Set when the payload lies on disk; bytes is then empty.
    QString filePath;
    qint64 size = 0;
    // Lower-case hex.
    QString md5;

    bool isOnDisk() const { return !filePath.isEmpty(); }
    // The whole payload (read from its file when it lies on disk): for small files and tests.
    QByteArray readAll() const;
    // Removes the payload's file, if any.
    void discard() const;
};

// Collects one payload as it arrives: the first memoryLimit bytes in memory, the rest in a new
// hidden file of the spool folder (".tcp-payload-XXXXXX"; where the file system allows, it has no
// name until finish(), so a process killed halfway leaves nothing). The file goes with the spool
// unless finish() handed it on. A write that fails makes the spool fail; nothing of it stays.
class OVTCPPayloadSpool
{
public:
    static constexpr qint64 defaultMemoryLimit = 4 * 1024 * 1024;

    // An empty folder: the system's temporary folder.
    explicit OVTCPPayloadSpool(const QString &folder, qint64 memoryLimit = defaultMemoryLimit);
    ~OVTCPPayloadSpool();
    OVTCPPayloadSpool(const OVTCPPayloadSpool &) = delete;
    OVTCPPayloadSpool &operator=(const OVTCPPayloadSpool &) = delete;

    bool append(const char *data, qsizetype size);
    bool append(const QByteArray &data) { return append(data.constData(), data.size()); }
    qint64 size() const { return m_size; }
    qint64 memoryBytes() const { return m_memory.size(); }
    bool hasFailed() const { return m_failed; }
    QString errorString() const { return m_error; }
    // The payload as collected; the spool is empty afterwards.
    OVTCPPayload finish();

private:
    bool spill();

    QString m_folder;
    qint64 m_memoryLimit;
    QByteArray m_memory;
    std::unique_ptr<QFile> m_file;
    OVCryptoDigest m_md5{OVCryptoDigest::Md5};
    qint64 m_size = 0;
    bool m_failed = false;
    QString m_error;
};
