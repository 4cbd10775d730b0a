/*
 * Keeps documents as JSON records in an SQLite table and runs parsed statements on them. execute
 * takes the mutex, opens a transaction for statements that write, and hands over to one method per
 * kind, which gathers the changed records in a Commit. mergeRecords does the same for records that
 * come from peers. Once the transaction is committed and the mutex released, deliver passes the
 * Commit to the handler. open must succeed first, since a null m_db makes the other calls return
 * without touching data.
 */
#include "OVPeerStoreDocumentStore.h"

#include "OVPeerStoreRecordCodec.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QUuid>
#include <algorithm>
#include <limits>
#include <sqlite3.h>

namespace {

// One prepared statement, finalised when it goes.
class OVPeerStoreDocumentStoreQuery
{
public:
    // A failed prepare leaves the statement null, so callers check ok before they step. Finalising
    // a null statement does nothing.
    OVPeerStoreDocumentStoreQuery(sqlite3 *db, const char *sql) { m_ok = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) == SQLITE_OK; }
    ~OVPeerStoreDocumentStoreQuery() { sqlite3_finalize(m_stmt); }
    bool ok() const { return m_ok; }
    void bind(int index, const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because utf8 is gone
        // when this method returns.
        sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, qint64 value) { sqlite3_bind_int64(m_stmt, index, value); }
    int step() { return sqlite3_step(m_stmt); }
    // Valid only after step has returned SQLITE_ROW.
    QString text(int column) const
    {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column)),
                                 sqlite3_column_bytes(m_stmt, column));
    }

private:
    sqlite3_stmt *m_stmt = nullptr;
    bool m_ok = false;
};

OVError OVPeerStoreDocumentStore_error(int code, const QString &text)
{
    return OVError(OVError::appDomain(), code, QStringLiteral("Store statement failed"), text);
}

const QString &OVPeerStoreDocumentStore_idKey()
{
    static const QString key = QStringLiteral("_id");
    return key;
}

}

OVPeerStoreDocumentStore::OVPeerStoreDocumentStore() = default;

OVPeerStoreDocumentStore::~OVPeerStoreDocumentStore()
{
    // SQLite refuses to close a connection with open statements. Queries here are local to the
    // methods that run them, so none is left by now.
    if (m_db)
        sqlite3_close(m_db);
}

// Reads the connection's latest error text, so it has to run before another SQLite call on m_db
// replaces that text. Callers return its result as their own failure.
bool OVPeerStoreDocumentStore::storageFailure(OVError *error)
{
    return OVError::fail(error, OVPeerStoreDocumentStore_error(OVPeerStoreStatement::ErrorStorage,
                                                               QString::fromUtf8(sqlite3_errmsg(m_db))));
}

bool OVPeerStoreDocumentStore::exec(const char *sql, OVError *error)
{
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        return storageFailure(error);
    return true;
}

bool OVPeerStoreDocumentStore::open(const QString &filePath, OVError *error)
{
    QMutexLocker locker(&m_mutex);
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    if (sqlite3_open_v2(filePath.toUtf8().constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr)
        != SQLITE_OK) {
        // SQLite normally hands out a connection even when opening fails. It holds the error text,
        // so the message is read first and the connection closed after.
        storageFailure(error);
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    // Set before the first statement, so that the set-up below also waits up to 5 seconds for
    // another connection's lock instead of failing at once.
    sqlite3_busy_timeout(m_db, 5000);
    // WAL with NORMAL synchronisation: a crash of the process never loses a commit, and a commit
    // costs no flush of its own.
    if (!exec("PRAGMA journal_mode=WAL", error) || !exec("PRAGMA synchronous=NORMAL", error)
        || !exec("CREATE TABLE IF NOT EXISTS records (collection TEXT NOT NULL, id TEXT NOT NULL, "
                 "visible INTEGER NOT NULL, record TEXT NOT NULL, PRIMARY KEY (collection, id)) WITHOUT ROWID",
                 error)
        || !exec("CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)", error)) {
        // Back to null, because the other methods take a non-null m_db to mean that the store is
        // ready.
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    {
        // The key made on the first run is read back on later ones, so the store keeps its
        // identity across restarts. The block finalises the query before anything is written.
        OVPeerStoreDocumentStoreQuery query(m_db, "SELECT value FROM meta WHERE key = 'peerKey'");
        if (query.ok() && query.step() == SQLITE_ROW)
            m_peerKey = query.text(0);
    }
    if (m_peerKey.isEmpty()) {
        m_peerKey = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        OVPeerStoreDocumentStoreQuery query(m_db, "INSERT OR REPLACE INTO meta (key, value) VALUES ('peerKey', ?1)");
        query.bind(1, m_peerKey);
        if (!query.ok() || query.step() != SQLITE_DONE) {
            storageFailure(error);
            sqlite3_close(m_db);
            m_db = nullptr;
            return false;
        }
    }
    // Made last because the clock is built with the peer key, which is settled only now.
    m_clock = std::make_unique<OVPeerStoreHybridClock>(m_peerKey);
    return true;
}

void OVPeerStoreDocumentStore::setCommitHandler(CommitHandler handler)
{
    QMutexLocker locker(&m_mutex);
    m_commitHandler = std::move(handler);
}

void OVPeerStoreDocumentStore::deliver(const Commit &commit)
{
    // A select, or a write that matched nothing, has no records and does not reach the handler.
    if (commit.records.isEmpty())
        return;
    CommitHandler handler;
    {
        QMutexLocker locker(&m_mutex);
        // The handler is copied under the mutex but called without it, so it may call back into
        // the store. A handler that is replaced at this moment can still receive this one commit.
        handler = m_commitHandler;
    }
    if (handler)
        handler(commit.collection, commit.records, commit.replicate);
}

std::optional<OVPeerStoreQueryResult> OVPeerStoreDocumentStore::execute(const QString &statement,
                                                                        const QVariantMap &arguments, OVError *error)
{
    const std::optional<OVPeerStoreStatement> parsed = OVPeerStoreStatement::parse(statement, error);
    if (!parsed)
        return std::nullopt;
    return execute(*parsed, arguments, error);
}

std::optional<OVPeerStoreQueryResult> OVPeerStoreDocumentStore::execute(const OVPeerStoreStatement &statement,
                                                                        const QVariantMap &arguments, OVError *error)
{
    // Checked before the lock and the transaction, so a missing argument costs no database work.
    // The methods below can then read an argument by name without asking whether it is there.
    for (const QString &name : statement.argumentNames()) {
        if (!arguments.contains(name)) {
            OVError::fail(error, OVPeerStoreDocumentStore_error(OVPeerStoreStatement::ErrorMissingArgument,
                                                                QStringLiteral("The argument \"%1\" is missing.").arg(name)));
            return std::nullopt;
        }
    }
    // Declared outside the locked block because it is delivered after the mutex is released.
    Commit commit;
    std::optional<OVPeerStoreQueryResult> result;
    {
        QMutexLocker locker(&m_mutex);
        if (!m_db) {
            OVError::fail(error, OVPeerStoreDocumentStore_error(OVPeerStoreStatement::ErrorNotRunning,
                                                                QStringLiteral("The store is not open.")));
            return std::nullopt;
        }
        const bool writes = statement.kind() != OVPeerStoreStatement::Kind::Select
            && statement.kind() != OVPeerStoreStatement::Kind::StrictModeOff;
        // BEGIN IMMEDIATE takes the write lock at the start. The write methods read records before
        // they save them, and a transaction that began as a reader could find another writer in
        // its way when it came to save.
        if (writes && !exec("BEGIN IMMEDIATE", error))
            return std::nullopt;
        result = executeLocked(statement, arguments, &commit, error);
        if (writes) {
            if (!result || !exec("COMMIT", error)) {
                // Rolls back without an error pointer, so the cause already reported stays in
                // place. Records gathered in commit are dropped with it, because deliver is not
                // reached.
                exec("ROLLBACK", nullptr);
                return std::nullopt;
            }
        }
    }
    deliver(commit);
    return result;
}

// Expects the caller to hold the mutex and, for a statement that writes, to have opened the
// transaction; it neither commits nor rolls back.
std::optional<OVPeerStoreQueryResult> OVPeerStoreDocumentStore::executeLocked(const OVPeerStoreStatement &statement,
                                                                              const QVariantMap &arguments,
                                                                              Commit *commit, OVError *error)
{
    commit->collection = statement.collection();
    switch (statement.kind()) {
    case OVPeerStoreStatement::Kind::Select:
        return select(statement, arguments, error);
    case OVPeerStoreStatement::Kind::Insert:
        return insert(statement, arguments, commit, error);
    case OVPeerStoreStatement::Kind::Update:
        return update(statement, arguments, commit, error);
    case OVPeerStoreStatement::Kind::Delete:
        return remove(statement, arguments, commit, error);
    case OVPeerStoreStatement::Kind::Evict:
        return evict(statement, arguments, commit, error);
    case OVPeerStoreStatement::Kind::StrictModeOff:
        // Documents may always carry fields no declaration names: there is nothing to switch.
        return OVPeerStoreQueryResult{};
    }
    return std::nullopt;
}

// Returns nothing only on failure. A document that is not stored comes back as a blank record with
// its collection and id set, so insert and mergeRecords handle new and existing documents in the
// same way.
std::optional<OVPeerStoreRecord> OVPeerStoreDocumentStore::loadRecord(const QString &collection, const QString &id,
                                                                      OVError *error)
{
    OVPeerStoreDocumentStoreQuery query(m_db, "SELECT record FROM records WHERE collection = ?1 AND id = ?2");
    if (!query.ok()) {
        storageFailure(error);
        return std::nullopt;
    }
    query.bind(1, collection);
    query.bind(2, id);
    const int rc = query.step();
    if (rc == SQLITE_DONE) {
        OVPeerStoreRecord record;
        record.collection = collection;
        record.documentID = id;
        return record;
    }
    if (rc != SQLITE_ROW) {
        storageFailure(error);
        return std::nullopt;
    }
    QString why;
    std::optional<OVPeerStoreRecord> record = OVPeerStoreRecordCodec::fromJson(
        QJsonDocument::fromJson(query.text(0).toUtf8()).object(), std::numeric_limits<qint64>::max(), &why);
    if (!record)
        OVError::fail(error, OVPeerStoreDocumentStore_error(OVPeerStoreStatement::ErrorStorage, why));
    return record;
}

// Appends in id order, which is also the order of a select without a sort field. With visibleOnly
// the column does the filtering, so hidden records are not decoded.
bool OVPeerStoreDocumentStore::loadRecords(const QString &collection, bool visibleOnly, QList<OVPeerStoreRecord> *out,
                                           OVError *error)
{
    OVPeerStoreDocumentStoreQuery query(
        m_db, visibleOnly ? "SELECT record FROM records WHERE collection = ?1 AND visible = 1 ORDER BY id"
                          : "SELECT record FROM records WHERE collection = ?1 ORDER BY id");
    if (!query.ok())
        return storageFailure(error);
    query.bind(1, collection);
    int rc;
    while ((rc = query.step()) == SQLITE_ROW) {
        std::optional<OVPeerStoreRecord> record = OVPeerStoreRecordCodec::fromJson(
            QJsonDocument::fromJson(query.text(0).toUtf8()).object(), std::numeric_limits<qint64>::max());
        // A row that cannot be decoded is left out here, so one such row does not stop the whole
        // collection from being read; loadRecord reports it as an error instead.
        if (record)
            out->append(std::move(*record));
    }
    // The loop also ends on an error. out may then hold the rows read so far, so callers go by the
    // return value.
    return rc == SQLITE_DONE || storageFailure(error);
}

// Replaces the whole row. The visible column repeats what the record itself says so that SQL can
// filter on it, and writing both in one statement keeps them in step.
bool OVPeerStoreDocumentStore::saveRecord(const OVPeerStoreRecord &record, OVError *error)
{
    OVPeerStoreDocumentStoreQuery query(
        m_db, "INSERT OR REPLACE INTO records (collection, id, visible, record) VALUES (?1, ?2, ?3, ?4)");
    if (!query.ok())
        return storageFailure(error);
    query.bind(1, record.collection);
    query.bind(2, record.documentID);
    query.bind(3, qint64(record.isVisible() ? 1 : 0));
    query.bind(4, QString::fromUtf8(QJsonDocument(OVPeerStoreRecordCodec::toJson(record)).toJson(QJsonDocument::Compact)));
    return query.step() == SQLITE_DONE || storageFailure(error);
}

bool OVPeerStoreDocumentStore::matchingRecords(const OVPeerStoreStatement &statement, const QVariantMap &arguments,
                                               QList<OVPeerStoreRecord> *out, OVError *error)
{
    // A condition on _id goes straight to the primary key instead of decoding the whole
    // collection.
    if (statement.hasWhere() && statement.whereField() == OVPeerStoreDocumentStore_idKey()) {
        const QVariant id = arguments.value(statement.whereArgument());
        // Finding no match is a success with nothing appended; false is kept for storage failures.
        if (id.typeId() != QMetaType::QString || id.toString().isEmpty())
            return true; // only a non-empty text can be an id
        std::optional<OVPeerStoreRecord> record = loadRecord(statement.collection(), id.toString(), error);
        if (!record)
            return false;
        // Covers both the blank record of an unknown id and a stored one that is hidden.
        if (record->isVisible())
            out->append(std::move(*record));
        return true;
    }
    QList<OVPeerStoreRecord> all;
    if (!loadRecords(statement.collection(), true, &all, error))
        return false;
    if (!statement.hasWhere()) {
        *out = std::move(all);
        return true;
    }
    // Other fields have no index, so each visible record of the collection is decoded and compared
    // here. A record without the field offers an invalid value to the comparison.
    const QVariant wanted = arguments.value(statement.whereArgument());
    for (OVPeerStoreRecord &record : all) {
        if (OVPeerStoreValues::equal(record.fields.value(statement.whereField()), wanted))
            out->append(std::move(record));
    }
    return true;
}

std::optional<OVPeerStoreQueryResult> OVPeerStoreDocumentStore::select(const OVPeerStoreStatement &statement,
                                                                       const QVariantMap &arguments, OVError *error)
{
    QList<OVPeerStoreRecord> records;
    if (!matchingRecords(statement, arguments, &records, error))
        return std::nullopt;
    if (!statement.orderField().isEmpty()) {
        const QString field = statement.orderField();
        const bool descending = statement.orderDescending();
        // The sort is stable, so rows with equal values stay in id order. With ranks 2, 1, 2 for
        // a, b, c, ascending gives b, a, c. Descending flips the test instead of reversing the
        // list and gives a, c, b.
        std::stable_sort(records.begin(), records.end(), [&](const OVPeerStoreRecord &a, const OVPeerStoreRecord &b) {
            const int order = OVPeerStoreValues::compare(a.fields.value(field), b.fields.value(field));
            return descending ? order > 0 : order < 0;
        });
    }
    OVPeerStoreQueryResult result;
    result.items.reserve(records.size());
    for (const OVPeerStoreRecord &record : std::as_const(records))
        result.items.append(OVPeerStoreQueryResultItem(record.fields));
    return result;
}

std::optional<OVPeerStoreQueryResult> OVPeerStoreDocumentStore::insert(const OVPeerStoreStatement &statement,
                                                                       const QVariantMap &arguments, Commit *commit,
                                                                       OVError *error)
{
    const QVariant argument = arguments.value(statement.documentArgument());
    if (argument.typeId() != QMetaType::QVariantMap) {
        OVError::fail(error, OVPeerStoreDocumentStore_error(OVPeerStoreStatement::ErrorInvalidDocument,
                                                            QStringLiteral("The document must be a map.")));
        return std::nullopt;
    }
    // Values take the form they will have when read back or sent to a peer.
    const QVariantMap document = QJsonObject::fromVariantMap(argument.toMap()).toVariantMap();
    // The id is taken from the converted document, so the type tested is the one that will be
    // stored.
    const QVariant id = document.value(OVPeerStoreDocumentStore_idKey());
    if (id.typeId() != QMetaType::QString || id.toString().isEmpty()) {
        OVError::fail(error, OVPeerStoreDocumentStore_error(OVPeerStoreStatement::ErrorInvalidDocument,
                                                            QStringLiteral("The document needs a non-empty text _id.")));
        return std::nullopt;
    }
    std::optional<OVPeerStoreRecord> record = loadRecord(statement.collection(), id.toString(), error);
    if (!record)
        return std::nullopt;
    // Only a visible document blocks the insert. A hidden record passes, so its id can be used
    // again, and the new values are set on top of that record.
    if (record->isVisible() && !statement.mergeOnConflict()) {
        OVError::fail(error, OVPeerStoreDocumentStore_error(OVPeerStoreStatement::ErrorDuplicateID,
                                                            QStringLiteral("A document with this _id exists.")));
        return std::nullopt;
    }
    // One clock value stamps all fields of this insert.
    const QString clock = m_clock->now();
    // Only the fields in the argument are set. When a document is merged on conflict, its other
    // fields keep their values and clocks.
    for (auto it = document.constBegin(); it != document.constEnd(); ++it)
        record->setField(it.key(), it.value(), clock);
    // The size is that of the whole record after the change, so a small argument can still be
    // refused when it is merged into a large document.
    if (!fitsSizeLimit(*record, error) || !saveRecord(*record, error))
        return std::nullopt;
    // The commit carries the complete record, including fields this statement did not touch.
    commit->records.append(*record);
    OVPeerStoreQueryResult result;
    result.mutatedDocumentIDs.append(record->documentID);
    return result;
}

std::optional<OVPeerStoreQueryResult> OVPeerStoreDocumentStore::update(const OVPeerStoreStatement &statement,
                                                                       const QVariantMap &arguments, Commit *commit,
                                                                       OVError *error)
{
    return changeMatchingRecords(statement, arguments, commit, error, [&](OVPeerStoreRecord &record, const QString &clock, OVError *failure) {
        for (const auto &assignment : statement.assignments()) {
            // Brings the value to the same JSON form that insert gives to whole documents, so a
            // field reads back alike whichever statement wrote it.
            const QVariant value = QJsonValue::fromVariant(arguments.value(assignment.second)).toVariant();
            record.setField(assignment.first, value, clock);
        }
        return fitsSizeLimit(record, failure);
    });
}

std::optional<OVPeerStoreQueryResult> OVPeerStoreDocumentStore::remove(const OVPeerStoreStatement &statement,
                                                                       const QVariantMap &arguments, Commit *commit,
                                                                       OVError *error)
{
    // The changed record is saved, not erased: its row stays in the table with the clock of the
    // deletion, so the deletion can be passed on to peers. evict, in contrast, takes the row out.
    return changeMatchingRecords(statement, arguments, commit, error, [](OVPeerStoreRecord &record, const QString &clock, OVError *) {
        record.deleteAt(clock);
        return true;
    });
}

// Shared path of update and remove: find the records, apply change to each, save it and note it in
// the commit. If change or a save fails, the whole statement fails and execute rolls back. If the
// third of three matches grows too large, the two already saved are undone as well.
std::optional<OVPeerStoreQueryResult> OVPeerStoreDocumentStore::changeMatchingRecords(
    const OVPeerStoreStatement &statement, const QVariantMap &arguments, Commit *commit, OVError *error, const RecordChange &change)
{
    QList<OVPeerStoreRecord> records;
    if (!matchingRecords(statement, arguments, &records, error))
        return std::nullopt;
    OVPeerStoreQueryResult result;
    // Taken once, so all records changed by one statement carry the same clock value.
    const QString clock = m_clock->now();
    for (OVPeerStoreRecord &record : records) {
        if (!change(record, clock, error) || !saveRecord(record, error))
            return std::nullopt;
        result.mutatedDocumentIDs.append(record.documentID);
        commit->records.append(record);
    }
    return result;
}

// A record of exactly the maximum size fits. remove does not ask, so a deletion is not refused
// because of size.
bool OVPeerStoreDocumentStore::fitsSizeLimit(const OVPeerStoreRecord &record, OVError *error) const
{
    if (OVPeerStoreRecordCodec::recordSize(record) <= m_maximumDocumentBytes)
        return true;
    OVError::fail(error, OVPeerStoreDocumentStore_error(OVPeerStoreStatement::ErrorTooLarge,
                                                        QStringLiteral("The document is larger than allowed.")));
    return false;
}

std::optional<OVPeerStoreQueryResult> OVPeerStoreDocumentStore::evict(const OVPeerStoreStatement &statement,
                                                                      const QVariantMap &arguments, Commit *commit,
                                                                      OVError *error)
{
    // Read before the rows are deleted, because afterwards their ids could no longer be reported.
    QList<OVPeerStoreRecord> records;
    if (!matchingRecords(statement, arguments, &records, error))
        return std::nullopt;
    OVPeerStoreQueryResult result;
    if (statement.hasWhere()) {
        OVPeerStoreDocumentStoreQuery query(m_db, "DELETE FROM records WHERE collection = ?1 AND id = ?2");
        if (!query.ok()) {
            storageFailure(error);
            return std::nullopt;
        }
        query.bind(1, statement.collection());
        query.bind(2, arguments.value(statement.whereArgument()).toString());
        if (query.step() != SQLITE_DONE) {
            storageFailure(error);
            return std::nullopt;
        }
    } else {
        // Takes out hidden rows of the collection too, while the result and the commit list only
        // the visible documents read above.
        OVPeerStoreDocumentStoreQuery query(m_db, "DELETE FROM records WHERE collection = ?1");
        if (!query.ok()) {
            storageFailure(error);
            return std::nullopt;
        }
        query.bind(1, statement.collection());
        if (query.step() != SQLITE_DONE) {
            storageFailure(error);
            return std::nullopt;
        }
    }
    for (OVPeerStoreRecord &record : records) {
        result.mutatedDocumentIDs.append(record.documentID);
        // What the live queries see: the document is gone from this device.
        record.fields.clear();
        // The clocks go with the fields, so the record handed to the handler holds no values and
        // no field clocks.
        record.clocks.clear();
        commit->records.append(record);
    }
    // Tells the handler that this change concerns this device alone. No row is left behind, so if
    // a peer sends the document again, mergeRecords starts from a blank record.
    commit->replicate = false;
    return result;
}

// Includes hidden records, so deletions are part of the list. A store that is not open gives an
// empty list and leaves error untouched.
QList<OVPeerStoreRecord> OVPeerStoreDocumentStore::records(const QString &collection, OVError *error)
{
    QMutexLocker locker(&m_mutex);
    QList<OVPeerStoreRecord> out;
    if (m_db)
        loadRecords(collection, false, &out, error);
    return out;
}

// Merges a batch in one transaction: either all of its changes are stored or none. The result
// holds the records that changed, in their merged form; an empty list means there was nothing new,
// and no value means failure.
std::optional<QList<OVPeerStoreRecord>> OVPeerStoreDocumentStore::mergeRecords(const QList<OVPeerStoreRecord> &incoming,
                                                                               OVError *error)
{
    QList<Commit> commits;
    {
        QMutexLocker locker(&m_mutex);
        if (!m_db) {
            OVError::fail(error, OVPeerStoreDocumentStore_error(OVPeerStoreStatement::ErrorNotRunning,
                                                                QStringLiteral("The store is not open.")));
            return std::nullopt;
        }
        if (!exec("BEGIN IMMEDIATE", error))
            return std::nullopt;
        for (const OVPeerStoreRecord &remote : incoming) {
            // Each incoming clock is observed, even if its record changes nothing, so that later
            // local changes are stamped after what this device has already seen. A rollback does
            // not undo this.
            for (const QString &clock : remote.clocks)
                m_clock->observe(clock);
            if (!remote.deletedClock.isEmpty())
                m_clock->observe(remote.deletedClock);
            // Read inside the transaction, so a document that occurs twice in the batch is merged
            // the second time with the result of the first.
            std::optional<OVPeerStoreRecord> local = loadRecord(remote.collection, remote.documentID, error);
            if (!local) {
                exec("ROLLBACK", nullptr);
                return std::nullopt;
            }
            // A record that brings nothing new is neither written nor delivered, so one that a
            // peer sends back unchanged ends here.
            if (!local->merge(remote))
                continue;
            if (!saveRecord(*local, error)) {
                exec("ROLLBACK", nullptr);
                return std::nullopt;
            }
            // A Commit names one collection, so the changes are grouped. Records from notes, tasks
            // and notes again become two commits, the first with two records.
            auto it = std::find_if(commits.begin(), commits.end(),
                                   [&](const Commit &c) { return c.collection == remote.collection; });
            if (it == commits.end()) {
                commits.append(Commit{remote.collection, {}, true});
                // Appending can move the list's storage, so the iterator is fetched again.
                it = commits.end() - 1;
            }
            // Delivers the merged local record, not the incoming one, because the local side may
            // hold fields the peer did not send.
            it->records.append(*local);
        }
        if (!exec("COMMIT", error)) {
            exec("ROLLBACK", nullptr);
            return std::nullopt;
        }
    }
    QList<OVPeerStoreRecord> changed;
    // Runs after the mutex is released, as in execute. The returned list follows the order of
    // delivery, grouped by collection, which can differ from the order of incoming.
    for (const Commit &commit : std::as_const(commits)) {
        changed.append(commit.records);
        deliver(commit);
    }
    return changed;
}
