#pragma once

#include "platform/foundation/OVError.h"

class Briefing;

// Packs a briefing into a package file in the app's Documents folder (the transfer area shows it)
// under the briefing's server path, and tells the user the outcome through the alert presenter.
// A failed pack leaves no file. Main thread, the briefing's context.
class OVBriefingExporter
{
public:
    // True when the package was written; the alert says so either way.
    static bool exportBriefingIntoTransfer(Briefing *briefing, OVError *error = nullptr);
    // Documents/{serverPath}; empty when the server path is no plain file name.
    static QString exportPathForBriefing(const Briefing *briefing);
};
