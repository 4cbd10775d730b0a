#pragma once

#include "platform/foundation/OVError.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

struct sqlite3;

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

    // Replaces the item's row: its old row (if any) is deleted and the new one inserted, both in
    // one transaction, so a failure keeps the old row.
    bool writeEntry(const QString &indexId, const QString &indexType, const QString &metadata,
                    const QString &content, OVError *error = nullptr);
    bool removeEntry(const QString &indexId, OVError *error = nullptr);
    // Whether a row with a non-empty indexId exists for the id; nullopt on failure.
    std::optional<bool> entryExists(const QString &indexId, OVError *error = nullptr);
    // The number of rows; nullopt on failure. Counted once, then kept in step by every write and
    // removal of this connection (the only writer), so asking after each item costs nothing.
    std::optional<qint64> entriesCount(OVError *error = nullptr);
    // The non-empty indexIds of the rows that the FTS match expression finds, in result order.
    // cancelled, when given, is asked between rows and ends the reading early.
    std::optional<QStringList> matchingIds(const QString &matchExpression, const std::function<bool()> &cancelled = {},
                                           OVError *error = nullptr);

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
                 const std::function<bool()> &cancelled, QStringList &ids, OVError *error);
    bool fail(OVError *error, const QString &what) const;
    bool exec(const char *sql, OVError *error);

    QString m_path;
    sqlite3 *m_db = nullptr;
    OVError m_openError;
    std::optional<qint64> m_count;
    // The content table's column that holds the indexId, once the rows are keyed by it.
    QByteArray m_idColumn;
    mutable std::mutex m_mutex;
};
