// A whole process to the first page of memman.pdf shown (615 pages, texlive-latex-recommended-doc),
// against a whole `pdftoppm -r 100 -f 1 -l 1` on the same file, the two alternating: this program
// starts itself as a child that opens the manual, draws its first page at 100 dpi and shows it in
// a window, saying on its standard output when each step ended; every step is a counter of its
// own, the time from the start of the process to the page shown is the one compared. The goal:
// at most 3 times pdftoppm's. Then the peak memory (the child's maxrss) of a one-page file whose contents inflate
// to 1 GiB of spaces, opened, drawn and read for its text, against pdftoppm drawing it.
#include "pdf/PVDocument.h"
#include "pdf/PVPageInfo.h"
#include "pdf/PVPageTextSource.h"
#include "pdf/Renderer/PVPageRenderer.h"
#include "support/BenchAppHome.h"
#include "support/PDFFixtureBuilder.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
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

void BM_FlateBombPeakMemory(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString bomb = folder.filePath(QStringLiteral("bomb.pdf"));
    if (!PDFFixtureBuilder::writeFlateBombPDF(bomb, false)) {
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

// The child: the manual opened, its first page drawn at 100 dpi and shown in a window.
int firstPageShow(int argc, char **argv, const QString &path)
{
    firstPageStep("main_entered");
    QApplication app(argc, argv);
    firstPageStep("application_made");
    std::unique_ptr<PVDocument> document = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
    firstPageStep("document_made");
    const std::shared_ptr<const PVPageInfo> info = document && document->pageCount() > 0 ? document->pageInfoForPage(0) : nullptr;
    if (!info)
        return 1;
    firstPageStep("first_page_geometry");
    const QRectF box = info->rotatedPageRect();
    const QSizeF size(std::round(box.width() * 100 / 72), std::round(box.height() * 100 / 72));
    const QImage image = document->renderImageForPage(0, size, {}, std::nullopt, {{kPVIgnoreDisplaySettings, true}});
    if (image.isNull())
        return 1;
    firstPageStep("first_page_drawn");
    QLabel window;
    window.setPixmap(QPixmap::fromImage(image));
    window.resize(image.size());
    window.show();
    // The window painted once: what a reader sees.
    benchmark::DoNotOptimize(window.grab().cacheKey());
    firstPageStep("first_page_shown");
    return 0;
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
BENCHMARK(BM_FlateBombPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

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
