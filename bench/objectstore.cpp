// The object store against plain SQLite: inserting 10,000 documents with two versions each
// (and the favourite each document gets) and saving, then fetching documents by a condition on
// their current version's attribute.
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/OVDatastoreModel.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVPersistentStoreCoordinator.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {
constexpr int kDocuments = 10000;
constexpr int kThreshold = 5000; // about half the documents match the fetch

QString uuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

struct StoreFixture
{
    QTemporaryDir dir;
    std::shared_ptr<OVPersistentStoreCoordinator> coordinator;
    std::unique_ptr<OVManagedObjectContext> context;

    StoreFixture()
    {
        coordinator = std::make_shared<OVPersistentStoreCoordinator>(OVDatastoreModel::currentModel());
        coordinator->addSQLiteStore(dir.filePath(QStringLiteral("bench.sqlite")), OVPersistentStoreCoordinator::JournalMode::WAL, true);
        context = std::make_unique<OVManagedObjectContext>();
        context->setPersistentStoreCoordinator(coordinator);
    }
    void fill()
    {
        for (int i = 0; i < kDocuments; ++i) {
            Document *d = Document::insertNewObjectInContext(context.get());
            d->setDisplayName(QStringLiteral("Document %1").arg(i));
            d->setFileID(QString::number(i));
            for (int v = 0; v < 2; ++v) {
                DocumentVersion *version = DocumentVersion::insertNewObjectInContext(context.get());
                version->setVersion(QString::number(v + 1));
                version->setFileHash(uuid());
                version->setFileSize(QVariant::fromValue<qint64>(i + v));
                d->addVersionsObject(version);
                d->setLastVersion(version);
            }
        }
        context->save();
    }
};

void exec(sqlite3 *db, const char *sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

struct PlainFixture
{
    QTemporaryDir dir;
    sqlite3 *db = nullptr;

    PlainFixture()
    {
        sqlite3_open(dir.filePath(QStringLiteral("plain.sqlite")).toUtf8().constData(), &db);
        exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
        exec(db, "CREATE TABLE item (pk INTEGER PRIMARY KEY, displayName TEXT, ovUIID TEXT, fileID TEXT, favorite INTEGER, lastVersion INTEGER);"
                 "CREATE TABLE favorite (pk INTEGER PRIMARY KEY, type TEXT, ovUUID TEXT, refEntity INTEGER);"
                 "CREATE TABLE version (pk INTEGER PRIMARY KEY, ovUIID TEXT, version TEXT, fileHash TEXT, fileSize INTEGER, document INTEGER);"
                 "CREATE INDEX version_document ON version(document); CREATE INDEX item_lastVersion ON item(lastVersion);");
    }
    ~PlainFixture() { sqlite3_close(db); }
    void fill()
    {
        exec(db, "BEGIN");
        sqlite3_stmt *item = nullptr, *fav = nullptr, *ver = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO item VALUES (?1, ?2, ?3, ?4, ?5, ?6)", -1, &item, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO favorite VALUES (?1, 'Document', ?2, ?3)", -1, &fav, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO version VALUES (?1, ?2, ?3, ?4, ?5, ?6)", -1, &ver, nullptr);
        qint64 versionPk = 1;
        for (int i = 0; i < kDocuments; ++i) {
            const qint64 pk = 2 * i + 1, favPk = 2 * i + 2;
            for (int v = 0; v < 2; ++v, ++versionPk) {
                const QByteArray id = uuid().toUtf8(), hash = uuid().toUtf8(), number = QByteArray::number(v + 1);
                sqlite3_bind_int64(ver, 1, versionPk);
                sqlite3_bind_text(ver, 2, id.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(ver, 3, number.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(ver, 4, hash.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(ver, 5, i + v);
                sqlite3_bind_int64(ver, 6, pk);
                sqlite3_step(ver);
                sqlite3_reset(ver);
            }
            const QByteArray name = QStringLiteral("Document %1").arg(i).toUtf8(), id = uuid().toUtf8(), fileID = QByteArray::number(i), favId = uuid().toUtf8();
            sqlite3_bind_int64(item, 1, pk);
            sqlite3_bind_text(item, 2, name.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(item, 3, id.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(item, 4, fileID.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(item, 5, favPk);
            sqlite3_bind_int64(item, 6, versionPk - 1);
            sqlite3_step(item);
            sqlite3_reset(item);
            sqlite3_bind_int64(fav, 1, favPk);
            sqlite3_bind_text(fav, 2, favId.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(fav, 3, pk);
            sqlite3_step(fav);
            sqlite3_reset(fav);
        }
        sqlite3_finalize(item);
        sqlite3_finalize(fav);
        sqlite3_finalize(ver);
        exec(db, "COMMIT");
    }
};
}

static void BM_StoreInsertAndSave(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        StoreFixture f;
        state.ResumeTiming();
        f.fill();
    }
    state.SetItemsProcessed(state.iterations() * kDocuments);
}
BENCHMARK(BM_StoreInsertAndSave)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_PlainSQLiteInsert(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        PlainFixture f;
        state.ResumeTiming();
        f.fill();
    }
    state.SetItemsProcessed(state.iterations() * kDocuments);
}
BENCHMARK(BM_PlainSQLiteInsert)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_StoreFetchByKeyPath(benchmark::State &state)
{
    StoreFixture f;
    f.fill();
    const OVPredicate predicate = OVPredicate::predicateWithFormat(QStringLiteral("lastVersion.fileSize >= %d"), {kThreshold});
    for (auto _ : state) {
        // A fresh context each time, so the rows are read from the file, not from memory.
        OVManagedObjectContext context;
        context.setPersistentStoreCoordinator(f.coordinator);
        OVFetchRequest request(Document::entityName());
        request.setPredicate(predicate);
        const auto objects = context.executeFetchRequest(request);
        if (objects.size() < kDocuments / 2 - 1)
            state.SkipWithError("unexpected result");
        benchmark::DoNotOptimize(objects.size());
    }
}
BENCHMARK(BM_StoreFetchByKeyPath)->Unit(benchmark::kMillisecond);

static void BM_PlainSQLiteFetchByJoin(benchmark::State &state)
{
    PlainFixture f;
    f.fill();
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(f.db, "SELECT i.pk, i.displayName, i.ovUIID, i.fileID, i.favorite, i.lastVersion FROM item i "
                             "LEFT JOIN version v ON v.pk = i.lastVersion WHERE v.fileSize >= ?1", -1, &st, nullptr);
    for (auto _ : state) {
        sqlite3_bind_int(st, 1, kThreshold);
        int rows = 0;
        QStringList names;
        while (sqlite3_step(st) == SQLITE_ROW) {
            names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
            ++rows;
        }
        sqlite3_reset(st);
        benchmark::DoNotOptimize(rows);
    }
    sqlite3_finalize(st);
}
BENCHMARK(BM_PlainSQLiteFetchByJoin)->Unit(benchmark::kMillisecond);
