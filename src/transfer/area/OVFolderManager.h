#pragma once

#include "model/Document.h"
#include "transfer/area/OVFolderTransfer.h"

#include <QHash>
#include <QStringList>
#include <QObject>
#include <functional>

class OVClockTimer;
class OVDirectoryMonitorSet;

// Owner of the transfer tree on disk: reads it, keeps it current with one directory monitor per
// folder, tracks the active and the last re-read folder and changes the disk. Disk operations
// report nothing: the tree follows the disk through the monitors, and
// "TransferDocumentStructureDidChange" goes out 0.5 s after the last change of a burst.
//
// Every operation stays inside the root, and the root's own entry "peerStore" (the peer-to-peer
// store's folder) is neither shown nor touched but by clearPeerStoreFolder. Main thread.
class OVFolderManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int notificationDelayMs = 500;
    static QString structureDidChangeNotification() { return Document::transferStructureDidChangeNotification(); }
    static QString peerStoreFolderName() { return QStringLiteral("peerStore"); }

    // A path that is not an existing folder gives a manager without root and active folder.
    explicit OVFolderManager(const QString &folderPath, QObject *parent = nullptr);
    ~OVFolderManager() override;

    OVFolderTransferPtr rootFolder() const { return m_root; }
    OVFolderTransferPtr activeFolder() const { return m_activeFolder; }
    void setActiveFolder(const OVFolderTransferPtr &folder);
    OVFolderTransferPtr lastModifiedFolder() const { return m_lastModifiedFolder; }
    void setLastModifiedFolder(const OVFolderTransferPtr &folder);
    // Folder ids with a running monitor.
    QStringList watchedFolderIDs() const { return m_monitors.keys(); }

    OVFolderTransferPtr readFolderContentsAtPath(const QString &path);
    static OVFolderTransferPtr findFolderAtFolder(const OVFolderTransferPtr &folder, const QString &folderID);
    void removeDirectoryWatchersForFolderRec(const OVFolderTransferPtr &folder);
    void postTransferDocumentStructureDidChangeNotification();

    // name must be one plain component; the root refuses "peerStore".
    void createFolderInActiveFolderWithName(const QString &name);
    // The root itself is never deleted or renamed.
    void deleteActiveFolder();
    void renameActiveFolderIn(const QString &newName);
    void deleteFileItems(const QList<OVFileItem> &items);
    void copyFileItems(const QList<OVFileItem> &items, const OVFolderTransferPtr &folder);
    // The same copy or move, checked now against the area and run later on any thread: the work
    // holds nothing of the manager, is told each file done, and answers how many could not be
    // copied or moved (a name the folder holds already is never replaced).
    using FileItemsWork = std::function<int(const std::function<void(qint64 done, qint64 all)> &progress)>;
    FileItemsWork fileItemsTransfer(const QList<OVFileItem> &items, const OVFolderTransferPtr &folder, bool move) const;
    // While a hold lives, the folders whose monitors report are only noted; the last hold to go
    // re-reads each of them once (a copy of many files into one folder re-reads it at the end,
    // not after every file), on the main thread's next turn wherever the hold went. A hold
    // outliving the manager does nothing.
    using ReReadHold = std::shared_ptr<void>;
    ReReadHold holdReReads();
    bool isHoldingReReads() const { return m_reReadHolds > 0; }

    // Removes every root entry but "peerStore".
    void clearAll();
    // Removes the root's "peerStore" folder with its content.
    void clearPeerStoreFolder();

    // Whether name may be created or given inside folder: one safe component, and not the
    // reserved name at the root.
    bool isAcceptableName(const QString &name, const OVFolderTransferPtr &folder) const;

Q_SIGNALS:
    void activeFolderChanged(const OVFolderTransferPtr &folder);
    void lastModifiedFolderChanged(const OVFolderTransferPtr &folder);
    // The last hold went and the folders noted under it were re-read.
    void reReadHoldReleased();

private:
    void directoryMonitorDidObserveChange(int monitorId);
    void reReadFolder(const QString &folderID);
    void releaseReReadHold();
    // Whether path is the root or lies in it, outside the reserved folder, links resolved.
    bool isInsideArea(const QString &path) const;
    bool isReservedRootEntry(const QString &path) const;
    QString fileItemPath(const OVFileItem &item) const;
    static void detachSubtree(const OVFolderTransferPtr &folder);

    QString m_rootPath;
    OVFolderTransferPtr m_root;
    OVFolderTransferPtr m_activeFolder;
    OVFolderTransferPtr m_lastModifiedFolder;
    QHash<QString, int> m_monitors;
    int m_reReadHolds = 0;
    QStringList m_pendingReReads;
    OVDirectoryMonitorSet *m_monitorSet = nullptr;
    OVClockTimer *m_notificationTimer = nullptr;
};
