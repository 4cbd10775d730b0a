/*
 * Tells whether a save touched an entity's hierarchy by testing the identifiers in its three
 * change lists.
 */
#include "platform/store/OVContextSaveInfo.h"

#include "platform/store/OVEntityDescription.h"
#include "platform/store/OVManagedObjectModel.h"

bool OVContextSaveInfo::touchesEntityNamed(const QString &entityName) const
{
    for (const QList<OVManagedObjectID> *list : {&insertedObjects, &updatedObjects, &deletedObjects}) {
        for (const OVManagedObjectID &id : *list) {
            // Looked up in each identifier's own model; an identifier without entity or model
            // can't match.
            const OVEntityDescription *target = id.entity() && id.entity()->model() ? id.entity()->model()->entityNamed(entityName) : nullptr;
            if (target && id.entity()->isKindOfEntity(target))
                return true;
        }
    }
    return false;
}
