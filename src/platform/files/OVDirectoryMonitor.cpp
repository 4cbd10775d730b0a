/*
 * Hands out numbered monitors over one QFileSystemWatcher and keeps them in two hashes that change
 * together, id to path and path to ids. A path is added to the watcher with its first monitor and
 * removed with its last.
 */
#include "platform/files/OVDirectoryMonitor.h"

#include <QFileInfo>

OVDirectoryMonitorSet::OVDirectoryMonitorSet(QObject *parent) : QObject(parent)
{
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &OVDirectoryMonitorSet::folderChanged);
}

int OVDirectoryMonitorSet::startMonitoring(const QString &folderPath)
{
    const QString path = QFileInfo(folderPath).absoluteFilePath();
    if (!m_ids.contains(path) && !m_watcher.addPath(path))
        return 0;
    const int id = ++m_nextId;
    m_paths.insert(id, path);
    m_ids.insert(path, id);
    return id;
}

void OVDirectoryMonitorSet::stopMonitoring(int monitorId)
{
    const auto found = m_paths.constFind(monitorId);
    if (found == m_paths.constEnd())
        return;
    const QString path = *found;
    m_paths.erase(found);
    m_ids.remove(path, monitorId);
    if (!m_ids.contains(path))
        m_watcher.removePath(path);
}

void OVDirectoryMonitorSet::folderChanged(const QString &path)
{
    // A folder that went away is dropped by the watcher; its monitors report once and stay
    // recorded until their owner stops them.
    const QList<int> ids = m_ids.values(path);
    // A slot may stop other monitors while this loop runs, so it goes over a copy of the ids and
    // asks again before each signal.
    for (int id : ids) {
        if (m_paths.contains(id))
            Q_EMIT directoryDidChange(id);
    }
}
