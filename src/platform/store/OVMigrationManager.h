#pragma once

#include "platform/store/OVManagedObjectModel.h"
#include "platform/store/OVMappingModel.h"
#include "platform/foundation/OVError.h"

#include <QString>
#include <memory>

// Writes a new store file for the destination model from a store file of the source model,
// applying a mapping. The source is only read; the destination is written in one transaction
// and removed again when anything fails.
class OVMigrationManager
{
public:
    OVMigrationManager(std::shared_ptr<OVManagedObjectModel> sourceModel, std::shared_ptr<OVManagedObjectModel> destinationModel);

    bool migrateStore(const QString &sourcePath, const QString &destinationPath, const OVMappingModel &mapping, OVError *error = nullptr);

    // The SQLite files that belong to a store file: "-wal" and "-shm".
    static QStringList companionFiles(const QString &storePath);
    // Removes the store file and its companions; false when one stays.
    static bool removeStoreFiles(const QString &storePath, OVError *error = nullptr);

private:
    std::shared_ptr<OVManagedObjectModel> m_source;
    std::shared_ptr<OVManagedObjectModel> m_destination;
};
