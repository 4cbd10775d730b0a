#pragma once

#include <QObject>
#include <functional>
#include <memory>

class OVBackgroundTask;
class OVCheckServerChangesScheduler;
class QTimer;

// The second-generation server-change checker: a repeating timer that runs the change checks,
// and the same checks for the background refresh task.
class OVServerStatusManager20 : public QObject
{
    Q_OBJECT
public:
    // Runs the status-message synchronisation and the module change checks, then calls done.
    using ChangesChecker = std::function<void(std::function<void()> done)>;

    static OVServerStatusManager20 *shared();
    static void resetShared();

    // Seconds between two checks (600 unless the server status asks otherwise).
    int repeatInterval() const { return m_repeatInterval; }
    void setRepeatInterval(int seconds) { m_repeatInterval = std::max(1, seconds); }

    void startServerChangesChecker();
    void stopServerChangesChecker();
    bool isServerChangesCheckerRunning() const;
    bool isChecking() const { return m_checking; }

    // Runs the checks when the network is usable, then completes the task and has the
    // scheduler schedule the next refresh; without a usable network it does both at once. The
    // scheduler must outlive the run (the app core lives as long as the app).
    void handleCheckServerChangesBackgroundTask(const std::shared_ptr<OVBackgroundTask> &task,
                                                OVCheckServerChangesScheduler *scheduler);

    void setChangesChecker(ChangesChecker checker) { m_checker = std::move(checker); }
    void setNetworkPathUsable(std::function<bool()> usable) { m_networkUsable = std::move(usable); }

Q_SIGNALS:
    void serverChangesChecked();

private:
    OVServerStatusManager20();
    void runChecks(std::function<void()> done);

    int m_repeatInterval = 600;
    bool m_checking = false;
    QTimer *m_timer = nullptr;
    ChangesChecker m_checker;
    std::function<bool()> m_networkUsable;
};
