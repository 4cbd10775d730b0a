#pragma once

#include "platform/store/OVManagedObjectModel.h"

#include <QString>
#include <memory>
#include <vector>

// The app's object model, "datastoreModel": the 39 entities of the store. Version "15.0" is the
// current one; "14.0" is the older version that store files may still be written with (its
// ArincSubFolder.changed holds text).
class OVDatastoreModel
{
public:
    static QString currentVersionIdentifier() { return QStringLiteral("15.0"); }
    // The current model with the entity classes; built once.
    static std::shared_ptr<OVManagedObjectModel> currentModel();
    // Every version shipped with the app, newest first.
    static std::vector<std::shared_ptr<OVManagedObjectModel>> allModels();
    // A model of the given version (14 or 15); withClasses makes objects of the entity classes.
    static std::shared_ptr<OVManagedObjectModel> makeModel(int version, bool withClasses);
};
