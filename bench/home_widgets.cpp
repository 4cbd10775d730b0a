// The home tab's widget strip over a store of 20,000 documents, 2,000 briefings and 5,000
// eReports: every widget's rows worked out as the strip does it (the seven calculations started
// together, each counting on a private context of its own, until the last rows are in) against
// the sqlite3 shell counting the same on a copy of the store file, its output thrown away.
// Ratio: BM_HomeWidgetsStrip over BM_HomeWidgetsSqlite3Shell (the shell's time includes starting
// the shell and opening the file, as the strip's includes making the contexts).
#include "support/BenchAppHome.h"

#include "briefings/screens/OVBriefingWidgetViewController.h"
#include "core/OVAppCoreServices.h"
#include "documentation/screens/OVDocumentWidgetViewController.h"
#include "eforms/screens/OVEFormsWidgetViewController.h"
#include "home/screens/OVConfirmationWidgetViewController.h"
#include "home/screens/OVHomeWidgetViewController.h"
#include "home/screens/OVMemoWidgetViewController.h"
#include "home/screens/OVNoticesWidgetViewController.h"
#include "model/Briefing.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/EReport.h"
#include "model/Folder.h"
#include "model/OVPersistency.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// One store, filled on first use, serves both benchmarks. HomeBenchStore fills it through the main
// context, copies its file and makes the seven widgets. The strip benchmark uses the live store:
// it starts every widget's calculation, then runs the event loop until all have reported. The
// shell benchmark runs homeBenchSql on the copy. The patterns written by fill() and the conditions
// in that SQL belong together, so a new widget or changed test data needs a look at both sides to
// keep the ratio a comparison of like with like.
constexpr int homeBenchDocuments = 20000;
constexpr int homeBenchBriefings = 2000;
constexpr int homeBenchEReports = 5000;

struct HomeBenchStore
{
    QTemporaryDir home;
    QString copyPath;
    std::vector<std::unique_ptr<OVWidgetTableViewController>> widgets;

    HomeBenchStore()
    {
        benchUseAppHome(home);
        OVPreferences *preferences = OVPreferences::sharedInstance();
        // The same text is on the memo folder made in fill() and in the memo counts of
        // homeBenchSql; the three have to change together.
        preferences->setMemoFolderName(QStringLiteral("Memos"));
        preferences->setShowIndexedDocumentsInfo(true);
        fill();
        // The shell reads a copy, so the two never share the file's locks.
        const QString store = OVPersistency::sharedPersistency()->storeFilePath();
        copyPath = home.filePath(QStringLiteral("copy.sqlite"));
        // QFile::copy does not overwrite an existing file, so an old copy has to go first.
        QFile::remove(copyPath);
        if (!QFile::copy(store, copyPath))
            qFatal("the store could not be copied");
        // Order does not matter here. The strip benchmark waits for as many completions as this
        // list has entries, so an added widget is awaited without further change.
        widgets.emplace_back(new OVHomeWidgetViewController);
        widgets.emplace_back(new OVDocumentWidgetViewController(nullptr));
        widgets.emplace_back(new OVConfirmationWidgetViewController(nullptr));
        widgets.emplace_back(new OVBriefingWidgetViewController(nullptr));
        widgets.emplace_back(new OVEFormsWidgetViewController(nullptr));
        widgets.emplace_back(new OVNoticesWidgetViewController);
        widgets.emplace_back(new OVMemoWidgetViewController);
    }

    // Every property follows from the index by a remainder, so each run gets the same mix of
    // documents, briefings and reports; only the dates move with the clock. Everything is inserted
    // first and saved once at the end.
    void fill()
    {
        OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
        Folder *plain = Folder::insertNewObjectInContext(context);
        plain->setFolderID(QStringLiteral("plain"));
        Folder *notices = Folder::insertNewObjectInContext(context);
        notices->setFolderID(QStringLiteral("notices"));
        // This one folder carries both notices flags; the SQL looks only at isNoticesSubfolder.
        notices->setNoticesFolder(true);
        notices->setIsNoticesSubfolder(true);
        Folder *memos = Folder::insertNewObjectInContext(context);
        memos->setFolderID(QStringLiteral("memos"));
        memos->setMemoFolder(QStringLiteral("Memos"));
        // Picked by i % 5, this gives 12,000 documents in the plain folder, 4,000 in notices and
        // 4,000 in memos. Document 8 goes to notices (8 % 5 = 3), document 9 to memos.
        Folder *folders[] = {plain, plain, plain, notices, memos};
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < homeBenchDocuments; ++i) {
            Document *document = Document::insertNewObjectInContext(context);
            document->setOvUIID(QStringLiteral("doc-%1").arg(i));
            document->setDisplayName(QStringLiteral("Manual %1").arg(i));
            document->setParentFolder(folders[i % 5]);
            // Odd documents need a confirmation. As 5 is odd too, the notices and memo folders
            // each hold 2,000 that need one and 2,000 that don't.
            document->setConfirmationRequired(i % 2);
            document->setIsWiFiOnlySync(i % 13 == 0);
            // 1,177 documents (0, 17, 34 and so on) stay without a version. Their folder and flags
            // are already set, so they still count in the folder totals, and the LEFT JOINs in the
            // SQL count them as not downloaded. Document 17 also counts as awaiting confirmation,
            // since it needs one and has no dates.
            if (i % 17 == 0)
                continue;
            DocumentVersion *version = DocumentVersion::insertNewObjectInContext(context);
            version->setOvUIID(QStringLiteral("doc-%1-v").arg(i));
            version->setIsDownloaded(i % 3 != 0);
            version->setIsIndexed(i % 4 != 0);
            // Any index with i % 4 == 1 is odd, so a confirmation date is set only where one is
            // required. Document 9 is confirmed but still pending (9 % 8 = 1), document 5 is
            // confirmed and done (5 % 8 = 5), and document 3 has no date and stays open.
            if (i % 4 == 1) {
                version->setLocalConfirmationDate(now);
                version->setConfirmationPending(i % 8 == 1);
            }
            version->setDocument(document);
            document->addVersionsObject(version);
            // The SQL reaches a version only through lastVersion; without this link the document
            // would count as having none.
            document->setLastVersion(version);
        }
        const char *briefingStates[] = {"0", "1", "2", "4", "5", "7"};
        for (int i = 0; i < homeBenchBriefings; ++i) {
            Briefing *briefing = Briefing::insertNewObjectInContext(context);
            briefing->setOvID(QStringLiteral("b-%1").arg(i));
            // 2,000 briefings over six states give the first two states 334 each and the other
            // four 333. Departures lie ten minutes apart from now on, about two weeks in all.
            briefing->setState(briefingStateFromText(QString::fromLatin1(briefingStates[i % 6])));
            briefing->setScheduledTimeOfDeparture(now.addSecs(i * 600));
        }
        const char *reportStates[] = {"0 definition", "1 saved", "2 submitted", "3 sent"};
        for (int i = 0; i < homeBenchEReports; ++i) {
            EReport *report = EReport::insertNewObjectInContext(context);
            report->setOvUIID(QStringLiteral("e-%1").arg(i));
            // Each of the four states gets 1,250 reports. The stored state is the whole text,
            // number and word together.
            report->setState(QString::fromLatin1(reportStates[i % 4]));
        }
        OVError error;
        if (!context->save(&error))
            qFatal("the store could not be saved: %s", qPrintable(error.description()));
    }
};

HomeBenchStore &homeBenchStore()
{
    // Made on the first call and never deleted. A static object would be destroyed after main has
    // returned, and its widgets with it; behind this pointer no destructor runs at exit.
    static auto *store = new HomeBenchStore;
    return *store;
}

// The counts of the seven widgets in plain SQL over the store's tables.
const char *const homeBenchSql =
    "SELECT COUNT(*) FROM BaseItem d WHERE d.Z_ENT = 'Document' AND d.lastVersion IS NOT NULL;"
    "SELECT COUNT(*) FROM BaseItem d JOIN DocumentVersion v ON v.Z_PK = d.lastVersion WHERE d.Z_ENT = 'Document' AND v.isDownloaded = 1;"
    "SELECT COUNT(*) FROM BaseItem d LEFT JOIN DocumentVersion v ON v.Z_PK = d.lastVersion WHERE d.Z_ENT = 'Document' "
    "AND (v.isDownloaded = 0 OR v.isDownloaded IS NULL);"
    "SELECT COUNT(*) FROM BaseItem d LEFT JOIN DocumentVersion v ON v.Z_PK = d.lastVersion WHERE d.Z_ENT = 'Document' "
    "AND d.isWiFiOnlySync = 1 AND (v.isDownloaded IS NULL OR v.isDownloaded != 1);"
    "SELECT COUNT(*) FROM BaseItem d JOIN DocumentVersion v ON v.Z_PK = d.lastVersion WHERE d.Z_ENT = 'Document' AND v.isIndexed = 1;"
    "SELECT COUNT(*) FROM BaseItem d LEFT JOIN DocumentVersion v ON v.Z_PK = d.lastVersion WHERE d.Z_ENT = 'Document' "
    "AND d.confirmationRequired = 1 AND v.confirmationDate IS NULL AND v.localConfirmationDate IS NULL;"
    "SELECT COUNT(*) FROM BaseItem d JOIN DocumentVersion v ON v.Z_PK = d.lastVersion WHERE d.Z_ENT = 'Document' "
    "AND d.confirmationRequired = 1 AND (v.confirmationDate IS NOT NULL OR v.localConfirmationDate IS NOT NULL) "
    "AND (v.confirmationPending IS NULL OR v.confirmationPending = 0);"
    "SELECT COUNT(*) FROM BaseItem d JOIN DocumentVersion v ON v.Z_PK = d.lastVersion WHERE d.Z_ENT = 'Document' "
    "AND d.confirmationRequired = 1 AND v.confirmationPending = 1;"
    "SELECT state, COUNT(*) FROM Briefing GROUP BY state;"
    "SELECT state, COUNT(*) FROM BaseItem WHERE Z_ENT = 'EReport' GROUP BY state;"
    "SELECT COUNT(*) FROM BaseItem d JOIN Folder p ON p.Z_PK = d.parentFolder WHERE d.Z_ENT = 'Document' AND p.isNoticesSubfolder = 1;"
    "SELECT COUNT(*) FROM BaseItem d JOIN Folder p ON p.Z_PK = d.parentFolder WHERE d.Z_ENT = 'Document' AND p.isNoticesSubfolder = 1 "
    "AND d.confirmationRequired = 1;"
    "SELECT COUNT(*) FROM BaseItem d JOIN Folder p ON p.Z_PK = d.parentFolder WHERE d.Z_ENT = 'Document' AND p.memoFolder = 'Memos';"
    "SELECT COUNT(*) FROM BaseItem d JOIN Folder p ON p.Z_PK = d.parentFolder WHERE d.Z_ENT = 'Document' AND p.memoFolder = 'Memos' "
    "AND d.confirmationRequired = 1;";

void BM_HomeWidgetsStrip(benchmark::State &state)
{
    // Fetched before the loop, so filling and copying the store is not timed.
    HomeBenchStore &store = homeBenchStore();
    qint64 rows = 0;
    for (auto _ : state) {
        // The completions write to these two through references, so an iteration must not end
        // before every widget has reported. Being atomic, they can be updated from whichever
        // thread a completion runs on.
        std::atomic<int> done{0};
        std::atomic<qint64> counted{0};
        // All calculations are started before any is waited for, so they can overlap.
        for (const auto &widget : store.widgets)
            widget->calculateWidgetRowsWithCompletion([&](const QList<OVWidgetRow> &made) {
                counted += made.size();
                // Raised after the rows are added, so once done reaches seven, counted holds the
                // rows of all widgets. This relies on each widget calling its completion exactly
                // once.
                ++done;
            });
        // Completions and queued work may need this thread's event loop, so it is run here rather
        // than blocked. Without WaitForMoreEvents the call returns when nothing is pending, which
        // makes this a polling loop.
        while (done.load() < int(store.widgets.size()))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The contexts go on the main queue once their rows are in.
        QCoreApplication::processEvents();
        rows = counted.load();
    }
    state.counters["rows"] = double(rows);
}
// Wall-clock time is what counts here: work done on other threads would not show in this thread's
// processor time. The store is built once and serves all 15 iterations.
BENCHMARK(BM_HomeWidgetsStrip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);

void BM_HomeWidgetsSqlite3Shell(benchmark::State &state)
{
    HomeBenchStore &store = homeBenchStore();
    qint64 lines = 0;
    for (auto _ : state) {
        // On failure the function leaves the loop at once and the lines counter is never set.
        if (!benchSqlite3ReadOnly(state, store.copyPath, QString::fromLatin1(homeBenchSql), &lines))
            return;
    }
    state.counters["lines"] = double(lines);
}
// Real time again, as the shell's work happens in a process of its own. Iterations and repetitions
// equal those of the strip, so the two medians rest on the same number of runs.
BENCHMARK(BM_HomeWidgetsSqlite3Shell)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);

} // namespace

// Nothing is filled here: whichever benchmark runs first builds the store, so neither depends on
// the other having run.
int main(int argc, char **argv)
{
    return benchRunWithWidgets(argc, argv);
}
