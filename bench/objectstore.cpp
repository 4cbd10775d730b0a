// The object store against plain SQLite on the same data, in the same run: inserting and saving
// 10,000 new documents, and 10,000 documents with two versions each (and the favourite each
// document gets), fetching them all, fetching by a condition on their current version, counting
// by that condition, the peak memory of fetching 100,000 documents, and 10,000 fetches of one
// document by its key. The
// plain side is what a C program on sqlite3 does with the very tables the store lays out:
// prepared statements, its ids made with snprintf, each row's values copied out of the
// statement into malloc'd memory (no C++ objects); both sides of the memory pair read every
// column of every document.
//
// Prefix searches: the documents whose ovUIID begins with "A" (about one in sixteen), fetched in a
// fresh context and counted in a child context, against the plain range query on the same
// indexed column.
//
// New documents (BM_NewDocuments_*): what the app writes and reads most, 10,000 documents as
// they are made (each with its favourite: a BaseItem row and a Favorite row), saved, and fetched
// one at a time by ovUIID and by fileID. The plain side writes the same two rows per document and
// reads the 45 columns the store reads. The two sides run in turn (store, plain, store, plain ...)
// for 9 rounds, so that a bad moment of a shared machine meets both; store_ms and plain_ms are
// the medians of the rounds, ratio the median of the rounds' ratios (ratio_min and ratio_max the
// lowest and highest). Goals: inserts and save within 2, fetches by key within 1.5.
// BM_VersionedDocuments_* do the same on the rows with two versions per document.
//
// Ratios of the others: compare BM_X_Store with BM_X_PlainSQLite (time), and the peak_MB counters
// of BM_PeakMemoryFetchAll.
//
// Fetches by key, closing run (RelWithDebInfo, pinned to two cores, load average 3.9 at the start
// and 3.2 at the end, 10.6 and 9.9 over five minutes): by ovUIID 106 against plain C's
// 86.7 ms, ratio 1.21 (0.79-1.35); by fileID 98.3 against 80.2, 1.23 (1.16-1.29); the versioned rows
// by fileID 101 against 82.0, 1.21 (1.07-1.37); within the goal of 1.5. Inserts and save 1.91 (new
// documents, 1.11-2.13) and 1.43 (versioned). The run right after it (load 3.2 to 2.8): 1.24, 1.21
// and 1.21, inserts 1.82 and 1.31. Busier, plain C takes longer (86-180 ms) and a run's ratios move
// by a fifth from run to run: three runs each of this build and of the build before the changes
// below, in turn (load 15-17), gave the three fetches 1.30, 1.26 and 1.23 (the medians of the runs;
// all nine 1.20-1.35) against 1.28, 1.31 and 1.29 (1.27-1.45); an earlier run of nearly this build
// at load 36 (without the last change below) 1.41, 1.55 and 1.29. The count of instructions does not
// move with the load (callgrind, the ovUIID fetches): the store's side took 36,100 a fetch against
// plain C's 26,900 (1.34) before the changes and 33,100 after (1.23). The runs that this one
// follows, on the build before (load 18-21): 1.53-1.59, 1.55-1.71 and 1.60-1.68; at load 2.5 1.56,
// 1.61 and 1.61, plain C's fetches taking 44-48 ms there.
// What changed: a fetch's entity names are written into its text (t0.Z_ENT IN ('Document'), as the
// model's table and column names are) and so is its window (LIMIT 1 OFFSET 0, the numbers part of
// the fetch's shape), so that a fetch by key binds its one value instead of four (SQLite's step
// took 1,300 instructions more with the bound entity name, limit and offset than with them in the
// text); a statement is reset only when it was stepped or given values since its last reset, and
// a fetch's statement is reset without unbinding its values, which its next fetch binds anew (it
// was reset twice a fetch, each time with its values unbound); a fetch whose values to bind are its
// texts as they are binds its constants without making a list of them; the fetch-by-key format is
// told from the parser's keywords by their known lengths.
// Where a fetch's time goes (perf, 2,000 samples a second, the ovUIID fetches, load 15-30, before
// the binds' list was left out; the store's side took 1.46 times plain C's in that run; shares of
// plain C's whole time a fetch, 16.3 us at that load, 8.0-8.7 at load 3): SQLite's step and
// reset 0.92 against plain C's 0.82 (the same query plan, one row by the same index, and the
// same read transaction's locks each way: plain C's step spends 0.12 of its time in the fcntl calls
// of beginning the transaction and its reset 0.13 ending it; the store's is slower by 0.10: two
// more columns read, Z_ENT and Z_OPT, and SQLite's own data out of the caches the store's work in
// between used); the row's 45 values read out and its object made and registered in the fresh
// context 0.22 (0.11 and 0.10) against plain C's copies 0.18; the fetch's own steps 0.12 (its
// shape's plan looked up by its text, the row's key looked up in the context for values it holds,
// the row's kept slots); the values bound 0.06; the shape made 0.03; the condition made from its
// format 0.03; the context's way to the store (the request checked against its entity) 0.04; the
// request 0.02. No one step is the 0.46 over plain C: each of those left is what a fetch of the
// store must do beside plain C's, each of them 0.02-0.12, and SQLite's own is slower beside them.
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/OVDatastoreModel.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVPersistentStoreCoordinator.h"
#include "platform/store/OVPredicate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
constexpr int kDocuments = 10000;
constexpr int kMemoryDocuments = 100000;
constexpr int kThreshold = kDocuments / 2; // about half the documents match the condition

void exec(sqlite3 *db, const char *sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// An upper-case UUID text, as a C program makes one.
void plainCUuid(char out[37])
{
    snprintf(out, 37, "%08X-%04X-%04X-%04X-%04X%08X", unsigned(rand()), unsigned(rand() & 0xffff), unsigned((rand() & 0x0fff) | 0x4000),
             unsigned((rand() & 0x3fff) | 0x8000), unsigned(rand() & 0xffff), unsigned(rand()));
}

// The values of the i-th document's BaseItem row: its key, name, identifier, fileID, favourite.
void plainBindDocument(sqlite3_stmt *item, int i, sqlite3_int64 pk, sqlite3_int64 favPk)
{
    char id[37], text[64];
    snprintf(text, sizeof text, "Document %d", i);
    plainCUuid(id);
    sqlite3_bind_int64(item, 1, pk);
    sqlite3_bind_text(item, 2, text, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(item, 3, id, -1, SQLITE_TRANSIENT);
    snprintf(text, sizeof text, "%d", i);
    sqlite3_bind_text(item, 4, text, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(item, 5, favPk);
}

// A document's favourite row, with an identifier of its own.
void plainWriteFavorite(sqlite3_stmt *fav, sqlite3_int64 favPk, sqlite3_int64 documentPk)
{
    char id[37];
    plainCUuid(id);
    sqlite3_bind_int64(fav, 1, favPk);
    sqlite3_bind_text(fav, 2, id, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(fav, 3, documentPk);
    sqlite3_step(fav);
    sqlite3_reset(fav);
}

// An empty store file with the store's tables.
void createStoreFile(const QString &path)
{
    OVPersistentStoreCoordinator coordinator(OVDatastoreModel::currentModel());
    coordinator.addSQLiteStore(path, OVPersistentStoreCoordinator::JournalMode::WAL, true);
}

struct StoreSide
{
    std::shared_ptr<OVPersistentStoreCoordinator> coordinator;
    explicit StoreSide(const QString &path)
    {
        coordinator = std::make_shared<OVPersistentStoreCoordinator>(OVDatastoreModel::currentModel());
        coordinator->addSQLiteStore(path, OVPersistentStoreCoordinator::JournalMode::WAL, true);
    }
    std::unique_ptr<OVManagedObjectContext> context() const
    {
        auto c = std::make_unique<OVManagedObjectContext>();
        c->setPersistentStoreCoordinator(coordinator);
        return c;
    }
    // Returns the context, so that letting go of its objects is not counted as saving them.
    std::unique_ptr<OVManagedObjectContext> fill(int documents) const
    {
        auto c = context();
        char hash[37];
        for (int i = 0; i < documents; ++i) {
            Document *d = Document::insertNewObjectInContext(c.get());
            d->setDisplayName(QStringLiteral("Document %1").arg(i));
            d->setFileID(QString::number(i));
            for (int v = 0; v < 2; ++v) {
                DocumentVersion *version = DocumentVersion::insertNewObjectInContext(c.get());
                version->setVersion(QString::number(v + 1));
                // The caller's data is made as the plain side makes it.
                plainCUuid(hash);
                version->setFileHash(QString::fromLatin1(hash));
                version->setFileSize(QVariant::fromValue<qint64>(i + v));
                d->addVersionsObject(version);
                d->setLastVersion(version);
            }
        }
        c->save();
        return c;
    }
};

// What a C program keeps of a row: its key and each value copied out of the statement.
struct PlainCValue
{
    int type;
    sqlite3_int64 integer;
    double real;
    char *bytes; // text or blob, malloc'd
    int size;
};

struct PlainCRow
{
    sqlite3_int64 pk;
    int count;
    PlainCValue *values; // malloc'd
};

struct PlainCRows
{
    PlainCRow *rows = nullptr;
    size_t count = 0;
    size_t capacity = 0;
    PlainCRows() = default;
    PlainCRows(const PlainCRows &) = delete;
    PlainCRows &operator=(const PlainCRows &) = delete;
    ~PlainCRows()
    {
        for (size_t r = 0; r < count; ++r) {
            for (int i = 0; i < rows[r].count; ++i)
                free(rows[r].values[i].bytes);
            free(rows[r].values);
        }
        free(rows);
    }
    size_t size() const { return count; }
};

void plainCReadRow(sqlite3_stmt *st, PlainCRows *out)
{
    if (out->count == out->capacity) {
        out->capacity = out->capacity ? out->capacity * 2 : 64;
        out->rows = static_cast<PlainCRow *>(realloc(out->rows, out->capacity * sizeof(PlainCRow)));
    }
    const int n = sqlite3_column_count(st);
    PlainCRow *row = &out->rows[out->count++];
    row->pk = sqlite3_column_int64(st, 0);
    row->count = n - 1;
    row->values = static_cast<PlainCValue *>(calloc(size_t(n > 1 ? n - 1 : 1), sizeof(PlainCValue)));
    for (int i = 1; i < n; ++i) {
        PlainCValue *value = &row->values[i - 1];
        value->type = sqlite3_column_type(st, i);
        switch (value->type) {
        case SQLITE_INTEGER: value->integer = sqlite3_column_int64(st, i); break;
        case SQLITE_FLOAT: value->real = sqlite3_column_double(st, i); break;
        case SQLITE_NULL: break;
        default: {
            const void *data = value->type == SQLITE_TEXT ? static_cast<const void *>(sqlite3_column_text(st, i)) : sqlite3_column_blob(st, i);
            value->size = sqlite3_column_bytes(st, i);
            value->bytes = static_cast<char *>(malloc(size_t(value->size) + 1));
            memcpy(value->bytes, data, size_t(value->size));
            value->bytes[value->size] = 0;
        }
        }
    }
}

struct PlainSide
{
    sqlite3 *db = nullptr;
    explicit PlainSide(const QString &path)
    {
        sqlite3_open(path.toUtf8().constData(), &db);
        exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
    }
    ~PlainSide() { sqlite3_close(db); }
    PlainSide(const PlainSide &) = delete;
    PlainSide &operator=(const PlainSide &) = delete;

    // The same rows the store writes: document, favourite, two versions (ordered by position).
    void fill(int documents) const
    {
        exec(db, "BEGIN");
        sqlite3_stmt *item = nullptr, *fav = nullptr, *ver = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO BaseItem (Z_PK, Z_ENT, Z_OPT, displayName, ovUIID, fileID, favorite, lastVersion) VALUES (?1, 'Document', 1, ?2, ?3, ?4, ?5, ?6)", -1, &item, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO Favorite (Z_PK, Z_ENT, Z_OPT, type, ovUUID, refEntity) VALUES (?1, 'Favorite', 1, 'Document', ?2, ?3)", -1, &fav, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO DocumentVersion (Z_PK, Z_ENT, Z_OPT, ovUIID, version, fileHash, fileSize, document) VALUES (?1, 'DocumentVersion', 1, ?2, ?3, ?4, ?5, ?6)", -1, &ver, nullptr);
        sqlite3_int64 versionPk = 1;
        char id[37], hash[37], text[64];
        for (int i = 0; i < documents; ++i) {
            const sqlite3_int64 pk = i + 1, favPk = i + 1;
            for (int v = 0; v < 2; ++v, ++versionPk) {
                plainCUuid(id);
                plainCUuid(hash);
                snprintf(text, sizeof text, "%d", v + 1);
                sqlite3_bind_int64(ver, 1, versionPk);
                sqlite3_bind_text(ver, 2, id, -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(ver, 3, text, -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(ver, 4, hash, -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(ver, 5, i + v);
                sqlite3_bind_int64(ver, 6, pk);
                sqlite3_step(ver);
                sqlite3_reset(ver);
            }
            plainBindDocument(item, i, pk, favPk);
            sqlite3_bind_int64(item, 6, versionPk - 1);
            sqlite3_step(item);
            sqlite3_reset(item);
            plainWriteFavorite(fav, favPk, pk);
        }
        sqlite3_finalize(item);
        sqlite3_finalize(fav);
        sqlite3_finalize(ver);
        exec(db, "COMMIT");
    }

    // Every column a document has, as the store reads it.
    static QByteArray documentColumns(const char *alias)
    {
        const OVEntityDescription *e = OVDatastoreModel::currentModel()->entityNamed(QStringLiteral("Document"));
        QByteArray cols = QByteArray(alias) + ".Z_PK";
        for (const auto &a : e->attributes())
            cols += QByteArray(", ") + alias + ".\"" + a.name().toUtf8() + '"';
        for (const OVRelationshipDescription *r : e->relationships())
            if (!r->isToMany())
                cols += QByteArray(", ") + alias + ".\"" + r->name().toUtf8() + '"';
        return cols;
    }

    void rows(const QByteArray &sql, PlainCRows *out, int threshold = -1) const
    {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        if (threshold >= 0)
            sqlite3_bind_int(st, 1, threshold);
        while (sqlite3_step(st) == SQLITE_ROW)
            plainCReadRow(st, out);
        sqlite3_finalize(st);
    }
    void fetchAll(PlainCRows *out) const
    {
        rows("SELECT " + documentColumns("t0") + " FROM BaseItem t0 WHERE t0.Z_ENT = 'Document'", out);
    }
    void fetchFiltered(int threshold, PlainCRows *out) const
    {
        rows("SELECT " + documentColumns("t0") + " FROM BaseItem t0 LEFT JOIN DocumentVersion v ON v.Z_PK = t0.lastVersion "
             "WHERE t0.Z_ENT = 'Document' AND v.fileSize >= ?1", out, threshold);
    }
    void fetchPrefix(PlainCRows *out) const
    {
        rows("SELECT " + documentColumns("t0") + " FROM BaseItem t0 WHERE t0.Z_ENT = 'Document' AND t0.ovUIID >= 'A' AND t0.ovUIID < 'B'", out);
    }
    qint64 countPrefix() const
    {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM BaseItem t0 WHERE t0.Z_ENT = 'Document' AND t0.ovUIID >= 'A' AND t0.ovUIID < 'B'", -1, &st, nullptr);
        sqlite3_step(st);
        const qint64 n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return n;
    }
    qint64 count(int threshold) const
    {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM BaseItem t0 LEFT JOIN DocumentVersion v ON v.Z_PK = t0.lastVersion "
                               "WHERE t0.Z_ENT = 'Document' AND v.fileSize >= ?1", -1, &st, nullptr);
        sqlite3_bind_int(st, 1, threshold);
        sqlite3_step(st);
        const qint64 n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return n;
    }
};

// 10,000 documents as the app makes them: each with its favourite, no versions.
std::unique_ptr<OVManagedObjectContext> fillNewDocuments(const StoreSide &side, int documents)
{
    auto c = side.context();
    for (int i = 0; i < documents; ++i) {
        Document *d = Document::insertNewObjectInContext(c.get());
        d->setDisplayName(QStringLiteral("Document %1").arg(i));
        d->setFileID(QString::number(i));
    }
    c->save();
    return c;
}

// The rows the store writes for a new document: its BaseItem row and its Favorite row.
void plainFillNewDocuments(sqlite3 *db, int documents)
{
    exec(db, "BEGIN");
    sqlite3_stmt *item = nullptr, *fav = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO BaseItem (Z_PK, Z_ENT, Z_OPT, displayName, ovUIID, fileID, favorite) VALUES (?1, 'Document', 1, ?2, ?3, ?4, ?5)", -1, &item, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO Favorite (Z_PK, Z_ENT, Z_OPT, type, ovUUID, refEntity) VALUES (?1, 'Favorite', 1, 'Document', ?2, ?3)", -1, &fav, nullptr);
    for (int i = 0; i < documents; ++i) {
        const sqlite3_int64 pk = i + 1, favPk = i + 1;
        plainBindDocument(item, i, pk, favPk);
        sqlite3_step(item);
        sqlite3_reset(item);
        plainWriteFavorite(fav, favPk, pk);
    }
    sqlite3_finalize(item);
    sqlite3_finalize(fav);
    exec(db, "COMMIT");
}

double milliseconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n == 0 ? 0 : (n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2);
}

// The store's side and the plain side in turn, each round's time taken by the side itself (it
// leaves out what it sets up); one round of each first, untimed, so that neither starts cold.
constexpr int kRounds = 9;
void interleaved(benchmark::State &state, const std::function<double()> &store, const std::function<double()> &plain)
{
    store();
    plain();
    QList<double> storeMs, plainMs, ratios;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            storeMs << store();
            plainMs << plain();
            ratios << storeMs.last() / plainMs.last();
        }
        state.SetIterationTime(median(storeMs) / 1e3);
    }
    state.counters["store_ms"] = median(storeMs);
    state.counters["plain_ms"] = median(plainMs);
    state.counters["ratio"] = median(ratios);
    state.counters["ratio_min"] = *std::min_element(ratios.cbegin(), ratios.cend());
    state.counters["ratio_max"] = *std::max_element(ratios.cbegin(), ratios.cend());
}

// Store and plain insert rounds, each into an empty file the store made.
void interleavedInserts(benchmark::State &state, const std::function<std::unique_ptr<OVManagedObjectContext>(const StoreSide &)> &store,
                        const std::function<void(const PlainSide &)> &plain)
{
    interleaved(state, [&] {
        QTemporaryDir dir;
        StoreSide side(dir.filePath(QStringLiteral("s.sqlite")));
        std::unique_ptr<OVManagedObjectContext> context;
        // Letting go of the objects is not counted as saving them.
        return milliseconds([&] { context = store(side); });
    }, [&] {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.sqlite"));
        createStoreFile(path);
        PlainSide side(path);
        return milliseconds([&] { plain(side); });
    });
}

// The documents' values of a column, in the order of their keys.
QStringList columnValues(const QString &path, const char *column)
{
    PlainSide side(path);
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = QByteArray("SELECT ") + column + " FROM BaseItem WHERE Z_ENT = 'Document' ORDER BY Z_PK";
    sqlite3_prepare_v2(side.db, sql.constData(), -1, &st, nullptr);
    QStringList values;
    while (sqlite3_step(st) == SQLITE_ROW)
        values << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return values;
}

// Each key fetched once: by the store in a fresh context, one fetch request each, and by the
// plain side with one prepared statement.
void interleavedFetchByKey(benchmark::State &state, const QString &path, const char *column)
{
    const QStringList keys = columnValues(path, column);
    QList<QByteArray> plainKeys;
    for (const QString &key : keys)
        plainKeys << key.toUtf8();
    const QString format = QString::fromLatin1(column) + QStringLiteral(" == %@");
    StoreSide store(path);
    PlainSide plain(path);
    const QByteArray sql = "SELECT " + PlainSide::documentColumns("t0") + " FROM BaseItem t0 WHERE t0.Z_ENT = 'Document' AND t0." + column + " = ?1 LIMIT 1";
    bool wrong = false;
    interleaved(state, [&] {
        auto context = store.context();
        qsizetype found = 0;
        const double ms = milliseconds([&] {
            for (const QString &key : keys) {
                OVFetchRequest request(Document::entityName());
                request.setPredicate(OVPredicate::predicateWithFormat(format, {key}));
                request.setFetchLimit(1);
                found += context->executeFetchRequest(request).size();
            }
        });
        wrong = wrong || found != keys.size();
        return ms;
    }, [&] {
        PlainCRows found;
        const double ms = milliseconds([&] {
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(plain.db, sql.constData(), -1, &st, nullptr);
            for (const QByteArray &key : std::as_const(plainKeys)) {
                sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
                if (sqlite3_step(st) == SQLITE_ROW)
                    plainCReadRow(st, &found);
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
        });
        wrong = wrong || found.size() != size_t(keys.size());
        return ms;
    });
    if (wrong || keys.size() != kDocuments)
        state.SkipWithError("unexpected result");
}

// A store file of new documents, made by the store.
const QString &newDocumentsFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("new.sqlite"));
        fillNewDocuments(StoreSide(p), kDocuments);
        return p;
    }();
    return path;
}

// One store file with the data, made by the store, shared by the reading benchmarks.
const QString &dataFile(int documents)
{
    static QTemporaryDir dir;
    static QHash<int, QString> files;
    QString &path = files[documents];
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("data%1.sqlite").arg(documents));
        StoreSide(path).fill(documents);
    }
    return path;
}

OVFetchRequest documentsRequest(int threshold = -1)
{
    OVFetchRequest request(Document::entityName());
    if (threshold >= 0)
        request.setPredicate(OVPredicate::predicateWithFormat(QStringLiteral("lastVersion.fileSize >= %d"), {threshold}));
    return request;
}

// Kilobytes the work adds at most to the resident memory of a forked copy of this process.
long peakKilobytes(const std::function<void()> &work)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        auto status = [](const char *key) {
            QFile f(QStringLiteral("/proc/self/status"));
            f.open(QIODevice::ReadOnly);
            for (const QByteArray &line : f.readAll().split('\n'))
                if (line.startsWith(key))
                    return line.mid(qstrlen(key)).trimmed().split(' ').first().toLong();
            return 0L;
        };
        // Memory this process freed earlier goes back first, so the work can't hide in it.
        malloc_trim(0);
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5"); // resets the high-water mark
        clear.close();
        const long before = status("VmRSS:");
        work();
        const long peak = status("VmHWM:") - before;
        (void)!write(fds[1], &peak, sizeof peak);
        _exit(0);
    }
    close(fds[1]);
    long peak = -1;
    (void)!read(fds[0], &peak, sizeof peak);
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return peak;
}
}

static void BM_NewDocuments_InsertAndSave(benchmark::State &state)
{
    interleavedInserts(state, [](const StoreSide &side) { return fillNewDocuments(side, kDocuments); },
                       [](const PlainSide &side) { plainFillNewDocuments(side.db, kDocuments); });
}
BENCHMARK(BM_NewDocuments_InsertAndSave)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_NewDocuments_FetchByOvUIID(benchmark::State &state)
{
    interleavedFetchByKey(state, newDocumentsFile(), "ovUIID");
}
BENCHMARK(BM_NewDocuments_FetchByOvUIID)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_NewDocuments_FetchByFileID(benchmark::State &state)
{
    interleavedFetchByKey(state, newDocumentsFile(), "fileID");
}
BENCHMARK(BM_NewDocuments_FetchByFileID)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_VersionedDocuments_InsertAndSave(benchmark::State &state)
{
    interleavedInserts(state, [](const StoreSide &side) { return side.fill(kDocuments); }, [](const PlainSide &side) { side.fill(kDocuments); });
}
BENCHMARK(BM_VersionedDocuments_InsertAndSave)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_VersionedDocuments_FetchByFileID(benchmark::State &state)
{
    interleavedFetchByKey(state, dataFile(kDocuments), "fileID");
}
BENCHMARK(BM_VersionedDocuments_FetchByFileID)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_FetchAll_Store(benchmark::State &state)
{
    StoreSide side(dataFile(kDocuments));
    for (auto _ : state) {
        // A fresh context each time, so the rows are read from the file, not from memory.
        auto context = side.context();
        const auto objects = context->executeFetchRequest(documentsRequest());
        if (objects.size() != kDocuments)
            state.SkipWithError("unexpected result");
        benchmark::DoNotOptimize(objects.size());
    }
}
BENCHMARK(BM_FetchAll_Store)->Unit(benchmark::kMillisecond);

static void BM_FetchAll_PlainSQLite(benchmark::State &state)
{
    PlainSide side(dataFile(kDocuments));
    for (auto _ : state) {
        PlainCRows rows;
        side.fetchAll(&rows);
        if (rows.size() != size_t(kDocuments))
            state.SkipWithError("unexpected result");
        benchmark::DoNotOptimize(rows.size());
    }
}
BENCHMARK(BM_FetchAll_PlainSQLite)->Unit(benchmark::kMillisecond);

static void BM_FetchFiltered_Store(benchmark::State &state)
{
    StoreSide side(dataFile(kDocuments));
    for (auto _ : state) {
        auto context = side.context();
        const auto objects = context->executeFetchRequest(documentsRequest(kThreshold));
        if (objects.size() < kDocuments / 2 - 1)
            state.SkipWithError("unexpected result");
        benchmark::DoNotOptimize(objects.size());
    }
}
BENCHMARK(BM_FetchFiltered_Store)->Unit(benchmark::kMillisecond);

static void BM_FetchFiltered_PlainSQLite(benchmark::State &state)
{
    PlainSide side(dataFile(kDocuments));
    for (auto _ : state) {
        PlainCRows rows;
        side.fetchFiltered(kThreshold, &rows);
        if (rows.size() < size_t(kDocuments / 2 - 1))
            state.SkipWithError("unexpected result");
        benchmark::DoNotOptimize(rows.size());
    }
}
BENCHMARK(BM_FetchFiltered_PlainSQLite)->Unit(benchmark::kMillisecond);

static void BM_Count_Store(benchmark::State &state)
{
    StoreSide side(dataFile(kDocuments));
    auto context = side.context();
    const OVFetchRequest request = documentsRequest(kThreshold);
    for (auto _ : state)
        benchmark::DoNotOptimize(context->countForFetchRequest(request));
}
BENCHMARK(BM_Count_Store)->Unit(benchmark::kMicrosecond);

static void BM_Count_PlainSQLite(benchmark::State &state)
{
    PlainSide side(dataFile(kDocuments));
    for (auto _ : state)
        benchmark::DoNotOptimize(side.count(kThreshold));
}
BENCHMARK(BM_Count_PlainSQLite)->Unit(benchmark::kMicrosecond);

OVFetchRequest prefixRequest()
{
    OVFetchRequest request(Document::entityName());
    request.setPredicate(OVPredicate::predicateWithFormat(QStringLiteral("ovUIID BEGINSWITH %@"), {QStringLiteral("A")}));
    return request;
}

static void BM_PrefixFetch_Store(benchmark::State &state)
{
    StoreSide side(dataFile(kDocuments));
    const qint64 expected = PlainSide(dataFile(kDocuments)).countPrefix();
    for (auto _ : state) {
        auto context = side.context();
        const auto objects = context->executeFetchRequest(prefixRequest());
        if (objects.size() != expected)
            state.SkipWithError("unexpected result");
        benchmark::DoNotOptimize(objects.size());
    }
    state.counters["rows"] = double(expected);
}
BENCHMARK(BM_PrefixFetch_Store)->Unit(benchmark::kMillisecond);

static void BM_PrefixFetch_PlainSQLite(benchmark::State &state)
{
    PlainSide side(dataFile(kDocuments));
    for (auto _ : state) {
        PlainCRows rows;
        side.fetchPrefix(&rows);
        benchmark::DoNotOptimize(rows.size());
    }
}
BENCHMARK(BM_PrefixFetch_PlainSQLite)->Unit(benchmark::kMillisecond);

static void BM_PrefixCount_Store(benchmark::State &state)
{
    StoreSide side(dataFile(kDocuments));
    auto main = side.context();
    // Counted where the workers count: in a child context of the main context.
    OVManagedObjectContext child(OVManagedObjectContext::PrivateQueueConcurrencyType);
    child.setParentContext(main.get());
    const OVFetchRequest request = prefixRequest();
    const qint64 expected = PlainSide(dataFile(kDocuments)).countPrefix();
    for (auto _ : state) {
        qint64 n = 0;
        child.performBlockAndWait([&] { n = child.countForFetchRequest(request); });
        if (n != expected)
            state.SkipWithError("unexpected count");
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_PrefixCount_Store)->Unit(benchmark::kMicrosecond);

static void BM_PrefixCount_PlainSQLite(benchmark::State &state)
{
    PlainSide side(dataFile(kDocuments));
    for (auto _ : state)
        benchmark::DoNotOptimize(side.countPrefix());
}
BENCHMARK(BM_PrefixCount_PlainSQLite)->Unit(benchmark::kMicrosecond);

// Peak memory of fetching 100,000 documents and holding them, each side in a fresh copy of the
// process.
static void BM_PeakMemoryFetchAll(benchmark::State &state)
{
    const QString path = dataFile(kMemoryDocuments);
    long store = 0, plain = 0;
    for (auto _ : state) {
        store = peakKilobytes([&] {
            StoreSide side(path);
            auto context = side.context();
            const auto objects = context->executeFetchRequest(documentsRequest());
            // Every column, as the plain side holds them all.
            const OVEntityDescription *entity = OVDatastoreModel::currentModel()->entityNamed(QStringLiteral("Document"));
            for (OVManagedObject *o : objects)
                for (const auto &attribute : entity->attributes())
                    benchmark::DoNotOptimize(o->valueForKey(attribute.name()));
        });
        plain = peakKilobytes([&] {
            PlainSide side(path);
            PlainCRows rows;
            side.fetchAll(&rows);
            benchmark::DoNotOptimize(rows.size());
        });
    }
    state.counters["store_peak_MB"] = double(store) / 1024.0;
    state.counters["plain_peak_MB"] = double(plain) / 1024.0;
    state.counters["ratio"] = plain > 0 ? double(store) / double(plain) : 0.0;
}
BENCHMARK(BM_PeakMemoryFetchAll)->Unit(benchmark::kMillisecond)->Iterations(1);
