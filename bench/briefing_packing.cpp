// Packing a briefing back into its package (a finalised briefing goes up this way), as the crew
// meets it: the flight folder is zipped into eff.dat, digested for the hash list and put with it
// into the package by BriefingPackage::packWorkingFolder (the call the app's upload makes, through
// OVZipFolderPlan, without asking for the package's digest), in a child process of its own: this
// program started again in its packing mode. Its anchor is `zip -r` of the same folder, also a
// child. The two alternate (ours, zip, ours, zip ...) for 9 rounds and each line gives the
// medians: wall time from start to reaped child and the child's peak resident memory (VmHWM, read
// from /proc while it runs; our child also reports its own at its end). The folders: 200 and 400
// MB of 1 MB documents, and 200 MB with one 24 MB document among them (a file over the 16 MB the
// others stay under). The documents look like PDFs as servers deliver them: a text part that
// compresses and streams that are compressed already.
//
// Two baseline lines: a child of this program that starts and packs nothing, and one that makes
// the hash list of an empty folder, which maps and sets up the libraries packing calls besides
// (OpenSSL's digests and libxml2, which the library loads on first use, about 6 MiB together; the
// app has them loaded before it packs: it read the flight folder's XML to show the briefing, and
// its connections to the server go through the same OpenSSL). The packing's own share of the peak
// shows over the second. Every child of
// this program ends as soon as it has written its peak, without the teardown of its libraries
// (their destructors touch some 2.6 MiB of their code, which a poll every millisecond would catch
// only at times): the app goes on running after it packs.
//
// Counters: ours_ms and zip_ms, time_ratio (ours / zip), ours_peak_MiB and zip_peak_MiB,
// peak_diff_MiB (ours - zip), over_baseline_MiB (ours - the first baseline child's peak) and
// over_loaded_baseline_MiB (ours - the second's).
//
// One run (RelWithDebInfo, cores 13-14, load average 12-16 on 15 cores; medians of 9 rounds):
//   baseline child                          24.7 MiB peak
//   baseline child, packing's libraries     31.0 MiB peak
//   200 MB of 1 MB documents          3718 ms against 4370 ms (0.85), 32.3 MiB against 2.2 (30.1 more; 7.6 over
//                                     the baseline, 1.3 over the one with packing's libraries)
//   400 MB of 1 MB documents          6983 ms against 8858 ms (0.79), 32.6 MiB against 2.2 (30.3 more; 7.9, 1.6)
//   200 MB with a 24 MB document      4449 ms against 5634 ms (0.79), 32.2 MiB against 2.1 (30.1 more; 7.5, 1.2)
#include "briefings/model/BriefingPackage.h"
#include "support/BenchAppHome.h"
#include "support/BenchMedian.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

constexpr int briefingPackingRounds = 9;
constexpr int briefingPackingMiB = 1024 * 1024;
const char *const briefingPackingChildMode = "--pack-folder-child";
const char *const briefingPackingBaselineMode = "--pack-nothing-child";
const char *const briefingPackingLoadedBaselineMode = "--pack-nothing-loaded-child";

struct BriefingPackingChild
{
    bool ok = false;
    double ms = 0;
    double peakMiB = 0;
};

// Runs a child to its end, its status read every millisecond for its peak. A child of this
// program writes its own peak at its end on its standard output, which counts as well.
BriefingPackingChild briefingPackingRun(const std::vector<QByteArray> &arguments, const QByteArray &workingDirectory)
{
    BriefingPackingChild result;
    int output[2];
    if (pipe(output) != 0)
        return result;
    std::vector<char *> argv;
    for (const QByteArray &argument : arguments)
        argv.push_back(const_cast<char *>(argument.constData()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    if (!workingDirectory.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.constData());
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    if (spawned != 0) {
        close(output[0]);
        return result;
    }
    int status = 0;
    for (;;) {
        const double peak = benchPeakResidentMiB(pid);
        if (waitpid(pid, &status, WNOHANG) == pid)
            break;
        result.peakMiB = std::max(result.peakMiB, peak);
        usleep(1000);
    }
    result.ms = timer.nsecsElapsed() / 1e6;
    QByteArray reported;
    char block[256];
    for (ssize_t got; (got = read(output[0], block, sizeof block)) > 0;)
        reported.append(block, got);
    close(output[0]);
    result.peakMiB = std::max(result.peakMiB, reported.trimmed().toDouble());
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

QByteArray briefingPackingProgram()
{
    return QFile::encodeName(QCoreApplication::applicationFilePath());
}

// A working folder of documents of the sizes given (in MiB), made once and kept for all rounds.
struct BriefingPackingFolder
{
    QString workingFolder;
    QString effFolder;
    QString target;
    QString zipTarget;
    bool ready = false;

    BriefingPackingFolder(const QString &root, const QString &name, const std::vector<int> &documentMiB)
    {
        workingFolder = QDir(root).filePath(name);
        effFolder = workingFolder + QStringLiteral("/eff");
        target = QDir(root).filePath(name + QStringLiteral("-package.zip"));
        zipTarget = QDir(root).filePath(name + QStringLiteral("-zip-r.zip"));
        if (!QDir().mkpath(effFolder))
            return;
        QRandomGenerator generator(20261219);
        const QByteArray text = QByteArray("BT /F1 10 Tf 72 712 Td (FLIGHT PLAN XY123 FRA-JFK FUEL 42.5 T ALTN EWR) Tj ET\n").repeated(3500);
        for (size_t i = 0; i < documentMiB.size(); ++i) {
            QFile file(QDir(effFolder).filePath(QStringLiteral("doc%1.pdf").arg(i, 3, 10, QLatin1Char('0'))));
            if (!file.open(QIODevice::WriteOnly))
                return;
            // Each MiB: a text part that compresses, then a stream compressed already.
            for (int mib = 0; mib < documentMiB[i]; ++mib) {
                QByteArray piece = (mib == 0 ? "%PDF-1.7\n" + QByteArray::number(int(i)) + "\n" : QByteArray()) + text;
                QByteArray stream(briefingPackingMiB - piece.size() - (mib + 1 == documentMiB[i] ? 6 : 0), Qt::Uninitialized);
                generator.fillRange(reinterpret_cast<quint32 *>(stream.data()), stream.size() / 4);
                piece += stream;
                if (mib + 1 == documentMiB[i])
                    piece += "\n%%EOF";
                if (file.write(piece) != piece.size())
                    return;
            }
        }
        QFile xml(QDir(effFolder).filePath(QStringLiteral("eff.xml")));
        ready = xml.open(QIODevice::WriteOnly) && xml.write("<?xml version=\"1.0\"?><EFF/>") > 0;
    }
};

struct BriefingPackingFixtures
{
    QTemporaryDir root;
    BriefingPackingFolder small{root.path(), QStringLiteral("folder200"), std::vector<int>(200, 1)};
    BriefingPackingFolder large{root.path(), QStringLiteral("folder400"), std::vector<int>(400, 1)};
    BriefingPackingFolder withLargeFile{root.path(), QStringLiteral("folder200big"), [] {
                                            std::vector<int> sizes(176, 1);
                                            sizes.insert(sizes.begin() + 88, 24);
                                            return sizes;
                                        }()};
};

BriefingPackingFixtures &briefingPackingFixtures()
{
    static BriefingPackingFixtures fixtures;
    return fixtures;
}

double gBriefingPackingBaselineMiB = 0;
double gBriefingPackingLoadedBaselineMiB = 0;

void briefingPackingBaseline(benchmark::State &state, const char *mode, double *peakMiB)
{
    for (auto _ : state) {
        std::vector<double> peaks, times;
        for (int round = 0; round < briefingPackingRounds; ++round) {
            const BriefingPackingChild child = briefingPackingRun({briefingPackingProgram(), mode}, {});
            if (!child.ok) {
                state.SkipWithError("the child did not run");
                return;
            }
            peaks.push_back(child.peakMiB);
            times.push_back(child.ms);
        }
        *peakMiB = benchMedian(peaks);
        state.counters["peak_MiB"] = *peakMiB;
        state.counters["child_ms"] = benchMedian(times);
    }
}

void BM_PackingChildBaseline(benchmark::State &state)
{
    briefingPackingBaseline(state, briefingPackingBaselineMode, &gBriefingPackingBaselineMiB);
}
BENCHMARK(BM_PackingChildBaseline)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PackingChildBaselineWithItsLibrariesLoaded(benchmark::State &state)
{
    briefingPackingBaseline(state, briefingPackingLoadedBaselineMode, &gBriefingPackingLoadedBaselineMiB);
}
BENCHMARK(BM_PackingChildBaselineWithItsLibrariesLoaded)->Unit(benchmark::kMillisecond)->Iterations(1);

void briefingPackingAgainstZip(benchmark::State &state, BriefingPackingFolder &folder)
{
    if (!folder.ready) {
        state.SkipWithError("the documents could not be written");
        return;
    }
    for (auto _ : state) {
        std::vector<double> oursMs, zipMs, oursPeak, zipPeak;
        for (int round = 0; round < briefingPackingRounds; ++round) {
            QFile::remove(folder.target);
            const BriefingPackingChild ours =
                briefingPackingRun({briefingPackingProgram(), briefingPackingChildMode, QFile::encodeName(folder.workingFolder),
                                    QFile::encodeName(folder.effFolder), QFile::encodeName(folder.target)},
                                   {});
            QFile::remove(folder.zipTarget);
            const BriefingPackingChild zip =
                briefingPackingRun({"zip", "-r", "-q", QFile::encodeName(folder.zipTarget), "."}, QFile::encodeName(folder.effFolder));
            if (!ours.ok || !zip.ok) {
                state.SkipWithError(ours.ok ? "zip -r failed" : "packing failed");
                return;
            }
            oursMs.push_back(ours.ms);
            zipMs.push_back(zip.ms);
            oursPeak.push_back(ours.peakMiB);
            zipPeak.push_back(zip.peakMiB);
        }
        const double ours = benchMedian(oursMs), zip = benchMedian(zipMs);
        state.counters["ours_ms"] = ours;
        state.counters["zip_ms"] = zip;
        state.counters["time_ratio"] = zip > 0 ? ours / zip : 0;
        state.counters["ours_peak_MiB"] = benchMedian(oursPeak);
        state.counters["zip_peak_MiB"] = benchMedian(zipPeak);
        state.counters["peak_diff_MiB"] = benchMedian(oursPeak) - benchMedian(zipPeak);
        state.counters["over_baseline_MiB"] = benchMedian(oursPeak) - gBriefingPackingBaselineMiB;
        state.counters["over_loaded_baseline_MiB"] = benchMedian(oursPeak) - gBriefingPackingLoadedBaselineMiB;
    }
    QFile::remove(folder.target);
    QFile::remove(folder.zipTarget);
}

void BM_Pack200MBFolderAgainstZip(benchmark::State &state)
{
    briefingPackingAgainstZip(state, briefingPackingFixtures().small);
}
BENCHMARK(BM_Pack200MBFolderAgainstZip)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Pack400MBFolderAgainstZip(benchmark::State &state)
{
    briefingPackingAgainstZip(state, briefingPackingFixtures().large);
}
BENCHMARK(BM_Pack400MBFolderAgainstZip)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Pack200MBFolderWith24MBFileAgainstZip(benchmark::State &state)
{
    briefingPackingAgainstZip(state, briefingPackingFixtures().withLargeFile);
}
BENCHMARK(BM_Pack200MBFolderWith24MBFileAgainstZip)->Unit(benchmark::kMillisecond)->Iterations(1);

// The child modes write their peak in MiB on the standard output and answer 0 when all went well.
// The caller ends the child there, without the teardown of its libraries (see the head comment).
int briefingPackingChild(int argc, char **argv)
{
    if (std::strcmp(argv[1], briefingPackingBaselineMode) == 0) {
        std::printf("%.2f\n", benchPeakResidentMiB(0));
        return 0;
    }
    if (std::strcmp(argv[1], briefingPackingLoadedBaselineMode) == 0) {
        // The hash list of a folder of nothing: the digests and the XML writer packing calls, with
        // their libraries (which the library loads on first use) and their set-up.
        QTemporaryDir folder;
        const QString dat = folder.filePath(QStringLiteral("eff.dat"));
        QFile file(dat);
        const bool made = folder.isValid() && QDir().mkpath(folder.filePath(QStringLiteral("eff"))) && file.open(QIODevice::WriteOnly)
            && file.write("PK\5\6", 4) == 4;
        file.close();
        const bool listed = made && !BriefingPackage::hashListForFolder(folder.filePath(QStringLiteral("eff")), dat).isEmpty();
        std::printf("%.2f\n", benchPeakResidentMiB(0));
        return listed ? 0 : 1;
    }
    if (argc != 5)
        return 2;
    const BriefingPackage::PackingJob job{QFile::decodeName(argv[2]), QFile::decodeName(argv[3]), QFile::decodeName(argv[4]),
                                          QStringLiteral("bench")};
    const bool packed = BriefingPackage::packWorkingFolder(job);
    std::printf("%.2f\n", benchPeakResidentMiB(0));
    return packed ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1
        && (std::strcmp(argv[1], briefingPackingChildMode) == 0 || std::strcmp(argv[1], briefingPackingBaselineMode) == 0
            || std::strcmp(argv[1], briefingPackingLoadedBaselineMode) == 0))
    {
        const int status = briefingPackingChild(argc, argv);
        std::fflush(stdout);
        std::_Exit(status);
    }
    return benchRunSpecified(argc, argv);
}
