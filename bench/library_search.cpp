// The documentation search and indexing at library scale, in the app's own store and index.
//
// BM_LibrarySearch: 10,000 documents whose index rows all hold the word searched for. Each of 9
// rounds runs the anchors and then the search, so that all meet the same load of the machine:
// - what the search can't do with less (plain_ms): the FTS4 query on the same index file through
//   the sqlite3 library, read to its end, plus one fetch of the same version rows from the store
//   file by their ids;
// - plain FTS4's first row (plain_first_ms): the same query on the same index file in a fresh
//   statement, from its preparation to the first SQLITE_ROW of sqlite3_step;
// - the documentation search (OVDocumentationFullTextSearch) to its finish report: the whole
//   search (complete_ms) and the time until the first marked versions are in the main context
//   (first_result_ms), both taken when they are reported; written_ms adds the main context's
//   write of the marks to the file, which follows the search.
// Each figure is the median of the rounds. ratio is complete_ms over plain_ms (goal: within 2),
// first_ratio is first_result_ms over plain_first_ms (goal: within 1.5), each the median of the
// rounds' ratios with their lowest and highest as _min and _max.
//
// BM_LibraryIndexing/N: the documentation indexer over N downloaded HTML-zip documents (each a
// copy of a small zip of three pages), from its start to its finish, into an index that already
// holds the rows of the search above (indexing_ms). Its anchors, in the same round after it:
// - plain FTS4 writing the rows this round's indexing wrote (read back from the index file,
//   untimed) into a fresh file's table of the index's columns in one transaction, from the opening
//   of the file to the commit (plain_ms); ratio is the median of the rounds' indexing_ms over
//   plain_ms (goal: within 2);
// - what the indexer can't do with less (plain_zip_ms): libzip opening each document's zip and
//   reading the three entries the indexer reads into memory, in plain C, then the same plain FTS4
//   rows; zip_ratio is the median of the rounds' indexing_ms over it.
// The indexer also parses the manifest, builds and reads the table of contents, parses each page
// as HTML for its text, writes, renames, reads and deletes each document's index file, and marks
// the document indexed in the store, which neither anchor does; these rows are short.
// per_document_ms should stay flat from 1,000 to 10,000. 9 rounds each.
//
// BM_LibrarySearch, six runs one after another once the list of ids was written for its binding
// in one go (RelWithDebInfo, pinned to two cores, load average 1.7-1.8): first_result_ms
// 1.50-1.92 against plain_first_ms 0.84-1.07, first_ratio 1.57, 2.06, 1.83, 1.87, 1.84 and 2.13
// (a run's lowest round 1.38-1.89), over its goal; complete_ms 70-117 against plain_ms 80-139,
// ratio 0.82, 1.06, 1.29, 0.94, 1.02 and 1.19; written_ms 224-342. One run just before that change
// (load average 25-27, another build on the other cores): first_ratio 1.72 (1.41-4.45), ratio 1.37
// (1.13-1.49). Fifteen runs before that (load average 5.9-8.3): first_result_ms 1.67 against
// plain_first_ms 0.95, first_ratio 1.78 (runs 1.46-2.06); complete_ms 121 against plain_ms 108,
// ratio 1.11; written_ms 300. A run's first_ratio moves by a quarter from run to run with
// plain_first_ms and with the machine's load, more than any one step below gains or loses. The
// last run of the whole program (load average 5.9 at the start and 5.1 at the end):
// BM_LibraryIndexing/1000 indexing_ms 678 against plain_ms 29.7, ratio 22.9, and plain_zip_ms
// 93.2, zip_ratio 7.1; BM_LibraryIndexing/10000 indexing_ms 5816 against plain_ms 213, ratio 24.5
// (20.4-37.7), and plain_zip_ms 692, zip_ratio 8.9; per_document_ms 0.68 and 0.58; far over its
// goal.
//
// Where the first screenful's time goes (traced per round, medians of 24 rounds over three runs at
// load average 3-6, and of 16 rounds over two runs at load average 2 in brackets): on the GUI
// thread 0.026 ms (0.022) from the call until the search's block is handed to its context; the
// block starts on a thread of the store's shared pool 0.14 ms (0.08) later: waking a thread of this
// machine's idle processors takes 0.05-0.18 ms, as a bare condition variable shows (waking the
// worker after the queue's lock was let go, not under it, changed nothing and was not kept). The
// search's own FTS4 query to its 22nd row 1.10 ms (1.10): the same query's first row on a thread of
// its own costs 0.1 ms more than plain_first_ms, which runs on the processor whose caches the plain
// side's whole read of the same pages has just filled (1.09 against 0.98 ms, medians of 18 rounds),
// and the 21 rows after it 0.07. The store's part, 0.46 ms (0.34): 0.018 (0.012) until the
// versions' fetch reaches the store, 0.008 (0.005) for its shape, 0.009 (0.009) for the kept
// translation's binds (0.023 while each id was written a character at a time; measured while the
// repeats were told without a set, a few microseconds more that were not kept), 0.007 to bind them, the rows' keys by their ids 0.029 to the first
// and 0.084 to the 22nd (0.022 and 0.076; plain C reads 22 keys by their ids from a table like it,
// 10,000 rows and an index on the id, in 0.038 ms with warm caches and in 0.072 after its caches
// were flushed), the rows handed on through the main context into the child 0.053 (0.048: a child
// object made, 0.9 us, and its values copied from the main context's, 0.7 us, each), their
// documents' values 0.051 (0.039), the marks 0.049 (0.045: each version's searchResult and its
// document's lastChange, 1 us each with their change tracking), the save's start 0.005 and the GUI
// thread's wake 0.014 (0.009), its merge of the 44 objects 0.10 (0.05: their conflicts 0.031, their
// values 0.059, the child's tracking cleared 0.014) and the report 0.003. The goal leaves about
// 0.45 ms beside plain_first_ms; the call, the thread's wake and the query's further cost against
// its anchor take 0.25-0.35 of it, so the store's part would have to fit in 0.1-0.2 ms, 2-5 us for
// each of the 44 objects with all of its steps, where they take 8-10 us now, most of it reading
// memory the processors have not touched since the last round; and each step is one the lists or
// the search's contexts ask for: the versions are fetched and marked in the search's context, their
// documents' lastChange set there, and both saved into the main context on its own (GUI) thread.
// Where a document's indexing time went (traced, 1,000 documents, about 0.65 ms each): listing
// it and making its two operations 0.06 ms; the zip opened with its manifest read and its table of
// contents built 0.15 ms, that table parsed again 0.02 ms, the two pages read 0.02 ms and parsed
// for their text 0.08 ms; the index file made, written, renamed, read and deleted 0.14 ms; the row
// written (the id's old row looked up, the new one inserted) 0.05 ms; the operation queue between
// the two operations about 0.04 ms each.
//
// BM_LibraryIndexing, one run of both sizes and then of bench_objectstore's fetches by key
// (RelWithDebInfo, pinned to two cores, load average 21.3 at the start and 16.7 at the end):
// /1000 indexing_ms 469 against plain_ms 24.0, ratio 18.7 (10.5-42.8), and plain_zip_ms 56.0,
// zip_ratio 7.9; /10000 indexing_ms 4568 against plain_ms 231, ratio 18.1 (14.3-36.5), and
// plain_zip_ms 456, zip_ratio 9.8; per_document_ms 0.469 and 0.457, flat. The run before the
// changes below (load average 18-25): per_document_ms 0.533 and 0.558, ratio 20.2 and 25.5,
// zip_ratio 9.2 and 10.9. Both goals stay far out of reach. What was changed: the index file is
// made with one open(2) (an old temporary file of its own emptied in the same call, anything else
// there taken away first), renamed, read and deleted through the system calls rather than QFile,
// which looked at the path before each step; an HTML zip read in memory hands its made table of
// contents over as its list of files instead of building its XML and parsing it again. The
// queue's two operations per document cost no wake-up: with one operation at a time the queue's
// single pool thread takes the read straight after the create.
// BM_LibraryIndexing, the closing run (RelWithDebInfo, pinned to two cores, load average 13.9 at
// the start and 12.7 at the end, other helpers' builds and tests on the machine): /1000
// indexing_ms 686 against plain_ms 31.0, ratio 24.2 (10.9-33.9), and plain_zip_ms 94.0 (3.0 times
// plain FTS4), zip_ratio 7.3; /10000 indexing_ms 5863 against plain_ms 199, ratio 28.6
// (16.0-40.0), and plain_zip_ms 719 (3.6 times plain FTS4), zip_ratio 7.6; per_document_ms 0.686
// and 0.586. A run half an hour before it (load 31.6 to 14.5, the first sync bench on other
// cores): ratio 17.0 and 23.7, zip_ratio 6.5 and 6.5, per_document_ms 0.693 and 0.621. Both goals
// stay far out of reach, for the reasons below.
// What keeps the goals out of reach is what the indexing must do for each document beside the
// anchors' work, the index file first: made, written, renamed, read and deleted, it takes
// 0.027-0.036 ms a document in plain C on this machine's disk (a loop over 1,000 and 10,000 such
// files in the bench's temporary folder), more than plain FTS4's whole 0.023-0.024 ms a row and
// half of plain_zip_ms's 0.046-0.056 ms a document (the disk is an ext4 without a journal, which
// looks through the inodes deleted in the last half minute before it hands out a new one: a
// profile before the changes found a quarter of the indexer's thread in making the file). With
// the file, the zip and the row alone a document would take 0.07-0.09 ms, 1.3-1.6 times
// plain_zip_ms, before the manifest and the pages are parsed, the version is marked in the store
// and its two operations are made and run. A profile of the indexer's thread after the changes
// (9 rounds of 1,000, load average 16-21; its thread works 0.32 ms of a document's 0.47, the rest
// it waits for the processor and the disk): the HTML zip's extraction 45 % (libzip's open 10 %,
// the manifest 8 %, the pages' text 14 %), the row 13 %, the listing and the two operations made
// 10 %, the index file 21 % (made 5 %, written 4 %, renamed 4 %, read 3 %, deleted 5 %), the marks
// 3 %.
#include "support/BenchAppHome.h"

#include "documentation/search/OVDocumentationFullTextSearch.h"
#include "documentation/search/OVIndexDatabase.h"
#include "documentation/search/OVIndexManager.h"
#include "documentation/search/OVIndexerDocumentation.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVOperationQueue.h"
#include "platform/store/OVContextSaveInfo.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVPersistentStoreCoordinator.h"
#include "support/TestWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <zip.h>

namespace {
constexpr int kLibraryDocuments = 10000;

// One app home for the whole program: the store and the index are the app's own.
QTemporaryDir &libraryHome()
{
    static QTemporaryDir *home = [] {
        auto *dir = new QTemporaryDir;
        benchUseAppHome(*dir);
        return dir;
    }();
    return *home;
}

OVManagedObjectContext *libraryMainContext()
{
    libraryHome();
    return OVPersistency::sharedPersistency()->managedObjectContext();
}

void libraryWaitForSaves()
{
    OVManagedObjectContext *main = libraryMainContext();
    TestWait::until([main] { return !main->hasChanges(); }, 600000);
    TestWait::processEventsFor(10);
}

// Documents with one version each; the versions' ids in insertion order.
QStringList libraryAddDocuments(int count, const QString &idPrefix, bool downloadedHtmlZip)
{
    OVManagedObjectContext *main = libraryMainContext();
    QList<DocumentVersion *> versions;
    for (int i = 0; i < count; ++i) {
        Document *document = Document::insertNewObjectInContext(main);
        document->setFileID(idPrefix + QString::number(i));
        document->setDisplayName(QStringLiteral("Manual %1").arg(i));
        DocumentVersion *version = DocumentVersion::insertNewObjectInContext(main);
        version->setVersion(QStringLiteral("1"));
        version->setVersionInfoText(QStringLiteral("Edition"));
        version->setRevisionNumber(QStringLiteral("1"));
        document->addVersionsObject(version);
        document->setLastVersion(version);
        if (downloadedHtmlZip) {
            document->setFileName(QStringLiteral("manual%1.zip").arg(i));
            document->setAppType(QStringLiteral("htmlzip"));
            document->setFileSize(qint64(600));
            version->setFileHash(idPrefix + QString::number(i));
            version->setFileSize(qint64(600));
            version->setIsDownloaded(true);
        }
        versions << version;
    }
    main->save();
    QStringList ids;
    for (DocumentVersion *version : std::as_const(versions))
        ids << version->ovUIID();
    return ids;
}

struct LibrarySearchData
{
    QStringList ids;
    QString indexPath;
    QString storePath;
};

const LibrarySearchData &librarySearchData()
{
    static const LibrarySearchData data = [] {
        LibrarySearchData d;
        d.ids = libraryAddDocuments(kLibraryDocuments, QStringLiteral("s"), false);
        const std::shared_ptr<OVIndexDatabase> index = OVIndexManager::sharedIndexManager()->indexDatabase();
        for (int i = 0; i < d.ids.size(); ++i)
            index->writeEntry(d.ids.at(i), QStringLiteral("Version"), QStringLiteral("Edition 1"),
                              QStringLiteral("De-icing holdover times, chapter %1 of the ground operations manual").arg(i));
        d.indexPath = index->path();
        d.storePath = libraryMainContext()->persistentStoreCoordinator()->storePath();
        libraryWaitForSaves();
        return d;
    }();
    return data;
}

// Notes the moment the search reports its end: the event loop may go on to other work (the
// main context writing the marks to the file) before the wait for the report returns.
class LibrarySearchDelegate : public OVDocumentationFullTextSearchDelegate
{
public:
    explicit LibrarySearchDelegate(const QElapsedTimer &timer) : m_timer(timer) {}
    void didFinishFullTextSearch() override
    {
        if (!finished)
            finishedNs = m_timer.nsecsElapsed();
        finished = true;
    }
    bool finished = false;
    qint64 finishedNs = -1;

private:
    const QElapsedTimer &m_timer;
};

struct LibrarySearchRound
{
    double completeMs = 0;
    double firstMs = 0;
    double writtenMs = 0;
};

// One documentation search to its finish report, then the main context's write of the marks.
LibrarySearchRound librarySearchRound(const QString &text)
{
    OVManagedObjectContext *main = libraryMainContext();
    OVDocumentationFullTextSearch search;
    QElapsedTimer timer;
    LibrarySearchDelegate delegate(timer);
    search.setDelegate(&delegate);
    search.setSearchText(text);
    qint64 firstNs = -1;
    const QMetaObject::Connection watch = QObject::connect(main, &OVManagedObjectContext::objectsDidChange, main,
                                                           [&](const OVContextSaveInfo &info) {
        if (firstNs < 0 && info.touchesEntityNamed(DocumentVersion::entityName()))
            firstNs = timer.nsecsElapsed();
    });
    timer.start();
    search.start();
    while (!delegate.finished)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QObject::disconnect(watch);
    LibrarySearchRound round;
    round.completeMs = double(delegate.finishedNs) / 1e6;
    round.firstMs = double(firstNs) / 1e6;
    // The main context writes the marks to the file afterwards; that is not the search's time,
    // but it is shown (written_ms: from the start until the marks are in the file).
    libraryWaitForSaves();
    round.writtenMs = double(timer.nsecsElapsed()) / 1e6;
    return round;
}

// The plain side: the FTS4 query, then one fetch of the found version rows by their ids; the
// number of rows read.
qint64 libraryPlainRound(sqlite3 *index, sqlite3 *store)
{
    QJsonArray ids;
    sqlite3_stmt *match = nullptr;
    sqlite3_prepare_v2(index, "SELECT indexId FROM orvantaIndex WHERE orvantaIndex MATCH ?", -1, &match, nullptr);
    sqlite3_bind_text(match, 1, "\"holdover*\"", -1, SQLITE_STATIC);
    while (sqlite3_step(match) == SQLITE_ROW)
        ids.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(match, 0))));
    sqlite3_finalize(match);
    const QByteArray list = QJsonDocument(ids).toJson(QJsonDocument::Compact);
    sqlite3_stmt *fetch = nullptr;
    sqlite3_prepare_v2(store, "SELECT * FROM DocumentVersion WHERE ovUIID IN (SELECT value FROM json_each(?1))", -1, &fetch, nullptr);
    sqlite3_bind_text(fetch, 1, list.constData(), int(list.size()), SQLITE_TRANSIENT);
    QList<QVariantList> values;
    while (sqlite3_step(fetch) == SQLITE_ROW) {
        QVariantList row;
        for (int c = 0; c < sqlite3_column_count(fetch); ++c)
            row << (sqlite3_column_type(fetch, c) == SQLITE_TEXT
                        ? QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(fetch, c))))
                        : QVariant(sqlite3_column_int64(fetch, c)));
        values << row;
    }
    sqlite3_finalize(fetch);
    return values.size();
}

// The plain side's first row: the same FTS4 query on the same index file, in a fresh statement,
// timed from its preparation to the first SQLITE_ROW of sqlite3_step (and the row's id read).
double libraryPlainFirstRowMs(sqlite3 *index)
{
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt *match = nullptr;
    sqlite3_prepare_v2(index, "SELECT indexId FROM orvantaIndex WHERE orvantaIndex MATCH ?", -1, &match, nullptr);
    sqlite3_bind_text(match, 1, "\"holdover*\"", -1, SQLITE_STATIC);
    QString first;
    if (sqlite3_step(match) == SQLITE_ROW)
        first = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(match, 0)));
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    sqlite3_finalize(match);
    return first.isEmpty() ? -1 : ms;
}

double libraryMedian(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n == 0 ? 0 : (n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2);
}

void BM_LibrarySearch(benchmark::State &state)
{
    const LibrarySearchData &data = librarySearchData();
    sqlite3 *index = nullptr, *store = nullptr;
    sqlite3_open_v2(data.indexPath.toUtf8().constData(), &index, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_open_v2(data.storePath.toUtf8().constData(), &store, SQLITE_OPEN_READONLY, nullptr);
    // Each round searches a text of its own, so that every round marks every version anew.
    const QStringList texts{QStringLiteral("holdover"), QStringLiteral("holdove"), QStringLiteral("HOLDOVER"),
                            QStringLiteral("Holdov"), QStringLiteral("holdo")};
    int round = 0;
    QList<double> complete, first, written, plain, plainFirst, ratios, firstRatios;
    qint64 rows = 0;
    bool noFirstRow = false;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        rows = libraryPlainRound(index, store);
        plain << double(timer.nsecsElapsed()) / 1e6;
        plainFirst << libraryPlainFirstRowMs(index);
        noFirstRow = noFirstRow || plainFirst.last() < 0;
        const LibrarySearchRound r = librarySearchRound(texts.at(round++ % texts.size()));
        state.SetIterationTime(r.completeMs / 1e3);
        complete << r.completeMs;
        first << r.firstMs;
        written << r.writtenMs;
        ratios << r.completeMs / plain.last();
        firstRatios << r.firstMs / plainFirst.last();
    }
    sqlite3_close(index);
    sqlite3_close(store);
    state.counters["complete_ms"] = libraryMedian(complete);
    state.counters["first_result_ms"] = libraryMedian(first);
    state.counters["written_ms"] = libraryMedian(written);
    state.counters["plain_ms"] = libraryMedian(plain);
    state.counters["ratio"] = libraryMedian(ratios);
    state.counters["ratio_min"] = ratios.isEmpty() ? 0 : *std::min_element(ratios.cbegin(), ratios.cend());
    state.counters["ratio_max"] = ratios.isEmpty() ? 0 : *std::max_element(ratios.cbegin(), ratios.cend());
    state.counters["plain_first_ms"] = libraryMedian(plainFirst);
    state.counters["first_ratio"] = libraryMedian(firstRatios);
    state.counters["first_ratio_min"] = firstRatios.isEmpty() ? 0 : *std::min_element(firstRatios.cbegin(), firstRatios.cend());
    state.counters["first_ratio_max"] = firstRatios.isEmpty() ? 0 : *std::max_element(firstRatios.cbegin(), firstRatios.cend());
    state.counters["rounds"] = double(ratios.size());
    state.counters["hits"] = double(data.ids.size());
    if (rows != data.ids.size())
        state.SkipWithError("the plain side read other rows");
    else if (noFirstRow)
        state.SkipWithError("the plain query gave no first row");
}
BENCHMARK(BM_LibrarySearch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

// A zip of three small HTML pages with its manifest, as the tests' crew manual.
QString libraryHtmlZip()
{
    static const QString path = [] {
        const QString folder = libraryHome().filePath(QStringLiteral("zip-source"));
        QDir().mkpath(folder + QStringLiteral("/chapters"));
        auto write = [&folder](const QString &name, const QByteArray &text) {
            QFile file(folder + QLatin1Char('/') + name);
            if (file.open(QIODevice::WriteOnly))
                file.write(text);
        };
        write(QStringLiteral("manifest.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest><item href=\"index.html\"/>"
                                               "<item href=\"chapters/deicing.html\"/></manifest>");
        write(QStringLiteral("index.html"), "<html><body><h1>Ground operations</h1><p>Holdover times and pressurisation.</p></body></html>");
        write(QStringLiteral("chapters/deicing.html"), "<html><body><p>Type IV fluid holdover times for freezing fog.</p></body></html>");
        const QString zip = libraryHome().filePath(QStringLiteral("manual.zip"));
        QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd '%1' && zip -qr '%2' manifest.xml index.html chapters").arg(folder, zip)});
        return zip;
    }();
    return path;
}

// The rows of the ids in the index file: id, type, metadata and content.
QList<QList<QByteArray>> libraryIndexRows(const QString &indexPath, const QStringList &ids)
{
    sqlite3 *index = nullptr;
    sqlite3_open_v2(indexPath.toUtf8().constData(), &index, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray list = QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact);
    sqlite3_stmt *select = nullptr;
    sqlite3_prepare_v2(index, "SELECT indexId, indexType, metadata, content FROM orvantaIndex WHERE indexId IN (SELECT value FROM json_each(?1))",
                       -1, &select, nullptr);
    sqlite3_bind_text(select, 1, list.constData(), int(list.size()), SQLITE_TRANSIENT);
    QList<QList<QByteArray>> rows;
    while (sqlite3_step(select) == SQLITE_ROW) {
        QList<QByteArray> row;
        for (int c = 0; c < 4; ++c)
            row << QByteArray(reinterpret_cast<const char *>(sqlite3_column_blob(select, c)), sqlite3_column_bytes(select, c));
        rows << row;
    }
    sqlite3_finalize(select);
    sqlite3_close(index);
    return rows;
}

// Plain FTS4 writing the rows into a fresh file's table of the index's columns in one transaction,
// from the opening of the file to the commit; the time in milliseconds.
double libraryPlainIndexingMs(const QList<QList<QByteArray>> &rows)
{
    QTemporaryDir dir;
    QElapsedTimer timer;
    timer.start();
    sqlite3 *db = nullptr;
    sqlite3_open(dir.filePath(QStringLiteral("plain.sqlite")).toUtf8().constData(), &db);
    sqlite3_exec(db, "CREATE VIRTUAL TABLE plain USING fts4(indexId, indexType, metadata, content); BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO plain (indexId, indexType, metadata, content) VALUES(?, ?, ?, ?)", -1, &insert, nullptr);
    for (const QList<QByteArray> &row : rows) {
        for (int c = 0; c < 4; ++c)
            sqlite3_bind_text(insert, c + 1, row.at(c).constData(), int(row.at(c).size()), SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    sqlite3_close(db);
    return ms;
}

// What the indexer can't do with less, in plain C: libzip opening each document's zip and reading
// the entries the indexer reads (the manifest and the two pages) into memory, then plain FTS4
// writing the same rows as libraryPlainIndexingMs does; the time in milliseconds, -1 when an entry
// could not be read.
double libraryPlainZipsAndRowsMs(const QStringList &zipPaths, const QList<QList<QByteArray>> &rows)
{
    static const char *const entries[] = {"manifest.xml", "index.html", "chapters/deicing.html"};
    QElapsedTimer timer;
    timer.start();
    qint64 bytes = 0;
    bool failed = false;
    for (const QString &path : zipPaths) {
        zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, nullptr);
        if (!archive) {
            failed = true;
            continue;
        }
        for (const char *name : entries) {
            zip_stat_t st;
            zip_file_t *file = zip_stat(archive, name, 0, &st) == 0 ? zip_fopen(archive, name, 0) : nullptr;
            if (!file) {
                failed = true;
                continue;
            }
            QByteArray data(qsizetype(st.size), Qt::Uninitialized);
            bytes += zip_fread(file, data.data(), st.size);
            zip_fclose(file);
        }
        zip_close(archive);
    }
    const double zipMs = double(timer.nsecsElapsed()) / 1e6;
    return failed || bytes <= 0 ? -1 : zipMs + libraryPlainIndexingMs(rows);
}

void BM_LibraryIndexing(benchmark::State &state)
{
    const int count = int(state.range(0));
    static int run = 0;
    const QString prefix = QStringLiteral("i%1x").arg(++run);
    OVManagedObjectContext *main = libraryMainContext();
    auto ofThisRound = [&main, &prefix] {
        QList<Document *> list;
        for (OVManagedObject *object : main->fetchObjectsForEntityName(Document::entityName()))
            if (static_cast<Document *>(object)->fileID().startsWith(prefix))
                list << static_cast<Document *>(object);
        return list;
    };
    // The index of the search: indexing writes into a library that is there already.
    librarySearchData();
    QList<double> perDocument, indexing, plain, ratios, plainZips, zipRatios;
    bool zipFailed = false;
    for (auto _ : state) {
        const QString zip = libraryHtmlZip();
        libraryAddDocuments(count, prefix, true);
        for (Document *document : ofThisRound()) {
            const QString target = document->lastVersion()->filePath();
            QFile::remove(target);
            QFile::copy(zip, target);
        }
        libraryWaitForSaves();
        const quint64 before = OVIndexManager::sharedIndexManager()->indexEntriesCount();
        OVIndexerDocumentation indexer;
        QElapsedTimer timer;
        timer.start();
        indexer.startIndexing();
        while (!(indexer.indexState() == OVModuleIndexer::Finished && indexer.indexQueue()->operationCount() == 0))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const qint64 elapsed = timer.nsecsElapsed();
        state.SetIterationTime(double(elapsed) / 1e9);
        perDocument << double(elapsed) / 1e6 / double(count);
        indexing << double(elapsed) / 1e6;
        libraryWaitForSaves();
        state.counters["rows_written"] = double(OVIndexManager::sharedIndexManager()->indexEntriesCount() - before);
        // The anchor, in the same round: plain FTS4 writing the rows this round's indexing wrote.
        QStringList ids, zipPaths;
        for (Document *document : ofThisRound()) {
            ids << document->lastVersion()->ovUIID();
            zipPaths << document->lastVersion()->filePath();
        }
        const QList<QList<QByteArray>> rows = libraryIndexRows(OVIndexManager::sharedIndexManager()->indexDatabase()->path(), ids);
        state.counters["plain_rows"] = double(rows.size());
        plain << libraryPlainIndexingMs(rows);
        ratios << indexing.last() / plain.last();
        plainZips << libraryPlainZipsAndRowsMs(zipPaths, rows);
        zipFailed = zipFailed || plainZips.last() < 0;
        zipRatios << indexing.last() / plainZips.last();
        // This round's documents and rows out of the way of the next round.
        for (Document *document : ofThisRound()) {
            OVIndexManager::sharedIndexManager()->removeIndexEntryForObjectID(document->lastVersion()->ovUIID());
            main->deleteObject(document);
        }
        main->save();
        libraryWaitForSaves();
    }
    state.counters["documents"] = count;
    state.counters["per_document_ms"] = libraryMedian(perDocument);
    state.counters["indexing_ms"] = libraryMedian(indexing);
    state.counters["plain_ms"] = libraryMedian(plain);
    state.counters["ratio"] = libraryMedian(ratios);
    state.counters["ratio_min"] = ratios.isEmpty() ? 0 : *std::min_element(ratios.cbegin(), ratios.cend());
    state.counters["ratio_max"] = ratios.isEmpty() ? 0 : *std::max_element(ratios.cbegin(), ratios.cend());
    state.counters["plain_zip_ms"] = libraryMedian(plainZips);
    state.counters["zip_ratio"] = libraryMedian(zipRatios);
    state.counters["rounds"] = double(ratios.size());
    if (zipFailed)
        state.SkipWithError("the plain side could not read a document's zip");
}
BENCHMARK(BM_LibraryIndexing)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_LibraryIndexing)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
} // namespace
