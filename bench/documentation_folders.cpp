// The folder browser's root screen over 500 folders and 10,000 documents in the app's own store
// file, from making the screen until every visible header and row shows its counts (documents and
// subfolders of its whole tree, open confirmations), against one recursive query for the same
// counts of every top-level folder run by the sqlite3 shell on the same file, its output thrown
// away. Ratio: BM_FolderRootUntilCounted over BM_FolderCountsSqlite3ShellRecursive (the shell's
// time includes starting it and opening the file).
#include "support/BenchAppHome.h"

#include "core/OVAppCoreServices.h"
#include "documentation/OVDocumentManager.h"
#include "documentation/OVDocumentViewControllerConfigurator.h"
#include "documentation/screens/folders/OVFolderViewController.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Folder.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVClock.h"
#include "platform/store/OVManagedObjectContext.h"
#include "ui/FolderViewCell.h"
#include "ui/OVNavigationController.h"
#include "ui/OVSectionHeaderView.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Builds one library of folders and documents per process and times two ways of counting what lies
// under each top-level folder. Both benchmarks get the library from folderBenchLibrary(), whose
// first call fills and saves the store, so neither depends on running first. One drives real
// widgets and polls them through folderBenchStillCounting until no visible one is still counting;
// the other passes the saved file's path to the shell helper. They share a fixed time, which
// decides which confirmations are overdue.
constexpr int folderBenchTopLevel = 25;
constexpr int folderBenchSubfolders = 19;
constexpr int folderBenchDocuments = 10000;
// Serves as the app's clock, as the base of the due dates and as the query's cutoff, so the
// overdue counts don't change with the day of the run.
const QDateTime folderBenchNow(QDate(2026, 3, 1), QTime(12, 0, 0), Qt::UTC);

struct FolderBenchLibrary
{
    QTemporaryDir home;
    QString storePath;

    FolderBenchLibrary()
    {
        // The home is set before the first use of the shared store below.
        benchUseAppHome(home);
        OVClock::setTimeSource([] { return folderBenchNow; });
        OVAppCoreServices::current().moduleByName = [](const QString &) -> OVModule * { return nullptr; };
        OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
        QList<Folder *> leaves;
        for (int t = 0; t < folderBenchTopLevel; ++t) {
            Folder *top = Folder::insertNewObjectInContext(context);
            top->setFolderID(QStringLiteral("top-%1").arg(t));
            top->setFolderName(QStringLiteral("Chapter %1").arg(t, 2, 10, QLatin1Char('0')));
            top->setFolderMenuName(top->folderName());
            // Despite its name the list takes top-level folders too: 25 * (1 + 19) = 500 entries,
            // with each top at index 20 * t.
            leaves << top;
            Folder *parent = top;
            for (int s = 0; s < folderBenchSubfolders; ++s) {
                Folder *sub = Folder::insertNewObjectInContext(context);
                sub->setFolderID(QStringLiteral("sub-%1-%2").arg(t).arg(s));
                sub->setFolderName(QStringLiteral("Section %1").arg(s));
                sub->setFolderMenuName(sub->folderName());
                // Some trees go deep, the rest are flat.
                sub->setParentFolder(t % 5 == 0 && s % 4 != 0 ? parent : top);
                parent = sub;
                leaves << sub;
            }
        }
        for (int i = 0; i < folderBenchDocuments; ++i) {
            Document *document = Document::insertNewObjectInContext(context);
            const QString id = QStringLiteral("doc-%1").arg(i, 5, 10, QLatin1Char('0'));
            document->setFileID(id);
            document->setFileName(QStringLiteral("Manual %1.pdf").arg(i));
            document->setDisplayName(QStringLiteral("Manual %1").arg(i));
            // 7919 shares no factor with 500, so the index visits every folder once per 500
            // documents and each folder ends up with 20.
            document->setParentFolder(leaves.at((i * 7919) % leaves.size()));
            DocumentVersion *version = DocumentVersion::insertNewObjectInContext(context);
            version->setIsDownloaded(true);
            version->setDocument(document);
            document->addVersionsObject(version);
            document->setLastVersion(version);
            // Multiples of 20 map to indexes that are multiples of 20, so these 500 documents all
            // sit directly in top-level folders, 20 in each. Half are a day overdue, half due in
            // three days.
            if (i % 20 == 0) {
                document->setConfirmationRequired(1);
                document->setConfirmBy(folderBenchNow.addDays(i % 40 == 0 ? -1 : 3));
            }
        }
        OVError error;
        if (!context->save(&error))
            qFatal("the library could not be saved: %s", qPrintable(error.description()));
        storePath = OVPersistency::sharedPersistency()->storeFilePath();
    }
};

FolderBenchLibrary &folderBenchLibrary()
{
    // Built on the first call and never deleted, so its destructor doesn't run during exit.
    static auto *library = new FolderBenchLibrary;
    return *library;
}

// Hidden views are ignored. A screen without any such view also gives false, so events must have
// run after show() before the answer means anything.
template <typename Counted>
bool folderBenchStillCounting(QWidget *screen)
{
    for (Counted *view : screen->findChildren<Counted *>())
        if (view->isVisible() && view->isCounting())
            return true;
    return false;
}

void BM_FolderRootUntilCounted(benchmark::State &state)
{
    // Called before the loop so that filling the store isn't timed.
    folderBenchLibrary();
    qint64 headers = 0;
    for (auto _ : state) {
        // Declared before navigation, so it is destroyed after it.
        OVDocumentManager manager;
        auto *root = new OVFolderViewController;
        root->setConfigurator(std::make_shared<OVDocumentViewControllerConfigurator>());
        root->setDocumentManager(&manager);
        OVNavigationController navigation(root);
        navigation.resize(400, 800);
        navigation.show();
        QCoreApplication::processEvents();
        QDeadlineTimer deadline(60000);
        while (folderBenchStillCounting<OVSectionHeaderView>(&navigation) || folderBenchStillCounting<FolderViewCell>(&navigation)) {
            if (deadline.hasExpired()) {
                state.SkipWithError("the counts did not come");
                return;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // The short sleep keeps the poll from spinning while counts are pending.
            QThread::usleep(200);
        }
        // Renders the finished screen, so painting the counts is part of the measured time.
        navigation.grab();
        headers = 0;
        for (OVSectionHeaderView *header : navigation.findChildren<OVSectionHeaderView *>())
            headers += header->isVisible();
        state.PauseTiming();
        navigation.hide();
        // Deferred deletions are delivered explicitly here, while the timer is paused, so they
        // neither count nor pile up into the next round.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["visible_headers"] = double(headers);
}
// Wall time is used because the loop sleeps while it waits, which CPU time would leave out.
BENCHMARK(BM_FolderRootUntilCounted)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

void BM_FolderCountsSqlite3ShellRecursive(benchmark::State &state)
{
    const QString path = folderBenchLibrary().storePath;
    const qint64 now = folderBenchNow.toMSecsSinceEpoch();
    // The tree pairs each top with every folder below it, itself included, hence COUNT(*) - 1; the
    // depth limit ends the recursion even on a parent cycle. Left joins keep folders without
    // documents. For one top here: 20 tree rows, 19 subfolders, 400 documents, 20 open
    // confirmations, 10 of them overdue.
    const QString sql = QStringLiteral(
        "WITH RECURSIVE tree(top, id, depth) AS (SELECT Z_PK, Z_PK, 0 FROM Folder WHERE parentFolder IS NULL "
        "UNION ALL SELECT tree.top, f.Z_PK, tree.depth + 1 FROM Folder f JOIN tree ON f.parentFolder = tree.id WHERE tree.depth < 64) "
        "SELECT t.top, (SELECT COUNT(*) - 1 FROM tree s WHERE s.top = t.top), COUNT(d.Z_PK), "
        "SUM(d.confirmationRequired = 1 AND v.confirmationDate IS NULL AND v.localConfirmationDate IS NULL), "
        "SUM(d.confirmationRequired = 1 AND v.confirmationDate IS NULL AND d.confirmBy < %1) "
        "FROM tree t LEFT JOIN BaseItem d ON d.parentFolder = t.id AND d.Z_ENT = 'Document' "
        "LEFT JOIN DocumentVersion v ON v.Z_PK = d.lastVersion GROUP BY t.top;").arg(now);
    qint64 rows = 0;
    for (auto _ : state) {
        if (!benchSqlite3ReadOnly(state, path, sql, &rows))
            return;
    }
    state.counters["rows"] = double(rows);
}
// The work happens in a child process, so wall time is what captures it.
BENCHMARK(BM_FolderCountsSqlite3ShellRecursive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

} // namespace

int main(int argc, char **argv)
{
    return benchRunWithWidgets(argc, argv);
}
