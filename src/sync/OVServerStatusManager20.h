#pragma once

#include "platform/foundation/OVError.h"
#include "sync/OVServerStatus.h"

#include <QList>
#include <QObject>
#include <functional>
#include <memory>

class OVBackgroundTask;
class OVCheckServerChangesScheduler;
class OVClockTimer;
class OVOperationQueue;
class OVSynchronizer;

// The second-generation server-change checker: every 60 s (on OVClock) it brings the metadata of
// the main modules and of the status messages up to date (at most three at a time), then rebuilds
// the server status from the modules' badge numbers and the number of new messages; when that
// differs from the stored record it stores it and posts "serverStatusChanged" once. The same
// checks serve the background refresh task.
class OVServerStatusManager20 : public QObject
{
    Q_OBJECT
public:
    // Runs the status-message synchronisation and the module change checks, then calls done.
    using ChangesChecker = std::function<void(std::function<void()> done)>;

    static OVServerStatusManager20 *shared();
    static void resetShared();

    // A module whose changes are checked: its name ("moduleDocumentation", "moduleHome",
    // "moduleBriefing", "moduleEReporting", "moduleWebInterface" fill a count; others are ignored), a new synchronizer
    // for one check, and its badge number once the check ended. The app's root fills them (seams
    // "OVServerStatusManager20::setModules" and "::setStatusMessages"); a check without them
    // rebuilds no record and says so.
    struct ModuleSource
    {
        QString name;
        std::function<std::shared_ptr<OVSynchronizer>()> synchronizer;
        std::function<qint64()> badgeNumber;
    };
    void setModules(const QList<ModuleSource> &modules) { m_modules = modules; }
    void setStatusMessages(std::function<std::shared_ptr<OVSynchronizer>()> synchronizer,
                           std::function<qint64()> countNewMessages)
    {
        m_statusMessagesSynchronizer = std::move(synchronizer);
        m_countNewMessages = std::move(countNewMessages);
    }
    bool hasModules() const { return !m_modules.isEmpty(); }
    bool hasStatusMessages() const { return m_statusMessagesSynchronizer && m_countNewMessages; }
    // A fresh record from the modules' badge numbers and the new messages.
    OVServerStatus serverStatusFromModules() const;

    // Seconds between two checks (60 unless set otherwise).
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

    // The background form of the check: asks every module (one at a time) whether it changed and
    // stops at the first change. The completion hears true at most once, as soon as a module
    // changed, or false once when none did (new status messages alone are no change).
    void checkServerChangesInBackground(std::function<void(bool changed)> completion);
    void cancelAllOperations();

    void setChangesChecker(ChangesChecker checker) { m_checker = std::move(checker); }
    // Hands a valid access token (or an error) to the completion, on any thread. Every check asks
    // first and is skipped when no token comes; by default the authentication controller answers.
    using TokenCompletion = std::function<void(const std::optional<QString> &token, const std::optional<OVError> &error)>;
    using TokenSource = std::function<void(TokenCompletion completion)>;
    void setTokenSource(TokenSource source) { m_tokenSource = std::move(source); }
    void setNetworkPathUsable(std::function<bool()> usable) { m_networkUsable = std::move(usable); }

Q_SIGNALS:
    void serverChangesChecked();
    // The result of a background check run by handleCheckServerChangesBackgroundTask.
    void serverChangesFound(bool changed);

private:
    OVServerStatusManager20();
    void runChecks(std::function<void()> done);
    // Asks for a token and calls next on the GUI thread with whether one came. With
    // droppedByStop an answer that arrives after a stop is dropped (the periodic check); without,
    // next always hears the answer (the background task must end).
    void acquireToken(std::function<void(bool)> next, bool droppedByStop);
    void fetchModules(std::function<void()> done);
    // Rebuilds the record; stores and announces it when it differs from the stored one.
    void publishServerStatus();

    int m_repeatInterval = 60;
    bool m_checking = false;
    OVClockTimer *m_timer = nullptr;
    std::shared_ptr<OVOperationQueue> m_queue;
    QList<ModuleSource> m_modules;
    std::function<std::shared_ptr<OVSynchronizer>()> m_statusMessagesSynchronizer;
    std::function<qint64()> m_countNewMessages;
    ChangesChecker m_checker;
    std::function<bool()> m_networkUsable;
    TokenSource m_tokenSource;
    // Raised by every stop, so a token answer for an abandoned check is dropped.
    quint64 m_checkSerial = 0;
};
