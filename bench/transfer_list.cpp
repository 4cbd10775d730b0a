// The transfer file list over one folder of 5,000 files, from making the screen until it has
// listed, sorted by size and shown its rows, against `ls -l` sorting the same folder by size, its
// output thrown away. Ratio: BM_TransferListShown over BM_TransferListLsLong (ls's time includes
// starting it).
#include "support/BenchAppHome.h"

#include "core/OVPathUtilities.h"
#include "transfer/area/OVFolderManager.h"
#include "transfer/area/screens/OVTransferSortController.h"
#include "transfer/area/screens/TransferViewController.h"
#include "ui/OVNavigationController.h"
#include "ui/OVSortState.h"
#include "ui/OVTableView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Times a sorted file list on screen against an ls process over the same folder. Both benchmarks
// get the folder from one lazily built fixture, which first redirects the app's home and then
// fills a folder under the app's documents path. The list benchmark builds manager, sort
// controller, list and navigation anew in each pass, so nothing already listed is carried over,
// and paints once before it reads the row count.
constexpr int transferBenchFiles = 5000;

struct TransferBenchFolder
{
    QTemporaryDir home;
    QString folder;

    TransferBenchFolder()
    {
        // Must come before the documents path is asked for below, so that the folder is made under
        // the temporary home.
        benchUseAppHome(home);
        folder = QDir(OVPathUtilities::applicationDocumentsFolderPath()).filePath(QStringLiteral("Charts"));
        QDir().mkpath(folder);
        for (int i = 0; i < transferBenchFiles; ++i) {
            QFile file(QDir(folder).filePath(QStringLiteral("chart %1.pdf").arg(i, 4, 10, QLatin1Char('0'))));
            if (!file.open(QIODevice::WriteOnly))
                qFatal("cannot write the bench folder");
            // Sizes run from 64 to 4159 bytes and do not follow the names: file 110 gets 64 + 4070
            // = 4134 bytes, file 111 gets 64 + 11 = 75. They repeat after 4096 files, so the sort
            // also meets equal sizes.
            file.write(benchPatternFile(i, 64 + (i * 37) % 4096));
        }
    }
};

TransferBenchFolder &transferBenchFolder()
{
    static auto *folder = new TransferBenchFolder;
    return *folder;
}

void BM_TransferListShown(benchmark::State &state)
{
    const QString folder = transferBenchFolder().folder;
    qint64 rows = 0;
    for (auto _ : state) {
        // Manager and sort controller are declared before the navigation controller and so
        // destroyed after it; the list is given pointers to both.
        OVFolderManager manager(folder);
        OVTransferSortController sort;
        sort.sortState()->setSortColumn(QStringLiteral("size"));
        sort.sortState()->setSortOrder(2);
        auto *list = new TransferViewController;
        list->setFolderManager(&manager);
        list->setSortController(&sort);
        OVNavigationController navigation(list);
        navigation.resize(900, 800);
        navigation.show();
        QCoreApplication::processEvents();
        // Renders the widgets into a pixmap, so painting is part of the measured time.
        navigation.grab();
        rows = list->tableView()->numberOfRowsInSection(0);
        state.PauseTiming();
        navigation.hide();
        // No event loop is running here that would carry out deleteLater() calls, so they are
        // delivered by hand, while the clock is stopped.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    if (rows != transferBenchFiles)
        state.SkipWithError("the list did not show every file");
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_TransferListShown)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

void BM_TransferListLsLong(benchmark::State &state)
{
    const QString folder = transferBenchFolder().folder;
    qint64 lines = 0;
    for (auto _ : state) {
        QProcess ls;
        ls.start(QStringLiteral("ls"), {QStringLiteral("-l"), QStringLiteral("-S"), folder});
        if (!ls.waitForFinished(60000) || ls.exitCode() != 0) {
            state.SkipWithError("ls failed");
            return;
        }
        // ls -l prints a "total" line first, so a full listing counts 5001 lines, one more than
        // the files.
        lines = ls.readAllStandardOutput().count('\n');
    }
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_TransferListLsLong)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

} // namespace

int main(int argc, char **argv)
{
    return benchRunWithWidgets(argc, argv);
}
