#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

// A single-shot timer measured on OVClock: it fires once OVClock::now() has reached the time it
// was started for. With the system clock it is an ordinary timer; with a test's time source it
// fires as soon as the test moves the time past its deadline (OVClock::timeDidChange), so a
// test of a 30 s wait does not wait 30 s.
//
// Lives on the thread that made it (the GUI thread for every user so far); timeout() is emitted
// there. Stopping or destroying it before it fires means it never fires.
class OVClockTimer : public QObject
{
    Q_OBJECT
public:
    explicit OVClockTimer(QObject *parent = nullptr);
    ~OVClockTimer() override;

    void start(qint64 milliseconds);
    void stop();
    bool isActive() const { return m_deadline.isValid(); }
    QDateTime deadline() const { return m_deadline; }

    // Fires every timer whose deadline has come (called by OVClock::timeDidChange, any thread).
    static void checkAllTimers();

Q_SIGNALS:
    void timeout();

private:
    void check();
    void arm();

    QDateTime m_deadline;
    QTimer m_timer;
};
