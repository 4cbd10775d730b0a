#include "sync/OVAutomatedTask.h"

#include "platform/foundation/OVClockTimer.h"

OVAutomatedTask::OVAutomatedTask(QObject *parent)
    : QObject(parent)
{
}

OVAutomatedTask::~OVAutomatedTask() = default;

void OVAutomatedTask::startTimer()
{
    stopTimer();
    // A child: destroying the task destroys its timer, so no tick reaches a task that is gone.
    m_timer = new OVClockTimer(this);
    connect(m_timer, &OVClockTimer::timeout, this, [this] {
        // Re-armed first, so that a task started by this tick keeps its rhythm.
        m_timer->start(static_cast<qint64>(m_repeatInteval * 1000));
        tick();
    });
    m_timer->start(static_cast<qint64>(m_repeatInteval * 1000));
}

void OVAutomatedTask::stopTimer()
{
    if (!m_timer)
        return;
    m_timer->stop();
    m_timer->deleteLater();
    m_timer = nullptr;
}

bool OVAutomatedTask::isTimerRunning() const
{
    return m_timer && m_timer->isActive();
}

bool OVAutomatedTask::canPerformTask()
{
    return true;
}

void OVAutomatedTask::tick()
{
    if (canPerformTask())
        startTask();
}
