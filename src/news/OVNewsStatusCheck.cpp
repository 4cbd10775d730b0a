/*
 * Hands a status check its news synchronizer, made only while the preference is on, and answers
 * the two badge counts from the main store's context.
 */
#include "news/OVNewsStatusCheck.h"

#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "news/OVNewsSynchronizer.h"
#include "preferences/OVPreferences.h"

namespace OVNewsStatusCheck {

std::shared_ptr<OVSynchronizer> makeNewsSynchronizer()
{
    if (!OVPreferences::sharedInstance()->newsticker20Enabled())
        return nullptr;
    // Made without a parent, so its lifetime hangs on the returned shared pointer.
    return std::make_shared<OVNewsSynchronizer>();
}

qint64 missingNewsCount()
{
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    return context ? CoreDataHelper::countNewsMissing(context) : qint64(0);
}

qint64 newMessagesCount()
{
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    return context ? CoreDataHelper::countNewMessages(context) : qint64(0);
}

}
