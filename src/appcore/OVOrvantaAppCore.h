#pragma once

#include "sync/OVCheckServerChangesScheduler.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class OVAppURLHandler;
class OVBackgroundTask;
class OVPowerManagerDefault;
struct OVNotification;

// The process-wide app core: owns the power manager and the app URL handler, runs start-up
// (configureCore, then startCoreTasks), starts and stops the server-change checks, keeps the
// background refresh task going while the app runs, and reacts to the app's life cycle, to
// synchronisations and to sign-in and sign-out.
class OVOrvantaAppCore : public QObject, public OVCheckServerChangesScheduler
{
    Q_OBJECT
public:
    static OVOrvantaAppCore *shared();
    // Drops the instance with its observers (tests); the next shared() makes a new one.
    static void resetShared();

    OVAppURLHandler *appURLHandler() const { return m_appURLHandler.get(); }
    OVPowerManagerDefault *powerManager() const { return m_powerManager; }
    // The identifier of the app-refresh task.
    QString checkServerChangesTask() const { return m_checkServerChangesTask; }

    // Start-up, once per process: banner, screen kept on, managed configuration (secrets
    // redacted), credentials, folders, object store, modules, last server status, observers;
    // then, once the first screen has painted (OVFirstPaintGate), the background work.
    void configureCore();
    bool isConfigured() const { return m_configured; }
    // Start-up's work that no first screen needs, once: the core tasks, the routine store
    // backup and the app icon, each when its delay has passed. Runs only once configured.
    void startBackgroundWork();
    bool hasStartedBackgroundWork() const { return m_backgroundWorkStarted; }
    void registerNotifications();
    // Server-change checks, priority-synchronisation location, full-text indexing and exactly
    // one device-to-device transfer mode. Runs again at every return to the foreground.
    void startCoreTasks();

    void startCheckingServerChanges();
    void stopCheckingServerChanges();
    void registerCheckServerChangesBackgroundTask();
    void scheduleCheckServerChangesBackgroundTask() override;
    // The launch handler of the refresh task.
    void handleCheckServerChangesBackgroundTask(const std::shared_ptr<OVBackgroundTask> &task);
    // The new-content notification naming the modules with new content (or asking the user to
    // synchronise when there is no list).
    void scheduleServerHasChangesNotificationWithModulesWithServerChangesArray(const std::optional<QStringList> &labels);
    // The labels of the modules with new content in the latest server status, in fixed order.
    static QStringList modulesWithServerChanges();

    void appDidBecomeActiveWithNotification(const OVNotification &notification);
    void appWillEnterForegroundWithNotification(const OVNotification &notification);
    void appDidEnterBackgroundWithNotification(const OVNotification &notification);
    void synchronizationStateChanged(int oldState, int newState);
    void userDidLoginNotificationWithNotification(const OVNotification &notification);
    void userWillLogoutNotificationWithNotification(const OVNotification &notification);
    void userDidLogoutNotificationWithNotification(const OVNotification &notification);

    bool isAppUpdateAvailable() const;
    // The module data a sign-out would lose, or nothing.
    std::optional<QString> moduleDataWarningBeforeSignOut() const;

Q_SIGNALS:
    void coreConfigured();

private:
    OVOrvantaAppCore();
    ~OVOrvantaAppCore() override;
    void applyIdleTimerRule();
    void showUpdateAvailableAlertIfNeeded();
    void checkProvisioningProfile();
    void restartRadioSession();
    void startLocationUpdatesForPrioritySync();
    void addLifecycleObserver(const QString &name, int &token, bool &flag);
    void removeLifecycleObserver(int &token, bool &flag);

    OVPowerManagerDefault *m_powerManager;
    std::unique_ptr<OVAppURLHandler> m_appURLHandler;
    QString m_checkServerChangesTask;
    bool m_configured = false;
    // The update alert waits until no other alert is up (one waiting at a time).
    bool m_updateAlertWaiting = false;
    bool m_backgroundWorkStarted = false;
    bool m_notificationsRegistered = false;
    bool m_backgroundTaskRegistered = false;
    bool m_isAppDidBecomeActiveSet = false;
    bool m_isWillEnterForegroundNotificationSet = false;
    bool m_isDidEnterBackgroundNotificationSet = false;
    int m_didBecomeActiveToken = 0;
    int m_willEnterForegroundToken = 0;
    int m_didEnterBackgroundToken = 0;
};
