// A file of the core (floor 1) that calls the platform (floor 0), which the core's row names: it
// links, so the breach beside it fails for its call alone.
#include "platform/logging/OVLog.h"

void coreLogs()
{
    OVLog::info(QStringLiteral("from the core"));
}
