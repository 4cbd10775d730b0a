#include "platform/foundation/OVClockTimer.h"

#include "platform/foundation/OVClock.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <algorithm>

namespace {
QMutex OVClockTimerMutex;
QSet<OVClockTimer *> &OVClockTimerRegistry()
{
    static QSet<OVClockTimer *> timers;
    return timers;
}
}

OVClockTimer::OVClockTimer(QObject *parent) : QObject(parent)
{
    // A child, so that moving this timer to another thread moves the timer it runs on.
    m_timer.setParent(this);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &OVClockTimer::check);
    QMutexLocker lock(&OVClockTimerMutex);
    OVClockTimerRegistry().insert(this);
}

OVClockTimer::~OVClockTimer()
{
    QMutexLocker lock(&OVClockTimerMutex);
    OVClockTimerRegistry().remove(this);
}

void OVClockTimer::start(qint64 milliseconds)
{
    m_deadline = OVClock::now().addMSecs(std::max<qint64>(milliseconds, 0));
    arm();
}

void OVClockTimer::stop()
{
    m_deadline = QDateTime();
    m_timer.stop();
}

void OVClockTimer::arm()
{
    // A test's clock may stand still: the real timer then only comes back to look again.
    const qint64 wait = std::clamp<qint64>(OVClock::now().msecsTo(m_deadline), 0, 24LL * 3600 * 1000);
    m_timer.start(static_cast<int>(wait));
}

void OVClockTimer::check()
{
    if (!m_deadline.isValid())
        return;
    if (OVClock::now() < m_deadline) {
        arm();
        return;
    }
    m_deadline = QDateTime();
    m_timer.stop();
    Q_EMIT timeout();
}

void OVClockTimer::checkAllTimers()
{
    QMutexLocker lock(&OVClockTimerMutex);
    for (OVClockTimer *timer : std::as_const(OVClockTimerRegistry()))
        QMetaObject::invokeMethod(timer, &OVClockTimer::check, Qt::QueuedConnection);
}
