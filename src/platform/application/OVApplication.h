#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>

class OVBatteryStateSource;

// The application object as the app's logic sees it: its life-cycle state with the notifications
// of each change, the screen idle timer, the icon badge number, background tasks and the battery
// state. The life cycle follows QGuiApplication's state changes: a desktop app is "in the
// background" while all its windows are hidden or minimised. There is no background execution on
// this platform: background tasks are kept as records so that the code that begins and ends them
// behaves as it would elsewhere, and they never expire.
class OVApplication : public QObject
{
    Q_OBJECT
public:
    enum class State { Active = 0, Inactive = 1, Background = 2 };
    enum class BatteryState { Unknown = 0, Unplugged = 1, Charging = 2, Full = 3 };
    using BackgroundTaskIdentifier = qint64;
    static constexpr BackgroundTaskIdentifier invalidBackgroundTaskIdentifier = 0;

    // Notification names posted on the default notification centre (no object, no user info).
    static QString didBecomeActiveNotification() { return QStringLiteral("OVApplicationDidBecomeActiveNotification"); }
    static QString willResignActiveNotification() { return QStringLiteral("OVApplicationWillResignActiveNotification"); }
    static QString didEnterBackgroundNotification() { return QStringLiteral("OVApplicationDidEnterBackgroundNotification"); }
    static QString willEnterForegroundNotification() { return QStringLiteral("OVApplicationWillEnterForegroundNotification"); }
    // Posted once when the app is about to quit (the event loop's last turn).
    static QString willTerminateNotification() { return QStringLiteral("OVApplicationWillTerminateNotification"); }
    static QString batteryStateDidChangeNotification() { return QStringLiteral("OVApplicationBatteryStateDidChangeNotification"); }

    static OVApplication *sharedApplication();
    // Drops the shared instance (tests); the next call makes a new one.
    static void resetSharedApplication();

    State applicationState() const { return m_state; }
    // Moves the life cycle to the state and posts the notifications of the way there
    // (background -> active passes through will-enter-foreground; active -> background through
    // will-resign-active). Called for every QGuiApplication state change; tests call it directly.
    void setApplicationState(State state);

    // The screen may dim and lock while this is false. Disabling inhibits the desktop's screen
    // saver over D-Bus where a session offers one; the state is kept in any case.
    bool isIdleTimerDisabled() const { return m_idleTimerDisabled; }
    void setIdleTimerDisabled(bool disabled);

    int applicationIconBadgeNumber() const { return m_badgeNumber; }
    void setApplicationIconBadgeNumber(int number);

    BackgroundTaskIdentifier beginBackgroundTask(const QString &name, std::function<void()> expirationHandler);
    void endBackgroundTask(BackgroundTaskIdentifier identifier);
    // Names of the background tasks begun and not yet ended.
    QStringList runningBackgroundTaskNames() const;
    // Runs and ends a task as the platform would at expiry (tests; never called by itself here).
    void expireBackgroundTask(BackgroundTaskIdentifier identifier);

    // From the battery source: UPower on the system bus when it runs (watched, so every change
    // of the charger is seen), otherwise unknown until a source is set.
    BatteryState batteryState() const { return m_batteryState; }
    // Sets the state and posts the battery notification when it changed.
    void setBatteryState(BatteryState state);
    // Takes the source's state now and follows its changes from then on; null follows none.
    void setBatteryStateSource(std::unique_ptr<OVBatteryStateSource> source);
    OVBatteryStateSource *batteryStateSource() const { return m_batterySource.get(); }

Q_SIGNALS:
    void applicationStateChanged(OVApplication::State state);
    void idleTimerDisabledChanged(bool disabled);
    void applicationIconBadgeNumberChanged(int number);

private:
    OVApplication();
    ~OVApplication() override;
    void post(const QString &name);
    void updateScreenSaverInhibition();

    State m_state = State::Inactive;
    bool m_seenFirstState = false;
    bool m_idleTimerDisabled = false;
    quint32 m_inhibitCookie = 0;
    int m_badgeNumber = 0;
    BatteryState m_batteryState = BatteryState::Unknown;
    std::unique_ptr<OVBatteryStateSource> m_batterySource;
    struct Task
    {
        QString name;
        std::function<void()> expirationHandler;
    };
    std::map<BackgroundTaskIdentifier, Task> m_tasks;
    BackgroundTaskIdentifier m_nextTask = 1;
};
