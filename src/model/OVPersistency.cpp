#include "model/OVPersistency.h"

#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "model/OVDatastoreModel.h"
#include "platform/files/OVSafePath.h"
#include "platform/foundation/OVSharedInstance.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVMigrationManager.h"
#include "platform/store/OVPersistentStoreCoordinator.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <mutex>

namespace {
const char kStoreFileName[] = "OrvantaApp2.sqlite";

// Replaces the folder at destination by a copy of source; the old folder stays until the copy
// is complete.
bool replaceFolderWithCopy(const QString &source, const QString &destination)
{
    const QString staging = destination + QStringLiteral(".incoming");
    const QString retired = destination + QStringLiteral(".old");
    QDir(staging).removeRecursively();
    QDir(retired).removeRecursively();
    if (!OVUtilities::copyAllFilesFromFolder(source, staging, false)) {
        QDir(staging).removeRecursively();
        return false;
    }
    if (QFileInfo::exists(destination) && !QDir().rename(destination, retired)) {
        QDir(staging).removeRecursively();
        return false;
    }
    if (!QDir().rename(staging, destination)) {
        QDir().rename(retired, destination);
        QDir(staging).removeRecursively();
        return false;
    }
    QDir(retired).removeRecursively();
    return true;
}
}

OVPersistency *OVPersistency::sharedPersistency()
{
    return OVSharedInstance<OVPersistency>::get([] { return new OVPersistency; });
}

void OVPersistency::resetSharedPersistency()
{
    OVSharedInstance<OVPersistency>::reset();
}

OVPersistency::OVPersistency(const QString &databaseFolder, const QString &backupFolder, QObject *parent)
    : QObject(parent),
      m_databaseFolder(databaseFolder.isEmpty() ? OVPathUtilities::orvantaDatabaseFolderPath() : databaseFolder),
      m_backupFolder(backupFolder.isEmpty() ? OVPathUtilities::orvantaBackupDatabaseFolderPath() : backupFolder)
{
    qRegisterMetaType<OVPersistency::OpeningOutcome>();
}

OVPersistency::~OVPersistency()
{
    if (m_ownsContext)
        delete m_context;
    m_context = nullptr;
    m_coordinator.reset();
}

std::shared_ptr<OVManagedObjectModel> OVPersistency::managedObjectModel()
{
    if (!m_model)
        m_model = OVDatastoreModel::currentModel();
    return m_model;
}

void OVPersistency::setManagedObjectModel(std::shared_ptr<OVManagedObjectModel> model)
{
    m_model = std::move(model);
}

void OVPersistency::setPersistentStoreCoordinator(std::shared_ptr<OVPersistentStoreCoordinator> coordinator)
{
    m_coordinator = std::move(coordinator);
}

void OVPersistency::setManagedObjectContext(OVManagedObjectContext *context)
{
    if (m_ownsContext && m_context != context)
        delete m_context;
    m_context = context;
    m_ownsContext = false;
}

QUrl OVPersistency::databaseStoreURL() const
{
    const QString group = OVUserDefaults::standardUserDefaults()->stringForKey(QStringLiteral("appGroupName"));
    if (!group.isEmpty()) {
        // The desktop has no group containers: a folder per group beside the app home, named
        // only by a safe single component of the configured text.
        const QString containers = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/orvanta-groups");
        OVError error;
        const QString container = OVSafePath::childPath(containers, group, &error);
        if (!container.isEmpty())
            return QUrl::fromLocalFile(container);
        OVLog::warning(QStringLiteral("The application group name can't name a folder; the Database folder is used: %1").arg(error.description()));
    }
    return QUrl::fromLocalFile(m_databaseFolder);
}

QString OVPersistency::storeFilePath() const
{
    return QDir(databaseStoreURL().toLocalFile()).filePath(QString::fromLatin1(kStoreFileName));
}

bool OVPersistency::backUpDB()
{
    if (!QFileInfo(m_databaseFolder).isDir())
        return false;
    QDir().mkpath(QFileInfo(m_backupFolder).absolutePath());
    return replaceFolderWithCopy(m_databaseFolder, m_backupFolder);
}

bool OVPersistency::restoreDB()
{
    if (!QFileInfo(m_backupFolder).isDir())
        return false;
    return replaceFolderWithCopy(m_backupFolder, m_databaseFolder);
}

bool OVPersistency::openStore(const QString &path, OVError *error)
{
    const QVariantMap metadata = OVPersistentStoreCoordinator::metadataForStoreAtPath(path);
    // A store of another model is opened first without the log (and migrated), then again with it.
    const bool reopen = !metadata.isEmpty() && !OVPersistentStoreCoordinator::isModelCompatibleWithMetadata(*managedObjectModel(), metadata);
    auto coordinator = std::make_shared<OVPersistentStoreCoordinator>(managedObjectModel());
    if (!coordinator->addSQLiteStore(path, reopen ? OVPersistentStoreCoordinator::JournalMode::Delete : OVPersistentStoreCoordinator::JournalMode::WAL, true, error))
        return false;
    if (reopen) {
        coordinator->removeStore();
        if (!coordinator->addSQLiteStore(path, OVPersistentStoreCoordinator::JournalMode::WAL, true, error))
            return false;
    }
    m_coordinator = coordinator;
    return true;
}

void OVPersistency::openWithRecovery()
{
    const QString folder = databaseStoreURL().toLocalFile();
    if (!QFileInfo::exists(folder) && !QDir().mkpath(folder))
        OVLog::error(QStringLiteral("Failed to create database directory at %1").arg(folder));
    const QString path = storeFilePath();
    const QString group = OVUserDefaults::standardUserDefaults()->stringForKey(QStringLiteral("appGroupName"));
    const QString databaseStore = QDir(m_databaseFolder).filePath(QString::fromLatin1(kStoreFileName));
    if (!group.isEmpty() && folder != m_databaseFolder && QFileInfo(databaseStore).isFile() && !QFileInfo::exists(path)) {
        for (const QString &suffix : {QString(), QStringLiteral("-shm"), QStringLiteral("-wal")}) {
            if (QFileInfo(databaseStore + suffix).isFile() && !QFile::copy(databaseStore + suffix, path + suffix))
                OVLog::error(QStringLiteral("Copying %1 into the group container failed").arg(QFileInfo(databaseStore + suffix).fileName()));
        }
    }
    OVError error;
    if (openStore(path, &error)) {
        m_outcome = OpeningOutcome::Opened;
        // The copy is made only of a store that opened, so a restore never brings back a broken file.
        m_coordinator->checkpoint();
        if (!backUpDB())
            OVLog::warning(QStringLiteral("The Database folder could not be backed up"));
        return;
    }
    m_openingError = error;
    OVLog::error(QStringLiteral("Unresolved error %1, %2").arg(error.description(), error.text()));
    const bool storeInDatabaseFolder = folder == m_databaseFolder;
    // Keep the file that failed for a support case, then try the last good copy.
    const QString failedCopy = path + QStringLiteral(".failed");
    QFile::remove(failedCopy);
    QFile::copy(path, failedCopy);
    OVError retryError;
    if (storeInDatabaseFolder && restoreDB() && openStore(path, &retryError)) {
        m_outcome = OpeningOutcome::RestoredFromBackup;
        OVLog::warning(QStringLiteral("The store was restored from the backup"));
    } else {
        if (!OVMigrationManager::removeStoreFiles(path, &retryError) || !openStore(path, &retryError)) {
            OVLog::error(QStringLiteral("No store file can be opened; this session keeps its data in memory: %1").arg(retryError.description()));
            openStore(QStringLiteral(":memory:"), &retryError);
            m_outcome = OpeningOutcome::InMemoryOnly;
        } else {
            m_outcome = OpeningOutcome::StartedFresh;
            OVLog::warning(QStringLiteral("A new empty store was started"));
        }
    }
    Q_EMIT storeRecovered(m_outcome, m_openingError);
}

std::shared_ptr<OVPersistentStoreCoordinator> OVPersistency::persistentStoreCoordinator()
{
    if (!m_coordinator)
        openWithRecovery();
    return m_coordinator;
}

OVManagedObjectContext *OVPersistency::managedObjectContext()
{
    if (m_context)
        return m_context;
    auto coordinator = persistentStoreCoordinator();
    if (!coordinator)
        return nullptr;
    m_context = new OVManagedObjectContext(OVManagedObjectContext::MainQueueConcurrencyType);
    m_context->setPersistentStoreCoordinator(coordinator);
    m_ownsContext = true;
    return m_context;
}

std::unique_ptr<OVManagedObjectContext> OVPersistency::createChildManagedObjectContext()
{
    OVManagedObjectContext *main = managedObjectContext();
    if (!main)
        return nullptr;
    auto child = std::make_unique<OVManagedObjectContext>(OVManagedObjectContext::PrivateQueueConcurrencyType);
    child->setParentContext(main);
    return child;
}

bool OVPersistency::saveChildContext(OVManagedObjectContext *child, OVError *error)
{
    if (!child || !child->hasChanges())
        return true;
    OVError e;
    if (!child->save(&e)) {
        OVLog::error(QStringLiteral("Saving a child context failed; it keeps its changes: %1").arg(e.description()));
        return OVError::fail(error, e);
    }
    saveContext();
    return true;
}

void OVPersistency::saveContext(std::function<void(std::optional<OVError>)> completion)
{
    OVManagedObjectContext *main = managedObjectContext();
    if (!main) {
        if (completion)
            completion(OVError(OVError::appDomain(), 134032, QStringLiteral("The changes could not be saved."), QStringLiteral("There is no store.")));
        return;
    }
    main->performBlock([main, completion = std::move(completion)] {
        std::optional<OVError> result;
        if (main->hasChanges()) {
            OVError error;
            if (!main->save(&error)) {
                // The changes stay in the main context (children's included) for the next save.
                OVLog::error(QStringLiteral("Unresolved error in Main context %1, %2").arg(error.description(), error.text()));
                result = error;
            }
        }
        if (completion)
            completion(result);
    });
}
