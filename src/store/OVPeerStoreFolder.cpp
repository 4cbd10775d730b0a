/*
 * Locates the store folder below the documents path and deletes it, counting an absent folder as
 * success.
 */
#include "store/OVPeerStoreFolder.h"

#include "platform/logging/OVLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

OVPeerStoreFolder::OVPeerStoreFolder(QString documentsFolderPath) : m_documentsFolderPath(std::move(documentsFolderPath)) {}

QString OVPeerStoreFolder::folderPath() const
{
    return QDir(m_documentsFolderPath).filePath(folderName());
}

bool OVPeerStoreFolder::remove() const
{
    // An empty path would make QDir resolve to the working directory, and a "peerStore" there
    // would be deleted.
    if (m_documentsFolderPath.isEmpty())
        return true;
    const QFileInfo folder(folderPath());
    // exists() follows links and is false for a dangling one, so the link itself is asked for
    // separately.
    if (!folder.exists() && !folder.isSymLink())
        return true;
    const bool removed = folder.isDir() && !folder.isSymLink() ? QDir(folder.absoluteFilePath()).removeRecursively()
                                                               : QFile::remove(folder.absoluteFilePath());
    if (!removed)
        OVLog::info(QStringLiteral("Could not remove the store folder"));
    return removed;
}
