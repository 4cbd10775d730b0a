#pragma once

#include <functional>

class QNetworkReply;

// Waiting in tests without fixed sleeps: the calling thread's events are processed while
// waiting, so queued signals and replies arrive.
namespace TestWait {

// True once the condition holds; false when the time ran out first.
bool until(const std::function<bool()> &condition, int timeoutMs = 5000);
// Processes the calling thread's events for the whole time, for work that should not happen.
void processEventsFor(int milliseconds);
// True once the reply has finished.
bool forReply(QNetworkReply *reply, int timeoutMs = 10000);

}
