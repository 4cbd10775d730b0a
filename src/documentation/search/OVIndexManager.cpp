/*
 * Keeps the shared full-text database behind a mutex and folds the reports of the registered
 * module indexers into one state and one progress value. An indexer's signals lead to updateState
 * or updateProgress, which ask every living indexer again and then signal observers. The database
 * is opened on demand by indexDatabase and handed out as a shared pointer, so a caller can finish
 * with a connection that has since been replaced. A reset runs in a fixed order: stop, wait, reset
 * the indexers, delete the file, open a new one. Deletions saved in the main object context lead
 * to a clean-up of rows whose items are gone.
 */
#include "documentation/search/OVIndexManager.h"

#include "core/OVPathUtilities.h"
#include "documentation/search/OVIndexDatabase.h"
#include "model/OVPersistency.h"
#include "module/OVModuleIndexer.h"
#include "network/OVSessionCredentials.h"
#include "platform/foundation/OVFirstPaintGate.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVSharedInstance.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVContextSaveInfo.h"
#include "platform/store/OVEntityDescription.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVManagedObjectID.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSet>

void OVIndexManager::observe(QObject *context, std::function<void(int state)> stateChanged, std::function<void(double progress)> progressChanged)
{
    // Connecting reports only later changes, so a caller that needs the present values reads
    // indexState and indexProgress itself.
    OVIndexManager *index = sharedIndexManager();
    connect(index, &OVIndexManager::indexStateChanged, context, std::move(stateChanged));
    connect(index, &OVIndexManager::indexProgressChanged, context, std::move(progressChanged));
}

OVIndexManager *OVIndexManager::sharedIndexManager()
{
    return OVSharedInstance<OVIndexManager>::get([] { return new OVIndexManager; });
}

void OVIndexManager::resetSharedIndexManager()
{
    OVSharedInstance<OVIndexManager>::reset();
}

OVIndexManager::OVIndexManager()
{
    // The file is opened on first use, or once the first screen has painted: modules register
    // their indexers while the app starts, and no first screen reads the index.
    OVFirstPaintGate::runAfterFirstPaint(this, [this] { indexDatabase(); });
    OVNotificationCenter::defaultCenter()->addObserver(
        this, OVSessionCredentials::userWillLogoutNotification(),
        [this](const OVNotification &notification) { userWillLogoutNotification(notification); });
}

OVIndexManager::~OVIndexManager() = default;

QString OVIndexManager::indexDatabasePath()
{
    return QDir(OVPathUtilities::orvantaIndexFolderPath()).filePath(QStringLiteral("OVIndex.sqlite"));
}

// The lock is held while the file is opened, so two threads asking first at the same time get one
// connection. A failed open also counts as Opened: null is then returned without another attempt
// until setupIndexDB runs.
std::shared_ptr<OVIndexDatabase> OVIndexManager::indexDatabase() const
{
    std::lock_guard<std::mutex> lock(m_databaseMutex);
    if (m_databaseState == DatabaseState::NotOpened) {
        m_database = openIndexDatabase();
        m_databaseState = DatabaseState::Opened;
    }
    return m_database;
}

std::shared_ptr<OVIndexDatabase> OVIndexManager::openIndexDatabase()
{
    // SQLite creates a missing file but not a missing folder.
    QDir().mkpath(OVPathUtilities::orvantaIndexFolderPath());
    auto database = std::make_shared<OVIndexDatabase>(indexDatabasePath());
    if (!database->isOpen()) {
        OVLog::error(QStringLiteral("The full-text index is not available: %1").arg(database->openError().description()));
        database.reset();
    }
    return database;
}

// Opening happens before the lock is taken, so other threads can still fetch the previous database
// meanwhile. The state is set even when opening gave null.
void OVIndexManager::setupIndexDB()
{
    std::shared_ptr<OVIndexDatabase> database = openIndexDatabase();
    std::lock_guard<std::mutex> lock(m_databaseMutex);
    m_database = std::move(database);
    m_databaseState = DatabaseState::Opened;
}

void OVIndexManager::removeIndexDB()
{
    {
        // This drops only the manager's reference. The connection closes when the last caller
        // holding the shared pointer lets go of it.
        std::lock_guard<std::mutex> lock(m_databaseMutex);
        m_database.reset();
        // Until setupIndexDB opens a new one, there is none: the file is not made again on use.
        m_databaseState = DatabaseState::Removed;
    }
    const QString path = indexDatabasePath();
    QFile::remove(path);
    // SQLite's rollback journal belongs to the deleted file. Left behind, it could be taken for
    // the journal of the next database made at this path.
    QFile::remove(path + QStringLiteral("-journal"));
}

void OVIndexManager::registerModuleIndexer(OVModuleIndexer *indexer)
{
    if (!indexer)
        return;
    // The list holds guarded pointers that turn null when an indexer is destroyed. They stay in
    // the list, and moduleIndexers leaves them out.
    for (const QPointer<OVModuleIndexer> &known : std::as_const(m_indexers))
        if (known == indexer)
            return;
    m_indexers.append(indexer);
    observeObjectStore();
    // Indexers report on their own threads; the aggregate is kept on the manager's thread.
    connect(indexer, &OVModuleIndexer::indexStateChanged, this, &OVIndexManager::updateState);
    connect(indexer, &OVModuleIndexer::indexProgressChanged, this, &OVIndexManager::updateProgress);
}

QList<OVModuleIndexer *> OVIndexManager::moduleIndexers() const
{
    QList<OVModuleIndexer *> indexers;
    for (const QPointer<OVModuleIndexer> &indexer : m_indexers)
        if (indexer)
            indexers.append(indexer);
    return indexers;
}

// Repeated values are swallowed here, so updateState can be called for every report of every
// indexer and observers still hear only changes.
void OVIndexManager::setIndexState(int state)
{
    if (m_indexState == state)
        return;
    m_indexState = state;
    Q_EMIT indexStateChanged(state);
}

// Asks the indexers afresh instead of trusting the stored value. A stored 2 becomes 0 without a
// signal, so a later updateState that finds nothing running signals 2 again.
int OVIndexManager::state()
{
    int result = 0;
    for (OVModuleIndexer *indexer : moduleIndexers())
        if (indexer->indexState() == OVModuleIndexer::Indexing)
            result = 1;
    m_indexState = result;
    return result;
}

// Unlike state, this gives 2 when nothing is running. With three indexers, the end of the first
// two leaves the result at 1, and only the last one changes it to 2.
void OVIndexManager::updateState()
{
    bool indexing = false;
    for (OVModuleIndexer *indexer : moduleIndexers())
        indexing = indexing || indexer->indexState() == OVModuleIndexer::Indexing;
    setIndexState(indexing ? 1 : 2);
}

void OVIndexManager::updateProgress()
{
    const QList<OVModuleIndexer *> indexers = moduleIndexers();
    // Without this check the mean below would divide by zero.
    if (indexers.isEmpty())
        return;
    double sum = 0;
    for (OVModuleIndexer *indexer : indexers)
        sum += indexer->indexProgress();
    // Each indexer weighs the same whatever its amount of work: two at 1.0 and 0.5 give 0.75.
    m_indexProgress = sum / indexers.size();
    Q_EMIT indexProgressChanged(m_indexProgress);
}

void OVIndexManager::finalizeIndexing()
{
    // Progress is set before the state, so an observer that reacts to state 2 already reads a
    // progress of 1.
    m_indexProgress = 1.0;
    Q_EMIT indexProgressChanged(1.0);
    setIndexState(2);
}

void OVIndexManager::startAll()
{
    OV_ASSERT_MAIN_THREAD();
    // Besides the check, this call leaves the stored state at 0, so the first indexer that reports
    // Indexing causes a signal.
    if (state() == 1)
        return;
    const QList<OVModuleIndexer *> indexers = moduleIndexers();
    if (indexers.isEmpty())
        return;
    // Progress goes back to 0 before the first indexer starts, otherwise it could overwrite
    // progress already reported by one.
    m_indexProgress = 0.0;
    Q_EMIT indexProgressChanged(0.0);
    for (OVModuleIndexer *indexer : indexers)
        indexer->startIndexing();
}

void OVIndexManager::stopAll()
{
    OV_ASSERT_MAIN_THREAD();
    if (state() != 1)
        return;
    const QList<OVModuleIndexer *> indexers = moduleIndexers();
    for (OVModuleIndexer *indexer : indexers)
        indexer->stopIndexing();
    finalizeIndexing();
}

void OVIndexManager::resetIndex()
{
    OV_ASSERT_MAIN_THREAD();
    if (state() == 1) {
        stopAll();
        // Running events between the checks lets queued reports arrive, but it also means that
        // other slots may run in the middle of a reset.
        while (state() == 1)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    // The indexers' marks and the rows have to go together: an item still marked as indexed would
    // have no row in the new database.
    for (OVModuleIndexer *indexer : moduleIndexers())
        indexer->reset();
    removeIndexDB();
    setupIndexDB();
}

quint64 OVIndexManager::indexFileSize() const
{
    const QFileInfo info(indexDatabasePath());
    return info.exists() ? quint64(info.size()) : 0;
}

// 0 stands for an empty index, a missing database and a failed count alike.
quint64 OVIndexManager::indexEntriesCount() const
{
    const std::shared_ptr<OVIndexDatabase> database = indexDatabase();
    if (!database)
        return 0;
    return quint64(database->entriesCount().value_or(0));
}

void OVIndexManager::removeIndexEntryForObjectID(const QString &objectID)
{
    if (const std::shared_ptr<OVIndexDatabase> database = indexDatabase()) {
        OVError error;
        if (!database->removeEntry(objectID, &error))
            OVLog::error(QStringLiteral("The index entry could not be removed: %1").arg(error.description()));
    }
}

void OVIndexManager::userWillLogoutNotification(const OVNotification &notification)
{
    // The session's logout names the user who signs off (the empty name after a single sign-on,
    // which stores none); a notification without a name is no logout.
    if (notification.value.typeId() == QMetaType::QString)
        resetIndex();
}

void OVIndexManager::observeObjectStore()
{
    // From the first registration on: modules register their indexers once the store is open.
    if (m_observingStore)
        return;
    // Without a main context the flag stays false, so the registration of the next new indexer
    // tries again.
    OVManagedObjectContext *main = OVPersistency::sharedPersistency()->managedObjectContext();
    if (!main)
        return;
    m_observingStore = true;
    connect(main, &OVManagedObjectContext::didSave, this, [this](const OVContextSaveInfo &info) {
        QStringList names;
        for (const OVManagedObjectID &id : info.deletedObjects)
            if (id.entity() && !names.contains(id.entity()->name()))
                names.append(id.entity()->name());
        if (!names.isEmpty())
            handleDataModelChange(names);
    });
}

// Compares the rows of each affected kind with the ids still in the store. With rows A, B and C
// and items A and C left, only the row of B is removed.
void OVIndexManager::handleDataModelChange(const QStringList &deletedEntityNames)
{
    const std::shared_ptr<OVIndexDatabase> database = indexDatabase();
    OVManagedObjectContext *main = OVPersistency::sharedPersistency()->managedObjectContext();
    if (!database || !main)
        return;
    // Entity name and the kind its rows carry.
    static const QList<QPair<QString, QString>> kinds{{QStringLiteral("DocumentVersion"), QStringLiteral("Version")},
                                                      {QStringLiteral("EReport"), QStringLiteral("EReport")},
                                                      {QStringLiteral("LinkListItem"), QStringLiteral("LinkListItem")}};
    for (const auto &[entity, kind] : kinds) {
        if (!deletedEntityNames.contains(entity))
            continue;
        const std::optional<QStringList> rows = database->idsOfType(kind);
        // A failed read is treated like a kind without rows: nothing is removed, and the next kind
        // follows.
        if (!rows || rows->isEmpty())
            continue;
        QSet<QString> existing;
        for (const QVariant &value : main->distinctValuesForKeyPath(entity, QStringLiteral("ovUIID")))
            existing.insert(value.toString());
        for (const QString &id : *rows)
            if (!existing.contains(id))
                removeIndexEntryForObjectID(id);
    }
}
