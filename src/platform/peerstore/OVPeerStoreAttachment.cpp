/*
 * Turns files into content-named attachments and builds and reads the tokens that rows hold for
 * them. A local file enters through create, which copies and hashes it in one pass and returns its
 * token. A download is written to a path from temporaryPathForHash and then handed to adopt, which
 * hashes it again before it gets its final name. Both ways end in a rename inside the store's
 * folder, and isHash decides which text may name a file there or count as a token's hash.
 */
#include "OVPeerStoreAttachment.h"

#include "platform/crypto/OVCrypto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

namespace {

OVError OVPeerStoreAttachment_error(const QString &text)
{
    return OVError(OVError::appDomain(), 3810, QStringLiteral("Attachment failed"), text);
}

std::optional<QByteArray> OVPeerStoreAttachment_hashFile(const QString &path, qint64 *length)
{
    const std::optional<QByteArray> digest = OVCryptoDigest::ofFile(OVCryptoDigest::Sha256, path, length);
    return digest ? std::optional<QByteArray>(digest->toHex()) : std::nullopt;
}

}

QVariantMap OVPeerStoreAttachmentToken::make(const QByteArray &sha256Hex, qint64 length,
                                             const QMap<QString, QString> &metadata)
{
    QVariantMap meta;
    for (auto it = metadata.constBegin(); it != metadata.constEnd(); ++it)
        meta.insert(it.key(), it.value());
    // The metadata lives only in the token, so two rows can share one file and still carry
    // different metadata.
    return {{QStringLiteral("_attachment"), QString::fromLatin1(sha256Hex)},
            {QStringLiteral("len"), length},
            {QStringLiteral("metadata"), meta}};
}

bool OVPeerStoreAttachmentToken::isToken(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap map = value.toMap();
    bool ok = false;
    // A missing or non-numeric "len" leaves ok false, so the map does not count as a token; the
    // metadata is not checked.
    const qint64 length = map.value(QStringLiteral("len")).toLongLong(&ok);
    return OVPeerStoreAttachmentStore::isHash(map.value(QStringLiteral("_attachment")).toString().toLatin1()) && ok
        && length >= 0;
}

QByteArray OVPeerStoreAttachmentToken::hash(const QVariant &token)
{
    return isToken(token) ? token.toMap().value(QStringLiteral("_attachment")).toString().toLatin1() : QByteArray();
}

qint64 OVPeerStoreAttachmentToken::length(const QVariant &token)
{
    // -1 marks a value that is no token, since 0 is the valid length of an empty file.
    return isToken(token) ? token.toMap().value(QStringLiteral("len")).toLongLong() : -1;
}

QMap<QString, QString> OVPeerStoreAttachmentToken::metadata(const QVariant &token)
{
    QMap<QString, QString> result;
    const QVariantMap meta = token.toMap().value(QStringLiteral("metadata")).toMap();
    for (auto it = meta.constBegin(); it != meta.constEnd(); ++it)
        result.insert(it.key(), it.value().toString());
    return result;
}

std::optional<QByteArray> OVPeerStoreAttachment::data(OVError *error) const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        OVError::fail(error, OVPeerStoreAttachment_error(file.errorString()));
        return std::nullopt;
    }
    return file.readAll();
}

bool OVPeerStoreAttachmentStore::isHash(const QByteArray &hash)
{
    // Upper-case digits are refused too, so one content has exactly one file name.
    if (hash.size() != 64)
        return false;
    for (char c : hash) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

QString OVPeerStoreAttachmentStore::pathForHash(const QByteArray &hash) const
{
    // An empty path means the hash is malformed; contains tests for that before it looks at the
    // disk.
    return isHash(hash) ? m_folder + QLatin1Char('/') + QString::fromLatin1(hash) : QString();
}

bool OVPeerStoreAttachmentStore::contains(const QByteArray &hash, qint64 length) const
{
    const QString path = pathForHash(hash);
    return !path.isEmpty() && QFileInfo::exists(path) && QFileInfo(path).size() == length;
}

QString OVPeerStoreAttachmentStore::temporaryPathForHash(const QByteArray &hash) const
{
    // The folder is made here because a download may be the first thing the store ever receives.
    QDir().mkpath(m_folder);
    // The random part keeps two downloads of the same hash apart, and staying in the same folder
    // lets adopt finish with a plain rename.
    return m_folder + QStringLiteral("/.") + QString::fromLatin1(hash) + QLatin1Char('.')
        + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".part");
}

bool OVPeerStoreAttachmentStore::adopt(const QString &temporaryPath, const QByteArray &hash, qint64 length)
{
    qint64 actualLength = 0;
    const std::optional<QByteArray> actual = OVPeerStoreAttachment_hashFile(temporaryPath, &actualLength);
    // After this test the hash equals a digest computed here, so pathForHash below cannot return
    // an empty path.
    if (!actual || *actual != hash || actualLength != length) {
        QFile::remove(temporaryPath);
        return false;
    }
    const QString target = pathForHash(hash);
    // QFile::rename does not overwrite, so content that is already stored has to be caught first;
    // it counts as success and the new copy is dropped.
    if (QFileInfo::exists(target)) {
        QFile::remove(temporaryPath);
        return true;
    }
    return QFile::rename(temporaryPath, target);
}

std::optional<QVariantMap> OVPeerStoreAttachmentStore::create(const QString &filePath,
                                                              const QMap<QString, QString> &metadata,
                                                              qint64 maximumBytes, OVError *error)
{
    QFile source(filePath);
    if (!source.open(QIODevice::ReadOnly)) {
        OVError::fail(error, OVPeerStoreAttachment_error(source.errorString()));
        return std::nullopt;
    }
    // Refuses a large file before anything is copied; the loop checks again because the file can
    // grow while it is read.
    if (source.size() > maximumBytes) {
        OVError::fail(error, OVPeerStoreAttachment_error(QStringLiteral("The file is larger than allowed.")));
        return std::nullopt;
    }
    QDir().mkpath(m_folder);
    const QString temporary = m_folder + QStringLiteral("/.new.")
        + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".part");
    QFile target(temporary);
    if (!target.open(QIODevice::WriteOnly)) {
        OVError::fail(error, OVPeerStoreAttachment_error(target.errorString()));
        return std::nullopt;
    }
    OVBackgroundDigest hash(OVCryptoDigest::Sha256); // made beside the copy
    qint64 length = 0;
    QByteArray block;
    while (!(block = source.read(1 << 20)).isEmpty()) {
        hash.addData(block);
        length += block.size();
        // The limit is tested before the write, so the block that crosses it never reaches the
        // disk. With a limit of 2,500,000 bytes, blocks of 1,048,576 bytes bring the length to
        // 2,097,152 and then 3,145,728, and the third block is refused.
        if (length > maximumBytes || target.write(block) != block.size()) {
            target.close();
            QFile::remove(temporary);
            OVError::fail(error, OVPeerStoreAttachment_error(length > maximumBytes
                                                                 ? QStringLiteral("The file is larger than allowed.")
                                                                 : target.errorString()));
            return std::nullopt;
        }
    }
    // Closed before the rename, so that buffered bytes are written out and platforms that refuse
    // to rename an open file accept it.
    target.close();
    const QByteArray hex = hash.result().toHex();
    const QString finalPath = pathForHash(hex);
    // The final name is known only now, after the last block. A file already under it has the same
    // content, so the copy goes and the token refers to the existing file.
    if (QFileInfo::exists(finalPath))
        QFile::remove(temporary);
    else if (!QFile::rename(temporary, finalPath)) {
        QFile::remove(temporary);
        OVError::fail(error, OVPeerStoreAttachment_error(QStringLiteral("The file could not be stored.")));
        return std::nullopt;
    }
    return OVPeerStoreAttachmentToken::make(hex, length, metadata);
}
