// Start-up: `orvanta --quit-after-start` (start to the first painted main window, which it
// reports, then quit) against a bare Qt Widgets window with the same ten tabs
// (bench/startup/BareTabsWindow.cpp), all from this build tree, in rotating turns: offscreen, and
// on the display the environment names (DISPLAY, an X server such as Xvfb) as the crew meets it,
// once with OpenGL (GLX) and once with the window system's GL integration off.
// Two kinds of app start are measured in the same run: a fresh home (every start in an
// application home of its own, made empty: the store, the settings and the caches are all made
// by that start; it finds the first screen's drawings and its empty store in the build's
// prepared folder, as a first start of the installed app does) and a kept home (one home for
// every start, made by a first start that is not counted: a user's start of every day). Reports the medians of the
// time and of the peak resident memory (the child's maxrss) of each, and their ratios to the
// bare window's. The time counted is the one to the first paint each program reports; the time
// to the end of the process is reported beside it. The app's own start-up steps
// (ORVANTA_START_UP_STEPS) are printed after the counters, so a slower start shows where it lost
// its time. The goal: the app takes at most 1.5 times as long as the bare window and at most
// twice its memory, on both kinds of start. The bare window is also started with
// Qt::AA_ShareOpenGLContexts (a second yardstick): under xcb that attribute alone makes Qt create
// the global share context before the first paint, so its share of a start stays visible.
// BM_ResidentMemoryFiveSecondsAfterTheStart: the resident memory 5 s after the start, once the
// start's work is over, of the app in a home made as an install's is, by a normal first start
// that runs on past its first paint, when the first launch's news is stored (so every later start
// shows the news page and brings the web engine), against the bare window that stays after its
// paint and against a bare web engine view showing that home's news page
// (bench/startup/BareNewsPage.cpp), in turns, 9 rounds: the app's own process, and its process
// group with the web engine's processes. A home without news is none an install has after its
// first start: the stored news goes only when a sign-in or a synchronisation with an operator
// that publishes none replaces it, which takes the operator's server, so it has no line here.
// One run (RelWithDebInfo, `taskset -c 6,7`, under `xvfb-run -a` for the display, the other
// helpers' builds and tests on the machine; medians of 9 rounds, load average 15.7 to 14.2 offscreen
// and 14.2 to 10.1 on the display): the app's own process and its process group with the web
// engine's three processes 5 s after the start, against the bare window and the bare news page:
//   MiB        app (+engine)  bare window  news page (+engine)  to bare (+engine)  to news page (+engine)
//   offscreen  148.3 (333.8)  30.4         107.0 (287.5)        4.87 (10.94)       1.39 (1.16)
//   display    211.3 (396.7)  33.6         204.8 (385.7)        6.29 (11.81)       1.03 (1.03)
// The web engine that shows the news page is nearly all of it: on the display the bare web engine
// view showing the same page holds 97 % of the app's own memory and of its whole group's;
// offscreen the app holds 41 MiB more than that view in its own process, 46 MiB more with the
// engine's processes. A second run half an hour later (load 5.5 to 14.1) gave the same figures
// within 3 MiB: 1.39 (1.16) offscreen and 1.05 (1.04) on the display against the news page.
// One run of BM_StartUpAgainstBareWindow (pinned to two cores, Xvfb for the display, load average
// 5 to 10 from other builds and benchmarks on the other cores; the bare window took 50 ms
// offscreen): offscreen 1.36 (fresh) and 1.31 (kept) times the bare window's time to its first
// paint, on the display with GL 1.27 and 1.08, without GL 1.43 and 1.37; peak memory 1.67 to
// 1.76 times. From run to run on this shared machine the offscreen ratios moved between 1.25 and
// 1.49. Where the app's start goes beyond the bare window's: the loading of its library before
// main (some 23,000 symbol relocations, 2 to 4 ms), the home screen's panels (tabs-bound, 10 to
// 11 ms, a third of it the first text layouts with their font engines), and, with two cores,
// the main thread waiting runnable while the start's own workers (the font configuration's most
// of all, 20 ms of CPU) hold both cores: 11 ms of a start traced with perf (70 ms traced).
#include "support/BenchMedian.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <cerrno>
#include <csignal>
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
    double firstPaintMilliseconds = 0; // from the fork to the first paint the program reports
    double milliseconds = 0;           // from the fork to the program's end
    double peakMiB = 0;
    // The app's start-up steps (ORVANTA_START_UP_STEPS): each one's name and its time since the
    // step before (the first: since the fork), in the order they came.
    std::vector<std::pair<std::string, double>> steps;
    bool ok = false;
};

// Runs the program to its end and measures it. It says when it first painted on its standard
// output ("first paint at N ns", the monotonic clock); everything else it prints goes nowhere.
// The platform runs are made on: offscreen, or the display with or without its GL integration.
enum class StartUpPlatform { Offscreen, DisplayWithGL, DisplayWithoutGL };

// The environment a start-up program runs in: its own home, the platform's variables.
std::vector<QByteArray> startUpEnvironment(const QByteArray &home, StartUpPlatform platform)
{
    const QByteArray data = "XDG_DATA_HOME=" + home + "/data";
    const QByteArray config = "XDG_CONFIG_HOME=" + home + "/config";
    const QByteArray runtime = "XDG_RUNTIME_DIR=" + home + "/run";
    QDir().mkpath(QString::fromLocal8Bit(home + "/run"));
    std::vector<QByteArray> environment = {data, config, runtime, "ORVANTA_LOG_QUIET=1", "ORVANTA_START_UP_STEPS=1",
                                           "HOME=" + home};
    if (platform == StartUpPlatform::Offscreen) {
        environment.push_back("QT_QPA_PLATFORM=offscreen");
    } else {
        environment.push_back("QT_QPA_PLATFORM=xcb");
        environment.push_back(QByteArray("DISPLAY=") + qgetenv("DISPLAY"));
        // The display's key, where the X server asks for one (xvfb-run's does): with HOME moved
        // to the program's own home, the default place of the key is gone.
        if (const char *authority = getenv("XAUTHORITY"))
            environment.push_back(QByteArray("XAUTHORITY=") + authority);
        if (platform == StartUpPlatform::DisplayWithoutGL)
            environment.push_back("QT_XCB_GL_INTEGRATION=none");
    }
    if (const char *path = getenv("PATH"))
        environment.push_back(QByteArray("PATH=") + path);
    // The web engine refuses its sandbox to the super-user (a build machine): it runs without.
    if (geteuid() == 0)
        environment.push_back("QTWEBENGINE_DISABLE_SANDBOX=1");
    return environment;
}

// What a start-up program is executed with: its arguments and its environment, made before the
// fork (the child only calls execve).
struct StartUpExec
{
    std::vector<QByteArray> environment;
    std::vector<char *> argv;
    std::vector<char *> envp;

    StartUpExec(const QByteArray &program, const QList<QByteArray> &arguments, const QByteArray &home, StartUpPlatform platform)
        : environment(startUpEnvironment(home, platform))
    {
        argv.push_back(const_cast<char *>(program.constData()));
        for (const QByteArray &argument : arguments)
            argv.push_back(const_cast<char *>(argument.constData()));
        argv.push_back(nullptr);
        for (QByteArray &entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
    }
};

StartUpRun runStartUpProgram(const QByteArray &program, const QList<QByteArray> &arguments, const QByteArray &home,
                             StartUpPlatform platform)
{
    StartUpExec exec(program, arguments, home, platform);

    StartUpRun run;
    int output[2];
    if (pipe(output) != 0)
        return run;
    timespec start {};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t child = fork();
    if (child == 0) {
        const int nowhere = open("/dev/null", O_WRONLY);
        dup2(output[1], STDOUT_FILENO);
        if (nowhere >= 0)
            dup2(nowhere, STDERR_FILENO);
        close(output[0]);
        close(output[1]);
        execve(exec.argv[0], exec.argv.data(), exec.envp.data());
        _exit(127);
    }
    close(output[1]);
    if (child < 0) {
        close(output[0]);
        return run;
    }
    QByteArray said;
    char buffer[512];
    for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) != 0;) {
        if (got > 0)
            said.append(buffer, got);
        else if (errno != EINTR)
            break;
    }
    close(output[0]);
    int status = 0;
    rusage usage {};
    if (wait4(child, &status, 0, &usage) != child)
        return run;
    timespec end {};
    clock_gettime(CLOCK_MONOTONIC, &end);
    const double startNs = double(start.tv_sec) * 1e9 + double(start.tv_nsec);
    run.milliseconds = (double(end.tv_sec) * 1e9 + double(end.tv_nsec) - startNs) / 1e6;
    run.peakMiB = double(usage.ru_maxrss) / 1024.0;
    const QByteArray mark("first paint at ");
    const qsizetype at = said.indexOf(mark);
    bool painted = false;
    if (at >= 0) {
        const QByteArray rest = said.mid(at + mark.size());
        const qint64 paintNs = rest.left(rest.indexOf(' ')).toLongLong(&painted);
        run.firstPaintMilliseconds = (double(paintNs) - startNs) / 1e6;
    }
    double previousNs = startNs;
    for (const QByteArray &line : said.split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        // start-up step NAME at N ns
        if (words.size() != 6 || words.at(0) != "start-up" || words.at(1) != "step")
            continue;
        const double stepNs = double(words.at(4).toLongLong());
        run.steps.emplace_back(words.at(2).toStdString(), (stepNs - previousNs) / 1e6);
        previousNs = stepNs;
    }
    if (!run.steps.empty())
        run.steps.emplace_back("quit", (double(end.tv_sec) * 1e9 + double(end.tv_nsec) - previousNs) / 1e6);
    run.ok = painted && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// The steps of many runs of one kind: each step's times, in the order the steps first came.
struct StartUpSteps
{
    std::vector<std::string> order;
    std::map<std::string, std::vector<double>> times;

    void add(const StartUpRun &run)
    {
        for (const auto &[name, milliseconds] : run.steps) {
            if (!times.count(name))
                order.push_back(name);
            times[name].push_back(milliseconds);
        }
    }
};

// What each step of the app's start costs, the medians of both kinds side by side.
void printStartUpSteps(const StartUpSteps &fresh, const StartUpSteps &kept)
{
    std::printf("start-up steps of the app, median ms since the step before (the first: since the fork)\n");
    std::printf("  %-16s %8s %8s\n", "step", "fresh", "kept");
    std::vector<std::string> order = fresh.order;
    for (const std::string &name : kept.order) {
        if (std::find(order.begin(), order.end(), name) == order.end())
            order.push_back(name);
    }
    for (const std::string &name : order) {
        const auto in = [&name](const StartUpSteps &steps) {
            const auto found = steps.times.find(name);
            return found == steps.times.end() ? 0.0 : benchMedian(found->second);
        };
        std::printf("  %-16s %8.1f %8.1f\n", name.c_str(), in(fresh), in(kept));
    }
}

// The app and the bare window of this build tree; false, and the benchmark skipped, where the
// platform asks for a display and there is none.
bool startUpPrograms(benchmark::State &state, StartUpPlatform platform, QByteArray *app, QByteArray *bare)
{
    if (platform != StartUpPlatform::Offscreen && qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no display (DISPLAY is not set)");
        return false;
    }
    const QString buildDir = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
    *app = QDir::cleanPath(buildDir + QStringLiteral("/app/orvanta")).toLocal8Bit();
    *bare = QDir::cleanPath(buildDir + QStringLiteral("/bench/startup_bare_window")).toLocal8Bit();
    return true;
}

}

static void BM_StartUpAgainstBareWindow(benchmark::State &state, StartUpPlatform platform)
{
    QByteArray app, bare;
    if (!startUpPrograms(state, platform, &app, &bare))
        return;
    QTemporaryDir keptHome;
    QTemporaryDir bareHome;
    const int rounds = int(state.range(0));
    // The four kinds of start: the app fresh, the app kept home, the bare window, the bare window
    // with the shared GL context.
    constexpr int kinds = 4;
    std::vector<double> paints[kinds], times[kinds], peaks[kinds];
    StartUpSteps freshSteps, keptSteps;
    // The fresh homes are removed once every start is measured: a removal's work in the file
    // system (the freeing and discarding of its blocks) would otherwise run into the next start.
    std::vector<std::unique_ptr<QTemporaryDir>> freshHomes;
    const QList<QByteArray> appArguments {"--quit-after-start"};
    const QList<QByteArray> sharedArguments {"--share-gl-contexts"};
    for (auto _ : state) {
        // The first start of each makes its home (store, settings, caches): not counted.
        if (!runStartUpProgram(app, appArguments, keptHome.path().toLocal8Bit(), platform).ok
            || !runStartUpProgram(bare, {}, bareHome.path().toLocal8Bit(), platform).ok) {
            state.SkipWithError("a start-up program failed");
            return;
        }
        for (int round = 0; round < rounds; ++round) {
            // Each kind takes every place of the turn in turn: drift of the machine hits all four.
            for (int turn = 0; turn < kinds; ++turn) {
                const int kind = (turn + round) % kinds;
                StartUpRun run;
                if (kind == 0) {
                    freshHomes.push_back(std::make_unique<QTemporaryDir>());
                    run = runStartUpProgram(app, appArguments, freshHomes.back()->path().toLocal8Bit(), platform);
                } else if (kind == 1) {
                    run = runStartUpProgram(app, appArguments, keptHome.path().toLocal8Bit(), platform);
                } else {
                    run = runStartUpProgram(bare, kind == 3 ? sharedArguments : QList<QByteArray> {},
                                            bareHome.path().toLocal8Bit(), platform);
                }
                if (!run.ok) {
                    state.SkipWithError("a start-up program failed");
                    return;
                }
                paints[kind].push_back(run.firstPaintMilliseconds);
                times[kind].push_back(run.milliseconds);
                peaks[kind].push_back(run.peakMiB);
                if (kind < 2)
                    (kind == 0 ? freshSteps : keptSteps).add(run);
            }
        }
        state.SetIterationTime(benchMedian(paints[1]) / 1e3);
    }
    const auto ratio = [](double value, double yardstick) { return yardstick > 0 ? value / yardstick : 0; };
    const char *const names[kinds] = {"fresh", "kept", "bare", "bare_shared"};
    const double barePaintMs = benchMedian(paints[2]);
    const double bareMs = benchMedian(times[2]);
    const double bareMiB = benchMedian(peaks[2]);
    for (int kind = 0; kind < kinds; ++kind) {
        const std::string name = names[kind];
        const double paintMs = benchMedian(paints[kind]);
        const double wholeMs = benchMedian(times[kind]);
        const double peakMiB = benchMedian(peaks[kind]);
        // To the first paint: what the goal is about; to the end of the process (the quit
        // included), for comparison with earlier runs; the peak resident memory.
        state.counters[name + "_paint_ms"] = paintMs;
        state.counters[name + "_ms"] = wholeMs;
        state.counters[name + "_peak_MiB"] = peakMiB;
        if (kind == 2)
            continue;
        state.counters[name + "_time_ratio"] = ratio(paintMs, barePaintMs);
        state.counters[name + "_whole_ratio"] = ratio(wholeMs, bareMs);
        state.counters[name + "_memory_ratio"] = ratio(peakMiB, bareMiB);
    }
    // The app against the bare window with the shared context: the app's own start work.
    const double sharedPaintMs = benchMedian(paints[3]);
    const double sharedMiB = benchMedian(peaks[3]);
    state.counters["kept_to_bare_shared_time_ratio"] = ratio(benchMedian(paints[1]), sharedPaintMs);
    state.counters["kept_to_bare_shared_memory_ratio"] = ratio(benchMedian(peaks[1]), sharedMiB);
    printStartUpSteps(freshSteps, keptSteps);
}
namespace {

// The resident memory of a process, and of every process of its process group (the web engine's
// helpers included), from /proc, in MiB.
struct Resident
{
    double processMiB = 0;
    double groupMiB = 0;
    int processes = 0;
};

double residentMiBOf(const QString &pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

Resident residentOfGroup(pid_t leader)
{
    Resident resident;
    resident.processMiB = residentMiBOf(QString::number(leader));
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        pid.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state ppid pgrp ...: the name may hold blanks, the fields after it do not.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields.at(2).toInt() == leader) {
            resident.groupMiB += residentMiBOf(pid);
            ++resident.processes;
        }
    }
    return resident;
}

// Starts the program in a process group of its own, measures the group's resident memory at
// afterMs from the fork, then ends the group (and kills what is left of it a while later).
Resident residentAfterStart(const QByteArray &program, const QList<QByteArray> &arguments, const QByteArray &home,
                            StartUpPlatform platform, int afterMs)
{
    StartUpExec exec(program, arguments, home, platform);
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        const int nowhere = open("/dev/null", O_WRONLY);
        if (nowhere >= 0) {
            dup2(nowhere, STDOUT_FILENO);
            dup2(nowhere, STDERR_FILENO);
        }
        execve(exec.argv[0], exec.argv.data(), exec.envp.data());
        _exit(127);
    }
    if (child < 0)
        return {};
    setpgid(child, child);
    usleep(useconds_t(afterMs) * 1000);
    const Resident resident = residentOfGroup(child);
    kill(-child, SIGTERM);
    for (int waited = 0; waited < 100; ++waited) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
            break;
        usleep(50000);
    }
    kill(-child, SIGKILL);
    waitpid(child, nullptr, WNOHANG);
    return resident;
}

// The news page's files in an app home (the page, and the document of the stored news it reads).
QString newsPageInHome(const QString &home)
{
    return home + QStringLiteral("/data/orvanta/Library/Private/Newsticker/newsticker.html");
}

// The one-minute load average of the machine.
double startUpLoad()
{
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    return loadavg.open(QIODevice::ReadOnly) ? loadavg.readAll().split(' ').value(0).toDouble() : 0;
}

QString newsDocumentInHome(const QString &home)
{
    return home + QStringLiteral("/data/orvanta/Library/Private/Newsticker/news.json");
}

}

// Resident memory 5 s after the start, when the start's work is over: the app in a home made as
// an install's is, by a normal first start (which stores the first launch's news after its first
// paint, so that every later start shows the news page), against the bare ten-tab window and
// against a bare web engine view showing the same news page, in turns. The app's own process,
// and its process group with the web engine's processes.
static void BM_ResidentMemoryFiveSecondsAfterTheStart(benchmark::State &state, StartUpPlatform platform)
{
    QByteArray app, bare;
    if (!startUpPrograms(state, platform, &app, &bare))
        return;
    const QByteArray bareNewsPage =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/startup_bare_news_page")).toLocal8Bit();
    QTemporaryDir appHome;
    QTemporaryDir bareHome;
    QTemporaryDir bareNewsHome;
    constexpr int kAfterMs = 5000;
    // The three kinds: the app, the bare window, the bare news page.
    constexpr int kinds = 3;
    const QByteArray homes[kinds] = {appHome.path().toLocal8Bit(), bareHome.path().toLocal8Bit(), bareNewsHome.path().toLocal8Bit()};
    const QList<QByteArray> bareNewsArguments {newsPageInHome(appHome.path()).toLocal8Bit()};
    std::vector<double> processMiB[kinds], groupMiB[kinds], processes[kinds];
    std::vector<double> toBare, toBareWithHelpers, toBareNews, toBareNewsWithHelpers;
    const double loadBefore = startUpLoad();
    for (auto _ : state) {
        // The home's first start, a normal one, runs on well past its first paint and the first
        // launch's seed; then one more start that shows the news page writes the page's document.
        // Neither is counted.
        residentAfterStart(app, {}, homes[0], platform, 3 * kAfterMs);
        residentAfterStart(app, {}, homes[0], platform, kAfterMs);
        if (!QFile::exists(newsDocumentInHome(appHome.path())) || !QFile::exists(newsPageInHome(appHome.path()))) {
            state.SkipWithError("the app's first starts left no news page in its home");
            return;
        }
        for (int round = 0; round < int(state.range(0)); ++round) {
            Resident resident[kinds];
            for (int turn = 0; turn < kinds; ++turn) {
                const int kind = (turn + round) % kinds;
                resident[kind] = kind == 0   ? residentAfterStart(app, {}, homes[kind], platform, kAfterMs)
                                 : kind == 1 ? residentAfterStart(bare, {"--stay"}, homes[kind], platform, kAfterMs)
                                             : residentAfterStart(bareNewsPage, bareNewsArguments, homes[kind], platform, kAfterMs);
                if (resident[kind].processMiB <= 0) {
                    state.SkipWithError(kind == 1   ? "the bare window was gone before its memory was read"
                                        : kind == 2 ? "the bare news page was gone before its memory was read"
                                                    : "the app was gone before its memory was read");
                    return;
                }
            }
            for (int kind = 0; kind < kinds; ++kind) {
                processMiB[kind].push_back(resident[kind].processMiB);
                groupMiB[kind].push_back(resident[kind].groupMiB);
                processes[kind].push_back(resident[kind].processes);
            }
            toBare.push_back(resident[0].processMiB / resident[1].processMiB);
            toBareWithHelpers.push_back(resident[0].groupMiB / resident[1].groupMiB);
            toBareNews.push_back(resident[0].processMiB / resident[2].processMiB);
            toBareNewsWithHelpers.push_back(resident[0].groupMiB / resident[2].groupMiB);
        }
        state.SetIterationTime(double(kAfterMs) / 1e3);
    }
    const char *const names[kinds] = {"app", "bare", "bare_news"};
    for (int kind = 0; kind < kinds; ++kind) {
        const std::string name = names[kind];
        state.counters[name + "_MiB"] = benchMedian(processMiB[kind]);
        state.counters[name + "_with_helpers_MiB"] = benchMedian(groupMiB[kind]);
        // The processes of the group: 1 where no web engine process was started.
        state.counters[name + "_processes"] = benchMedian(processes[kind]);
    }
    state.counters["app_to_bare"] = benchMedian(toBare);
    state.counters["app_to_bare_with_helpers"] = benchMedian(toBareWithHelpers);
    state.counters["app_to_bare_news"] = benchMedian(toBareNews);
    state.counters["app_to_bare_news_with_helpers"] = benchMedian(toBareNewsWithHelpers);
    state.counters["rounds"] = double(toBare.size());
    state.counters["load_before"] = loadBefore;
    state.counters["load_after"] = startUpLoad();
}
BENCHMARK_CAPTURE(BM_ResidentMemoryFiveSecondsAfterTheStart, offscreen, StartUpPlatform::Offscreen)
    ->Arg(9)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ResidentMemoryFiveSecondsAfterTheStart, display_glx, StartUpPlatform::DisplayWithGL)
    ->Arg(9)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_StartUpAgainstBareWindow, offscreen, StartUpPlatform::Offscreen)
    ->Arg(31)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartUpAgainstBareWindow, display_glx, StartUpPlatform::DisplayWithGL)
    ->Arg(11)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartUpAgainstBareWindow, display_no_gl, StartUpPlatform::DisplayWithoutGL)
    ->Arg(11)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
