#pragma once

#include "platform/store/OVManagedObjectModel.h"
#include "platform/store/OVMappingModel.h"

#include <QString>
#include <QVariantMap>
#include <memory>

class OVManagedObjectContext;

// Migrates the store file of the Database folder with the explicit mapping "MappingModel14_15":
// the migrated store is written to "OrvantaAppMigrated.sqlite" and then takes the place of
// "OrvantaApp2.sqlite". Works on the files directly, with no stack open on them.
class OVCoreDataMigration
{
public:
    // The Database folder comes from the path utilities unless given.
    explicit OVCoreDataMigration(OVManagedObjectContext *context, const QString &databaseFolder = {});
    static OVCoreDataMigration initWithManagedObejectContext(OVManagedObjectContext *context) { return OVCoreDataMigration(context); }

    OVManagedObjectContext *managedObjectContext() const { return m_context; }
    QString migrationDestination() const { return m_migrationDestination; }
    void setMigrationDestination(const QString &path) { m_migrationDestination = path; }
    QString datastoreIDToMigrate() const { return QStringLiteral("15.0"); }

    QString stringForDataBase() const;
    QString stringForDataBaseMigrate() const;
    // The server menu file that a migration removes; the path utilities' one unless set.
    void setMenuFilePath(const QString &path) { m_menuFilePath = path; }

    bool canMigrate() const;
    // True only when a migration ran and the migrated store took the old one's place.
    bool checkForMigration(const std::shared_ptr<OVManagedObjectModel> &model);
    bool performMigrationWithSourceMetadata(const QVariantMap &metadata, const std::shared_ptr<OVManagedObjectModel> &destinationModel);

    // "MappingModel14_15", or an empty mapping named "" for another name.
    static bool mappingModelNamed(const QString &name, OVMappingModel *mapping);

private:
    OVManagedObjectContext *m_context = nullptr;
    QString m_folder;
    QString m_menuFilePath;
    QString m_migrationDestination;
};
