// The badge counts of the documentation, notices, memo and confirmation modules over a store of
// 10,000 documents with their current versions, spread over ordinary, notices and memo folders;
// every count is a count request on the store file.
#include "support/BenchStore.h"
#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Folder.h"
#include "platform/store/OVManagedObjectContext.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
// The size of the store. The remainders taken in fill() turn it into shares, so another number
// here changes every worked figure below and makes timings incomparable with earlier ones.
constexpr int kDocuments = 10000;

// Members are destroyed in reverse order: the context goes first, then the store, and last the
// temporary folder that holds the database file. Keep dir declared first. The pointer plain refers
// to an object of the context and is not deleted here.
struct Store
{
    QTemporaryDir dir;
    std::unique_ptr<BenchStore> store;
    std::unique_ptr<OVManagedObjectContext> context;
    Folder *plain = nullptr;

    Store()
    {
        store = std::make_unique<BenchStore>(dir.filePath(QStringLiteral("badges.sqlite")), true);
        context = store->newContext();
        fill();
    }

    void fill()
    {
        // Every date below is an offset from this one moment, so the spread of overdue and coming
        // dates is the same on whatever day the benchmark runs.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        Folder *notices = Folder::insertNewObjectInContext(context.get());
        notices->setFolderID(QStringLiteral("notices"));
        notices->setNoticesFolder(true);
        notices->setIsNoticesSubfolder(true);
        Folder *memo = Folder::insertNewObjectInContext(context.get());
        memo->setFolderID(QStringLiteral("memo"));
        memo->setMemoFolder(QStringLiteral("Memo"));
        memo->setIsNoticesSubfolder(false);
        plain = Folder::insertNewObjectInContext(context.get());
        plain->setFolderID(QStringLiteral("plain"));
        plain->setIsNoticesSubfolder(false);
        // i % 5 picks the folder: 0 to 2 is plain, 3 notices, 4 memo. That makes 6,000, 2,000 and
        // 2,000 documents; document 13 lands in notices, document 14 in memo.
        Folder *folders[] = {plain, plain, plain, notices, memo};
        for (int i = 0; i < kDocuments; ++i) {
            Document *d = Document::insertNewObjectInContext(context.get());
            d->setFileID(QString::number(i));
            d->setFileName(QStringLiteral("doc%1.pdf").arg(i));
            d->setParentFolder(folders[i % 5]);
            // Odd documents require confirmation. As 2 and 5 share no factor, half of each folder
            // does: 3,000 in plain, 1,000 in notices, 1,000 in memo.
            d->setConfirmationRequired(i % 2);
            if (i % 7 == 0)
                d->setConfirmBy(now.addDays(-1));
            if (i % 11 == 0)
                d->setValidityDate(now.addDays(3));
            DocumentVersion *v = DocumentVersion::insertNewObjectInContext(context.get());
            v->setVersion(QStringLiteral("1"));
            // 9,000 different hashes for 10,000 versions: documents 0 and 9000 share hash0, and so
            // on up to 999 and 9999, which gives the distinct query duplicates to fold.
            v->setFileHash(QStringLiteral("hash%1").arg(i % 9000));
            v->setIsDownloaded(i % 3 != 0);
            v->setLastSyncDate(now.addDays(-(i % 10)));
            // Remainder 1 of 4 is always odd, so only documents that require confirmation are
            // confirmed: 2,500 of the 5,000. Half of these are also pending: document 9 is (9 % 8
            // is 1), document 5 is not.
            if (i % 4 == 1) {
                v->setLocalConfirmationDate(now);
                v->setConfirmationPending(i % 8 == 1);
            }
            d->addVersionsObject(v);
            d->setLastVersion(v);
        }
        // The counts query the store file, so the documents have to be saved first. After the
        // reset, plain is looked up again by its folder ID instead of keeping the pointer from the
        // fill.
        context->save();
        context->reset();
        plain = CoreDataHelper::folderById(QStringLiteral("plain"), context.get());
    }
};

// Filled once, on the first call, and shared by all benchmarks here; they only count, so none
// changes what the next one sees.
Store &store()
{
    static Store s;
    return s;
}

template <typename F>
void runCount(benchmark::State &state, F count)
{
    // Fetched before the timed loop, so the first benchmark to run does not have the fill in its
    // time.
    Store &s = store();
    qint64 result = 0;
    for (auto _ : state) {
        result = count(s);
        benchmark::DoNotOptimize(result);
    }
    // The last result is shown beside the time, so that a query which suddenly matches nothing is
    // not mistaken for a fast one.
    state.counters["count"] = double(result);
}
}

static void BM_countDocumentsToConfirm(benchmark::State &state)
{
    runCount(state, [](Store &s) { return CoreDataHelper::countDocumentsToConfirm(s.context.get(), false); });
}
BENCHMARK(BM_countDocumentsToConfirm)->Unit(benchmark::kMillisecond);

static void BM_countNoticesToConfirm(benchmark::State &state)
{
    runCount(state, [](Store &s) { return CoreDataHelper::countNoticesToConfirmInContext(s.context.get()); });
}
BENCHMARK(BM_countNoticesToConfirm)->Unit(benchmark::kMillisecond);

// The name has to be the one fill() gives the memo folder, which holds the documents with i % 5 ==
// 4.
static void BM_countDocumentToConfirmInMemoFolder(benchmark::State &state)
{
    runCount(state, [](Store &s) { return CoreDataHelper::countDocumentToConfirmInMemoFolder(QStringLiteral("Memo"), s.context.get()); });
}
BENCHMARK(BM_countDocumentToConfirmInMemoFolder)->Unit(benchmark::kMillisecond);

static void BM_countDocumentsConfirmByDate(benchmark::State &state)
{
    runCount(state, [](Store &s) { return CoreDataHelper::countDocumentsConfirmByDateForNoticesDocuments(false, s.context.get()); });
}
BENCHMARK(BM_countDocumentsConfirmByDate)->Unit(benchmark::kMillisecond);

static void BM_countDocumentsToConfirmBeforeDaysCount(benchmark::State &state)
{
    runCount(state, [](Store &s) { return CoreDataHelper::countDocumentsToConfirmBeforeDaysCount(3, false, s.context.get()); });
}
BENCHMARK(BM_countDocumentsToConfirmBeforeDaysCount)->Unit(benchmark::kMillisecond);

static void BM_countDocumetsConfirmed(benchmark::State &state)
{
    runCount(state, [](Store &s) { return CoreDataHelper::countDocumetsConfirmed(s.context.get()); });
}
BENCHMARK(BM_countDocumetsConfirmed)->Unit(benchmark::kMillisecond);

static void BM_countDocumetsPendingConfirmations(benchmark::State &state)
{
    runCount(state, [](Store &s) { return CoreDataHelper::countDocumetsPendingConfirmations(s.context.get()); });
}
BENCHMARK(BM_countDocumetsPendingConfirmations)->Unit(benchmark::kMillisecond);

static void BM_countDocumentsMissing(benchmark::State &state)
{
    runCount(state, [](Store &s) { return CoreDataHelper::countDocumentsMissing(s.context.get()); });
}
BENCHMARK(BM_countDocumentsMissing)->Unit(benchmark::kMillisecond);

static void BM_countDocumentsAssociated(benchmark::State &state)
{
    runCount(state, [](Store &s) { return CoreDataHelper::countDocumentsAssociated(s.context.get()); });
}
BENCHMARK(BM_countDocumentsAssociated)->Unit(benchmark::kMillisecond);

// The figure is the size of the returned collection, so building that collection is part of the
// time.
static void BM_documentsDistinctFileHash(benchmark::State &state)
{
    runCount(state, [](Store &s) { return qint64(CoreDataHelper::documentsDistinctFileHashAndContext(s.context.get()).size()); });
}
BENCHMARK(BM_documentsDistinctFileHash)->Unit(benchmark::kMillisecond);

// Starts from a folder object, not from the context alone, which is why the store keeps plain.
static void BM_countItemsInFolderRec(benchmark::State &state)
{
    runCount(state, [](Store &s) { return s.plain->countItemsInFolderRec().value(0); });
}
BENCHMARK(BM_countItemsInFolderRec)->Unit(benchmark::kMillisecond);
