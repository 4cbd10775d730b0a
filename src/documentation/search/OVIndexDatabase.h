#pragma once

#include "platform/foundation/OVError.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

// The full-text index database "OVIndex.sqlite": one FTS4 table "orvantaIndex" with the text
// columns indexId, indexType, metadata and content, and the only statements that touch it.
// Beside the table the file holds a plain index "orvantaIndexIds" on the indexId of the table's
// content table, made when a file without it is opened: the rows of an id (a replace, a removal,
// an existence check) are found by it rather than by a full-text match. SQLite keeps it in step
// whoever writes the table, and the table itself is what it always was.
//
// The connection is the index's one serial queue: every call runs its statements under one lock,
// synchronously, so writers, counts and searches from any thread never overlap, and one item's
// delete and insert happen in one visit. Values are always bound, never written into SQL text.
// A database that could not be opened answers every call with an error (or nothing).
class OVIndexDatabase
{
public:
    static constexpr int ErrorNotOpen = 1;
    static constexpr int ErrorStatement = 2;

    // Opens (read-write, created when missing) and creates the table in one transaction.
    explicit OVIndexDatabase(const QString &path);
    ~OVIndexDatabase();
    OVIndexDatabase(const OVIndexDatabase &) = delete;
    OVIndexDatabase &operator=(const OVIndexDatabase &) = delete;

    QString path() const { return m_path; }
    bool isOpen() const { return m_db != nullptr; }
    // Why opening or creating the table failed; empty when it worked.
    const OVError &openError() const { return m_openError; }

    // When a written row reaches the file: at once, or with the batch it joins.
    enum class Commit { Now, WithBatch };
    // At most this many rows wait in one batch; the next write commits them.
    static constexpr int MaximumBatchedEntries = 2000;

    // Replaces the item's row: its old row (if any) is deleted and the new one inserted as one
    // step, so a failure keeps the old row. With Commit::Now the row (and any batch it joined) is
    // committed before the call returns. With Commit::WithBatch it joins the open batch (one is
    // opened when none is) and is committed by commitPendingEntries, by a later Commit::Now write
    // or removal, or when the batch is full: FTS4 writes one segment per commit, so indexing row
    // by row costs several times what a batch does. A row written twice is still one row.
    bool writeEntry(const QString &indexId, const QString &indexType, const QString &metadata,
                    const QString &content, OVError *error = nullptr, Commit commit = Commit::Now);
    // Commits the batch's rows (true when there were none). A failed commit, or a failed write
    // inside the batch, rolls the whole batch back.
    bool commitPendingEntries(OVError *error = nullptr);
    // How many batches were rolled back because their commit failed: a caller that keeps what it
    // marks until the commit compares it before and after.
    quint64 failedCommitCount() const;
    // Deletes the item's rows and commits them (with the open batch).
    bool removeEntry(const QString &indexId, OVError *error = nullptr);
    // Whether a row with a non-empty indexId exists for the id; nullopt on failure.
    std::optional<bool> entryExists(const QString &indexId, OVError *error = nullptr);
    // The number of rows; nullopt on failure. Counted once, then kept in step by every write and
    // removal of this connection (the only writer), so asking after each item costs nothing.
    std::optional<qint64> entriesCount(OVError *error = nullptr);
    // The non-empty indexIds of the rows that the FTS match expression finds, in result order.
    // cancelled, when given, is asked between rows and ends the reading early.
    // limit, when not negative, ends the reading after that many ids (a first screenful: FTS4
    // hands out its first rows long before it has read them all).
    std::optional<QStringList> matchingIds(const QString &matchExpression, const std::function<bool()> &cancelled = {},
                                           OVError *error = nullptr, int limit = -1);

    // The kind search: the indexIds of the rows of that indexType whose content or metadata
    // matches the expression (each column on its own, as FTS4 filters a phrase by column only
    // through the column's own MATCH), content matches first, each id once.
    std::optional<QStringList> matchingIdsOfKind(const QString &indexType, const QString &matchExpression,
                                                 const std::function<bool()> &cancelled = {}, OVError *error = nullptr);

    // The indexIds of every row of the kind (a scan; for the rare clean-up after deletions).
    std::optional<QStringList> idsOfType(const QString &indexType, OVError *error = nullptr);

    // Whether the rows are found by id through a key of their own (else through the id's terms).
    bool isKeyedById() const { return !m_idColumn.isEmpty(); }

private:
    // Keys the rows by id, once per file; without it, ids are found through their terms.
    void createIdKey();
    // Deletes every row of the id and says how many went; the caller holds the lock.
    bool deleteRows(const QString &indexId, qint64 *deleted);
    // Adds to the kept row count once it is known; the caller holds the lock.
    void addToCount(qint64 delta);
    bool readIds(const char *sql, const QString &matchExpression, const QString &indexType,
                 const std::function<bool()> &cancelled, QStringList &ids, OVError *error, int limit = -1);
    // matchingIds on a file keyed by id: the match's docids, and each one's id from its row of
    // the content table; the caller holds the lock.
    bool readIdsByRowId(const QString &matchExpression, const std::function<bool()> &cancelled, QStringList &ids, OVError *error, int limit);
    bool fail(OVError *error, const QString &what) const;
    bool exec(const char *sql, OVError *error);
    // The connection's prepared statement of that text, made once and reset after each use (the
    // writes of a batch would otherwise prepare their statements again for every row); null when
    // it cannot be prepared. The caller holds the lock.
    sqlite3_stmt *prepared(const QByteArray &sql);
    std::function<sqlite3_stmt *(const QByteArray &)> preparer();
    // Opens the batch's transaction when none is open; the caller holds the lock.
    bool beginBatchLocked(OVError *error);
    // Commits the open transaction, or rolls it back when the commit fails; the caller holds the lock.
    bool commitLocked(OVError *error);
    // Rolls the open transaction back with every row it held; the caller holds the lock.
    void rollbackLocked();

    QString m_path;
    sqlite3 *m_db = nullptr;
    OVError m_openError;
    std::optional<qint64> m_count;
    // The content table's column that holds the indexId, once the rows are keyed by it.
    QByteArray m_idColumn;
    // The batch: whether its transaction is open and how many rows it holds.
    bool m_batchOpen = false;
    int m_batchedEntries = 0;
    quint64 m_failedCommits = 0;
    QHash<QByteArray, sqlite3_stmt *> m_statements;
    mutable std::mutex m_mutex;
};
