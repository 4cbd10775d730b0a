#pragma once

#include <QObject>
#include <QTimer>

#include <atomic>
#include <mutex>

class QNetworkInformation;

// The machine's network path. Follows QNetworkInformation where a backend reports reachability;
// otherwise the path is satisfied while the machine has a default route, re-read every few seconds.
// Lives on the GUI thread; currentPath() may be read from any thread.
class OVNetworkPathMonitor : public QObject
{
    Q_OBJECT
public:
    struct Path
    {
        bool satisfied = false;
        bool cellular = false;
        bool operator==(const Path &other) const = default;
    };

    static OVNetworkPathMonitor *shared();

    Path currentPath() const;
    // Takes a path as the system reports it and tells the observers. The monitor calls it itself;
    // it is public so that a path can be delivered where the system offers none (tests, tools).
    void updatePath(const Path &path);
    // Whether the system's reports reach the path (on by default). Tests that deliver the path
    // themselves turn it off, so a route poll cannot undo a path they set.
    void setFollowsSystem(bool follows);

    // Whether /proc/net/route (in the given text) lists a default route.
    static bool hasDefaultRoute(const QByteArray &routeTable);

Q_SIGNALS:
    // Every update, also one that does not change the path.
    void pathUpdated(OVNetworkPathMonitor::Path path);

private:
    OVNetworkPathMonitor();
    void start();
    Path readSystemPath() const;

    mutable std::mutex m_mutex;
    Path m_path;
    std::atomic_bool m_followsSystem{true};
    QNetworkInformation *m_information = nullptr;
    QTimer m_routePoll;
};

Q_DECLARE_METATYPE(OVNetworkPathMonitor::Path)
