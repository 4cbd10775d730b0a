#pragma once

#include "platform/foundation/OVSeams.h"

#include <QtGlobal>
#include <functional>
#include <optional>

class QObject;

// What the eForms module and its synchronisation need from the layers above them (the stored
// server status belongs to the synchronisation run), installed by the app core. Unset hooks
// answer "no status" and do nothing.
struct OVEFormsSyncHooks
{
    struct ServerStatusCounts
    {
        qint64 uploadLogs = 0;
        qint64 newContentEForms = 0;
    };
    // The last stored server status's counts; none without a stored status.
    std::function<std::optional<ServerStatusCounts>()> lastServerStatus;
    // Sets the stored status's count of new eForms content to 0 and publishes it (any thread).
    std::function<void()> resetNewContentEForms;

    static OVEFormsSyncHooks &shared()
    {
        static OVEFormsSyncHooks hooks;
        return hooks;
    }
};

// Each member is a seam the app's root must fill (OVAppRoot::emptySeams()).
OV_SEAM_TABLE(OVEFormsSyncHooks, OVEFormsSyncHooks::shared(), lastServerStatus, resetNewContentEForms);
