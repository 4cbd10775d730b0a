#pragma once

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QString>

// Directory monitors over one file-system watcher: each monitor watches the entries of one folder
// (created, removed or renamed; not its sub-folders) until it is stopped. Several monitors may
// watch one folder; each of them reports. Lives on one thread and reports there.
class OVDirectoryMonitorSet : public QObject
{
    Q_OBJECT
public:
    explicit OVDirectoryMonitorSet(QObject *parent = nullptr);

    // A monitor id above 0; 0 when the folder cannot be watched (missing, no descriptors left).
    int startMonitoring(const QString &folderPath);
    void stopMonitoring(int monitorId);
    bool isMonitoring(int monitorId) const { return m_paths.contains(monitorId); }
    int monitorCount() const { return int(m_paths.size()); }

Q_SIGNALS:
    void directoryDidChange(int monitorId);

private:
    void folderChanged(const QString &path);

    QFileSystemWatcher m_watcher;
    QHash<int, QString> m_paths;
    QMultiHash<QString, int> m_ids;
    int m_nextId = 0;
};
