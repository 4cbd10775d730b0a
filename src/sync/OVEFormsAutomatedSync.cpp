#include "sync/OVEFormsAutomatedSync.h"

#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "preferences/OVPreferences.h"

bool OVEFormsAutomatedSync::canPerformTask()
{
    return OVAutomatedSync::canPerformTask() && OVPreferences::sharedInstance()->uploadEFormsImmediately()
        && CoreDataHelper::countEReportsPending(OVPersistency::sharedPersistency()->managedObjectContext()) > 0;
}
