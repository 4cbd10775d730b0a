#pragma once

#include <QObject>

class OVClockTimer;

// The automated task kept for the loadsheet of the active briefing. Every 2 s of the app's clock
// (OVClock, so tests move it) while started, it checks its condition: the preference
// syncBriefingLoadsheet on, not running yet, and an active briefing (ActiveMaster or ActiveNotMaster) in the main
// context; when that holds it starts, which only marks it running (no loadsheet data is moved).
// It never clears the flag itself, so it starts at most once. Lives on the main thread.
class OVLoadsheetAutomatedSync : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 repeatIntervalMs = 2000;

    explicit OVLoadsheetAutomatedSync(QObject *parent = nullptr);
    ~OVLoadsheetAutomatedSync() override;

    bool isRunning() const { return m_running; }
    void setIsRunning(bool running) { m_running = running; }

    bool canPerformTask() const;
    void startTask();

    // The repeating check on the clock.
    void start();
    void stop();
    bool isStarted() const;

Q_SIGNALS:
    void taskStarted();

private:
    void tick();

    OVClockTimer *m_timer = nullptr;
    bool m_running = false;
};
