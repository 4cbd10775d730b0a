/*
 * Adds the briefing conditions to the base's synchronisation check and logs each start before
 * passing it on.
 */
#include "sync/OVBriefingAutomatedSync.h"

#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVPreferences.h"

bool OVBriefingAutomatedSync::canPerformTask()
{
    // The count comes last, so a tick that an earlier condition refuses does not touch the managed
    // object context.
    return OVAutomatedSync::canPerformTask() && !m_isPaused && OVPreferences::sharedInstance()->uploadBriefingsImmediately()
        && CoreDataHelper::countBriefingsFinalized(OVPersistency::sharedPersistency()->managedObjectContext()) > 0;
}

void OVBriefingAutomatedSync::startTask()
{
    OVLog::info(QStringLiteral("started automated briefing upload"));
    OVAutomatedSync::startTask();
}
