#pragma once

#include <functional>

// What the news and the status messages need from the layers above them (the stored server
// status belongs to the synchronisation run), installed by the app core. Unset hooks do nothing.
struct OVNewsSyncHooks
{
    // Sets the stored server status's count of new news to 0 and publishes it, when the status
    // check is on and a status is stored (any thread).
    std::function<void()> resetNewsTickerNewContent;

    static OVNewsSyncHooks &shared()
    {
        static OVNewsSyncHooks hooks;
        return hooks;
    }
};
