#pragma once

#include <QDateTime>
#include <functional>

// The time source of timers and time-based decisions, so that tests can set the time instead of
// waiting. Production code asks OVClock::now(); a test installs a fixed or stepped time.
namespace OVClock {

QDateTime now(); // UTC
// Installs a time source; an empty function restores the system clock.
void setTimeSource(std::function<QDateTime()> source);

}
