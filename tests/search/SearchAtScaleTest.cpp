// The full-text search over a library of many documents: hits are marked in batches that reach
// the main context while the search goes on, a search text beyond the setting's limit is refused
// before it reaches the index, and the index keeps its row count as it writes and finds the rows
// of an id by a key of their own, also in a file written before the key existed.
#include "FullTextSearchFixture.h"

#include "documentation/search/OVDocumentationFullTextSearch.h"
#include "documentation/search/OVFullTextSearch.h"
#include "preferences/OVPreferences.h"
#include "platform/store/OVContextSaveInfo.h"
#include "platform/store/OVEntityDescription.h"
#include "platform/store/OVPersistentStoreCoordinator.h"

#include <QElapsedTimer>
#include <sqlite3.h>

namespace {
// Keeps counts and texts instead of flags, so a test can tell one call from two and can check that
// a refused search never reported a start.
class SearchAtScaleDelegate : public OVDocumentationFullTextSearchDelegate
{
public:
    void didStartFullTextSearch() override { ++started; }
    void didFinishFullTextSearch() override { ++finished; }
    void didRefuseFullTextSearch(const OVError &error) override { refusals << error.description(); }
    int started = 0;
    int finished = 0;
    QStringList refusals;
};

qint64 searchAtScaleCountOnItsOwn(const QString &path)
{
    sqlite3 *db = nullptr;
    // Stays -1 when the file can't be opened or the query fails, so a failure can't pass for an
    // empty index, which gives 0.
    qint64 n = -1;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(indexId) FROM orvantaIndex", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    // Reached after a failed open too, as SQLite may hand out a connection even then; closing a
    // null one does nothing.
    sqlite3_close(db);
    return n;
}
// Runs statements on the file with a connection of its own, as another program would; the
// first column of the last statement's first row, as text (null without a row).
QString searchAtScaleExec(const QString &path, const QStringList &statements)
{
    sqlite3 *db = nullptr;
    QString value;
    // Creates the file when it is missing, which is how the older index file below comes to be.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK) {
        // The index under test may hold a lock through its own connection; this waits up to ten
        // seconds instead of failing at once.
        sqlite3_busy_timeout(db, 10000);
        for (const QString &sql : statements) {
            sqlite3_stmt *st = nullptr;
            // Cleared for each statement, so a value from an earlier one can't be taken for the
            // result of the last.
            value = QString();
            if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            // Must come before the close, since sqlite3_close refuses to close a connection that
            // still has open statements.
            sqlite3_finalize(st);
        }
    }
    sqlite3_close(db);
    return value;
}
} // namespace

class SearchAtScale : public FullTextSearchFixture
{
protected:
    // Documents whose index rows all hold the word "holdover", written as indexing writes them.
    QList<DocumentVersion *> addIndexedDocuments(int count)
    {
        QList<DocumentVersion *> versions;
        for (int i = 0; i < count; ++i) {
            Document *document = Document::insertNewObjectInContext(context);
            document->setFileID(QString::number(i));
            document->setDisplayName(QStringLiteral("Manual %1").arg(i));
            DocumentVersion *version = DocumentVersion::insertNewObjectInContext(context);
            version->setVersion(QStringLiteral("1"));
            document->addVersionsObject(version);
            document->setLastVersion(version);
            versions << version;
        }
        // The versions go into the store first, then each gets an index row under its ovUIID, the
        // id that ties a hit to its version. EXPECT is used because the ASSERT macros need a
        // function that returns nothing.
        EXPECT_TRUE(context->save());
        for (DocumentVersion *version : std::as_const(versions))
            EXPECT_TRUE(database()->writeEntry(version->ovUIID(), QStringLiteral("Version"), QStringLiteral("Edition 1"),
                                               QStringLiteral("de-icing holdover times page %1").arg(version->ovUIID())));
        return versions;
    }
};

TEST_F(SearchAtScale, HitsReachTheMainContextInBatchesTheFirstAScreenful)
{
    // One full first batch, two full later ones and a remainder of seven, so the search also has
    // to deliver a batch that never fills up.
    const int total = OVDocumentationFullTextSearch::FirstBatchSize + 2 * OVDocumentationFullTextSearch::BatchSize + 7;
    const QList<DocumentVersion *> versions = addIndexedDocuments(total);
    QList<int> versionsPerPush;
    QObject::connect(context, &OVManagedObjectContext::objectsDidChange, context, [&](const OVContextSaveInfo &info) {
        int n = 0;
        // Changes to documents arrive through the same signal, so versions alone are counted, and
        // a change without any is not taken for a push.
        for (const OVManagedObjectID &id : info.updatedObjects)
            n += id.entity()->name() == DocumentVersion::entityName() ? 1 : 0;
        if (n > 0)
            versionsPerPush << n;
    });

    OVDocumentationFullTextSearch search;
    SearchAtScaleDelegate delegate;
    search.setDelegate(&delegate);
    // Other case than the indexed text and a cut-off last word: "ti" has to match "times". The
    // text is stored on the hits just as typed, which the loop at the end compares.
    search.setSearchText(QStringLiteral("HOLDOVER ti"));
    search.start();
    ASSERT_TRUE(TestWait::until([&] { return delegate.finished > 0; }, 60000));

    ASSERT_FALSE(versionsPerPush.isEmpty());
    EXPECT_EQ(versionsPerPush.first(), OVDocumentationFullTextSearch::FirstBatchSize)
        << "the first screenful reaches the lists on its own, before the rest is read";
    // The number of later pushes is left open. What is fixed is the size of the first and the sum
    // of all.
    EXPECT_GE(versionsPerPush.size(), 2);
    int sum = 0;
    for (int n : std::as_const(versionsPerPush))
        sum += n;
    EXPECT_EQ(sum, total) << "every hit is marked once";
    for (DocumentVersion *version : versions) {
        ASSERT_EQ(version->searchResult(), QStringLiteral("HOLDOVER ti"));
        ASSERT_TRUE(version->document()->lastChange().isValid());
    }
    EXPECT_EQ(delegate.started, 1);
}

TEST_F(SearchAtScale, TheMarksReachTheFileWhereverTheLastBatchEnds)
{
    // A last batch that ends on a push leaves the search's own context empty at the end: its
    // marks are in the main context only, and still have to reach the file.
    const int totals[] = {OVDocumentationFullTextSearch::FirstBatchSize + 3,
                          OVDocumentationFullTextSearch::FirstBatchSize + OVDocumentationFullTextSearch::BatchSize};
    // Taken from the main context's coordinator so that the marks can be counted in the file
    // itself, past anything held in memory.
    const QString storePath = context->persistentStoreCoordinator()->storePath();
    // Both texts find the same rows, but the count below compares with case. Marks left by the
    // first round therefore can't make up for missing ones in the second.
    const QString texts[] = {QStringLiteral("holdover t"), QStringLiteral("HOLDOVER T")};
    int indexed = 0;
    for (int round = 0; round < 2; ++round) {
        const int total = totals[round];
        const QString &text = texts[round];
        SCOPED_TRACE(total);
        // Adds just the difference: the second round needs BatchSize - 3 more documents. Those of
        // the first round are hits again and have to be marked anew.
        addIndexedDocuments(total - indexed);
        indexed = total;
        OVDocumentationFullTextSearch search;
        SearchAtScaleDelegate delegate;
        search.setDelegate(&delegate);
        search.setSearchText(text);
        search.start();
        ASSERT_TRUE(TestWait::until([&] { return delegate.finished > 0; }, 60000));
        // The end of the search isn't the end of the writing. Counting before the main context has
        // saved could find too few marks.
        ASSERT_TRUE(TestWait::until([&] { return !context->hasChanges(); }, 60000)) << "the main context writes the marks";

        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(storePath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM DocumentVersion WHERE searchResult = ?1", -1, &st, nullptr), SQLITE_OK);
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(st, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int64(st, 0), total) << "every mark is in the file";
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
}

TEST_F(SearchAtScale, ASearchTextBeyondTheLimitIsRefusedBeforeTheIndex)
{
    const QList<DocumentVersion *> versions = addIndexedDocuments(3);
    // "holdover tim" has 8 + 1 + 3 = 12 characters and passes; one letter more is refused.
    OVPreferences::sharedInstance()->setFullTextSearchMaximumLength(12);
    struct Case
    {
        QString text;
        bool refused;
    };
    const Case cases[] = {
        {QStringLiteral("holdover tim"), false}, // exactly the limit
        {QStringLiteral("holdover time"), true},
        {QString(1 << 20, QLatin1Char('a')), true},
    };
    for (const Case &c : cases) {
        // Traces the length and not the text, or a failure in the last case would print a million
        // characters.
        SCOPED_TRACE(c.text.size());
        OVDocumentationFullTextSearch search;
        SearchAtScaleDelegate delegate;
        search.setDelegate(&delegate);
        search.setSearchText(c.text);
        search.start();
        if (c.refused) {
            // Asserted straight after start, without running the event loop: the refusal is
            // reported inside the call, and no start or finish may be waited for.
            ASSERT_EQ(delegate.refusals.size(), 1);
            EXPECT_TRUE(delegate.refusals.first().contains(QStringLiteral("at most 12 characters"))) << delegate.refusals.first().toStdString();
            ASSERT_TRUE(search.error().has_value());
            EXPECT_EQ(delegate.started, 0);
            // The version may still carry the mark of the accepted case before, so the check is
            // that it lacks this text, not that it is empty.
            EXPECT_TRUE(versions.first()->searchResult() != c.text);
        } else {
            EXPECT_TRUE(delegate.refusals.isEmpty());
            ASSERT_TRUE(TestWait::until([&] { return delegate.finished > 0; }));
            EXPECT_EQ(versions.first()->searchResult(), c.text);
        }

        OVFullTextSearch kind(c.text, QStringLiteral("Version"));
        // Empty until the handler has run, which sets "not called yet" apart from "called with
        // false".
        std::optional<bool> cancelled;
        kind.searchWithCompletionHandler([&](bool value) { cancelled = value; });
        ASSERT_TRUE(TestWait::until([&] { return cancelled.has_value(); }));
        EXPECT_FALSE(*cancelled) << "a refused search ends like one that found nothing";
        // The handler's value is false for accepted and refused texts alike, so a caller has to
        // look at the error to tell a refusal from a search without hits.
        EXPECT_EQ(kind.error().has_value(), c.refused);
    }

    // The default limit is far above a real query and still refuses a megabyte at once.
    OVPreferences::sharedInstance()->setFullTextSearchMaximumLength(0);
    // Setting 0 doesn't mean a limit of nought or none at all: reading it back gives the default
    // of 1000.
    EXPECT_EQ(OVPreferences::sharedInstance()->fullTextSearchMaximumLength(), 1000);
    OVDocumentationFullTextSearch search;
    SearchAtScaleDelegate delegate;
    search.setDelegate(&delegate);
    search.setSearchText(QString(1 << 20, QLatin1Char('b')));
    search.start();
    EXPECT_EQ(delegate.refusals.size(), 1);
}

TEST_F(SearchAtScale, TheKeptRowCountFollowsEveryWriteAndRemoval)
{
    const std::shared_ptr<OVIndexDatabase> index = database();
    ASSERT_EQ(index->entriesCount(), 0);
    // Two ids that differ in the last digit, one of punctuation alone and a null string: each has
    // to count as a row of its own.
    const QStringList ids{QStringLiteral("A1B2C3D4-0000-4000-8000-000000000001"), QStringLiteral("A1B2C3D4-0000-4000-8000-000000000002"),
                          QStringLiteral("!!"), QString()};
    for (const QString &id : ids)
        ASSERT_TRUE(index->writeEntry(id, QStringLiteral("Version"), QStringLiteral("m"), QStringLiteral("c")));
    EXPECT_EQ(index->entriesCount(), 4);
    // Writing an id again replaces its row, so the kept count must take off the old row as it adds
    // the new one.
    ASSERT_TRUE(index->writeEntry(ids.at(0), QStringLiteral("Version"), QStringLiteral("m"), QStringLiteral("again")));
    ASSERT_TRUE(index->writeEntry(ids.at(2), QStringLiteral("Version"), QStringLiteral("m"), QStringLiteral("again")));
    EXPECT_EQ(index->entriesCount(), 4) << "a replaced row is counted once";
    ASSERT_TRUE(index->removeEntry(ids.at(1)));
    // Removing an id that isn't there succeeds and must not lower the count. The other two
    // removals take it from 4 to 2.
    ASSERT_TRUE(index->removeEntry(QStringLiteral("never written")));
    ASSERT_TRUE(index->removeEntry(ids.at(3)));
    EXPECT_EQ(index->entriesCount(), 2);
    EXPECT_EQ(searchAtScaleCountOnItsOwn(index->path()), 2) << "the file holds what the count says";

    // The reset has to bring the kept count to 0 as well, or it would go on reporting the two rows
    // left above.
    OVIndexManager::sharedIndexManager()->resetIndex();
    EXPECT_EQ(OVIndexManager::sharedIndexManager()->indexEntriesCount(), 0u);
}

TEST_F(SearchAtScale, AnOlderFileGetsTheIdKeyAndItStaysRightWhoeverWrites)
{
    // A file as an older app left it: the table alone, an id with two rows (as a write that was
    // cut between its delete and insert could leave), an id without any term and a similar id.
    const QString path = appHome().path(QStringLiteral("older-index.sqlite"));
    const QString id = QStringLiteral("0B6F1C2E-5A4D-4E8F-9C3B-1D2E3F405162");
    // Differs from the first id in its last digit, so a lookup that is less than exact would touch
    // the wrong rows.
    const QString similar = QStringLiteral("0B6F1C2E-5A4D-4E8F-9C3B-1D2E3F405163");
    // Counts in the file by equality through a separate connection, so the answer doesn't lean on
    // the key or the count being tested.
    auto rowsOf = [&path](const QString &key) {
        return searchAtScaleExec(path, {QStringLiteral("SELECT COUNT(*) FROM orvantaIndex WHERE indexId = '%1'").arg(key)}).toInt();
    };
    searchAtScaleExec(path, {QStringLiteral("CREATE VIRTUAL TABLE orvantaIndex USING fts4(indexId, indexType, metadata, content)"),
                             QStringLiteral("INSERT INTO orvantaIndex VALUES('%1', 'Version', 'm', 'old text')").arg(id),
                             QStringLiteral("INSERT INTO orvantaIndex VALUES('%1', 'Version', 'm', 'older text')").arg(id),
                             QStringLiteral("INSERT INTO orvantaIndex VALUES('%1', 'Version', 'm', 'kept')").arg(similar),
                             QStringLiteral("INSERT INTO orvantaIndex VALUES('--', 'EReport', 'm', 'no terms')")});
    {
        OVIndexDatabase index(path);
        ASSERT_TRUE(index.isOpen()) << index.openError().description().toStdString();
        // Opening the file is enough to add the key; no write or reset is needed first.
        EXPECT_TRUE(index.isKeyedById());
        EXPECT_EQ(index.entryExists(id), true);
        // An id without terms can't be found by a full-text match, so this lookup has to compare
        // the stored value.
        EXPECT_EQ(index.entryExists(QStringLiteral("--")), true);
        // The piece before the first hyphen is a whole term to the full-text index, so a match on
        // terms would wrongly find it.
        EXPECT_EQ(index.entryExists(QStringLiteral("0B6F1C2E")), false) << "a part of an id is no id";
        ASSERT_TRUE(index.writeEntry(id, QStringLiteral("Version"), QStringLiteral("m"), QStringLiteral("new text")));
        EXPECT_EQ(rowsOf(id), 1) << "both old rows went";
        EXPECT_EQ(index.matchingIds(QStringLiteral("older")), QStringList());
        EXPECT_EQ(index.matchingIds(QStringLiteral("new")), QStringList{id});
        EXPECT_EQ(rowsOf(similar), 1);
        // Four rows at the start, less the two old ones of this id, plus the new one: the id, the
        // similar id and "--" remain.
        EXPECT_EQ(index.entriesCount(), 3);

        // Another program that knows nothing of the key writes and deletes meanwhile: SQLite
        // keeps the key in step, so the rows it wrote are found, and none it deleted.
        searchAtScaleExec(path, {QStringLiteral("INSERT INTO orvantaIndex VALUES('%1', 'Version', 'm', 'foreign')").arg(similar),
                                 QStringLiteral("DELETE FROM orvantaIndex WHERE indexId = '--'")});
        EXPECT_EQ(index.entryExists(QStringLiteral("--")), false);
        // The similar id has two rows now, "kept" and "foreign", and the removal has to take both.
        // The row of the first id stays.
        ASSERT_TRUE(index.removeEntry(similar));
        EXPECT_EQ(rowsOf(similar), 0);
        EXPECT_EQ(rowsOf(id), 1);
    }
    // FTS4 keeps the column values in an ordinary table named after the virtual one with _content
    // added, and the key is an index on that table. Indexes SQLite makes by itself have no SQL
    // text and are left out of the count.
    EXPECT_EQ(searchAtScaleExec(path, {QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'orvantaIndex_content' AND sql IS NOT NULL")}),
              QStringLiteral("1"))
        << "the key is in the file";
    // Gives the single row "ok" when the tables and their indexes agree, and would report content
    // rows that the key lacks.
    EXPECT_EQ(searchAtScaleExec(path, {QStringLiteral("PRAGMA integrity_check")}), QStringLiteral("ok"));
    {
        // Opened again, the file keeps its one key.
        OVIndexDatabase index(path);
        // Opening has to cope with a key that is already there and still find the row written
        // before the file was closed.
        EXPECT_TRUE(index.isKeyedById());
        EXPECT_EQ(index.entryExists(id), true);
    }
}
