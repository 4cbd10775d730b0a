#pragma once

#include "platform/store/OVManagedObjectID.h"

#include <QList>
#include <QMetaType>

class OVManagedObjectContext;

// What one save (or one push from a child context) changed, by object identifier, so that other
// contexts, list screens and counts can react on their own queue.
struct OVContextSaveInfo
{
    OVManagedObjectContext *context = nullptr;
    QList<OVManagedObjectID> insertedObjects;
    QList<OVManagedObjectID> updatedObjects;
    QList<OVManagedObjectID> deletedObjects;

    bool isEmpty() const { return insertedObjects.isEmpty() && updatedObjects.isEmpty() && deletedObjects.isEmpty(); }
    // Whether any of the changed objects is of the entity or derived from it.
    bool touchesEntityNamed(const QString &entityName) const;
};

Q_DECLARE_METATYPE(OVContextSaveInfo)
