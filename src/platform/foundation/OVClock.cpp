/*
 * Answers the current time from an installed function or the system clock, with one mutex guarding
 * the choice.
 */
#include "platform/foundation/OVClock.h"

#include "platform/foundation/OVClockTimer.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex clockMutex;
std::function<QDateTime()> &source()
{
    static std::function<QDateTime()> s;
    return s;
}
}

QDateTime OVClock::now()
{
    // The source runs with this non-recursive mutex held, so it must not call now() or
    // setTimeSource() itself.
    QMutexLocker lock(&clockMutex);
    if (source())
        return source()().toUTC();
    return QDateTime::currentDateTimeUtc();
}

void OVClock::setTimeSource(std::function<QDateTime()> s)
{
    {
        QMutexLocker lock(&clockMutex);
        source() = std::move(s);
    }
    timeDidChange();
}

void OVClock::timeDidChange()
{
    OVClockTimer::checkAllTimers();
}
