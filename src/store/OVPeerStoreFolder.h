#pragma once

#include <QString>

// The peer-to-peer store's local data folder "peerStore" at the root of the app's documents (the
// transfer area, which never shows it). Any thread; one call at a time per folder.
class OVPeerStoreFolder
{
public:
    explicit OVPeerStoreFolder(QString documentsFolderPath);

    static QString folderName() { return QStringLiteral("peerStore"); }
    QString folderPath() const;
    // Removes the folder with everything in it (links are removed, never followed). True when
    // nothing is left there.
    bool remove() const;

private:
    QString m_documentsFolderPath;
};
