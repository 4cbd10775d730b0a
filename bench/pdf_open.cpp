// memman.pdf (615 pages, texlive-latex-recommended-doc) to its first page: making the PVDocument,
// its first page count (the file opened), the first page's geometry and the page drawn at 150 dpi,
// each a counter of its own, against poppler's `pdftoppm -f 1 -l 1 -r 150` on the same file (a
// whole process, which writes the page as a PPM file). The last benchmark gives the ratio.
#include "pdf/PVDocument.h"
#include "pdf/PVPageInfo.h"
#include "pdf/Renderer/PVPageRenderer.h"
#include "support/BenchAppHome.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Measures the way from a file path to a drawn first page, in-process and through a pdftoppm
// process, with a third benchmark for making the document object alone. The in-process run reads
// one running timer after each stage and takes differences. It leaves its mean total in a
// file-level variable, which the pdftoppm run later divides by its own mean, so the in-process
// benchmark has to run first for the ratio to appear.
const QString kPdfOpenManual = QStringLiteral("/usr/share/doc/texlive-doc/latex/memoir/memman.pdf");
constexpr double kPdfOpenDpi = 150;

// Zero means "not measured": a benchmark that was filtered out or skipped leaves its value at 0.
double gPdfOpenOursMs = 0;
double gPdfOpenPdftoppmMs = 0;

// Goes through nanoseconds because elapsed() gives whole milliseconds: 2,500,000 ns becomes 2.5.
double pdfOpenMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_PVDocumentOpenToFirstPage(benchmark::State &state)
{
    if (!QFileInfo::exists(kPdfOpenManual)) {
        state.SkipWithError("memman.pdf is missing (texlive-latex-recommended-doc)");
        return;
    }
    const QVariantMap options{{kPVIgnoreDisplaySettings, true}};
    double make = 0, count = 0, geometry = 0, draw = 0, whole = 0;
    for (auto _ : state) {
        // Restarted for each iteration and never reset between stages, so the readings are
        // cumulative. Readings of 1, 5, 6 and 30 ms give 1 for making, 4 for counting, 1 for
        // geometry, 24 for drawing and 30 for the whole.
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<PVDocument> document = PVDocument::documentWithURL(QUrl::fromLocalFile(kPdfOpenManual));
        const double made = pdfOpenMs(timer);
        const quint64 pages = document->pageCount();
        const double counted = pdfOpenMs(timer);
        const std::shared_ptr<const PVPageInfo> info = document->pageInfoForPage(0);
        const double measured = pdfOpenMs(timer);
        // The page info is dereferenced below, so a null one has to stop the run here. Returning
        // early also leaves the shared mean unset.
        if (pages == 0 || !info) {
            state.SkipWithError("the manual did not open");
            return;
        }
        const QRectF box = info->rotatedPageRect();
        // Page sizes are in points, 72 to the inch, and are rounded to whole pixels: 595 x 842
        // points at 150 dpi become 1240 x 1754.
        const QSizeF size(std::round(box.width() * kPdfOpenDpi / 72), std::round(box.height() * kPdfOpenDpi / 72));
        const QImage image = document->renderImageForPage(0, size, {}, std::nullopt, options);
        const double drawn = pdfOpenMs(timer);
        if (image.isNull()) {
            state.SkipWithError("the first page did not render");
            return;
        }
        benchmark::DoNotOptimize(image.constBits());
        make += made;
        count += counted - made;
        geometry += measured - counted;
        draw += drawn - measured;
        whole += drawn;
    }
    const double n = double(state.iterations());
    state.counters["make_document_ms"] = make / n;
    state.counters["page_count_ms"] = count / n;
    state.counters["first_page_geometry_ms"] = geometry / n;
    state.counters["first_page_drawn_ms"] = draw / n;
    state.counters["whole_ms"] = whole / n;
    gPdfOpenOursMs = whole / n;
}

void BM_PVDocumentMakeAlone(benchmark::State &state)
{
    if (!QFileInfo::exists(kPdfOpenManual)) {
        state.SkipWithError("memman.pdf is missing (texlive-latex-recommended-doc)");
        return;
    }
    for (auto _ : state) {
        std::unique_ptr<PVDocument> document = PVDocument::documentWithURL(QUrl::fromLocalFile(kPdfOpenManual));
        benchmark::DoNotOptimize(document.get());
    }
}

void BM_PdftoppmFirstPage(benchmark::State &state)
{
    if (!QFileInfo::exists(kPdfOpenManual)) {
        state.SkipWithError("memman.pdf is missing (texlive-latex-recommended-doc)");
        return;
    }
    double whole = 0;
    for (auto _ : state) {
        // Created before the timer starts and removed after it is read, so the folder's upkeep
        // stays out of whole_ms, though not out of the library's own time for the iteration.
        QTemporaryDir out;
        QElapsedTimer timer;
        timer.start();
        QProcess pdftoppm;
        pdftoppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                                     QStringLiteral("-r"), QString::number(kPdfOpenDpi), kPdfOpenManual,
                                                     out.filePath(QStringLiteral("page"))});
        // Also false when the program could not be started, so a missing pdftoppm ends up here as
        // well.
        if (!pdftoppm.waitForFinished(60000) || pdftoppm.exitCode() != 0) {
            state.SkipWithError("pdftoppm failed");
            return;
        }
        whole += pdfOpenMs(timer);
    }
    gPdfOpenPdftoppmMs = whole / double(state.iterations());
    state.counters["whole_ms"] = gPdfOpenPdftoppmMs;
    // Needs both means; 30 ms against 60 ms gives 0.5, and below 1 the in-process path is the
    // faster.
    if (gPdfOpenPdftoppmMs > 0 && gPdfOpenOursMs > 0)
        state.counters["ours_to_pdftoppm"] = gPdfOpenOursMs / gPdfOpenPdftoppmMs;
}

} // namespace

BENCHMARK(BM_PVDocumentMakeAlone)->Unit(benchmark::kMillisecond)->Iterations(10);
// Registered ahead of the pdftoppm benchmark, since benchmarks run in registration order by
// default and that one reads the mean stored here.
BENCHMARK(BM_PVDocumentOpenToFirstPage)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PdftoppmFirstPage)->Unit(benchmark::kMillisecond)->Iterations(10);

// Page rendering needs a GUI application object (the drawing backend draws into images).
int main(int argc, char **argv)
{
    // Has to be set before the application object is constructed, as Qt picks its platform plugin
    // then; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return benchRunSpecified(argc, argv);
}
