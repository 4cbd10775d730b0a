#pragma once

#include <QObject>

class OVClockTimer;

// A small task with a repeating timer: at every tick it asks canPerformTask() and, when that
// answers true, calls startTask(). Subclasses decide both. The timer is measured on OVClock, so a
// test moves time instead of waiting; it stops with the task.
//
// Lives on the thread that made it (the GUI thread): ticks, checks and starts run there.
class OVAutomatedTask : public QObject
{
    Q_OBJECT
public:
    explicit OVAutomatedTask(QObject *parent = nullptr);
    ~OVAutomatedTask() override;

    // Seconds between two ticks (the field keeps the spelling the rest of the system knows).
    double repeatInteval() const { return m_repeatInteval; }
    void setRepeatInteval(double seconds) { m_repeatInteval = seconds; }

    virtual void startTimer();
    virtual void stopTimer();
    bool isTimerRunning() const;
    virtual bool canPerformTask();
    virtual void startTask() {}

    // One tick: checks and, when allowed, starts.
    void tick();

private:
    double m_repeatInteval = 2.0;
    OVClockTimer *m_timer = nullptr;
};
