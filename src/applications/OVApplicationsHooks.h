#pragma once

#include <QtGlobal>
#include <functional>
#include <optional>

// What the applications module and its synchronisation need of the stored server status, which
// belongs to the synchronisation run a floor above; installed by the app core. Unset hooks answer
// "no status" and do nothing.
struct OVApplicationsHooks
{
    // The stored status's count of new catalogue content; none without a stored status.
    std::function<std::optional<qint64>()> newContentAppStore;
    // Sets that count to 0 and publishes the status ("serverStatusChanged"); nothing without a
    // stored status. Any thread.
    std::function<void()> resetNewContentAppStore;

    static OVApplicationsHooks &shared()
    {
        static OVApplicationsHooks hooks;
        return hooks;
    }
};
