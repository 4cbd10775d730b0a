// The download list over 5,000 documents still to fetch in the app's own store file: from making
// the screen until its rows show (first paint), then one row dragged to the top (the whole list
// renumbered and saved, the list shown anew), against the same listing and the same renumbering in
// one transaction of the sqlite3 shell on the same file. Ratio: BM_DownloadListFirstPaintAndOneDrag
// over BM_DownloadListSqlite3ShellTransaction (the shell's time includes starting it and opening
// the file).
#include "support/BenchAppHome.h"

#include "core/OVAppCoreServices.h"
#include "documentation/OVDocumentViewControllerConfigurator.h"
#include "documentation/screens/download/OVDocumentGridDownloadViewController.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Folder.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVClock.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "ui/OVCollectionView.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int downloadBenchDocuments = 5000;
// A fixed instant for the app's clock, so that nothing computed from it differs between runs.
const QDateTime downloadBenchNow(QDate(2026, 3, 1), QTime(12, 0, 0), Qt::UTC);

struct DownloadBenchLibrary
{
    QTemporaryDir home;
    QString storePath;

    DownloadBenchLibrary()
    {
        // The home comes first: the preferences and the store below are shared objects, and they
        // must find the temporary home when they are first used.
        benchUseAppHome(home);
        OVClock::setTimeSource([] { return downloadBenchNow; });
        OVAppCoreServices::current().moduleByName = [](const QString &) -> OVModule * { return nullptr; };
        // The file name is also the second sort key in the shell's SQL, after customDownloadOrder,
        // which is not set here.
        OVPreferences::sharedInstance()->setDocumentationSortColumn(QStringLiteral("fileName"));
        OVPreferences::sharedInstance()->setDocumentationSortOrder(1);
        OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
        Folder *folder = Folder::insertNewObjectInContext(context);
        folder->setFolderID(QStringLiteral("manuals"));
        folder->setFolderName(QStringLiteral("Manuals"));
        for (int i = 0; i < downloadBenchDocuments; ++i) {
            Document *document = Document::insertNewObjectInContext(context);
            // Padded to five digits so that text order is number order: 42 becomes doc-00042 and
            // sorts before doc-00100.
            const QString id = QStringLiteral("doc-%1").arg(i, 5, 10, QLatin1Char('0'));
            document->setFileID(id);
            document->setFileName(id + QStringLiteral(".pdf"));
            document->setDisplayName(QStringLiteral("Manual %1").arg(i));
            document->setParentFolder(folder);
            DocumentVersion *version = DocumentVersion::insertNewObjectInContext(context);
            // A last version that is not downloaded is what the shell's query selects on. It finds
            // the version through lastVersion, so setLastVersion() below matters as much as this
            // flag.
            version->setIsDownloaded(false);
            version->setDocument(document);
            document->addVersionsObject(version);
            document->setLastVersion(version);
        }
        OVError error;
        // One save covers the whole library. Without it neither benchmark has rows to work on, so
        // a failure ends the program.
        if (!context->save(&error))
            qFatal("the library could not be saved: %s", qPrintable(error.description()));
        storePath = OVPersistency::sharedPersistency()->storeFilePath();
    }
};

DownloadBenchLibrary &downloadBenchLibrary()
{
    // Built by whichever benchmark asks first and shared by both. It is never deleted, so no
    // destructor of it runs during the program's static teardown.
    static auto *library = new DownloadBenchLibrary;
    return *library;
}

void BM_DownloadListFirstPaintAndOneDrag(benchmark::State &state)
{
    // Builds the library before the loop, so that its cost stays out of the timings.
    downloadBenchLibrary();
    qint64 rows = 0;
    for (auto _ : state) {
        auto list = std::make_unique<OVDocumentGridDownloadViewController>();
        list->setConfigurator(std::make_shared<OVDocumentViewControllerConfigurator>());
        list->resize(540, 620);
        list->show();
        // One limit of 60 seconds for both waits of this iteration, not 60 for each.
        QDeadlineTimer deadline(60000);
        while (list->documents().size() < downloadBenchDocuments) {
            if (deadline.hasExpired()) {
                state.SkipWithError("the rows did not come");
                return;
            }
            // The rows arrive through the event loop. The 5 ms limit returns control often, so the
            // size and the deadline are checked again soon.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        // Renders the widget at once, so the painting is part of the measured time and does not
        // depend on when the window system asks for it.
        list->grab();
        // The third row to the top: every document renumbered and saved, the list shown anew.
        bool reloaded = false;
        // Connected after the first load, so that load's own signal is not taken for the drag's,
        // and before the move, so the drag's cannot be missed.
        QObject::connect(list.get(), &OVDocumentGridViewController::reloaded, list.get(), [&] { reloaded = true; });
        list->collectionView()->moveItem(2, 0);
        while (!reloaded) {
            if (deadline.hasExpired()) {
                state.SkipWithError("the list did not show the new order");
                return;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        list->grab();
        rows = list->documents().size();
        // Tearing the screen down is not part of the measurement. The deferred deletions are
        // carried out here too, or they would run inside the next iteration's timed event loop.
        state.PauseTiming();
        list.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
}
// The saved order carries over between iterations. Top rows a, b, c become c, a, b, then b, c, a,
// then a, b, c again, so each repetition of three starts from the same order.
BENCHMARK(BM_DownloadListFirstPaintAndOneDrag)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

// ROW_NUMBER() starts at 1, so the SQL subtracts 1 and numbers the documents from 0 to 4999. The
// SELECT is limited to documents not downloaded while the UPDATE takes every document; in this
// library those are the same 5,000.
void BM_DownloadListSqlite3ShellTransaction(benchmark::State &state)
{
    const QString path = downloadBenchLibrary().storePath;
    // The list's rows in its order, then the same renumbering in one transaction.
    const QString sql = QStringLiteral(
        "SELECT d.Z_PK, d.displayName FROM BaseItem d LEFT JOIN DocumentVersion v ON v.Z_PK = d.lastVersion "
        "WHERE d.Z_ENT = 'Document' AND (v.isDownloaded = 0 OR v.isDownloaded IS NULL) ORDER BY d.customDownloadOrder, d.fileName; "
        "BEGIN; WITH o AS (SELECT Z_PK, ROW_NUMBER() OVER (ORDER BY customDownloadOrder, fileName) - 1 AS n FROM BaseItem WHERE Z_ENT = 'Document') "
        "UPDATE BaseItem SET customDownloadOrder = (SELECT n FROM o WHERE o.Z_PK = BaseItem.Z_PK) WHERE Z_ENT = 'Document'; COMMIT;");
    qint64 lines = 0;
    for (auto _ : state) {
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"), {path, sql});
        // The wait also fails when sqlite3 cannot be started or needs more than 60 seconds, and an
        // SQL error shows in the exit code.
        if (!shell.waitForFinished(60000) || shell.exitCode() != 0) {
            state.SkipWithError(qPrintable(QStringLiteral("the sqlite3 shell failed: ") + QString::fromUtf8(shell.readAllStandardError())));
            return;
        }
        // Only the SELECT prints, one line for each document, so this should equal the row count
        // of the other benchmark.
        lines = shell.readAllStandardOutput().count('\n');
    }
    state.counters["rows"] = double(lines);
}
// Real time is needed here because the work happens in another process, whose CPU time is not
// counted as this one's.
BENCHMARK(BM_DownloadListSqlite3ShellTransaction)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

} // namespace

int main(int argc, char **argv)
{
    return benchRunWithWidgets(argc, argv);
}
