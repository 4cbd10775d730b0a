#pragma once

#include <QDateTime>
#include <functional>

// The time source of timers and time-based decisions, so that tests can set the time instead of
// waiting. Production code asks OVClock::now(); a test installs a fixed or stepped time and, after
// moving it on, calls timeDidChange() so that the clock's timers (OVClockTimer) look again.
namespace OVClock {

QDateTime now(); // UTC
// Installs a time source; an empty function restores the system clock. Counts as a change.
void setTimeSource(std::function<QDateTime()> source);
// Tells the clock's timers that the installed time moved; they fire when their time has come.
void timeDidChange();

}
