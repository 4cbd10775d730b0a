// Start-up: `orvanta --quit-after-start` (start to the first painted main window, then quit)
// against a bare Qt Widgets window with the same ten tabs (bench/startup/BareTabsWindow.cpp),
// both from this build tree, offscreen, in alternating runs. Reports both medians of the wall
// time and of the peak resident memory (the child's maxrss), and their ratios. The goal: the app
// takes at most 1.5 times as long as the bare window and at most twice its memory.
//
// Each run is a fresh process with its own application home, made once for the app and kept, so
// the app's runs after the first (not counted) find their store and settings as a user's start does.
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
    QTemporaryDir appHome;
    QTemporaryDir bareHome;
    const int pairs = int(state.range(0));
    std::vector<double> appTimes, bareTimes, appPeaks, barePeaks;
    for (auto _ : state) {
        // The first start of each makes its home (store, settings, caches): not counted.
        if (!runStartUpProgram(app, {"--quit-after-start"}, appHome.path().toLocal8Bit()).ok
            || !runStartUpProgram(bare, {}, bareHome.path().toLocal8Bit()).ok) {
            state.SkipWithError("a start-up program failed");
            return;
        }
        for (int pair = 0; pair < pairs; ++pair) {
            // Alternating, and each first in every other pair: drift of the machine hits both.
            for (int turn = 0; turn < 2; ++turn) {
                const bool appTurn = (turn == 0) == (pair % 2 == 0);
                const StartUpRun run = appTurn
                    ? runStartUpProgram(app, {"--quit-after-start"}, appHome.path().toLocal8Bit())
                    : runStartUpProgram(bare, {}, bareHome.path().toLocal8Bit());
                if (!run.ok) {
                    state.SkipWithError("a start-up program failed");
                    return;
                }
                (appTurn ? appTimes : bareTimes).push_back(run.milliseconds);
                (appTurn ? appPeaks : barePeaks).push_back(run.peakMiB);
            }
        }
        state.SetIterationTime(startUpMedian(appTimes) / 1e3);
    }
    const double appMs = startUpMedian(appTimes);
    const double bareMs = startUpMedian(bareTimes);
    const double appMiB = startUpMedian(appPeaks);
    const double bareMiB = startUpMedian(barePeaks);
    state.counters["app_ms"] = appMs;
    state.counters["bare_ms"] = bareMs;
    state.counters["time_ratio"] = bareMs > 0 ? appMs / bareMs : 0;
    state.counters["app_peak_MiB"] = appMiB;
    state.counters["bare_peak_MiB"] = bareMiB;
    state.counters["memory_ratio"] = bareMiB > 0 ? appMiB / bareMiB : 0;
}
BENCHMARK(BM_StartUpAgainstBareWindow)->Arg(20)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
