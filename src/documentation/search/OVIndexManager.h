#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class OVIndexDatabase;
class OVModuleIndexer;
struct OVNotification;

// The one full-text index manager: owner of the index database "OVIndex.sqlite" in the index
// folder and of the registered module indexers, whose state (0 nothing running, 1 indexing,
// 2 finished or stopped) and progress (the mean of theirs) it aggregates for observers.
//
// startAll, stopAll, resetIndex and the notification handlers run on the GUI thread. The
// indexers report on any thread; their reports reach the manager on the GUI thread. The database
// (indexDatabase) may be used from any thread; it is replaced when the index is reset, and users
// that hold the old one write into the discarded file.
class OVIndexManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int indexState READ indexState NOTIFY indexStateChanged)
    Q_PROPERTY(double indexProgress READ indexProgress NOTIFY indexProgressChanged)
public:
    static OVIndexManager *sharedIndexManager();
    static void resetSharedIndexManager();
    ~OVIndexManager() override;
    // The shared index's state and progress changes, heard while context lives.
    static void observe(QObject *context, std::function<void(int state)> stateChanged, std::function<void(double progress)> progressChanged);

    int indexState() const { return m_indexState; }
    double indexProgress() const { return m_indexProgress.load(); }

    // The index database, opened (and made when missing) on the first call; null (every
    // statement skipped) when it could not be opened or was removed.
    std::shared_ptr<OVIndexDatabase> indexDatabase() const;
    static QString indexDatabasePath();
    // Opens the database (created when missing) with its table, in place of the previous one.
    void setupIndexDB();
    // Closes and deletes the database file; a missing file is no error.
    void removeIndexDB();

    // A second registration of the same indexer is ignored.
    void registerModuleIndexer(OVModuleIndexer *indexer);
    QList<OVModuleIndexer *> moduleIndexers() const;
    // Nothing while an indexer runs or without indexers; otherwise progress 0 and every indexer starts.
    void startAll();
    // Only while an indexer runs: stops every indexer, then progress 1 and state 2.
    void stopAll();
    // Stops indexing (waiting for it, the event loop running meanwhile), has every indexer mark
    // its items as not indexed and starts an empty database.
    void resetIndex();

    // 1 when an indexer is indexing, otherwise 0; also kept as indexState without a notification.
    int state();
    quint64 indexFileSize() const;
    quint64 indexEntriesCount() const;
    void removeIndexEntryForObjectID(const QString &objectID);

private:
    OVIndexManager();
    void setIndexState(int state);
    void updateState();
    void updateProgress();
    void finalizeIndexing();
    void userWillLogoutNotification(const OVNotification &notification);
    void observeObjectStore();
    // Drops the rows of deleted items of the kinds the save deleted (the ids of deleted objects
    // no longer name their rows, so the rows without an item of their kind go).
    void handleDataModelChange(const QStringList &deletedEntityNames);

    QList<QPointer<OVModuleIndexer>> m_indexers;
    int m_indexState = 0;
    std::atomic<double> m_indexProgress{0.0};
    static std::shared_ptr<OVIndexDatabase> openIndexDatabase();

    enum class DatabaseState { NotOpened, Opened, Removed };
    mutable std::mutex m_databaseMutex;
    mutable std::shared_ptr<OVIndexDatabase> m_database;
    mutable DatabaseState m_databaseState = DatabaseState::NotOpened;
    bool m_observingStore = false;

Q_SIGNALS:
    void indexStateChanged(int state);
    void indexProgressChanged(double progress);
};
