#pragma once

#include "platform/foundation/OVError.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <mutex>
#include <thread>

class OVManagedObjectContext;
class OVManagedObjectModel;
class OVPersistentStoreCoordinator;

// The one object store of the process: the model, the store file "OrvantaApp2.sqlite" and the
// main context for the screens; private child contexts of the main context for work off the
// GUI thread. The first request for the main context (or the coordinator) opens the store,
// migrating an older file. When the file can't be opened, the last backup (the routine one,
// taken off the GUI thread after start-up, or the copy made before a migration) is brought back; when that fails too a fresh store is started and the user is told
// (storeRecovered). The process always has a store.
class OVPersistency : public QObject
{
    Q_OBJECT
public:
    enum class OpeningOutcome { NotOpened, Opened, RestoredFromBackup, StartedFresh, InMemoryOnly };
    Q_ENUM(OpeningOutcome)

    static OVPersistency *sharedPersistency();
    // Forgets the shared instance (tests with a fresh app home).
    static void resetSharedPersistency();

    // Folders default to the path utilities' Database and Backup/Database folders.
    explicit OVPersistency(const QString &databaseFolder = {}, const QString &backupFolder = {}, QObject *parent = nullptr);
    ~OVPersistency() override;

    std::shared_ptr<OVManagedObjectModel> managedObjectModel();
    void setManagedObjectModel(std::shared_ptr<OVManagedObjectModel> model);
    std::shared_ptr<OVPersistentStoreCoordinator> persistentStoreCoordinator();
    void setPersistentStoreCoordinator(std::shared_ptr<OVPersistentStoreCoordinator> coordinator);
    // Opens the store file on a worker while start-up goes on; the first opening of the store
    // (the main context or the coordinator) takes it instead of opening the file itself. Only a
    // store file that is already there is opened ahead, and only as far as an ordinary opening
    // would go without a migration or a recovery: a first launch, a store of another model or a
    // failure leave the file to the ordinary opening, which then does all of it as before.
    void openStoreAhead();
    // Once start-up may read the settings: they are read (their creation merges every
    // configuration source, the managed one included), so the store's place is decided. A store
    // file already there is opened ahead as above; one not there yet (a first launch) is made on
    // a worker while start-up goes on, unless the opening must first copy the Database folder's
    // store into the group container. A store made ahead that the opening does not take (its
    // place changed after all) is removed, so that no empty store is left behind.
    // Wherever a store file is made (here or by the opening), it is a copy of the build's
    // prepared empty store when that is usable (OVBundle::preparedFolderPath), not made by the
    // schema's statements; a stale or damaged one is not used.
    void createStoreAhead();
    // The main context (GUI thread), created with the stack on first use.
    OVManagedObjectContext *managedObjectContext();
    void setManagedObjectContext(OVManagedObjectContext *context);

    // A new private-queue context whose parent is the main context; the caller owns it and works
    // in it only inside its performBlock.
    std::unique_ptr<OVManagedObjectContext> createChildManagedObjectContext();
    // Called inside the child's performBlock: moves its changes into the main context and queues
    // the main context's save. False with the error when the child's save fails (the child keeps
    // its changes); nothing happens for a null child or one without changes.
    bool saveChildContext(OVManagedObjectContext *child, OVError *error = nullptr);
    // Queues the main context's save on the GUI thread. A failed save is logged and handed to the
    // completion (on the GUI thread); the changes stay in the main context for the next save.
    void saveContext(std::function<void(std::optional<OVError>)> completion = {});

    // The store folder: the Database folder, or the application group's container when the
    // preference "appGroupName" is set.
    QUrl databaseStoreURL() const;
    QString storeFilePath() const;
    // The store file's name, in whichever folder holds it.
    static QString storeFileName();
    QString databaseFolderPath() const { return m_databaseFolder; }
    QString backupFolderPath() const { return m_backupFolder; }

    // Copies the Database folder to the Backup folder (the old copy stays until the new one is
    // complete) / brings the Backup folder back as the Database folder. Opening makes this copy
    // only before it migrates a store of an older model, so the copy from before the migration
    // is what a failed opening goes back to.
    bool backUpDB();
    bool restoreDB();

    enum class BackupResult { Made, Unchanged, NotDue, Cancelled, Failed };
    Q_ENUM(BackupResult)
    // The routine backup: a consistent copy of the open store made with SQLite's online backup
    // (the app may go on writing meanwhile), with the Database folder's other files, swapped in
    // as the Backup folder when complete. Skipped (Unchanged) when the store files are as they
    // were at the last backup. Any thread; the store must have opened normally in this process
    // (NotDue otherwise, and after a migration, whose earlier copy stays until the next start).
    // cancel, when given, is checked between pages.
    BackupResult backUpStore(const std::atomic<bool> *cancel = nullptr, OVError *error = nullptr);
    // Runs backUpStore on a worker thread, so the window never waits for a copy of the store;
    // the completion comes on the GUI thread. A backup still running when the application quits
    // is cancelled and the last complete one stays.
    void startRoutineBackup(std::function<void(BackupResult)> completion = {});
    bool isRoutineBackupRunning() const;
    // After a sign-out: the backup held the last user's content, so it is made again from the
    // store as the sign-out left it (saved first), or removed when no copy can be made now.
    BackupResult replaceBackupAfterSignOut();
    // Cancels a running routine backup and waits for its thread.
    void cancelRoutineBackup();

    OpeningOutcome openingOutcome() const { return m_outcome; }
    // Why the store file could not be opened, when the outcome is not Opened.
    OVError openingError() const { return m_openingError; }

Q_SIGNALS:
    // The store file could not be opened and the store was recovered as the outcome says; the
    // app tells the user.
    void storeRecovered(OVPersistency::OpeningOutcome outcome, const OVError &error);

private:
    bool openStore(const QString &path, OVError *error);
    // The store opened ahead for path and this model, after waiting for the worker; null when
    // none was (and then nothing of one stays open).
    std::shared_ptr<OVPersistentStoreCoordinator> takeStoreOpenedAhead(const QString &path);
    void openWithRecovery();
    // The opening must first copy the Database folder's store into the group container (the
    // group is set, its container has no store yet and the Database folder has one).
    bool groupStoreAwaitsCopy(const QString &folder, const QString &path) const;
    QString backupStampPath() const;

    QString m_databaseFolder;
    QString m_backupFolder;
    // The build's empty store of the app's model (OVBundle::preparedFolderPath), which a missing
    // store file is copied from when it is usable; empty when the build has none.
    QString m_preparedStorePath;
    std::shared_ptr<OVManagedObjectModel> m_model;
    // The store and the main context are made once, by whichever thread asks first.
    std::recursive_mutex m_openLock;
    std::shared_ptr<OVPersistentStoreCoordinator> m_coordinator;
    OVManagedObjectContext *m_context = nullptr;
    bool m_ownsContext = false;
    OpeningOutcome m_outcome = OpeningOutcome::NotOpened;
    OVError m_openingError;
    // The store opened in this process without a migration: a routine backup may replace the copy.
    std::atomic<bool> m_routineBackupDue{false};
    std::thread m_openAheadThread;
    QString m_openAheadPath;
    // The store at m_openAheadPath was made by the worker, not found there.
    bool m_madeAhead = false;
    std::shared_ptr<OVPersistentStoreCoordinator> m_openedAhead;
    std::thread m_backupThread;
    std::atomic<bool> m_backupCancel{false};
    std::atomic<bool> m_backupRunning{false};
};
