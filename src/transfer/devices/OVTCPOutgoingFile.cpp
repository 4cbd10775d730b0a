/*
 * Gives the bytes of a file a second, uniquely named path, so that the source can be replaced
 * while they are being sent. snapshot() links or copies, takes the MD5 and then hands the path to
 * a shared object, whose destructor deletes it. A link shares its content with the source: a
 * rename over the source leaves the snapshot alone, a write into the source in place would show in
 * it.
 */
#include "transfer/devices/OVTCPOutgoingFile.h"

#include "platform/crypto/OVCrypto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <unistd.h>

OVTCPOutgoingFile::OVTCPOutgoingFile(QString path, qint64 size, QString md5, bool removeWhenDone)
    : m_path(std::move(path)), m_size(size), m_md5(std::move(md5)), m_removeWhenDone(removeWhenDone)
{
}

OVTCPOutgoingFile::~OVTCPOutgoingFile()
{
    if (m_removeWhenDone)
        QFile::remove(m_path);
}

std::shared_ptr<const OVTCPOutgoingFile> OVTCPOutgoingFile::snapshot(const QString &source, const QString &folder,
                                                                    QString *error, const QByteArray &knownMd5)
{
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral(".tcp-send-%1").arg(QUuid::createUuid().toString(QUuid::Id128)));
    // The packer replaces a package by renaming a new file over it, so a second name keeps these
    // bytes as they are now.
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(path).constData()) != 0) {
        // QFile::copy does not overwrite, so the name must be free first.
        QFile::remove(path);
        if (!QFile::copy(source, path)) {
            if (error)
                *error = QStringLiteral("The file %1 cannot be read").arg(QFileInfo(source).fileName());
            return nullptr;
        }
    }
    // A raw MD5 is 16 bytes; the default empty array, or any other length, has the digest made
    // from the snapshot itself.
    const QByteArray md5 = knownMd5.size() == 16 ? knownMd5 : OVCrypto::md5OfFile(path);
    if (md5.isEmpty()) {
        // No object owns the path yet, so it is removed here by hand.
        QFile::remove(path);
        if (error)
            *error = QStringLiteral("The file %1 cannot be read").arg(QFileInfo(source).fileName());
        return nullptr;
    }
    return std::make_shared<const OVTCPOutgoingFile>(path, QFileInfo(path).size(), QString::fromLatin1(md5.toHex()), true);
}
