#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class OVRefreshControl;
class OVSynchronizeModule;

// What a list screen's pull-to-refresh does for one module: the pull starts a run of that module
// alone (ovSynchronizeOnPull: a login first when signed out), the refresh control follows the runs
// and ends with them. The seams are read at each use, so a seam filled later counts; without the
// run's start the refresh just ends. Main thread.
class OVPullSynchronization : public QObject
{
    Q_OBJECT
public:
    using Synchronization = std::function<OVSynchronizeModule *()>;
    using SynchronizeModules = std::function<void(const QStringList &)>;

    // The seams must outlive the object (they are the module's hook table's members); their names
    // are what a road that finds one empty reports.
    struct Seams
    {
        const Synchronization &synchronization;
        const char *synchronizationName;
        const SynchronizeModules &synchronizeModules;
        const char *synchronizeModulesName;
    };
    OVPullSynchronization(QObject *screen, OVRefreshControl *refresh, const Seams &seams, QString moduleClass);

    OVSynchronizeModule *synchronization() const;
    // Called with each state the refresh control is brought to (whether a run is under way).
    void setFollowed(std::function<void(bool synchronizing)> followed) { m_followed = std::move(followed); }
    // Follows the run's start (started, else the refresh control is updated) and its end.
    void followRuns(std::function<void()> started = {});

    void begin();
    void execute();
    void end();
    void update(bool restart);

private:
    QObject *m_screen;
    OVRefreshControl *m_refresh;
    Seams m_seams;
    QString m_moduleClass;
    std::function<void(bool)> m_followed;
};
