/*
 * Mirrors a directory tree in memory as linked folder nodes and keeps it current by replacing
 * whole subtrees. The operations that create, rename, copy, move or delete change only the disk. A
 * monitor's report then leads to reReadFolder, which puts a freshly read node in place of the old
 * one, moves the active folder along if it was inside, and restarts the delay before the
 * notification. The folder ID links a node, its monitor and a noted re-read. While holds are
 * counted, reports are only gathered, and the release of the last hold works them off.
 */
#include "transfer/area/OVFolderManager.h"

#include "platform/files/OVDirectoryMonitor.h"
#include "platform/files/OVFileCopy.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/foundation/OVClockTimer.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/logging/OVLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace {
// Empty parts are skipped, so "a//b/" gives two components and an empty path gives none.
QStringList OVFolderManagerComponents(const QString &relativePath)
{
    return relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// Removes a file, a link (never followed) or a folder with its content.
bool OVFolderManagerRemoveEntry(const QFileInfo &entry)
{
    // isDir() follows links and is true for a link to a folder. The second test sends such a link
    // to QFile::remove, which takes away the link and leaves its target alone.
    if (entry.isDir() && !entry.isSymLink())
        return QDir(entry.absoluteFilePath()).removeRecursively();
    return QFile::remove(entry.absoluteFilePath());
}
}

OVFolderManager::OVFolderManager(const QString &folderPath, QObject *parent)
    : QObject(parent)
    , m_rootPath(QFileInfo(folderPath).absoluteFilePath())
    , m_monitorSet(new OVDirectoryMonitorSet(this))
    , m_notificationTimer(new OVClockTimer(this))
{
    // Both connections come before the first read, because that read already starts monitors.
    connect(m_monitorSet, &OVDirectoryMonitorSet::directoryDidChange, this,
            &OVFolderManager::directoryMonitorDidObserveChange);
    connect(m_notificationTimer, &OVClockTimer::timeout, this,
            &OVFolderManager::postTransferDocumentStructureDidChangeNotification);
    if (folderPath.isEmpty())
        return;
    m_root = readFolderContentsAtPath(m_rootPath);
    // Assigned directly, not through setActiveFolder: nobody can be connected to the signal during
    // construction.
    m_activeFolder = m_root;
}

OVFolderManager::~OVFolderManager()
{
    // Parent and child nodes hold each other, so letting go of m_root alone would leave the tree
    // in memory.
    detachSubtree(m_root);
}

void OVFolderManager::setActiveFolder(const OVFolderTransferPtr &folder)
{
    // There is no comparison with the current folder: setting the same one again emits the signal
    // again, and null is accepted.
    m_activeFolder = folder;
    Q_EMIT activeFolderChanged(folder);
}

void OVFolderManager::setLastModifiedFolder(const OVFolderTransferPtr &folder)
{
    m_lastModifiedFolder = folder;
    Q_EMIT lastModifiedFolderChanged(folder);
}

// Builds the node of one folder and, by recursion, those below it, asking for a monitor for each.
// The parent of an inner node is set here; that of the outermost node is left to the caller. A
// missing path or a plain file gives null.
OVFolderTransferPtr OVFolderManager::readFolderContentsAtPath(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isDir())
        return nullptr;
    auto node = std::make_shared<OVFolderTransfer>(info.absoluteFilePath());
    const bool isRoot = node->path() == m_rootPath;
    QList<OVFolderTransferPtr> folders;
    QList<OVFileItem> items;
    const QDir dir(node->path());
    // Hidden folders do come into the tree, whereas files with a leading dot are dropped below.
    // QDir::System also lists broken links, which become items without attributes.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        const QString entryPath = entry.absoluteFilePath();
        if (entry.isDir()) {
            // Only the root's own store folder is reserved; a link to a folder is not followed
            // into the tree, where it could loop or lead outside the area.
            if ((isRoot && name == peerStoreFolderName()) || entry.isSymLink())
                continue;
            if (OVFolderTransferPtr sub = readFolderContentsAtPath(entryPath)) {
                sub->setParentFolder(node);
                folders.append(sub);
            }
        } else if (!name.startsWith(QLatin1Char('.'))) {
            items.append(OVFileItem(entry));
        }
    }
    node->setSubFolders(folders);
    node->setItems(items);
    // An ID of 0 means no monitor, which is also what value() gives for an unknown folder. A
    // monitor left from an earlier read is stopped first, since insert() would overwrite its ID
    // and nothing could stop it afterwards.
    if (const int previous = m_monitors.value(node->folderID()))
        m_monitorSet->stopMonitoring(previous);
    if (const int id = m_monitorSet->startMonitoring(node->path()))
        m_monitors.insert(node->folderID(), id);
    else
        OVLog::info(QStringLiteral("Transfer area: cannot watch %1").arg(node->folderName()));
    return node;
}

OVFolderTransferPtr OVFolderManager::findFolderAtFolder(const OVFolderTransferPtr &folder, const QString &folderID)
{
    if (!folder)
        return nullptr;
    if (folder->folderID() == folderID)
        return folder;
    for (const OVFolderTransferPtr &sub : folder->subFolderNodes()) {
        if (OVFolderTransferPtr found = findFolderAtFolder(sub, folderID))
            return found;
    }
    return nullptr;
}

void OVFolderManager::removeDirectoryWatchersForFolderRec(const OVFolderTransferPtr &folder)
{
    if (!folder)
        return;
    // take() forgets the entry as it returns it, so a second call for the same folder finds 0 and
    // stops nothing.
    if (const int id = m_monitors.take(folder->folderID()))
        m_monitorSet->stopMonitoring(id);
    for (const OVFolderTransferPtr &sub : folder->subFolderNodes())
        removeDirectoryWatchersForFolderRec(sub);
}

void OVFolderManager::detachSubtree(const OVFolderTransferPtr &folder)
{
    // Children point at their parent; a replaced node lets go of its children so the two do not
    // keep each other alive. Nodes a screen still holds keep their parent chain.
    if (!folder)
        return;
    // Kept in a local list, because the next line empties the node's own and the recursion still
    // needs the children.
    const QList<OVFolderTransferPtr> subs = folder->subFolderNodes();
    folder->setSubFolders({});
    for (const OVFolderTransferPtr &sub : subs)
        detachSubtree(sub);
}

void OVFolderManager::directoryMonitorDidObserveChange(int monitorId)
{
    QString folderID;
    // The hash is keyed by folder ID, so the monitor is searched by value. A late report from a
    // monitor already stopped and forgotten matches no folder and ends below.
    for (auto it = m_monitors.constBegin(); it != m_monitors.constEnd(); ++it) {
        if (it.value() == monitorId)
            folderID = it.key();
    }
    if (folderID.isEmpty())
        return;
    // The ID is noted and not the node, which may be replaced before the release; reReadFolder
    // looks the ID up anew.
    if (m_reReadHolds > 0) {
        if (!m_pendingReReads.contains(folderID))
            m_pendingReReads.append(folderID);
        return;
    }
    reReadFolder(folderID);
}

OVFolderManager::ReReadHold OVFolderManager::holdReReads()
{
    // Each call counts as one hold, while copies of the returned pointer share it. That pointer is
    // null and carries only its deleter, which shared_ptr runs when the last copy goes.
    ++m_reReadHolds;
    const QPointer<OVFolderManager> self(this);
    // A hold may go on a worker with the work that carried it: the release runs on the main thread.
    return ReReadHold(nullptr, [self](void *) {
        if (QCoreApplication::closingDown())
            return;
        // self is tested only inside the queued block, on the manager's own thread; tested on a
        // worker, it could be deleted right after the test.
        OVDispatch::async([self] {
            if (self)
                self->releaseReReadHold();
        });
    });
}

void OVFolderManager::releaseReReadHold()
{
    // With two holds, the first release goes from 2 to 1 and returns; the second reaches 0 and
    // carries on.
    if (m_reReadHolds <= 0 || --m_reReadHolds > 0)
        return;
    // Outer folders first: a folder re-read with its parent is not read again.
    QStringList pending = std::exchange(m_pendingReReads, {});
    // The IDs are compared as paths, and an outer path is shorter than one inside it. With
    // "/t/a/b", "/t/c" and "/t/a" noted, "/t/a/b" comes last and is skipped, so two reads do for
    // three reports.
    std::sort(pending.begin(), pending.end(), [](const QString &a, const QString &b) { return a.size() < b.size(); });
    QStringList reRead;
    for (const QString &folderID : std::as_const(pending)) {
        const bool below = std::any_of(reRead.cbegin(), reRead.cend(),
                                       [&](const QString &outer) { return OVSafePath::isInside(outer, folderID); });
        if (!below) {
            reReadFolder(folderID);
            reRead.append(folderID);
        }
    }
    // Goes out even when no folder was noted.
    Q_EMIT reReadHoldReleased();
}

// Replaces the node with this ID, and everything below it, by one read anew. An ID that has left
// the tree in the meantime is ignored.
void OVFolderManager::reReadFolder(const QString &folderID)
{
    const OVFolderTransferPtr old = findFolderAtFolder(m_root, folderID);
    if (!old)
        return;
    // Must come before the new read: both subtrees use the same folder IDs, so clearing afterwards
    // would stop the monitors just started. It also reaches subfolders that are gone from the
    // disk, which the new read no longer visits.
    removeDirectoryWatchersForFolderRec(old);
    // A folder that no longer exists keeps its old node here and leaves the tree when its parent
    // is re-read. The notification is still scheduled.
    if (QFileInfo(old->path()).isDir()) {
        const OVFolderTransferPtr fresh = readFolderContentsAtPath(old->path());
        const OVFolderTransferPtr parent = old->parentFolderNode();
        fresh->setParentFolder(parent);
        if (parent) {
            // The fresh node goes to the end of the list: re-reading a in "a, b, c" passes on "b,
            // c, a".
            QList<OVFolderTransferPtr> siblings = parent->subFolderNodes();
            siblings.removeAll(old);
            siblings.append(fresh);
            parent->setSubFolders(siblings);
        } else {
            m_root = fresh;
        }
        detachSubtree(old);
        // A screen inside the changed folder moves up to it: compared by path components, so
        // "Manuals2" is not inside "Manuals".
        const OVFolderTransferPtr active = activeFolder();
        const QStringList freshParts = OVFolderManagerComponents(fresh->relativeFolderPath());
        const QStringList activeParts = active ? OVFolderManagerComponents(active->relativeFolderPath()) : QStringList();
        // With "Manuals" re-read, an active "Manuals/A" has the same first component, so "Manuals"
        // becomes active; an active "Other" stays. The changed folder itself matches too, as it
        // must, because its old node is no longer part of the tree.
        if (!active || (activeParts.size() >= freshParts.size() && activeParts.mid(0, freshParts.size()) == freshParts))
            setActiveFolder(fresh);
        setLastModifiedFolder(fresh);
    }
    // Each re-read starts the wait again: re-reads at 0, 200 and 400 ms lead to one notification
    // at about 900 ms.
    m_notificationTimer->stop();
    m_notificationTimer->start(notificationDelayMs);
}

void OVFolderManager::postTransferDocumentStructureDidChangeNotification()
{
    OVNotificationCenter::defaultCenter()->postNotification(structureDidChangeNotification());
}

bool OVFolderManager::isAcceptableName(const QString &name, const OVFolderTransferPtr &folder) const
{
    // childPath answers an empty path for a name it refuses. The reserved name is refused directly
    // in the root only; deeper down it is an ordinary name.
    if (!folder || OVSafePath::childPath(folder->path(), name).isEmpty())
        return false;
    return !(folder->path() == m_rootPath && name == peerStoreFolderName());
}

bool OVFolderManager::isReservedRootEntry(const QString &path) const
{
    const QString reserved = QDir(m_rootPath).filePath(peerStoreFolderName());
    return OVSafePath::isInside(reserved, path);
}

bool OVFolderManager::isInsideArea(const QString &path) const
{
    // An empty root path contains nothing, so a manager made without a path refuses its operations
    // here.
    return !m_rootPath.isEmpty() && OVSafePath::isInside(m_rootPath, path) && !isReservedRootEntry(path);
}

void OVFolderManager::createFolderInActiveFolderWithName(const QString &name)
{
    const OVFolderTransferPtr active = activeFolder();
    // isAcceptableName answers false for a null folder, so it has to stand before active->path()
    // is used.
    if (!isAcceptableName(name, active) || !isInsideArea(active->path())) {
        OVLog::info(QStringLiteral("Transfer area: refused the folder name %1").arg(name));
        return;
    }
    if (!QDir(active->path()).mkdir(name))
        OVLog::info(QStringLiteral("Transfer area: could not create the folder %1").arg(name));
}

void OVFolderManager::deleteActiveFolder()
{
    const OVFolderTransferPtr active = activeFolder();
    // isInsideArea accepts the root as well, hence the separate comparison. Once the parent is
    // re-read after the deletion, reReadFolder makes it the active folder.
    if (!active || active->path() == m_rootPath || !isInsideArea(active->path()))
        return;
    if (!OVFolderManagerRemoveEntry(QFileInfo(active->path())))
        OVLog::info(QStringLiteral("Transfer area: could not delete the folder %1").arg(active->folderName()));
}

void OVFolderManager::renameActiveFolderIn(const QString &newName)
{
    const OVFolderTransferPtr active = activeFolder();
    const OVFolderTransferPtr parent = active ? active->parentFolderNode() : nullptr;
    // The new name is judged against the parent, since that is where the renamed folder will
    // stand.
    if (!parent || active->path() == m_rootPath || !isInsideArea(active->path()) || !isAcceptableName(newName, parent)) {
        OVLog::info(QStringLiteral("Transfer area: refused to rename a folder to %1").arg(newName));
        return;
    }
    const QString target = QDir(parent->path()).filePath(newName);
    // rename() would replace an empty folder of that name; a taken name is left alone.
    if (QFileInfo::exists(target) || !QDir().rename(active->path(), target))
        OVLog::info(QStringLiteral("Transfer area: could not rename %1 to %2").arg(active->folderName(), newName));
}

// Gives the item's local path, or an empty string as refusal: for a URL that is not a local file,
// a path outside the area or in the reserved folder, and the root itself.
QString OVFolderManager::fileItemPath(const OVFileItem &item) const
{
    const QString path = item.url().toLocalFile();
    if (path.isEmpty() || !isInsideArea(path) || QFileInfo(path).absoluteFilePath() == m_rootPath)
        return QString();
    return path;
}

void OVFolderManager::deleteFileItems(const QList<OVFileItem> &items)
{
    for (const OVFileItem &item : items) {
        const QString path = fileItemPath(item);
        const QFileInfo info(path);
        // A real folder is refused here, while a link to a folder is removed as a link.
        if (path.isEmpty() || (info.isDir() && !info.isSymLink()) || !QFile::remove(path))
            OVLog::info(QStringLiteral("Transfer area: could not delete %1").arg(item.name()));
    }
}

OVFolderManager::FileItemsWork OVFolderManager::fileItemsTransfer(const QList<OVFileItem> &items, const OVFolderTransferPtr &folder,
                                                                   bool move) const
{
    // Each item's source and target, or empty ones for an item that may not go there.
    QList<QPair<QString, QString>> plan;
    const bool intoArea = folder && isInsideArea(folder->path());
    for (const OVFileItem &item : items) {
        const QString source = intoArea ? fileItemPath(item) : QString();
        const QString target = source.isEmpty() ? QString() : OVSafePath::childPath(folder->path(), item.name());
        // A refused item keeps its place in the plan with empty paths, so it still counts as
        // failed and in the total: three items with one refused give a total of 3 and at least 1
        // failure.
        plan.append({target.isEmpty() ? QString() : source, target});
        if (target.isEmpty())
            OVLog::info(QStringLiteral("Transfer area: could not %1 %2").arg(move ? QStringLiteral("move") : QStringLiteral("copy"), item.name()));
    }
    return [plan, move](const std::function<void(qint64, qint64)> &progress) {
        int failed = 0;
        qint64 done = 0;
        for (const auto &[source, target] : plan) {
            bool ok = false;
            if (!target.isEmpty()) {
                const QFileInfo existing(target);
                // exists() follows links and is false for a broken one; isSymLink() makes sure
                // that such a name counts as taken too.
                if (!existing.exists() && !existing.isSymLink())
                    ok = move ? QFile::rename(source, target) : OVFileCopy::copyWithoutReplacing(source, target);
                if (!ok)
                    OVLog::info(QStringLiteral("Transfer area: could not %1 %2").arg(move ? QStringLiteral("move") : QStringLiteral("copy"),
                                                                                     QFileInfo(source).fileName()));
            }
            failed += ok ? 0 : 1;
            // done also counts the items that failed, so the last call reports done equal to the
            // total.
            if (progress)
                progress(++done, plan.size());
        }
        return failed;
    };
}

void OVFolderManager::copyFileItems(const QList<OVFileItem> &items, const OVFolderTransferPtr &folder)
{
    // Runs the work at once on the calling thread; the empty braces mean no progress function, and
    // the number of failures is dropped.
    fileItemsTransfer(items, folder, false)({});
}

void OVFolderManager::clearAll()
{
    if (m_rootPath.isEmpty() || !QFileInfo(m_rootPath).isDir())
        return;
    const QDir root(m_rootPath);
    // The whole listing is read before the first removal, so deleting does not disturb the loop.
    // The flags include hidden entries, so dot files that the tree leaves out are removed too.
    for (const QFileInfo &entry : root.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry.fileName() == peerStoreFolderName())
            continue;
        if (!OVFolderManagerRemoveEntry(entry))
            OVLog::info(QStringLiteral("Transfer area: could not remove %1").arg(entry.fileName()));
    }
}

void OVFolderManager::clearPeerStoreFolder()
{
    if (m_rootPath.isEmpty())
        return;
    const QFileInfo reserved(QDir(m_rootPath).filePath(peerStoreFolderName()));
    // The link test also catches a broken link of that name, for which exists() is false. With
    // nothing there, nothing is removed or logged.
    if ((reserved.exists() || reserved.isSymLink()) && !OVFolderManagerRemoveEntry(reserved))
        OVLog::info(QStringLiteral("Transfer area: could not remove the store folder"));
}
