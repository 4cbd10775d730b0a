// Start-up: `orvanta --quit-after-start` (start to the first painted main window, then quit)
// against a bare Qt Widgets window with the same ten tabs (bench/startup/BareTabsWindow.cpp),
// all from this build tree, offscreen, in rotating turns. Two kinds of app start are measured in
// the same run: a fresh home (every start in an application home of its own, made empty: the
// store, the settings and the caches are all made by that start, and it shows the splash) and a
// kept home (one home for every start, made by a first start that is not counted: a user's start
// of every day). Reports the medians of the wall time and of the peak resident memory (the
// child's maxrss) of each, and their ratios to the bare window's. The goal: the app takes at most
// 1.5 times as long as the bare window and at most twice its memory, on both kinds of start.
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <ctime>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct StartUpRun
{
    double milliseconds = 0;
    double peakMiB = 0;
    bool ok = false;
};

// Runs the program to its end and measures it; its output goes nowhere.
StartUpRun runStartUpProgram(const QByteArray &program, const QList<QByteArray> &arguments, const QByteArray &home)
{
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.constData()));
    for (const QByteArray &argument : arguments)
        argv.push_back(const_cast<char *>(argument.constData()));
    argv.push_back(nullptr);
    const QByteArray data = "XDG_DATA_HOME=" + home + "/data";
    const QByteArray config = "XDG_CONFIG_HOME=" + home + "/config";
    const QByteArray runtime = "XDG_RUNTIME_DIR=" + home + "/run";
    QDir().mkpath(QString::fromLocal8Bit(home + "/run"));
    std::vector<QByteArray> environment = {data, config, runtime, "QT_QPA_PLATFORM=offscreen", "ORVANTA_LOG_QUIET=1",
                                           "HOME=" + home};
    if (const char *path = getenv("PATH"))
        environment.push_back(QByteArray("PATH=") + path);
    std::vector<char *> envp;
    for (QByteArray &entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    timespec start {};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t child = fork();
    if (child == 0) {
        const int nowhere = open("/dev/null", O_WRONLY);
        if (nowhere >= 0) {
            dup2(nowhere, STDOUT_FILENO);
            dup2(nowhere, STDERR_FILENO);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    StartUpRun run;
    if (child < 0)
        return run;
    int status = 0;
    rusage usage {};
    if (wait4(child, &status, 0, &usage) != child)
        return run;
    timespec end {};
    clock_gettime(CLOCK_MONOTONIC, &end);
    run.milliseconds = double(end.tv_sec - start.tv_sec) * 1e3 + double(end.tv_nsec - start.tv_nsec) / 1e6;
    run.peakMiB = double(usage.ru_maxrss) / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

double startUpMedian(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}

static void BM_StartUpAgainstBareWindow(benchmark::State &state)
{
    const QString buildDir = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
    const QByteArray app = QDir::cleanPath(buildDir + QStringLiteral("/app/orvanta")).toLocal8Bit();
    const QByteArray bare = QDir::cleanPath(buildDir + QStringLiteral("/bench/startup_bare_window")).toLocal8Bit();
    QTemporaryDir keptHome;
    QTemporaryDir bareHome;
    const int rounds = int(state.range(0));
    std::vector<double> freshTimes, keptTimes, bareTimes, freshPeaks, keptPeaks, barePeaks;
    for (auto _ : state) {
        // The first start of each makes its home (store, settings, caches): not counted.
        if (!runStartUpProgram(app, {"--quit-after-start"}, keptHome.path().toLocal8Bit()).ok
            || !runStartUpProgram(bare, {}, bareHome.path().toLocal8Bit()).ok) {
            state.SkipWithError("a start-up program failed");
            return;
        }
        for (int round = 0; round < rounds; ++round) {
            // Each kind takes every place of the turn in turn: drift of the machine hits all three.
            for (int turn = 0; turn < 3; ++turn) {
                const int kind = (turn + round) % 3;
                StartUpRun run;
                if (kind == 0) {
                    QTemporaryDir freshHome;
                    run = runStartUpProgram(app, {"--quit-after-start"}, freshHome.path().toLocal8Bit());
                } else if (kind == 1) {
                    run = runStartUpProgram(app, {"--quit-after-start"}, keptHome.path().toLocal8Bit());
                } else {
                    run = runStartUpProgram(bare, {}, bareHome.path().toLocal8Bit());
                }
                if (!run.ok) {
                    state.SkipWithError("a start-up program failed");
                    return;
                }
                (kind == 0 ? freshTimes : kind == 1 ? keptTimes : bareTimes).push_back(run.milliseconds);
                (kind == 0 ? freshPeaks : kind == 1 ? keptPeaks : barePeaks).push_back(run.peakMiB);
            }
        }
        state.SetIterationTime(startUpMedian(keptTimes) / 1e3);
    }
    const double freshMs = startUpMedian(freshTimes);
    const double keptMs = startUpMedian(keptTimes);
    const double bareMs = startUpMedian(bareTimes);
    const double freshMiB = startUpMedian(freshPeaks);
    const double keptMiB = startUpMedian(keptPeaks);
    const double bareMiB = startUpMedian(barePeaks);
    const auto ratio = [](double value, double yardstick) { return yardstick > 0 ? value / yardstick : 0; };
    state.counters["bare_ms"] = bareMs;
    state.counters["fresh_ms"] = freshMs;
    state.counters["kept_ms"] = keptMs;
    state.counters["fresh_time_ratio"] = ratio(freshMs, bareMs);
    state.counters["kept_time_ratio"] = ratio(keptMs, bareMs);
    state.counters["bare_peak_MiB"] = bareMiB;
    state.counters["fresh_peak_MiB"] = freshMiB;
    state.counters["kept_peak_MiB"] = keptMiB;
    state.counters["fresh_memory_ratio"] = ratio(freshMiB, bareMiB);
    state.counters["kept_memory_ratio"] = ratio(keptMiB, bareMiB);
}
BENCHMARK(BM_StartUpAgainstBareWindow)->Arg(15)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
