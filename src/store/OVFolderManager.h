#pragma once

#include <QString>

// File housekeeping below one root folder (the app's documents). Any thread; one call at a time
// per folder.
class OVFolderManager
{
public:
    explicit OVFolderManager(QString folderPath);

    static QString peerStoreFolderName() { return QStringLiteral("peerStore"); }
    QString peerStoreFolderPath() const;
    // Deletes everything inside the reserved "peerStore" sub-folder (documents received from the
    // store) and keeps the folder itself. False when something could not be removed.
    bool clearPeerStoreFolder() const;

private:
    QString m_folderPath;
};
