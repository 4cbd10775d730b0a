#pragma once

#include <QString>
#include <memory>

// A file on its way to a peer, read from disk piece by piece as the connection can take it (its
// Base64 copy inside a JSON message, then its raw bytes). A file made for the transfer alone (a
// snapshot of a package that may be packed again meanwhile) is removed when the last sender lets
// go of it.
class OVTCPOutgoingFile
{
public:
    OVTCPOutgoingFile(QString path, qint64 size, QString md5, bool removeWhenDone);
    ~OVTCPOutgoingFile();
    OVTCPOutgoingFile(const OVTCPOutgoingFile &) = delete;
    OVTCPOutgoingFile &operator=(const OVTCPOutgoingFile &) = delete;

    // A snapshot of source in folder (a hard link when it can, else a copy) with its size and MD5;
    // null when it cannot be made. Removed when done. knownMd5 (raw) is source's MD5 when the
    // caller made it as it wrote the file and nothing can have changed it since; it is made
    // otherwise.
    static std::shared_ptr<const OVTCPOutgoingFile> snapshot(const QString &source, const QString &folder,
                                                             QString *error = nullptr, const QByteArray &knownMd5 = {});

    const QString &path() const { return m_path; }
    qint64 size() const { return m_size; }
    // Lower-case hex.
    const QString &md5() const { return m_md5; }

private:
    QString m_path;
    qint64 m_size;
    QString m_md5;
    bool m_removeWhenDone;
};
