#pragma once

#include "platform/foundation/OVError.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariantMap>
#include <optional>

// Attachments are files kept once per content, named by their SHA-256. A row refers to one through
// a token: a map {"_attachment": SHA-256 hex, "len": size in bytes, "metadata": {text: text}} that
// a statement stores in a field like any other value and that travels with the row.
namespace OVPeerStoreAttachmentToken {
QVariantMap make(const QByteArray &sha256Hex, qint64 length, const QMap<QString, QString> &metadata);
// Whether the value is a well-formed token.
bool isToken(const QVariant &value);
QByteArray hash(const QVariant &token);
qint64 length(const QVariant &token);
QMap<QString, QString> metadata(const QVariant &token);
}

// A fetched attachment: its file in the store's folder and its metadata.
class OVPeerStoreAttachment
{
public:
    OVPeerStoreAttachment() = default;
    OVPeerStoreAttachment(QString path, QByteArray hash, qint64 length, QMap<QString, QString> metadata)
        : m_path(std::move(path)), m_hash(std::move(hash)), m_length(length), m_metadata(std::move(metadata)) {}

    const QString &path() const { return m_path; }
    const QByteArray &hash() const { return m_hash; }
    qint64 length() const { return m_length; }
    const QMap<QString, QString> &metadata() const { return m_metadata; }
    // Reads the whole file; nothing when it cannot be read.
    std::optional<QByteArray> data(OVError *error = nullptr) const;

private:
    QString m_path;
    QByteArray m_hash;
    qint64 m_length = 0;
    QMap<QString, QString> m_metadata;
};

// The folder of attachment files of one store instance. Files arrive through a temporary sibling
// and are renamed into place only once their bytes match their hash. Thread-safe (the file system
// is the only state).
class OVPeerStoreAttachmentStore
{
public:
    explicit OVPeerStoreAttachmentStore(QString folder) : m_folder(std::move(folder)) {}

    const QString &folder() const { return m_folder; }
    // The file of the content; valid only for a hash of 64 lower-case hex digits.
    QString pathForHash(const QByteArray &hash) const;
    bool contains(const QByteArray &hash, qint64 length) const;

    // Copies the file in, hashing it on the way. maximumBytes bounds its size.
    std::optional<QVariantMap> create(const QString &filePath, const QMap<QString, QString> &metadata,
                                      qint64 maximumBytes, OVError *error = nullptr);
    // A new temporary file for a download of this hash.
    QString temporaryPathForHash(const QByteArray &hash) const;
    // Verifies the downloaded file and renames it into place; removes it when it does not match.
    bool adopt(const QString &temporaryPath, const QByteArray &hash, qint64 length);

    static bool isHash(const QByteArray &hash);

private:
    QString m_folder;
};
