/*
 * Reads the files of the index folder one after another and writes their lines as rows of the FTS4
 * table docs. The file reader's callbacks drive the run: lines go to didReadLine, and the end or
 * failure of a file goes to didReadFile, which starts the next file or finishes. Each file has its
 * own transaction. One mutex guards the connection and another the file list, and they are not
 * held together. createIndexDatabase has to come first, since without a connection lines are read
 * but no rows are written.
 */
#include "documentation/search/OVIndexer.h"

#include "core/OVPathUtilities.h"
#include "platform/foundation/OVSharedInstance.h"
#include "platform/logging/OVLog.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <sqlite3.h>

namespace {
// The leading decimal number of a piece after blanks; 0 when it does not begin with one.
qint64 ovIndexerLeadingInteger(const QString &piece)
{
    int i = 0;
    while (i < piece.size() && piece.at(i) == QLatin1Char(' '))
        ++i;
    qint64 value = 0;
    bool any = false;
    // isDigit also accepts digits of other scripts, for which subtracting '0' would give a wrong
    // value, hence the ASCII limit. "  42b" gives 42.
    for (; i < piece.size() && piece.at(i).isDigit() && piece.at(i).unicode() < 0x80; ++i) {
        any = true;
        // Below this bound, ten times the value plus 9 still fits into qint64. Digits beyond it
        // are passed over.
        if (value < (std::numeric_limits<qint64>::max() - 9) / 10)
            value = value * 10 + (piece.at(i).unicode() - '0');
    }
    return any ? value : 0;
}
} // namespace

OVIndexer *OVIndexer::sharedInstance()
{
    return OVSharedInstance<OVIndexer>::get([] { return new OVIndexer; });
}

OVIndexer::OVIndexer() : m_indexPath(OVPathUtilities::orvantaIndexFolderPath())
{
    // The folder is listed once, here; files added later are not part of the run.
    m_filesToIndex = QDir(m_indexPath).entryList(QDir::Files, QDir::Unsorted);
}

OVIndexer::~OVIndexer()
{
    // The reader's callbacks use this object, so the run is asked to end and given up to 30
    // seconds before the readers and then the connection are released.
    cancel();
    waitUntilIdle(30000);
    m_fileReader.reset();
    m_finishedReader.reset();
    std::lock_guard<std::mutex> lock(m_databaseMutex);
    if (m_database)
        sqlite3_close_v2(m_database);
}

QString OVIndexer::databasePath()
{
    return OVPathUtilities::orvantaIndexFileName();
}

QStringList OVIndexer::filesToIndex() const
{
    std::lock_guard<std::mutex> lock(m_filesMutex);
    return m_filesToIndex;
}

// Takes no lock itself: callers already hold m_databaseMutex, which cannot be locked twice by one
// thread.
bool OVIndexer::exec(const char *sql)
{
    char *message = nullptr;
    if (sqlite3_exec(m_database, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    OVLog::error(QStringLiteral("The document index statement failed: %1").arg(QString::fromUtf8(message ? message : "")));
    sqlite3_free(message);
    return false;
}

bool OVIndexer::createIndexDatabase()
{
    std::lock_guard<std::mutex> lock(m_databaseMutex);
    if (m_database)
        return true;
    QDir().mkpath(QFileInfo(databasePath()).absolutePath());
    if (sqlite3_open_v2(QFile::encodeName(databasePath()).constData(), &m_database,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        OVLog::error(QStringLiteral("The document index could not be opened: %1").arg(QString::fromUtf8(sqlite3_errmsg(m_database))));
        // SQLite usually hands out a handle even when opening fails. It supplies the message above
        // and must still be closed.
        sqlite3_close_v2(m_database);
        m_database = nullptr;
        return false;
    }
    sqlite3_busy_timeout(m_database, 5000);
    // The chain stops at the first statement that fails, and the rollback then ends whatever was
    // begun.
    const bool created = exec("BEGIN EXCLUSIVE")
        && exec("CREATE VIRTUAL TABLE IF NOT EXISTS docs USING fts4(hash, name, fullpath, page, phrase, subdoc,type);")
        && exec("COMMIT");
    if (!created)
        exec("ROLLBACK");
    return created;
}

void OVIndexer::deleteIndexDatabase()
{
    {
        std::lock_guard<std::mutex> lock(m_databaseMutex);
        if (m_database)
            sqlite3_close_v2(m_database);
        m_database = nullptr;
    }
    QFile::remove(databasePath());
}

void OVIndexer::startIndexing()
{
    // The exchange tests and sets in one step, so of two simultaneous calls only one starts a run.
    if (m_indexing.exchange(true))
        return;
    if (m_delegate)
        m_delegate->didStartIndexing();
    if (filesToIndex().isEmpty()) {
        finishIndexing();
        return;
    }
    readIndexFile();
}

void OVIndexer::readIndexFile()
{
    {
        std::lock_guard<std::mutex> lock(m_filesMutex);
        if (m_filesToIndex.isEmpty())
            return;
        m_currentIndexFile = m_filesToIndex.first();
    }
    // The reader of the previous file is still on its own queue's stack: keep it until the next.
    m_finishedReader = std::move(m_fileReader);
    m_fileReader = OVFileReader::readerWithFileAtURL(QUrl::fromLocalFile(QDir(m_indexPath).filePath(m_currentIndexFile)));
    m_fileReader->setDelegate(this);
    // A file that fails loses all its rows through the rollback, and the run goes on with the next
    // one.
    m_fileReader->setErrorHandler([this] {
        {
            std::lock_guard<std::mutex> lock(m_databaseMutex);
            if (m_database)
                exec("ROLLBACK");
        }
        didReadFile();
    });
    {
        // The transaction must be open before the first line arrives; otherwise each insert would
        // commit on its own, which is far slower.
        std::lock_guard<std::mutex> lock(m_databaseMutex);
        if (m_database)
            exec("BEGIN DEFERRED");
    }
    m_fileReader->enumerateLinesWithBlock({}, [this](qint64) {
        {
            std::lock_guard<std::mutex> lock(m_databaseMutex);
            if (m_database)
                exec("COMMIT");
        }
        // Called after the lock is released, because it may lead back into readIndexFile, which
        // takes the same mutex.
        didReadFile();
    });
}

void OVIndexer::didReadLine(const QByteArray &line)
{
    if (line.isEmpty())
        return;
    // The first piece is the phrase and the second the page: "valve, 12" gives phrase "valve" and
    // page 12. Further pieces are ignored.
    addRowWithPhrase(QString::fromUtf8(line).split(QStringLiteral(", ")));
}

void OVIndexer::addRowWithPhrase(const QStringList &pieces)
{
    if (pieces.size() < 2)
        return;
    std::lock_guard<std::mutex> lock(m_databaseMutex);
    if (!m_database)
        return;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(m_database, "INSERT INTO docs (hash, name, fullpath, page, phrase, subdoc, type) VALUES (?, ?, ?, ?, ?, ?, ?);",
                           -1, &statement, nullptr) != SQLITE_OK) {
        OVLog::error(QStringLiteral("The document index row could not be written: %1").arg(QString::fromUtf8(sqlite3_errmsg(m_database))));
        return;
    }
    // The order must match the column list of the INSERT statement, as binding goes by position.
    const QByteArray values[] = {QByteArrayLiteral("hash"), m_fileName.toUtf8(), QByteArrayLiteral("fullpath"),
                                 QByteArray::number(ovIndexerLeadingInteger(pieces.at(1))), pieces.at(0).toUtf8(),
                                 QByteArrayLiteral("subdoc"), QByteArrayLiteral("type")};
    for (int i = 0; i < 7; ++i)
        sqlite3_bind_text(statement, i + 1, values[i].constData(), int(values[i].size()), SQLITE_TRANSIENT);
    if (sqlite3_step(statement) != SQLITE_DONE)
        OVLog::error(QStringLiteral("The document index row could not be written: %1").arg(QString::fromUtf8(sqlite3_errmsg(m_database))));
    sqlite3_finalize(statement);
}

// The file leaves the list only once it has been read. The list may already be empty here because
// cancel cleared it, and that is how a cancelled run ends.
void OVIndexer::didReadFile()
{
    bool more = false;
    {
        std::lock_guard<std::mutex> lock(m_filesMutex);
        if (!m_filesToIndex.isEmpty())
            m_filesToIndex.removeFirst();
        more = !m_filesToIndex.isEmpty();
    }
    if (more)
        readIndexFile();
    else
        finishIndexing();
}

void OVIndexer::finishIndexing()
{
    // Cleared before the report, so that a startIndexing call from the delegate is not turned
    // away.
    m_indexing = false;
    if (m_delegate)
        m_delegate->didFinishIndexing();
}

// Does not interrupt the file being read, whose rows are still committed.
void OVIndexer::cancel()
{
    std::lock_guard<std::mutex> lock(m_filesMutex);
    m_filesToIndex.clear();
}

bool OVIndexer::waitUntilIdle(int timeoutMs)
{
    for (int waited = 0; m_indexing.load(); waited += 5) {
        // Time is counted in steps of 5 ms: a timeout of 12 gives up after three sleeps, and 0
        // only asks once.
        if (waited >= timeoutMs)
            return false;
        QThread::msleep(5);
    }
    return true;
}

// -1 means no connection or a failed query, while 0 is an empty table. Rows of a file still being
// read count too, as they were written through this same connection.
qint64 OVIndexer::rowCount() const
{
    std::lock_guard<std::mutex> lock(m_databaseMutex);
    if (!m_database)
        return -1;
    sqlite3_stmt *statement = nullptr;
    qint64 count = -1;
    if (sqlite3_prepare_v2(m_database, "SELECT COUNT(*) FROM docs", -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        count = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return count;
}
