#pragma once

#include "news/OVStatusMessage.h"
#include "platform/foundation/OVSeams.h"

#include <QList>
#include <functional>
#include <optional>

// What the news and the status messages need from the layers above them (the stored server
// status belongs to the synchronisation run), installed by the app core. Unset hooks do nothing.
struct OVNewsSyncHooks
{
    // Sets the stored server status's count of new news to 0 and publishes it, when the status
    // check is on and a status is stored (any thread).
    std::function<void()> resetNewsTickerNewContent;
    // The status messages of the stored server status; none without a stored status.
    std::function<std::optional<QList<OVStatusMessage>>()> lastStatusMessages;

    static OVNewsSyncHooks &shared()
    {
        static OVNewsSyncHooks hooks;
        return hooks;
    }
};

// Each member is a seam the app's root must fill (OVAppRoot::emptySeams()).
OV_SEAM_TABLE(OVNewsSyncHooks, OVNewsSyncHooks::shared(), resetNewsTickerNewContent, lastStatusMessages);
