#include "weblinks/OVModuleWebInterface.h"

#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"

void OVModuleWebInterface::userWillLogoutNotification(const OVNotification &notification)
{
    if (!namesLeavingUser(notification))
        return;
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    if (!context)
        return;
    CoreDataHelper::deleteAllObjectsForEntity(QStringLiteral("LinkListItem"), context);
    CoreDataHelper::deleteFavoritesWithoutItem(context);
    OVPersistency::sharedPersistency()->saveContext();
    updateBadge();
}
