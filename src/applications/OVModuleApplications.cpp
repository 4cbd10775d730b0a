#include "applications/OVModuleApplications.h"

#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"

void OVModuleApplications::userWillLogoutNotification(const OVNotification &notification)
{
    if (!namesLeavingUser(notification))
        return;
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    if (!context)
        return;
    CoreDataHelper::deleteAllObjectsForEntity(QStringLiteral("DeploymentItem"), context);
    OVPersistency::sharedPersistency()->saveContext();
}
