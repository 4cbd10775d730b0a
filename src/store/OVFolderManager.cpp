/*
 * Empties the reserved sub-folder below the root entry by entry, leaving the folder itself in
 * place.
 */
#include "store/OVFolderManager.h"

#include "platform/logging/OVLog.h"

#include <QDir>
#include <QFileInfo>

OVFolderManager::OVFolderManager(QString folderPath) : m_folderPath(std::move(folderPath)) {}

QString OVFolderManager::peerStoreFolderPath() const
{
    return QDir(m_folderPath).filePath(peerStoreFolderName());
}

bool OVFolderManager::clearPeerStoreFolder() const
{
    QDir folder(peerStoreFolderPath());
    // An empty root would give a relative path, resolved against the working directory, so nothing
    // is deleted then. A missing folder counts as cleared.
    if (m_folderPath.isEmpty() || !folder.exists())
        return true;
    bool cleared = true;
    const QFileInfoList entries =
        folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // A link is removed itself; what it points at stays.
        const bool removed = entry.isDir() && !entry.isSymLink() ? QDir(entry.absoluteFilePath()).removeRecursively()
                                                                 : QFile::remove(entry.absoluteFilePath());
        // One failure does not end the loop: with three entries and the second stuck, the third is
        // still removed and the result is false.
        if (!removed) {
            OVLog::info(QStringLiteral("Could not remove %1 from the store folder").arg(entry.fileName()));
            cleared = false;
        }
    }
    return cleared;
}
