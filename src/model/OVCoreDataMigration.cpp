/*
 * Brings a store file of an older model version up to the current one and puts the result in its
 * place. checkForMigration compares the store's metadata with the wanted model and calls
 * performMigrationWithSourceMetadata only when they do not fit. That method finds the source
 * model, writes a second file through the mapping, and then swaps the files. Until the final
 * rename the old store keeps its name.
 */
#include "model/OVCoreDataMigration.h"

#include "core/OVPathUtilities.h"
#include "model/OVDatastoreModel.h"
#include "model/OVTransformPolicyArincSubFolderChanged.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVMigrationManager.h"
#include "platform/store/OVPersistentStoreCoordinator.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <sqlite3.h>

OVCoreDataMigration::OVCoreDataMigration(OVManagedObjectContext *context, const QString &databaseFolder)
    : m_context(context), m_folder(databaseFolder.isEmpty() ? OVPathUtilities::orvantaDatabaseFolderPath() : databaseFolder)
{
}

QString OVCoreDataMigration::stringForDataBase() const
{
    return QDir(m_folder).filePath(QStringLiteral("OrvantaApp2.sqlite"));
}

QString OVCoreDataMigration::stringForDataBaseMigrate() const
{
    return QDir(m_folder).filePath(QStringLiteral("OrvantaAppMigrated.sqlite"));
}

bool OVCoreDataMigration::canMigrate() const
{
    return QFileInfo::exists(m_folder);
}

bool OVCoreDataMigration::mappingModelNamed(const QString &name, OVMappingModel *mapping)
{
    if (name != QLatin1String("MappingModel14_15"))
        return false;
    *mapping = OVMappingModel(name);
    // "changed" of ArincSubFolder is text in model version 14 and a number in version 15, so its
    // values need a conversion and cannot just be copied.
    mapping->setAttributeTransform(QStringLiteral("ArincSubFolder"), QStringLiteral("changed"),
                                   &OVTransformPolicyArincSubFolderChanged::transformStringNSNumber);
    return true;
}

bool OVCoreDataMigration::checkForMigration(const std::shared_ptr<OVManagedObjectModel> &model)
{
    QString path = stringForDataBaseMigrate();
    if (!QFileInfo(path).isFile())
        path = stringForDataBase();
    const QVariantMap metadata = OVPersistentStoreCoordinator::metadataForStoreAtPath(path);
    // Empty metadata means there is no store to read, so there is nothing to migrate. False here
    // is no sign of an error.
    if (metadata.isEmpty() || !model)
        return false;
    if (OVPersistentStoreCoordinator::isModelCompatibleWithMetadata(*model, metadata))
        return false;
    return performMigrationWithSourceMetadata(metadata, model);
}

namespace {
// Moves everything from the log into the store file and switches the log off, so that no
// companion file of the old store is left to be read with the new one.
bool foldLogIntoFile(const QString &path, QString *failure)
{
    // No file means no log to fold, which counts as success.
    if (!QFileInfo(path).isFile())
        return true;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        *failure = QString::fromUtf8(sqlite3_errmsg(db));
        // SQLite can hand out a handle even when opening fails, so it is closed here too, after
        // the error text has been read from it.
        sqlite3_close(db);
        return false;
    }
    // Waits up to 5000 ms for another connection's lock before giving up.
    sqlite3_busy_timeout(db, 5000);
    char *message = nullptr;
    const bool ok = sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode=DELETE;", nullptr, nullptr, &message) == SQLITE_OK;
    if (!ok)
        *failure = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errmsg(db));
    // The text was allocated by SQLite and was copied above. Freeing null does nothing.
    sqlite3_free(message);
    return sqlite3_close(db) == SQLITE_OK && ok;
}
}

bool OVCoreDataMigration::performMigrationWithSourceMetadata(const QVariantMap &metadata, const std::shared_ptr<OVManagedObjectModel> &destinationModel)
{
    std::shared_ptr<OVManagedObjectModel> source;
    for (const auto &m : OVDatastoreModel::allModels())
        if (OVPersistentStoreCoordinator::isModelCompatibleWithMetadata(*m, metadata))
            source = m;
    // Without a known source model the old file's layout cannot be described, so the migration is
    // refused before any file is touched.
    if (!source || !destinationModel)
        return false;
    OVMappingModel mapping;
    if (!mappingModelNamed(QStringLiteral("MappingModel14_15"), &mapping)) {
        OVLog::error(QStringLiteral("checkForMigration FAIL - No Mapping Model found!"));
        return false;
    }
    const QString store = stringForDataBase();
    const QString migrated = stringForDataBaseMigrate();
    OVMigrationManager manager(source, destinationModel);
    OVError error;
    const bool ok = manager.migrateStore(store, migrated, mapping, &error);
    OVLog::info(QStringLiteral("MIGRATION SUCCESSFUL? %1").arg(ok ? QStringLiteral("YES") : QStringLiteral("NO")));
    if (!ok) {
        OVLog::error(QStringLiteral("Store migration failed: %1").arg(error.description()));
        return false;
    }
    // Swap: the old store's log goes into its file and the companions go, then the migrated
    // file replaces the old one in one rename. Every step is checked; a failure leaves the old
    // store usable.
    QString failure;
    if (!foldLogIntoFile(store, &failure)) {
        OVLog::error(QStringLiteral("The old store's log could not be written into it: %1").arg(failure));
        return false;
    }
    for (const QString &companion : OVMigrationManager::companionFiles(store)) {
        // A companion that is not there counts as removed.
        if (QFileInfo::exists(companion) && !QFile::remove(companion)) {
            OVLog::error(QStringLiteral("%1 could not be removed; the migrated store is not used").arg(QFileInfo(companion).fileName()));
            return false;
        }
    }
    // Both files are in the same folder, so this is a plain rename and not a copy between file
    // systems.
    if (std::rename(QFile::encodeName(migrated).constData(), QFile::encodeName(store).constData()) != 0) {
        OVLog::error(QStringLiteral("The migrated store could not replace the old one"));
        return false;
    }
    const QString menu = m_menuFilePath.isEmpty() ? OVPathUtilities::orvantaMenuXMLFilePath() : m_menuFilePath;
    // The new store is already in place, so a failure here is only logged and the migration still
    // counts as done.
    if (QFileInfo::exists(menu) && !QFile::remove(menu))
        OVLog::warning(QStringLiteral("The server menu file could not be removed after the migration"));
    return true;
}
