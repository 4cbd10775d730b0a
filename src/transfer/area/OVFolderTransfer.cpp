/*
 * Builds folder nodes and walks the tree they form, upwards for paths and downwards for counts.
 * The accessors of the parent and of the two lists hold the node's lock just long enough to copy
 * the value out, so the recursive walks work on copies and never hold one node's lock while taking
 * another's. Parent and sub-folders are set separately: setSubFolders does not touch the parent of
 * the nodes it is given.
 */
#include "transfer/area/OVFolderTransfer.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

OVFolderTransfer::OVFolderTransfer(const QString &path)
    : m_folderID(path)
    , m_folderName(QFileInfo(path).fileName())
    , m_displayName(m_folderName)
    , m_url(QUrl::fromLocalFile(path))
    , m_path(path)
{
}

QString OVFolderTransfer::relativeFolderPath() const
{
    // The root's own name leads the path: "b" in "a" under a root "Documents" gives
    // "Documents/a/b".
    const OVFolderTransferPtr parent = parentFolderNode();
    if (!parent)
        return m_folderName;
    return parent->relativeFolderPath() + QLatin1Char('/') + m_folderName;
}

QList<qint64> OVFolderTransfer::countItemsInFolderRec() const
{
    qint64 files = fileItems().size();
    qint64 folders = 0;
    for (const OVFolderTransferPtr &sub : subFolderNodes()) {
        // The result is {files, folders, 0, 0}, this folder itself not counted: 2 files here and
        // one sub-folder with 3 files give {5, 1, 0, 0}.
        const QList<qint64> below = sub->countItemsInFolderRec();
        files += below.at(0);
        folders += 1 + below.at(1);
    }
    return {files, folders, 0, 0};
}

std::function<QList<qint64>()> OVFolderTransfer::detachedCount() const
{
    // The lock yields null for a node that no shared pointer owns; the function returned is then
    // empty and must be tested before it is called.
    std::shared_ptr<const OVFolderTransfer> self = weak_from_this().lock();
    if (!self)
        return {};
    return [self] { return self->countItemsInFolderRec(); };
}

OVFolderTransferPtr OVFolderTransfer::parentFolderNode() const
{
    QMutexLocker lock(&m_lock);
    return m_parent;
}

void OVFolderTransfer::setParentFolder(const OVFolderTransferPtr &parent)
{
    QMutexLocker lock(&m_lock);
    m_parent = parent;
}

QList<OVFolder *> OVFolderTransfer::subFolders() const
{
    QList<OVFolder *> folders;
    for (const OVFolderTransferPtr &sub : subFolderNodes())
        folders.append(sub.get());
    return folders;
}

QList<OVFolderTransferPtr> OVFolderTransfer::subFolderNodes() const
{
    QMutexLocker lock(&m_lock);
    return m_subFolders;
}

void OVFolderTransfer::setSubFolders(const QList<OVFolderTransferPtr> &folders)
{
    QMutexLocker lock(&m_lock);
    m_subFolders = folders;
}

QList<OVFileItem> OVFolderTransfer::fileItems() const
{
    QMutexLocker lock(&m_lock);
    return m_items;
}

void OVFolderTransfer::setItems(const QList<OVFileItem> &items)
{
    QMutexLocker lock(&m_lock);
    m_items = items;
}

OVFolderTransferPtr OVFolderTransfer::copy() const
{
    auto node = std::make_shared<OVFolderTransfer>(QString());
    node->m_folderID = m_folderID;
    node->m_folderName = m_folderName;
    node->m_displayName = m_displayName;
    node->m_url = m_url;
    node->m_items = fileItems();
    if (const OVFolderTransferPtr parent = parentFolderNode())
        node->m_parent = parent->copy();
    return node;
}
