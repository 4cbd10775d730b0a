// Copying 2,000 files of 100 kB in the Transfer Area tab's split view, from the folder picker's
// choice until every file stands in the target, the list has left its selection and the area's
// tree shows the target's files, against `cp`
// copying the same files into an empty folder. Ratio: BM_TransferSplitCopy over BM_TransferCpCopy
// (cp's time includes starting it). Both write to the same disk; the target is emptied between
// runs, untimed. The files stand in a folder under the temporary folder named after the run's
// process; the run goes on in a child process, and the parent removes that folder however the
// child ended (killed included). A parent killed too leaves it to the next run, which removes
// the folders of every run no longer alive. BENCH_KEEP_HOME=1 keeps the folder, unguarded.
#include "support/BenchAppHome.h"

#include "core/OVPathUtilities.h"
#include "transfer/area/OVFolderManager.h"
#include "transfer/area/screens/OVFolderPickerViewController.h"
#include "transfer/area/screens/OVTransferSplitViewController.h"
#include "transfer/area/screens/TransferViewController.h"
#include "ui/OVNavigationController.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int transferCopyFiles = 2000;
constexpr int transferCopyBytes = 100 * 1000;

const QString transferCopyFolderPrefix = QStringLiteral("bench_transfer_copy-");

// A process that ended but was not reaped yet (a killed run's child whose parent went too).
bool transferCopyIsZombie(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype name = line.lastIndexOf(')');
    return name >= 0 && line.mid(name + 2, 1) == "Z";
}

// Removes this benchmark's folders: of the process given, else of every run no longer alive (and
// those of older builds, whose names carry no process).
void transferCopyRemoveFolders(pid_t ofProcess)
{
    const QDir temp = QDir::temp();
    for (const QFileInfo &entry : temp.entryInfoList({transferCopyFolderPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (entry.isSymLink() || entry.ownerId() != ::getuid())
            continue;
        bool numbered = false;
        const pid_t pid = entry.fileName().mid(transferCopyFolderPrefix.size()).section(QLatin1Char('-'), 0, 0).toInt(&numbered);
        const bool alive = numbered && pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM) && !transferCopyIsZombie(pid);
        if (ofProcess > 0 ? numbered && pid == ofProcess : !alive)
            QDir(entry.absoluteFilePath()).removeRecursively();
    }
}

pid_t transferCopyRunner = 0;

void transferCopyForwardSignal(int signal)
{
    if (transferCopyRunner > 0)
        ::kill(transferCopyRunner, signal);
}

struct TransferCopyArea
{
    QTemporaryDir home{QDir::temp().filePath(transferCopyFolderPrefix + QString::number(::getpid()) + QStringLiteral("-XXXXXX"))};
    QString source;
    QString target;
    QStringList paths;

    TransferCopyArea()
    {
        benchUseAppHome(home);
        const QDir documents(OVPathUtilities::applicationDocumentsFolderPath());
        source = documents.filePath(QStringLiteral("Charts"));
        target = documents.filePath(QStringLiteral("Target"));
        QDir().mkpath(source);
        QDir().mkpath(target);
        for (int i = 0; i < transferCopyFiles; ++i) {
            const QString path = QDir(source).filePath(QStringLiteral("chart %1.pdf").arg(i, 4, 10, QLatin1Char('0')));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(benchPatternFile(i, transferCopyBytes)) != transferCopyBytes)
                qFatal("cannot write the bench folder");
            paths << path;
        }
    }
    void emptyTarget() const
    {
        QDir(target).removeRecursively();
        QDir().mkpath(target);
    }
    qint64 targetFiles() const { return QDir(target).entryList(QDir::Files).size(); }
};

TransferCopyArea &transferCopyArea()
{
    static auto *area = new TransferCopyArea;
    return *area;
}

OVFolderTransferPtr transferCopyFolderNamed(const OVFolderManager *manager, const QString &name)
{
    for (const OVFolderTransferPtr &folder : manager->rootFolder()->subFolderNodes())
        if (folder->folderName() == name)
            return folder;
    return nullptr;
}

void BM_TransferSplitCopy(benchmark::State &state)
{
    TransferCopyArea &area = transferCopyArea();
    auto *split = new OVTransferSplitViewController;
    OVNavigationController navigation(split);
    navigation.resize(1100, 760);
    navigation.show();
    QCoreApplication::processEvents();
    split->folderManager()->setActiveFolder(transferCopyFolderNamed(split->folderManager(), QStringLiteral("Charts")));
    QElapsedTimer settle;
    settle.start();
    while (split->filesViewController()->documentFileItems().size() < transferCopyFiles && settle.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const QList<OVFileItem> items = split->filesViewController()->documentFileItems();
    if (items.size() != transferCopyFiles) {
        state.SkipWithError("the list did not show every file");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        area.emptyTarget();
        state.ResumeTiming();
        split->copyFileItems(items);
        OVFolderPickerViewController *picker = split->folderPickerViewController();
        if (!picker) {
            state.SkipWithError("no folder picker");
            return;
        }
        split->folderPicker(picker, transferCopyFolderNamed(picker->folderManager(), QStringLiteral("Target")));
        QElapsedTimer deadline;
        deadline.start();
        // The overlay goes once the last file is copied and the list has left its selection; the
        // area's tree has the files once it re-read the target.
        QCoreApplication::processEvents();
        const auto targetShown = [&] {
            const OVFolderTransferPtr shown = transferCopyFolderNamed(split->folderManager(), QStringLiteral("Target"));
            return shown && shown->fileItems().size() == transferCopyFiles;
        };
        while ((split->findChild<QObject *>(QStringLiteral("backgroundWorkOverlay")) || !targetShown()) && deadline.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (area.targetFiles() != transferCopyFiles) {
            state.SkipWithError("not every file was copied");
            return;
        }
    }
    state.counters["files"] = double(area.targetFiles());
    state.SetBytesProcessed(state.iterations() * qint64(transferCopyFiles) * transferCopyBytes);
}
BENCHMARK(BM_TransferSplitCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

void BM_TransferCpCopy(benchmark::State &state)
{
    TransferCopyArea &area = transferCopyArea();
    for (auto _ : state) {
        state.PauseTiming();
        area.emptyTarget();
        state.ResumeTiming();
        QProcess cp;
        cp.start(QStringLiteral("cp"), QStringList{QStringLiteral("-t"), area.target} + area.paths);
        if (!cp.waitForFinished(120000) || cp.exitCode() != 0) {
            state.SkipWithError("cp failed");
            return;
        }
    }
    state.counters["files"] = double(area.targetFiles());
    state.SetBytesProcessed(state.iterations() * qint64(transferCopyFiles) * transferCopyBytes);
}
BENCHMARK(BM_TransferCpCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIntValue("BENCH_KEEP_HOME"))
        return benchRunWithWidgets(argc, argv);
    transferCopyRemoveFolders(0);
    const pid_t child = ::fork();
    if (child <= 0)
        return benchRunWithWidgets(argc, argv);
    transferCopyRunner = child;
    struct sigaction forward = {};
    forward.sa_handler = transferCopyForwardSignal;
    sigemptyset(&forward.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        ::sigaction(signal, &forward, nullptr);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    transferCopyRemoveFolders(child);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
