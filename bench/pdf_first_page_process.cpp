// A whole process to the first page of memman.pdf shown (615 pages, texlive-latex-recommended-doc),
// against a whole `pdftoppm -r 100 -f 1 -l 1` on the same file, the two alternating: this program
// starts itself as a child that opens the manual in the reader as the Transfer Area does (the
// tabbed viewer pushed in a window of the app's size) and waits for the first page view's first
// full-size image on the screen, saying on its standard output when each step ended; every step is
// a counter of its own, the time from the start of the process to the page shown is the one
// compared. The goal: at most 3 times pdftoppm's. Then the peak memory (the child's maxrss) of two
// one-page bombs, opened, drawn and read for its text, against pdftoppm drawing them: contents
// that inflate to 1 GiB of spaces, and 60 MiB of two million one-glyph text shows.
//
// Notes (shared machine, 15 rounds): start to the page shown 104 ms against pdftoppm's 29 ms,
// 3.6 times (goal 3). Where it goes: process and Qt start-up about 15 ms, the window 16 ms, the
// Transfer Area's opening of the file (the document and its first page's geometry) 36 ms, the page
// drawn 21 ms, its first paint 8 ms. Before the page views waited for their first image to parse
// their text, that parse held the file's lock while the page was drawn: 177 ms from the reader to
// the image, 6.8 times pdftoppm. Both bombs peak at 45 MiB against pdftoppm's 25 MiB (1.8 times);
// the glyph bomb took 613 MiB to open and draw before its operations and glyphs were counted.
#include "appcore/OVTransferAreaPresenters.h"
#include "pdf/PVDocument.h"
#include "pdf/PVPageTextSource.h"
#include "pdf/Renderer/PVPageRenderer.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Views/PVPageView.h"
#include "support/BenchAppHome.h"
#include "support/PDFFixtureBuilder.h"
#include "ui/OVNavigationController.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

const QString kFirstPageManual = QStringLiteral("/usr/share/doc/texlive-doc/latex/memoir/memman.pdf");
constexpr char kFirstPageChild[] = "--first-page-child";
constexpr char kBombChild[] = "--bomb-child";

qint64 firstPageNow()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

void firstPageStep(const char *name)
{
    std::printf("step %s %lld\n", name, static_cast<long long>(firstPageNow()));
    std::fflush(stdout);
}

struct FirstPageRun
{
    // Each step's end, in ms since the process was started; the process's own end last.
    std::vector<std::pair<std::string, double>> steps;
    double wholeMs = 0;
    double peakMiB = 0;
    bool ok = false;
};

// Runs the program with the arguments to its end: its steps (lines "step NAME NS" on its output)
// and its peak resident memory.
FirstPageRun firstPageRun(const std::string &program, const std::vector<std::string> &arguments)
{
    FirstPageRun run;
    int output[2];
    if (pipe(output) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    const qint64 start = firstPageNow();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    if (spawned != 0) {
        close(output[0]);
        return run;
    }
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(got));
    close(output[0]);
    int status = 0;
    rusage usage {};
    wait4(child, &status, 0, &usage);
    run.wholeMs = double(firstPageNow() - start) / 1e6;
    run.peakMiB = double(usage.ru_maxrss) / 1024.0;
    size_t at = 0;
    while ((at = text.find("step ", at)) != std::string::npos) {
        const size_t nameEnd = text.find(' ', at + 5);
        const size_t lineEnd = text.find('\n', nameEnd);
        if (nameEnd == std::string::npos || lineEnd == std::string::npos)
            break;
        const long long ns = std::stoll(text.substr(nameEnd + 1, lineEnd - nameEnd - 1));
        run.steps.emplace_back(text.substr(at + 5, nameEnd - at - 5), double(ns - start) / 1e6);
        at = lineEnd;
    }
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

std::string firstPageSelf()
{
    return QCoreApplication::applicationFilePath().toStdString();
}

// Our process and pdftoppm's, one after the other in each round, so that both meet the same
// load of the machine; the ratio is that of the rounds' medians.
void BM_ProcessToFirstPageShown(benchmark::State &state)
{
    if (!QFileInfo::exists(kFirstPageManual)) {
        state.SkipWithError("memman.pdf is missing (texlive-latex-recommended-doc)");
        return;
    }
    QTemporaryDir out;
    std::map<std::string, double> sums;
    std::vector<std::string> order;
    std::vector<double> ours, theirs, ratios;
    for (auto _ : state) {
        const FirstPageRun run = firstPageRun(firstPageSelf(), {kFirstPageChild, kFirstPageManual.toStdString()});
        const FirstPageRun pdftoppm = firstPageRun("pdftoppm", {"-r", "100", "-f", "1", "-l", "1", kFirstPageManual.toStdString(),
                                                                out.filePath(QStringLiteral("page")).toStdString()});
        if (!run.ok || run.steps.empty() || !pdftoppm.ok) {
            state.SkipWithError(run.ok ? "pdftoppm failed" : "the child did not show the page");
            return;
        }
        double before = 0;
        for (const auto &[name, at] : run.steps) {
            if (!sums.count(name))
                order.push_back(name);
            sums[name] += at - before;
            before = at;
        }
        ours.push_back(run.steps.back().second);
        theirs.push_back(pdftoppm.wholeMs);
        ratios.push_back(ours.back() / theirs.back());
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    };
    const double n = double(state.iterations());
    for (const std::string &name : order)
        state.counters[name + "_ms"] = sums[name] / n;
    state.counters["start_to_page_shown_ms"] = median(ours);
    state.counters["pdftoppm_ms"] = median(theirs);
    state.counters["ours_to_pdftoppm"] = median(ours) / median(theirs);
    state.counters["round_ratio_median"] = median(ratios);
}

// The bomb of the benchmark's argument: 0 the flate bomb, 1 the glyph bomb.
void BM_BombPeakMemory(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString bomb = folder.filePath(QStringLiteral("bomb.pdf"));
    if (!(state.range(0) == 0 ? PDFFixtureBuilder::writeFlateBombPDF(bomb, false) : PDFFixtureBuilder::writeGlyphBombPDF(bomb, false))) {
        state.SkipWithError("the bomb could not be made");
        return;
    }
    double ours = 0, theirs = 0, oursMs = 0, theirsMs = 0;
    for (auto _ : state) {
        const FirstPageRun run = firstPageRun(firstPageSelf(), {kBombChild, bomb.toStdString()});
        const FirstPageRun pdftoppm = firstPageRun("pdftoppm", {"-r", "100", "-f", "1", "-l", "1", bomb.toStdString(),
                                                                folder.filePath(QStringLiteral("page")).toStdString()});
        if (!run.ok || !pdftoppm.ok) {
            state.SkipWithError("a run failed");
            return;
        }
        ours += run.peakMiB;
        theirs += pdftoppm.peakMiB;
        oursMs += run.wholeMs;
        theirsMs += pdftoppm.wholeMs;
    }
    const double n = double(state.iterations());
    state.counters["ours_peak_MiB"] = ours / n;
    state.counters["pdftoppm_peak_MiB"] = theirs / n;
    state.counters["peak_ours_to_pdftoppm"] = ours / theirs;
    state.counters["ours_ms"] = oursMs / n;
    state.counters["pdftoppm_ms"] = theirsMs / n;
}

// The child: the app's window (1280 x 800) and the manual opened on the Transfer Area's road, the
// way a tap on its row opens it: the tabbed viewer and its reader pushed onto the navigation;
// done when the reader's first page view shows a full-size image of the page.
int firstPageShow(int argc, char **argv, const QString &path)
{
    firstPageStep("main_entered");
    QApplication app(argc, argv);
    QTemporaryDir home;
    benchUseAppHome(home);
    firstPageStep("application_made");
    auto *list = new QWidget;
    OVNavigationController navigation(list);
    navigation.resize(1280, 800);
    navigation.show();
    firstPageStep("window_shown");
    if (!OVTransferAreaPresenters::openFile(list, path))
        return 1;
    firstPageStep("reader_pushed");
    PVViewController *reader = nullptr;
    PVPageView *page = nullptr;
    bool laidOut = false;
    const bool shown = benchWaitInEventLoop(
        [&] {
            if (!reader && (reader = navigation.findChild<PVViewController *>()))
                firstPageStep("reader_made");
            page = reader ? reader->pageViewForPage(0) : nullptr;
            if (page && page->isVisible() && !laidOut) {
                laidOut = true;
                firstPageStep("page_view_laid_out");
            }
            const QImage image = page ? page->backgroundImage() : QImage();
            return page && page->isVisible() && !image.isNull() && image.width() >= page->width() * page->devicePixelRatioF() * 0.95;
        },
        60000);
    if (!shown)
        return 1;
    firstPageStep("first_full_image_set");
    // On the screen: the page view painted with it.
    page->repaint();
    firstPageStep("first_page_shown");
    // What was timed is over: the process ends here, without the app's orderly quit (which
    // awaits the work still running, the parsing of the page's text among it).
    std::fflush(stdout);
    _exit(0);
}

// The child of the bomb: opened, its page drawn and its text read, as the reader and the index do.
int firstPageBombChild(int argc, char **argv, const QString &path)
{
    QApplication app(argc, argv);
    std::unique_ptr<PVDocument> document = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
    if (!document || document->pageCount() != 1)
        return 1;
    const QImage image = document->renderImageForPage(0, QSizeF(417, 417), {}, std::nullopt, {{kPVIgnoreDisplaySettings, true}});
    std::unique_ptr<PVPageTextSource> source = PVPageTextSource::open(path);
    if (image.isNull() || !source)
        return 1;
    benchmark::DoNotOptimize(source->textForPage(0).size());
    return 0;
}

} // namespace

BENCHMARK(BM_ProcessToFirstPageShown)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_BombPeakMemory)->ArgName("glyphs")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ORVANTA_LOG_QUIET", "1");
    if (argc == 3 && std::string(argv[1]) == kFirstPageChild)
        return firstPageShow(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && std::string(argv[1]) == kBombChild)
        return firstPageBombChild(argc, argv, QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    return benchRunSpecified(argc, argv);
}
