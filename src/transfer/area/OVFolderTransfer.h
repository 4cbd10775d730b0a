#pragma once

#include "transfer/area/OVFileItem.h"
#include "model/OVFolder.h"

#include <QList>
#include <QMutex>
#include <QUrl>

#include <memory>

class OVFolderTransfer;
using OVFolderTransferPtr = std::shared_ptr<OVFolderTransfer>;

// One folder node of the transfer tree. A node holds its parent, so a node a screen kept from
// before a re-read still reaches the root it was read under. Its two lists are only ever
// replaced whole, under the node's lock, so folder rows may count them on another thread.
class OVFolderTransfer : public OVFolder, public std::enable_shared_from_this<OVFolderTransfer>
{
public:
    explicit OVFolderTransfer(const QString &path);

    QString folderID() const override { return m_folderID; }
    QString folderName() const override { return m_folderName; }
    QString displayName() const override { return m_displayName; }
    void setDisplayName(const QString &name) { m_displayName = name; }
    QString relativeFolderPath() const override;
    QList<qint64> countItemsInFolderRec() const override;
    // Holds this node (and through it the nodes it counts) until the count has run.
    std::function<QList<qint64>()> detachedCount() const override;
    std::weak_ptr<const OVFolder> weakReference() const override { return weak_from_this(); }

    const QString &path() const { return m_path; }
    const QUrl &url() const { return m_url; }

    // The shared folder contract's view: plain pointers, valid while this node lives; no
    // object-store items (the files are fileItems()).
    OVFolder *parentFolder() const override { return parentFolderNode().get(); }
    QList<OVFolder *> subFolders() const override;

    OVFolderTransferPtr parentFolderNode() const;
    void setParentFolder(const OVFolderTransferPtr &parent);
    QList<OVFolderTransferPtr> subFolderNodes() const;
    void setSubFolders(const QList<OVFolderTransferPtr> &folders);
    QList<OVFileItem> fileItems() const;
    void setItems(const QList<OVFileItem> &items);

    // Same id, names, URL, items and a copy of the parent chain; no path and no sub-folders.
    OVFolderTransferPtr copy() const;

private:
    QString m_folderID;
    QString m_folderName;
    QString m_displayName;
    QUrl m_url;
    QString m_path;
    mutable QMutex m_lock;
    OVFolderTransferPtr m_parent;
    QList<OVFolderTransferPtr> m_subFolders;
    QList<OVFileItem> m_items;
};
