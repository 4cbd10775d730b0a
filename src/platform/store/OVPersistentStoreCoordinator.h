#pragma once

#include "platform/store/OVManagedObjectModel.h"
#include "platform/foundation/OVError.h"

#include <QPair>
#include <QSet>
#include <QString>
#include <functional>
#include <QVariantMap>
#include <memory>
#include <mutex>

class OVFetchRequest;
class OVSQLiteStatement;
class OVStoreLayout;
struct OVStoreRow;
struct OVStoreChanges;
struct OVStoreSaveResult;
struct OVStoreUpdate;
struct sqlite3;

// The one store file of a model (SQLite). Contexts read rows through it and the root context's
// save writes through it in one transaction. Every context attached to it, directly or through a
// parent, shares its lock, which guards the state of all of them.
// Every row carries a version that each write moves on; a save writes only the columns that
// changed, and only into rows that still have the version their values were read at.
class OVPersistentStoreCoordinator
{
public:
    enum class JournalMode { WAL, Delete };
    // A save met rows that others changed since they were read.
    static constexpr int MergeConflictErrorCode = 133020;
    // Another connection held the file locked past the wait: nothing is wrong with the file.
    static constexpr int StoreBusyErrorCode = 134032;

    explicit OVPersistentStoreCoordinator(std::shared_ptr<OVManagedObjectModel> model);
    ~OVPersistentStoreCoordinator();
    OVPersistentStoreCoordinator(const OVPersistentStoreCoordinator &) = delete;
    OVPersistentStoreCoordinator &operator=(const OVPersistentStoreCoordinator &) = delete;

    const std::shared_ptr<OVManagedObjectModel> &managedObjectModel() const { return m_model; }

    // Opens (creating when missing) the store file. A file written with another model is
    // migrated in place when migrateAutomatically is set (new entities and attributes are
    // added, changed attribute types converted), otherwise refused.
    bool addSQLiteStore(const QString &path, JournalMode journalMode, bool migrateAutomatically, OVError *error = nullptr);
    // Checkpoints and closes the store file.
    bool removeStore(OVError *error = nullptr);
    bool hasStore() const { return m_db != nullptr; }
    QString storePath() const { return m_path; }
    // SQLite's quick check of the open store's pages, every table's and index's: false with the
    // first fault it finds.
    bool checkPages(OVError *error = nullptr);
    // Moves everything from the write-ahead log into the file itself and empties the log.
    bool checkpoint(OVError *error = nullptr);
    // Rewrites the file without its free pages and empties the log: what was deleted is gone
    // from the disk too, not only from the store.
    bool compact(OVError *error = nullptr);

    // What a store file says about its model: "versionIdentifier", "versionHash" and "model"
    // (the model's JSON). Empty when there is no file or it can't be read as a store.
    static QVariantMap metadataForStoreAtPath(const QString &path, OVError *error = nullptr);
    static bool isModelCompatibleWithMetadata(const OVManagedObjectModel &model, const QVariantMap &metadata);
    // Whether the file at path is a whole SQLite database by its header: the format's name, a page
    // size and as many bytes as the pages the header counts. Reads the header only, so a file cut
    // short or no database at all is told apart before anything opens it.
    static bool isWholeDatabaseFile(const QString &path, OVError *error = nullptr);
    // Loads SQLite (the library is loaded with its first call, docs/ondemand.md) and sets it up,
    // on the calling thread: a start does it on a worker ahead of the store's opening.
    static void loadSQLite();

    std::recursive_mutex &lock() { return m_lock; }

    // Used by contexts (under the lock).
    qint64 nextPrimaryKey(const OVEntityDescription *entity);
    bool loadRow(const OVEntityDescription *entity, qint64 pk, OVStoreRow *row, OVError *error);
    // Hands each row to the sink as it is read (the sink may take the row's values). When
    // valuesKnown says the caller holds the row's values at its version already (entity, key,
    // version), the row comes without them: its attributes and to-one keys stay empty.
    using KnownRowValues = std::function<bool(const OVEntityDescription *entity, qint64 pk, qint64 version)>;
    bool fetchRows(const OVFetchRequest &request, bool applyWindow, const std::function<void(OVStoreRow &)> &sink, OVError *error,
                   const KnownRowValues &valuesKnown = {});
    // Dictionary results read by one query, the key paths joined in. *supported is false when a
    // key path can't be read that way (the caller then works from the objects).
    bool fetchValues(const OVFetchRequest &request, QList<QVariantMap> *rows, bool *supported, OVError *error);
    bool countRows(const OVFetchRequest &request, qint64 *count, OVError *error);
    bool relatedRows(const OVRelationshipDescription *relationship, qint64 ownerPk, QList<OVStoreRow> *rows, OVError *error);
    // The rows of a to-many without an inverse (kept in its join table) for many owners in one
    // query, each handed to the sink with its owner's key; an owner's rows come in the order
    // relatedRows gives them.
    bool relatedRowsOfOwners(const OVRelationshipDescription *relationship, const QList<qint64> &ownerPks,
                             const std::function<void(qint64 ownerPk, OVStoreRow &row)> &sink, OVError *error);
    // The owners' keys that a to-many's rows name in the file, at most `limit` of them: rows of
    // sibling entities that share the owner's column count too, so the set may hold more than the
    // relationship's owners but never misses one. *complete is false when the limit cut it short.
    bool ownersHoldingRelated(const OVRelationshipDescription *relationship, qsizetype limit, QSet<qint64> *owners, bool *complete,
                              OVError *error);
    bool saveChanges(const OVStoreChanges &changes, OVStoreSaveResult *result, OVError *error);
    // Moves on whenever the file's rows may have changed since it was last asked: a write through
    // this connection or a commit by another one. Equal stamps mean the same rows (0: no store).
    QPair<qint64, qint64> changeStamp();

    // Registers the SQL functions and collations that conditions and sorting use.
    static void registerFunctions(sqlite3 *db);

private:
    struct Private;
    // Rows read with selectColumns (every column of the table), or, with an entity, with
    // entityColumns (only that entity's, and every row is of it).
    // packed: the entity's attribute values may go into the row's packedAttributes (a fetch's
    // rows, which only become objects) instead of its attributes.
    bool readRow(void *statement, OVStoreRow *row, int firstColumn, const OVEntityDescription *onlyEntity = nullptr, bool packed = false);
    // fetchRows by the keys and versions first (keysText), for a caller that holds rows already.
    // *done is false when that would not pay and nothing was handed to the sink.
    bool fetchKnownRows(const QString &keysText, const std::function<bool(OVSQLiteStatement &)> &bind, const OVEntityDescription *onlyEntity,
                        const std::function<void(OVStoreRow &)> &sink, const KnownRowValues &valuesKnown, bool *done, OVError *error);
    QString selectColumns(const QString &table, const QString &alias) const;
    const QString &entityColumns(const OVEntityDescription *entity);
    bool createSchema(OVError *error);
    bool migrateSchema(const QVariantMap &metadata, OVError *error);
    bool writeMetadata(OVError *error);
    bool execute(const QString &sql, OVError *error);
    bool addVersionColumns(OVError *error);
    bool addMissingIndexes(OVError *error);
    OVSQLiteStatement &cachedStatement(const QString &sql);
    // A fetch's statement: the prepared one of the same text when no other fetch is stepping
    // through it (a fetch inside another one's rows), else a new one.
    std::shared_ptr<OVSQLiteStatement> fetchStatement(const QString &sql);
    const QString &insertStatement(const OVEntityDescription *entity);
    // The phases of a save, in this order.
    bool writeInserts(const OVStoreChanges &changes, QString *failure);
    bool writeUpdates(const OVStoreChanges &changes, OVStoreSaveResult *result, QString *failure);
    bool writeColumns(const OVStoreUpdate &update, const QVector<bool> &keep, qint64 expectedVersion, bool *applied, QString *failure);
    bool writeDeletes(const OVStoreChanges &changes, QString *failure);
    bool writeOrdersAndJoins(const OVStoreChanges &changes, QString *failure);

    std::shared_ptr<OVManagedObjectModel> m_model;
    std::unique_ptr<OVStoreLayout> m_layout;
    std::recursive_mutex m_lock;
    sqlite3 *m_db = nullptr;
    QString m_path;
    QHash<QString, qint64> m_nextPk;
    QHash<QString, std::shared_ptr<OVSQLiteStatement>> m_statements;
    // Translations of fetches by the shape of their condition, order and window: a fetch of a
    // shape seen before binds its own values to that statement instead of translating again.
    struct FetchPlan;
    QHash<QString, std::shared_ptr<FetchPlan>> m_fetchPlans;
    QHash<const OVEntityDescription *, QString> m_insertSql;
    QHash<const OVEntityDescription *, QString> m_entityColumns;
    QHash<const OVEntityDescription *, QString> m_loadRowSql;
};
