#include "model/OVPersistency.h"

#include "core/OVBundle.h"
#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "model/OVDatastoreModel.h"
#include "platform/files/OVFileCopy.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/foundation/OVSharedInstance.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVMigrationManager.h"
#include "platform/store/OVPersistentStoreCoordinator.h"
#include "preferences/OVPreferences.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>
#include <mutex>

#include <sqlite3.h>
#include <sys/stat.h>

namespace {
const char kStoreFileName[] = "OrvantaApp2.sqlite";

// Puts the complete staging folder in place of destination; the old folder stays until then.
bool swapInStagedFolder(const QString &staging, const QString &destination)
{
    const QString retired = destination + QStringLiteral(".old");
    QDir(retired).removeRecursively();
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

// Replaces the folder at destination by a copy of source; the old folder stays until the copy
// is complete.
bool replaceFolderWithCopy(const QString &source, const QString &destination)
{
    const QString staging = destination + QStringLiteral(".incoming");
    QDir(staging).removeRecursively();
    if (!OVUtilities::copyAllFilesFromFolder(source, staging, false)) {
        QDir(staging).removeRecursively();
        return false;
    }
    return swapInStagedFolder(staging, destination);
}

bool persistencyIsStoreFile(const QString &fileName)
{
    return fileName.startsWith(QLatin1String(kStoreFileName));
}

// Size and modification time of the store file and of a write-ahead log that holds anything.
// Equal stamps mean that no transaction reached the store in between: a transaction grows the
// log, and the checkpoint that empties it rewrites the store file. An empty or missing log counts
// the same, since closing the store removes an empty log without touching the file.
QByteArray persistencyStoreStamp(const QString &storePath)
{
    QByteArray stamp;
    for (const QString &path : {storePath, storePath + QStringLiteral("-wal")}) {
        struct stat info = {};
        if (::stat(QFile::encodeName(path).constData(), &info) != 0 || info.st_size == 0) {
            stamp += "-;";
            continue;
        }
        stamp += QByteArray::number(qint64(info.st_size)) + ',' + QByteArray::number(qint64(info.st_mtim.tv_sec)) + '.'
            + QByteArray::number(qint64(info.st_mtim.tv_nsec)) + ';';
    }
    return stamp;
}

OVError persistencyBackupError(const QString &text)
{
    return OVError(OVError::appDomain(), 134100, QStringLiteral("The store could not be backed up"), text);
}

// Copies the database at sourcePath into a new file at destinationPath with SQLite's online
// backup. The source is read in one read transaction, so writers on other connections go on and
// the copy is the state when it began.
OVPersistency::BackupResult persistencyOnlineBackup(const QString &sourcePath, const QString &destinationPath,
                                                     const std::atomic<bool> *cancel, OVError *error)
{
    using Result = OVPersistency::BackupResult;
    constexpr int kPagesPerStep = 1024;
    // A store that stays locked this long (20 ms a try) is not copied this time.
    constexpr int kMaximumBusyTries = 1500;
    int busyTries = 0;
    sqlite3 *source = nullptr;
    sqlite3 *destination = nullptr;
    auto closeBoth = [&] {
        sqlite3_close_v2(source);
        sqlite3_close_v2(destination);
    };
    auto fail = [&](const QString &text) {
        OVError::fail(error, persistencyBackupError(text));
        closeBoth();
        return Result::Failed;
    };
    if (sqlite3_open_v2(QFile::encodeName(sourcePath).constData(), &source, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return fail(QStringLiteral("%1: %2").arg(sourcePath, QString::fromUtf8(sqlite3_errmsg(source))));
    if (sqlite3_open_v2(QFile::encodeName(destinationPath).constData(), &destination,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return fail(QStringLiteral("%1: %2").arg(destinationPath, QString::fromUtf8(sqlite3_errmsg(destination))));
    sqlite3_busy_timeout(source, 5000);
    // One read transaction for the whole copy: a write of the app in between does not restart it.
    if (sqlite3_exec(source, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(QStringLiteral("%1: %2").arg(sourcePath, QString::fromUtf8(sqlite3_errmsg(source))));
    sqlite3_backup *backup = sqlite3_backup_init(destination, "main", source, "main");
    if (!backup)
        return fail(QString::fromUtf8(sqlite3_errmsg(destination)));
    int status = SQLITE_OK;
    bool cancelled = false;
    while (status == SQLITE_OK || status == SQLITE_BUSY || status == SQLITE_LOCKED) {
        if (cancel && cancel->load()) {
            cancelled = true;
            break;
        }
        status = sqlite3_backup_step(backup, kPagesPerStep);
        if (status == SQLITE_BUSY || status == SQLITE_LOCKED) {
            if (++busyTries > kMaximumBusyTries)
                break;
            QThread::msleep(20);
        }
    }
    const int finished = sqlite3_backup_finish(backup);
    sqlite3_exec(source, "COMMIT;", nullptr, nullptr, nullptr);
    if (cancelled) {
        closeBoth();
        return Result::Cancelled;
    }
    if (status != SQLITE_DONE || finished != SQLITE_OK)
        return fail(QString::fromUtf8(sqlite3_errstr(status != SQLITE_DONE ? status : finished)));
    closeBoth();
    return Result::Made;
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
    if (const QString prepared = OVBundle::preparedFolderPath(); !prepared.isEmpty())
        m_preparedStorePath = QDir(prepared).filePath(storeFileName());
    qRegisterMetaType<OVPersistency::OpeningOutcome>();
}

OVPersistency::~OVPersistency()
{
    if (m_openAheadThread.joinable())
        m_openAheadThread.join();
    cancelRoutineBackup();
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

QString OVPersistency::storeFileName()
{
    return QString::fromLatin1(kStoreFileName);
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

QString OVPersistency::backupStampPath() const
{
    return m_backupFolder + QStringLiteral(".stamp");
}

OVPersistency::BackupResult OVPersistency::backUpStore(const std::atomic<bool> *cancel, OVError *error)
{
    // The copy is made only of a store that opened in this process, so a restore never brings
    // back a broken file, and never over the copy from before a migration.
    if (!m_routineBackupDue.load())
        return BackupResult::NotDue;
    const QString store = QDir(m_databaseFolder).filePath(QString::fromLatin1(kStoreFileName));
    const QString backupStore = QDir(m_backupFolder).filePath(QString::fromLatin1(kStoreFileName));
    // Taken before the copy: a change made while it runs gives another stamp next time.
    const QByteArray stamp = persistencyStoreStamp(store);
    {
        QFile previous(backupStampPath());
        if (QFileInfo(backupStore).isFile() && previous.open(QIODevice::ReadOnly) && previous.readAll() == stamp)
            return BackupResult::Unchanged;
    }
    QDir().mkpath(QFileInfo(m_backupFolder).absolutePath());
    const QString staging = m_backupFolder + QStringLiteral(".incoming");
    QDir(staging).removeRecursively();
    if (!QDir().mkpath(staging)) {
        OVError::fail(error, persistencyBackupError(QStringLiteral("Cannot create %1").arg(staging)));
        return BackupResult::Failed;
    }
    if (QFileInfo(store).isFile()) {
        const BackupResult copied = persistencyOnlineBackup(store, QDir(staging).filePath(QString::fromLatin1(kStoreFileName)), cancel, error);
        if (copied != BackupResult::Made) {
            QDir(staging).removeRecursively();
            return copied;
        }
    }
    // The Database folder's other files go with it; the store's companions are in the copy.
    const QFileInfoList others = QDir(m_databaseFolder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : others) {
        if (persistencyIsStoreFile(entry.fileName()))
            continue;
        if (!OVUtilities::copyFile(entry.absoluteFilePath(), QDir(staging).filePath(entry.fileName()), false)) {
            QDir(staging).removeRecursively();
            OVError::fail(error, persistencyBackupError(QStringLiteral("Cannot copy %1").arg(entry.fileName())));
            return BackupResult::Failed;
        }
    }
    if (!swapInStagedFolder(staging, m_backupFolder)) {
        OVError::fail(error, persistencyBackupError(QStringLiteral("Cannot replace %1").arg(m_backupFolder)));
        return BackupResult::Failed;
    }
    QSaveFile stampFile(backupStampPath());
    if (stampFile.open(QIODevice::WriteOnly) && stampFile.write(stamp) == stamp.size())
        stampFile.commit();
    return BackupResult::Made;
}

void OVPersistency::startRoutineBackup(std::function<void(BackupResult)> completion)
{
    if (m_backupRunning.load())
        return;
    if (m_backupThread.joinable())
        m_backupThread.join();
    m_backupCancel.store(false);
    m_backupRunning.store(true);
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &OVPersistency::cancelRoutineBackup, Qt::UniqueConnection);
    m_backupThread = std::thread([this, completion = std::move(completion)] {
        OVError error;
        const BackupResult result = backUpStore(&m_backupCancel, &error);
        if (result == BackupResult::Failed)
            OVLog::warning(QStringLiteral("The Database folder could not be backed up: %1").arg(error.text()));
        m_backupRunning.store(false);
        // The destructor joins this thread, so the object is alive here; a call still queued
        // when it goes is dropped with it.
        QMetaObject::invokeMethod(
            this,
            [result, completion] {
                if (completion)
                    completion(result);
            },
            Qt::QueuedConnection);
    });
}

OVPersistency::BackupResult OVPersistency::replaceBackupAfterSignOut()
{
    cancelRoutineBackup();
    if (m_context && m_context->hasChanges())
        m_context->save();
    // The deleted rows leave the file and its log as well.
    OVError compactError;
    if (m_coordinator && !m_coordinator->compact(&compactError))
        OVLog::warning(QStringLiteral("The store could not be compacted after the sign-out: %1").arg(compactError.text()));
    // Forces a new copy even when the store's files look as they did at the last one.
    QFile::remove(backupStampPath());
    OVError error;
    const BackupResult result = backUpStore(nullptr, &error);
    if (result != BackupResult::Made) {
        QDir(m_backupFolder).removeRecursively();
        OVLog::info(QStringLiteral("The backup of the signed-out user's store was removed (%1)").arg(error.text()));
    }
    return result;
}

bool OVPersistency::isRoutineBackupRunning() const
{
    return m_backupRunning.load();
}

void OVPersistency::cancelRoutineBackup()
{
    m_backupCancel.store(true);
    if (m_backupThread.joinable())
        m_backupThread.join();
}

bool OVPersistency::restoreDB()
{
    if (!QFileInfo(m_backupFolder).isDir())
        return false;
    return replaceFolderWithCopy(m_backupFolder, m_databaseFolder);
}

namespace {

// The coordinator's error code for a store of another model that it was not asked to migrate.
constexpr int kPersistencyStoreOfAnotherModel = 134100;

// Puts a copy of the build's prepared empty store at path, where there is no store, the user's
// alone. Only a whole database file is put there: one cut short or no database at all leaves
// nothing behind. True when the copy is in place.
bool persistencyPlacePreparedStore(const QString &prepared, const QString &path)
{
    if (prepared.isEmpty() || path == QLatin1String(":memory:") || !QFileInfo(prepared).isFile())
        return false;
    // A log or shared memory left without its file would be read as the copy's: the store is
    // then made as before, and what lies there is not touched.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFileInfo::exists(path + suffix) || QFileInfo(path + suffix).isSymLink())
            return false;
    }
    OVError refusal;
    const bool placed = OVFileCopy::copyPrivatelyWithoutReplacing(
        prepared, path, [&refusal](const QString &copy) { return OVPersistentStoreCoordinator::isWholeDatabaseFile(copy, &refusal); });
    if (!placed && !refusal.title().isEmpty())
        OVLog::info(QStringLiteral("The prepared store is not used (%1 %2); the store is made").arg(refusal.title(), refusal.text()));
    return placed;
}

// Opens the store file at path, a missing one taken from the build's prepared store where that is
// usable. The copy is opened as an existing store is, so one of another model is refused, and its
// pages are checked; one that does not pass goes, and the coordinator opens or makes the file
// itself as it does without one.
bool persistencyAddStore(OVPersistentStoreCoordinator &coordinator, const QString &prepared, const QString &path, OVError *error)
{
    if (persistencyPlacePreparedStore(prepared, path)) {
        OVError placedError;
        if (coordinator.addSQLiteStore(path, OVPersistentStoreCoordinator::JournalMode::WAL, false, &placedError)
            && coordinator.checkPages(&placedError))
            return true;
        coordinator.removeStore();
        OVLog::info(QStringLiteral("The prepared store is not used (%1 %2); the store is made").arg(placedError.title(), placedError.text()));
        OVMigrationManager::removeStoreFiles(path, nullptr);
    }
    return coordinator.addSQLiteStore(path, OVPersistentStoreCoordinator::JournalMode::WAL, false, error);
}

// Opens the store file once when it is of this model. A store of another model is refused
// untouched; beforeMigration runs (the copy to go back to is taken), then it is opened without
// the log and migrated, then again with it. migrated tells which happened.
std::shared_ptr<OVPersistentStoreCoordinator> persistencyOpenCoordinator(const std::shared_ptr<OVManagedObjectModel> &model,
                                                                         const QString &path, const QString &prepared,
                                                                         const std::function<void()> &beforeMigration,
                                                                         bool *migrated, OVError *error)
{
    if (migrated)
        *migrated = false;
    auto coordinator = std::make_shared<OVPersistentStoreCoordinator>(model);
    OVError plainError;
    if (persistencyAddStore(*coordinator, prepared, path, &plainError))
        return coordinator;
    if (plainError.code() != kPersistencyStoreOfAnotherModel) {
        OVError::fail(error, plainError);
        return nullptr;
    }
    if (migrated)
        *migrated = true;
    if (beforeMigration)
        beforeMigration();
    if (!coordinator->addSQLiteStore(path, OVPersistentStoreCoordinator::JournalMode::Delete, true, error))
        return nullptr;
    coordinator->removeStore();
    if (!coordinator->addSQLiteStore(path, OVPersistentStoreCoordinator::JournalMode::WAL, true, error))
        return nullptr;
    return coordinator;
}

}

bool OVPersistency::openStore(const QString &path, OVError *error)
{
    auto coordinator = persistencyOpenCoordinator(managedObjectModel(), path, m_preparedStorePath, {}, nullptr, error);
    if (!coordinator)
        return false;
    m_coordinator = coordinator;
    return true;
}

void OVPersistency::openStoreAhead()
{
    if (m_coordinator || m_openAheadThread.joinable())
        return;
    const QString path = storeFilePath();
    if (!QFileInfo(path).isFile())
        return;
    // The model the ordinary opening would use: one set here, else the app's, which its own
    // worker may still be building (the worker below waits for it there, not this thread).
    std::shared_ptr<OVManagedObjectModel> model = m_model;
    m_openAheadPath = path;
    m_openAheadThread = std::thread([this, path, model] {
        auto coordinator = std::make_shared<OVPersistentStoreCoordinator>(model ? model : OVDatastoreModel::currentModel());
        // A store of another model is refused untouched here; the ordinary opening migrates it.
        if (coordinator->addSQLiteStore(path, OVPersistentStoreCoordinator::JournalMode::WAL, false, nullptr))
            m_openedAhead = std::move(coordinator);
    });
}

void OVPersistency::createStoreAhead()
{
    if (m_coordinator || m_openAheadThread.joinable())
        return;
    OVPreferences::sharedInstance();
    const QString folder = databaseStoreURL().toLocalFile();
    const QString path = storeFilePath();
    if (QFileInfo::exists(path)) {
        openStoreAhead();
        return;
    }
    if (groupStoreAwaitsCopy(folder, path))
        return;
    std::shared_ptr<OVManagedObjectModel> model = m_model;
    m_openAheadPath = path;
    m_madeAhead = true;
    m_openAheadThread = std::thread([this, folder, path, model, prepared = m_preparedStorePath] {
        if (!QFileInfo::exists(folder) && !QDir().mkpath(folder))
            return;
        auto coordinator = std::make_shared<OVPersistentStoreCoordinator>(model ? model : OVDatastoreModel::currentModel());
        // The build's prepared empty store is copied into place where it is usable: opening it
        // costs a fraction of running the schema's statements.
        if (persistencyAddStore(*coordinator, prepared, path, nullptr)) {
            m_openedAhead = std::move(coordinator);
            return;
        }
        // Whatever a failed making left goes, so the opening starts from nothing as it would have.
        coordinator.reset();
        OVMigrationManager::removeStoreFiles(path, nullptr);
    });
}

bool OVPersistency::groupStoreAwaitsCopy(const QString &folder, const QString &path) const
{
    const QString group = OVUserDefaults::standardUserDefaults()->stringForKey(QStringLiteral("appGroupName"));
    const QString databaseStore = QDir(m_databaseFolder).filePath(QString::fromLatin1(kStoreFileName));
    return !group.isEmpty() && folder != m_databaseFolder && QFileInfo(databaseStore).isFile() && !QFileInfo::exists(path);
}

std::shared_ptr<OVPersistentStoreCoordinator> OVPersistency::takeStoreOpenedAhead(const QString &path)
{
    if (!m_openAheadThread.joinable())
        return nullptr;
    m_openAheadThread.join();
    auto coordinator = std::exchange(m_openedAhead, nullptr);
    const bool madeAhead = std::exchange(m_madeAhead, false);
    if (coordinator && m_openAheadPath == path && coordinator->managedObjectModel() == managedObjectModel())
        return coordinator;
    coordinator.reset();
    if (madeAhead) {
        OVLog::info(QStringLiteral("The store made ahead is not the one to open; it is removed"));
        OVMigrationManager::removeStoreFiles(m_openAheadPath, nullptr);
    }
    return nullptr;
}

void OVPersistency::openWithRecovery()
{
    const QString folder = databaseStoreURL().toLocalFile();
    if (!QFileInfo::exists(folder) && !QDir().mkpath(folder))
        OVLog::error(QStringLiteral("Failed to create database directory at %1").arg(folder));
    const QString path = storeFilePath();
    const bool storeInDatabaseFolder = folder == m_databaseFolder;
    // A store opened or made ahead is taken first: one made ahead where the place is still the
    // same needed no copy from the Database folder, and one that is not taken is gone before the
    // copy looks at the Database folder.
    if (auto coordinator = takeStoreOpenedAhead(path)) {
        m_coordinator = coordinator;
        m_outcome = OpeningOutcome::Opened;
        m_routineBackupDue.store(storeInDatabaseFolder);
        return;
    }
    if (groupStoreAwaitsCopy(folder, path)) {
        const QString databaseStore = QDir(m_databaseFolder).filePath(QString::fromLatin1(kStoreFileName));
        for (const QString &suffix : {QString(), QStringLiteral("-shm"), QStringLiteral("-wal")}) {
            if (QFileInfo(databaseStore + suffix).isFile() && !QFile::copy(databaseStore + suffix, path + suffix))
                OVLog::error(QStringLiteral("Copying %1 into the group container failed").arg(QFileInfo(databaseStore + suffix).fileName()));
        }
    }
    // A store of an older model is migrated as it opens: the copy to go back to is taken first.
    // The routine copy of an ordinary opening is made later, off the GUI thread.
    const auto backUpBeforeMigration = [this, storeInDatabaseFolder] {
        if (!storeInDatabaseFolder)
            return;
        OVLog::info(QStringLiteral("The store is migrated to the current model; the Database folder is backed up first"));
        if (!backUpDB())
            OVLog::warning(QStringLiteral("The Database folder could not be backed up before the migration"));
    };
    OVError error;
    bool migrates = false;
    if (auto coordinator = persistencyOpenCoordinator(managedObjectModel(), path, m_preparedStorePath, backUpBeforeMigration, &migrates, &error)) {
        m_coordinator = coordinator;
        m_outcome = OpeningOutcome::Opened;
        m_routineBackupDue.store(!migrates && storeInDatabaseFolder);
        return;
    }
    // A file another connection keeps locked is not damaged: it is neither replaced nor
    // restored. After a few more tries this session keeps its data in memory.
    for (int attempt = 0; attempt < 3 && error.code() == OVPersistentStoreCoordinator::StoreBusyErrorCode; ++attempt) {
        OVLog::warning(QStringLiteral("The store file is locked by another connection; trying again"));
        error = OVError();
        if (auto coordinator = persistencyOpenCoordinator(managedObjectModel(), path, m_preparedStorePath, backUpBeforeMigration, &migrates, &error)) {
            m_coordinator = coordinator;
            m_outcome = OpeningOutcome::Opened;
            m_routineBackupDue.store(!migrates && storeInDatabaseFolder);
            return;
        }
    }
    m_openingError = error;
    OVLog::error(QStringLiteral("Unresolved error %1, %2").arg(error.description(), error.text()));
    if (error.code() == OVPersistentStoreCoordinator::StoreBusyErrorCode) {
        OVError memoryError;
        OVLog::error(QStringLiteral("The store file stays locked; this session keeps its data in memory and leaves the file as it is"));
        openStore(QStringLiteral(":memory:"), &memoryError);
        m_outcome = OpeningOutcome::InMemoryOnly;
        Q_EMIT storeRecovered(m_outcome, m_openingError);
        return;
    }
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
    std::lock_guard<std::recursive_mutex> guard(m_openLock);
    if (!m_coordinator)
        openWithRecovery();
    return m_coordinator;
}

OVManagedObjectContext *OVPersistency::managedObjectContext()
{
    std::lock_guard<std::recursive_mutex> guard(m_openLock);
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
