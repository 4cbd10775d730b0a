// The documentation's indexer writes its rows in batches and marks a version indexed only once
// its row is committed, for PDFs and HTML zips alike. Killed at random moments while it indexes, it must leave a store in which
// every version marked indexed has its row in the index and no version has two; a run after the
// kills indexes the rest.
#include "documentation/search/OVIndexerDocumentation.h"
#include "platform/store/OVPersistentStoreCoordinator.h"
#include "search/FullTextSearchFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <cstdio>
#include <sqlite3.h>

namespace {

constexpr int kIndexKillDocuments = 2000;
constexpr int kIndexKillRounds = 50;
const char *const kIndexKillRootVariable = "ORVANTA_INDEX_KILL_ROOT";

// What the two files say after a kill, read with connections of their own as another program would.
struct IndexKillFindings
{
    qint64 marked = 0;
    QStringList markedWithoutRow;
    QStringList idsTwice;
};

QHash<QString, int> indexKillRowsPerId(const QString &indexPath)
{
    QHash<QString, int> rows;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(indexPath).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 10000);
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT indexId FROM orvantaIndex", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                ++rows[QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)))];
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

QStringList indexKillMarkedIds(const QString &storePath)
{
    QStringList ids;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(storePath).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 10000);
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT ovUIID FROM DocumentVersion WHERE isIndexed = 1", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                ids.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return ids;
}

IndexKillFindings indexKillInspect(const QString &storePath, const QString &indexPath)
{
    IndexKillFindings findings;
    const QHash<QString, int> rows = indexKillRowsPerId(indexPath);
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        if (it.value() > 1)
            findings.idsTwice.append(it.key());
    const QStringList marked = indexKillMarkedIds(storePath);
    findings.marked = marked.size();
    for (const QString &id : marked)
        if (!rows.contains(id))
            findings.markedWithoutRow.append(id);
    return findings;
}

class IndexingKill : public FullTextSearchFixture
{
};

} // namespace

// The child of the kill test: indexes the documents of the app home its parent names until it is
// killed (or done, which it prints).
TEST(IndexingKillChild, IndexesUntilKilled)
{
    const QString root = qEnvironmentVariable(kIndexKillRootVariable);
    if (root.isEmpty())
        GTEST_SKIP() << "runs only as the child of the kill test";
    TestAppHome home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/cache")));
    TestAppHome::runResetHooks();
    ASSERT_NE(OVPersistency::sharedPersistency()->managedObjectContext(), nullptr);
    ASSERT_NE(OVIndexManager::sharedIndexManager()->indexDatabase(), nullptr);
    OVIndexerDocumentation indexer;
    indexer.startIndexing();
    std::printf("indexing\n");
    std::fflush(stdout);
    ASSERT_TRUE(TestWait::until([&] {
        return indexer.indexState() == OVModuleIndexer::Finished && indexer.indexQueue()->operationCount() == 0;
    }, 120000));
    OVManagedObjectContext *main = OVPersistency::sharedPersistency()->managedObjectContext();
    ASSERT_TRUE(TestWait::until([main] { return !main->hasChanges(); }, 60000)) << "the marks reach the file";
    std::printf("done\n");
    std::fflush(stdout);
}

TEST_F(IndexingKill, EveryVersionMarkedIndexedHasItsOneRowAfterAKill)
{
    const QString pdf = appHome().path(QStringLiteral("source.pdf"));
    writePdf(pdf, {QStringLiteral("Holding pattern entry"), QStringLiteral("Missed approach climb")});
    // PDFs and HTML zips in turn: the two roads write their index files the same way.
    const QString zip = TestPaths::dataFile(QStringLiteral("search/crew-manual-htmlzip.zip"));
    for (int i = 0; i < kIndexKillDocuments; ++i) {
        if (i % 2)
            addDocument(QStringLiteral("Manual %1").arg(i), QStringLiteral("manual-%1.zip").arg(i), zip, QStringLiteral("htmlzip"));
        else
            addDocument(QStringLiteral("Manual %1").arg(i), QStringLiteral("manual-%1.pdf").arg(i), pdf);
    }
    save();
    const QString storePath = context->persistentStoreCoordinator()->storePath();
    const QString indexPath = database()->path();
    // The parent lets go of both files: the children are the only writers from here on.
    TestAppHome::runResetHooks();
    context = nullptr;

    QRandomGenerator random(20261230);
    int killed = 0;
    qint64 markedBefore = 0;
    for (int round = 0; round < kIndexKillRounds; ++round) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kIndexKillRootVariable), appHome().rootPath());
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=IndexingKillChild.IndexesUntilKilled")});
        ASSERT_TRUE(child.waitForStarted());
        QByteArray out;
        QElapsedTimer waited;
        waited.start();
        while (!out.contains("indexing") && waited.elapsed() < 60000 && child.state() == QProcess::Running) {
            child.waitForReadyRead(20);
            out += child.readAllStandardOutput();
        }
        ASSERT_TRUE(out.contains("indexing")) << out.toStdString() << child.readAllStandardError().toStdString();
        QThread::msleep(random.bounded(20, 700));
        const bool finished = child.state() != QProcess::Running;
        child.kill();
        ASSERT_TRUE(child.waitForFinished(20000));
        if (!finished && child.exitStatus() == QProcess::CrashExit)
            ++killed;

        const IndexKillFindings findings = indexKillInspect(storePath, indexPath);
        EXPECT_TRUE(findings.markedWithoutRow.isEmpty())
            << "round " << round << ": marked indexed without a row: " << findings.markedWithoutRow.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(findings.idsTwice.isEmpty())
            << "round " << round << ": ids with two rows: " << findings.idsTwice.join(QLatin1Char(' ')).toStdString();
        EXPECT_GE(findings.marked, markedBefore) << "round " << round << ": a saved mark went missing";
        markedBefore = findings.marked;
        if (findings.marked == kIndexKillDocuments)
            break;
        if (HasFailure())
            return;
    }
    EXPECT_GT(killed, 0) << "no child was killed while it indexed";

    // A run to its end indexes what the kills left, each version with one row.
    QProcess last;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kIndexKillRootVariable), appHome().rootPath());
    last.setProcessEnvironment(env);
    last.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=IndexingKillChild.IndexesUntilKilled")});
    ASSERT_TRUE(last.waitForFinished(180000));
    ASSERT_TRUE(last.readAllStandardOutput().contains("done"));
    const IndexKillFindings findings = indexKillInspect(storePath, indexPath);
    EXPECT_EQ(findings.marked, kIndexKillDocuments);
    EXPECT_TRUE(findings.markedWithoutRow.isEmpty());
    EXPECT_TRUE(findings.idsTwice.isEmpty());
}
