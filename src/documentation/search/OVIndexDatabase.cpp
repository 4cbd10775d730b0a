#include "documentation/search/OVIndexDatabase.h"

#include "documentation/search/OVFullTextQuery.h"
#include "platform/logging/OVLog.h"

#include <QSet>
#include <sqlite3.h>

namespace {

const char *const ovIndexDatabaseCreateSQL
    = "CREATE VIRTUAL TABLE IF NOT EXISTS orvantaIndex USING fts4(indexId, indexType, metadata, content);";

// A prepared statement that finalizes itself, or one borrowed from the connection's cache that is
// reset for its next use; text values are bound as UTF-8 copies.
class OVIndexStatement
{
public:
    OVIndexStatement(sqlite3 *db, const char *sql) { sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    explicit OVIndexStatement(sqlite3_stmt *borrowed) : m_stmt(borrowed), m_owned(false) {}
    ~OVIndexStatement()
    {
        if (m_owned) {
            sqlite3_finalize(m_stmt);
        } else if (m_stmt) {
            sqlite3_reset(m_stmt);
            sqlite3_clear_bindings(m_stmt);
        }
    }
    OVIndexStatement(const OVIndexStatement &) = delete;
    OVIndexStatement &operator=(const OVIndexStatement &) = delete;
    bool isValid() const { return m_stmt != nullptr; }
    bool bindText(int index, const QString &value)
    {
        // A null QString is bound as the empty text: the index never holds a NULL.
        const QByteArray utf8 = value.toUtf8();
        return sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    int step() { return sqlite3_step(m_stmt); }
    QString textColumn(int index) const
    {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, index));
        return text ? QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, index)) : QString();
    }
    qint64 intColumn(int index) const { return sqlite3_column_int64(m_stmt, index); }
    sqlite3_stmt *handle() const { return m_stmt; }

private:
    sqlite3_stmt *m_stmt = nullptr;
    bool m_owned = true;
};

// The key of the rows by id: a plain index on the indexId column of the table's content table,
// which SQLite keeps in step on every write to the full-text table, whoever writes it (an older
// app that knows nothing of it included). The full-text table itself stays as it always was.
const char *const ovIndexDatabaseIdKeyName = "orvantaIndexIds";

// Without the key (it could not be made), the id's terms as one phrase for the indexId column's
// own MATCH, so the rows of an id are found through the full-text index instead of a scan of
// every row; equality is checked beside it. Null for an id without any term, which then falls
// back to the scan.
QString ovIndexDatabaseIdPhrase(const QString &indexId)
{
    const QStringList terms = OVFullTextQuery::terms(indexId);
    return terms.isEmpty() ? QString() : QLatin1Char('"') + terms.join(QLatin1Char(' ')) + QLatin1Char('"');
}

// The rows of one id, by the key when the file has it: their rowids, or their indexId values;
// null when the statement could not be made.
enum class OVIndexRowsColumn { RowId, IndexId };
std::unique_ptr<OVIndexStatement> ovIndexDatabaseRowsOfId(const std::function<sqlite3_stmt *(const QByteArray &)> &prepared,
                                                          const QByteArray &idColumn, const QString &indexId,
                                                          OVIndexRowsColumn column)
{
    const bool rowids = column == OVIndexRowsColumn::RowId;
    std::unique_ptr<OVIndexStatement> select;
    if (!idColumn.isEmpty()) {
        // The content table's docid is the full-text table's rowid.
        const QByteArray quoted = '"' + idColumn + '"';
        const QByteArray sql = "SELECT " + (rowids ? QByteArray("docid") : quoted) + " FROM orvantaIndex_content WHERE " + quoted + " = ?1";
        select = std::make_unique<OVIndexStatement>(prepared(sql));
        return select->isValid() && select->bindText(1, indexId) ? std::move(select) : nullptr;
    }
    const QString phrase = ovIndexDatabaseIdPhrase(indexId);
    const QByteArray sql = QByteArray("SELECT ") + (rowids ? "rowid" : "indexId") + " FROM orvantaIndex WHERE "
        + (phrase.isNull() ? "" : "indexId MATCH ?2 AND ") + "indexId = ?1";
    select = std::make_unique<OVIndexStatement>(prepared(sql));
    if (!select->isValid() || !select->bindText(1, indexId) || (!phrase.isNull() && !select->bindText(2, phrase)))
        return nullptr;
    return select;
}

// Steps through a search's rows, appending the id idOfRow reads from each (an empty one is no
// id), until the rows end, the limit is reached or the search is cancelled; false where a step
// or a read failed.
bool ovIndexDatabaseCollectIds(OVIndexStatement &select, const std::function<bool()> &cancelled, int limit, QStringList &ids,
                               const std::function<bool(QString &id)> &idOfRow)
{
    for (;;) {
        if ((cancelled && cancelled()) || (limit >= 0 && ids.size() >= limit))
            return true;
        const int rc = select.step();
        if (rc == SQLITE_DONE)
            return true;
        QString id;
        if (rc != SQLITE_ROW || !idOfRow(id))
            return false;
        if (!id.isEmpty())
            ids.append(std::move(id));
    }
}

} // namespace

OVIndexDatabase::OVIndexDatabase(const QString &path) : m_path(path)
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        m_openError = OVError(OVError::appDomain(), ErrorNotOpen, QStringLiteral("Index"),
                              QStringLiteral("The index database could not be opened: %1")
                                  .arg(QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc))));
        sqlite3_close_v2(db);
        return;
    }
    sqlite3_busy_timeout(db, 5000);
    m_db = db;
    // The index can always be rebuilt from the documents: a commit need not wait for the disk.
    exec("PRAGMA journal_mode=WAL", nullptr);
    exec("PRAGMA synchronous=NORMAL", nullptr);
    OVError error;
    if (!exec("BEGIN", &error) || !exec(ovIndexDatabaseCreateSQL, &error) || !exec("COMMIT", &error)) {
        // A damaged file: no table, no queue. Deleting the file (a reset) is the remedy.
        m_openError = error;
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        return;
    }
    createIdKey();
}

void OVIndexDatabase::createIdKey()
{
    // The content table's columns are docid and then one per column of the full-text table, in
    // its order: the second is the indexId's. Its name is read rather than assumed.
    QByteArray column;
    {
        OVIndexStatement info(m_db, "PRAGMA table_info(orvantaIndex_content)");
        while (info.isValid() && info.step() == SQLITE_ROW)
            if (info.intColumn(0) == 1)
                column = info.textColumn(1).toUtf8();
    }
    if (column.isEmpty() || column.contains('"')) {
        OVLog::warning(QStringLiteral("The index has no content table to key its rows by id"));
        return;
    }
    // Once for a file written without the key: SQLite builds it over the rows already there.
    const QByteArray sql = "CREATE INDEX IF NOT EXISTS " + QByteArray(ovIndexDatabaseIdKeyName) + " ON orvantaIndex_content(\""
        + column + "\")";
    OVError error;
    if (!exec(sql.constData(), &error)) {
        OVLog::warning(QStringLiteral("The index rows can't be keyed by id: %1").arg(error.description()));
        return;
    }
    m_idColumn = column;
}

OVIndexDatabase::~OVIndexDatabase()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_db) {
        // A batch's rows are whole items: they are kept.
        commitLocked(nullptr);
        for (sqlite3_stmt *statement : std::as_const(m_statements))
            sqlite3_finalize(statement);
        sqlite3_close_v2(m_db);
    }
}

sqlite3_stmt *OVIndexDatabase::prepared(const QByteArray &sql)
{
    sqlite3_stmt *&statement = m_statements[sql];
    if (!statement && sqlite3_prepare_v3(m_db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        statement = nullptr;
        m_statements.remove(sql);
        return nullptr;
    }
    return statement;
}

std::function<sqlite3_stmt *(const QByteArray &)> OVIndexDatabase::preparer()
{
    return [this](const QByteArray &sql) { return prepared(sql); };
}

bool OVIndexDatabase::fail(OVError *error, const QString &what) const
{
    if (!m_db)
        return OVError::fail(error, OVError(OVError::appDomain(), ErrorNotOpen, QStringLiteral("Index"),
                                            QStringLiteral("The index database is not open")));
    return OVError::fail(error, OVError(OVError::appDomain(), ErrorStatement, QStringLiteral("Index"),
                                        QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(m_db)))));
}

bool OVIndexDatabase::exec(const char *sql, OVError *error)
{
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(error, QString::fromLatin1(sql));
    return true;
}

bool OVIndexDatabase::beginBatchLocked(OVError *error)
{
    if (m_batchOpen)
        return true;
    if (!exec("BEGIN IMMEDIATE", error))
        return false;
    m_batchOpen = true;
    m_batchedEntries = 0;
    return true;
}

bool OVIndexDatabase::commitLocked(OVError *error)
{
    if (!m_batchOpen)
        return true;
    m_batchOpen = false;
    m_batchedEntries = 0;
    if (exec("COMMIT", error))
        return true;
    m_batchOpen = true;
    rollbackLocked();
    return false;
}

void OVIndexDatabase::rollbackLocked()
{
    if (!m_batchOpen)
        return;
    m_batchOpen = false;
    m_batchedEntries = 0;
    exec("ROLLBACK", nullptr);
    ++m_failedCommits;
    // The kept count included the rows that went with the batch: it is counted again when asked.
    m_count.reset();
}

bool OVIndexDatabase::writeEntry(const QString &indexId, const QString &indexType, const QString &metadata,
                                 const QString &content, OVError *error, Commit commit)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_db)
        return fail(error, {});
    if (!beginBatchLocked(error))
        return false;
    qint64 deleted = 0;
    bool ok = deleteRows(indexId, &deleted);
    {
        OVIndexStatement insert(prepared("INSERT INTO orvantaIndex (indexId, indexType, metadata, content) VALUES(?, ?, ?, ?);"));
        ok = ok && insert.isValid() && insert.bindText(1, indexId) && insert.bindText(2, indexType) && insert.bindText(3, metadata)
            && insert.bindText(4, content) && insert.step() == SQLITE_DONE;
    }
    if (!ok) {
        // The item's delete may stand without its insert: the batch goes back as a whole, so the
        // old row is kept (a savepoint per row would make FTS4 write its pending terms each time).
        fail(error, QStringLiteral("Writing the index entry failed"));
        rollbackLocked();
        return false;
    }
    addToCount(1 - deleted);
    ++m_batchedEntries;
    if (commit == Commit::Now || m_batchedEntries >= MaximumBatchedEntries)
        return commitLocked(error);
    return true;
}

bool OVIndexDatabase::commitPendingEntries(OVError *error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_db)
        return fail(error, {});
    return commitLocked(error);
}

quint64 OVIndexDatabase::failedCommitCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failedCommits;
}

void OVIndexDatabase::addToCount(qint64 delta)
{
    if (m_count)
        *m_count = qMax<qint64>(0, *m_count + delta);
}

bool OVIndexDatabase::deleteRows(const QString &indexId, qint64 *deleted)
{
    *deleted = 0;
    // The rows are found first and then deleted by their row id, so the count knows how many went.
    QList<qint64> rows;
    {
        const std::unique_ptr<OVIndexStatement> select = ovIndexDatabaseRowsOfId(preparer(), m_idColumn, indexId, OVIndexRowsColumn::RowId);
        if (!select)
            return false;
        int rc;
        while ((rc = select->step()) == SQLITE_ROW)
            rows.append(select->intColumn(0));
        if (rc != SQLITE_DONE)
            return false;
    }
    for (const qint64 row : std::as_const(rows)) {
        OVIndexStatement remove(prepared("DELETE FROM orvantaIndex WHERE rowid = ?1"));
        if (!remove.isValid() || sqlite3_bind_int64(remove.handle(), 1, row) != SQLITE_OK || remove.step() != SQLITE_DONE)
            return false;
        ++*deleted;
    }
    return true;
}

bool OVIndexDatabase::removeEntry(const QString &indexId, OVError *error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_db)
        return fail(error, {});
    // Outside a batch each row's delete stands on its own: a failure after some rows counts those.
    // Inside one the deletes join it, and the batch is committed with them.
    qint64 deleted = 0;
    const bool ok = deleteRows(indexId, &deleted);
    addToCount(-deleted);
    const bool committed = commitLocked(error);
    if (!ok)
        return fail(error, QStringLiteral("Removing the index entry failed"));
    return committed;
}

std::optional<bool> OVIndexDatabase::entryExists(const QString &indexId, OVError *error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_db) {
        fail(error, {});
        return std::nullopt;
    }
    const std::unique_ptr<OVIndexStatement> select = ovIndexDatabaseRowsOfId(preparer(), m_idColumn, indexId, OVIndexRowsColumn::IndexId);
    if (!select) {
        fail(error, QStringLiteral("Looking up the index entry failed"));
        return std::nullopt;
    }
    const int rc = select->step();
    if (rc == SQLITE_ROW)
        return !select->textColumn(0).isEmpty();
    if (rc == SQLITE_DONE)
        return false;
    fail(error, QStringLiteral("Looking up the index entry failed"));
    return std::nullopt;
}

std::optional<qint64> OVIndexDatabase::entriesCount(OVError *error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_db) {
        fail(error, {});
        return std::nullopt;
    }
    if (m_count)
        return m_count;
    OVIndexStatement count(m_db, "SELECT COUNT(indexId) FROM orvantaIndex");
    if (!count.isValid() || count.step() != SQLITE_ROW) {
        fail(error, QStringLiteral("Counting the index entries failed"));
        return std::nullopt;
    }
    m_count = count.intColumn(0);
    return m_count;
}

bool OVIndexDatabase::readIds(const char *sql, const QString &matchExpression, const QString &indexType,
                              const std::function<bool()> &cancelled, QStringList &ids, OVError *error, int limit)
{
    // Prepared once per connection: each search (and each keystroke makes one) binds it anew.
    OVIndexStatement select(prepared(QByteArray(sql)));
    if (!select.isValid() || !select.bindText(1, matchExpression))
        return fail(error, QStringLiteral("The search failed"));
    // Only the kind search reads the type and may meet a row twice (once per column).
    const bool ofKind = !indexType.isNull();
    QSet<QString> seen(ids.cbegin(), ids.cend());
    return ovIndexDatabaseCollectIds(select, cancelled, limit, ids, [&](QString &id) {
        id = select.textColumn(0);
        if (ofKind && !id.isEmpty()) {
            if (select.textColumn(1) != indexType || seen.contains(id))
                id.clear();
            else
                seen.insert(id);
        }
        return true;
    }) || fail(error, QStringLiteral("The search failed"));
}

std::optional<QStringList> OVIndexDatabase::matchingIds(const QString &matchExpression,
                                                        const std::function<bool()> &cancelled, OVError *error, int limit)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_db) {
        fail(error, {});
        return std::nullopt;
    }
    QStringList ids;
    const bool read = m_idColumn.isEmpty()
                          ? readIds("SELECT indexId FROM orvantaIndex WHERE orvantaIndex MATCH ?", matchExpression, QString(), cancelled, ids, error, limit)
                          : readIdsByRowId(matchExpression, cancelled, ids, error, limit);
    if (!read)
        return std::nullopt;
    return ids;
}

bool OVIndexDatabase::readIdsByRowId(const QString &matchExpression, const std::function<bool()> &cancelled, QStringList &ids,
                                     OVError *error, int limit)
{
    // Reading a column of the full-text table reads its content row whole, the document's text
    // included; the match yields the rows' docids alone, and each id is read from its content
    // row's own column (the same row, in the same order).
    OVIndexStatement select(prepared(QByteArrayLiteral("SELECT docid FROM orvantaIndex WHERE orvantaIndex MATCH ?")));
    OVIndexStatement idOf(prepared("SELECT \"" + m_idColumn + "\" FROM orvantaIndex_content WHERE docid = ?"));
    if (!select.isValid() || !idOf.isValid() || !select.bindText(1, matchExpression))
        return fail(error, QStringLiteral("The search failed"));
    return ovIndexDatabaseCollectIds(select, cancelled, limit, ids, [&](QString &id) {
        sqlite3_reset(idOf.handle());
        if (sqlite3_bind_int64(idOf.handle(), 1, select.intColumn(0)) != SQLITE_OK)
            return false;
        const int found = idOf.step();
        if (found == SQLITE_ROW)
            id = idOf.textColumn(0);
        return found == SQLITE_ROW || found == SQLITE_DONE;
    }) || fail(error, QStringLiteral("The search failed"));
}

std::optional<QStringList> OVIndexDatabase::matchingIdsOfKind(const QString &indexType, const QString &matchExpression,
                                                              const std::function<bool()> &cancelled, OVError *error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_db) {
        fail(error, {});
        return std::nullopt;
    }
    QStringList ids;
    const QString kind = indexType.isNull() ? QStringLiteral("") : indexType;
    if (!readIds("SELECT indexId, indexType FROM orvantaIndex WHERE content MATCH ?", matchExpression, kind, cancelled, ids, error)
        || !readIds("SELECT indexId, indexType FROM orvantaIndex WHERE metadata MATCH ?", matchExpression, kind, cancelled, ids, error))
        return std::nullopt;
    return ids;
}

std::optional<QStringList> OVIndexDatabase::idsOfType(const QString &indexType, OVError *error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_db) {
        fail(error, {});
        return std::nullopt;
    }
    OVIndexStatement select(m_db, "SELECT indexId FROM orvantaIndex WHERE indexType = ?");
    if (!select.isValid() || !select.bindText(1, indexType)) {
        fail(error, QStringLiteral("Listing the index entries failed"));
        return std::nullopt;
    }
    QStringList ids;
    int rc;
    while ((rc = select.step()) == SQLITE_ROW)
        ids.append(select.textColumn(0));
    if (rc != SQLITE_DONE) {
        fail(error, QStringLiteral("Listing the index entries failed"));
        return std::nullopt;
    }
    return ids;
}
