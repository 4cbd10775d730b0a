#pragma once

#include "platform/foundation/OVSeams.h"

#include <QString>
#include <functional>

// What the briefing synchronisation needs from the layers above it, installed by the app core:
// the server's environment variable "TLC" (the upload file name's prefix) and the reset of the
// stored server status's count of new briefing content after a run. Unset hooks do nothing.
struct OVBriefingSyncHooks
{
    std::function<QString()> tlc;
    // True when a stored server status was reset (and "serverStatusChanged" posted).
    std::function<bool()> resetNewContentBriefing;
    // The stored server status's count of new briefing content; 0 without one.
    std::function<qint64()> newContentBriefing;

    static OVBriefingSyncHooks &shared()
    {
        static OVBriefingSyncHooks hooks;
        return hooks;
    }
};

// Each member is a seam the app's root must fill (OVAppRoot::emptySeams()).
OV_SEAM_TABLE(OVBriefingSyncHooks, OVBriefingSyncHooks::shared(), tlc, resetNewContentBriefing, newContentBriefing);
