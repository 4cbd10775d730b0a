// Reading the transfer area as the split view does at start: 20,000 files in 500 folders are read
// into the folder tree, each folder with its directory monitor, against `find -printf` listing
// name, size and modification time of the same tree in the same run.
#include "transfer/area/OVFolderManager.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Writes one temporary tree of small files and times two ways of reading it: a folder manager
// built anew in each pass, and an external find process. Both benchmarks take the tree from one
// function-local static, so whichever runs first writes it, ahead of its timed loop, and the other
// reuses it. The two constants set both what is written and the count the manager must reach, so a
// partly read tree ends the run with an error instead of a short time.
constexpr int transferAreaFolders = 500;
constexpr int transferAreaFilesPerFolder = 40;

struct TransferAreaTree
{
    QTemporaryDir dir;
    // Becomes true only after the last file is written. An early return from the constructor
    // leaves it false, and both benchmarks then skip.
    bool ready = false;

    TransferAreaTree()
    {
        // 25 top folders of 20 folders each.
        for (int f = 0; f < transferAreaFolders; ++f) {
            // Integer division groups the folders: f = 47 gives Top2/Folder47. mkpath also makes
            // the missing parent.
            const QString folder = dir.filePath(QStringLiteral("Top%1/Folder%2").arg(f / 20).arg(f));
            if (!QDir().mkpath(folder))
                return;
            for (int i = 0; i < transferAreaFilesPerFolder; ++i) {
                QFile file(QDir(folder).filePath(QStringLiteral("document%1.pdf").arg(i)));
                if (!file.open(QIODevice::WriteOnly) || file.write("%PDF-1.4\n%%EOF\n") <= 0)
                    return;
            }
        }
        ready = true;
    }
};

TransferAreaTree &transferAreaTree()
{
    static TransferAreaTree tree;
    return tree;
}

void BM_TransferAreaReadTreeWithMonitors(benchmark::State &state)
{
    TransferAreaTree &tree = transferAreaTree();
    if (!tree.ready) {
        state.SkipWithError("the tree could not be written");
        return;
    }
    for (auto _ : state) {
        OVFolderManager manager(tree.dir.path());
        // The manager has to hold the whole tree once its constructor returns, since no events are
        // processed before this count.
        if (manager.rootFolder()->countItemsInFolderRec().at(0) != transferAreaFolders * transferAreaFilesPerFolder) {
            state.SkipWithError("the tree was read incompletely");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * transferAreaFolders * transferAreaFilesPerFolder);
}
BENCHMARK(BM_TransferAreaReadTreeWithMonitors)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_TransferAreaFindPrintf(benchmark::State &state)
{
    TransferAreaTree &tree = transferAreaTree();
    if (!tree.ready) {
        state.SkipWithError("the tree could not be written");
        return;
    }
    for (auto _ : state) {
        QProcess find;
        // No shell is involved: the backslash and the n reach find as two characters, and find
        // itself turns them into a line break.
        find.start(QStringLiteral("find"), {tree.dir.path(), QStringLiteral("-printf"), QStringLiteral("%p %s %T@\\n")});
        if (!find.waitForFinished(-1) || find.exitCode() != 0) {
            state.SkipWithError("find failed");
            return;
        }
        benchmark::DoNotOptimize(find.readAllStandardOutput());
    }
    state.SetItemsProcessed(state.iterations() * transferAreaFolders * transferAreaFilesPerFolder);
}
BENCHMARK(BM_TransferAreaFindPrintf)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}
