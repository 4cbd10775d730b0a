// Turning 200 pages of a PDF of about 1,000 pages (the installed Debian PDF manuals joined with
// `qpdf --pages`) in the reader screen, one page at a time in a 768 x 1024 window, each page
// waited for until its full-page render is painted: against poppler's `pdftoppm` drawing the
// same pages at the same width (PNG files into a temporary folder). Peak memory of the process
// is reported as a counter (VmHWM, in MiB).
#include "pdf/Cache/PVCache.h"
#include "pdf/Helper/PVGeometry.h"
#include "pdf/PVDocument.h"
#include "pdf/Renderer/PVRenderQueue.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Views/PVPageView.h"
#include "support/BenchAppHome.h"
#include "support/BenchJoinedPDF.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>

namespace {

constexpr int kPdfReaderFirstPage = 100;
constexpr int kPdfReaderPageCount = 200;
constexpr int kPdfReaderWidth = 768;

void BM_ReaderTurns200Pages(benchmark::State &state)
{
    if (!BenchJoinedPDF::thousandPages().readyFor(state, kPdfReaderFirstPage + kPdfReaderPageCount, kPdfReaderPageCount))
        return;
    auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(BenchJoinedPDF::thousandPages().joinedPath)));
    PVViewController reader(document);
    reader.documentController()->setPageMode(PVPageMode::Single);
    reader.resize(kPdfReaderWidth, 1024);
    reader.show();
    for (auto _ : state) {
        state.PauseTiming();
        PVCache::sharedCache()->clearCache();
        reader.setPage(kPdfReaderFirstPage - 1, false);
        state.ResumeTiming();
        for (int page = kPdfReaderFirstPage; page < kPdfReaderFirstPage + kPdfReaderPageCount; ++page) {
            if (!reader.setPage(quint64(page), false)) {
                state.SkipWithError("a page did not turn");
                return;
            }
            QElapsedTimer waited;
            waited.start();
            while (!benchPageViewSettled(reader.pageViewForPage(quint64(page)))) {
                QApplication::processEvents(QEventLoop::AllEvents, 5);
                if (waited.elapsed() > 60000) {
                    state.SkipWithError("a page did not render");
                    return;
                }
            }
            reader.repaint();
        }
    }
    state.counters["peak_MiB"] = benchPeakResidentMiB();
    state.SetItemsProcessed(state.iterations() * kPdfReaderPageCount);
}

void BM_Pdftoppm200PagesAtReaderWidth(benchmark::State &state)
{
    if (!BenchJoinedPDF::thousandPages().readyFor(state, kPdfReaderFirstPage + kPdfReaderPageCount, kPdfReaderPageCount))
        return;
    for (auto _ : state) {
        QTemporaryDir out;
        QProcess pdftoppm;
        pdftoppm.start(QStringLiteral("pdftoppm"),
                       {QStringLiteral("-png"), QStringLiteral("-scale-to-x"), QString::number(kPdfReaderWidth), QStringLiteral("-scale-to-y"),
                        QStringLiteral("-1"), QStringLiteral("-f"), QString::number(kPdfReaderFirstPage + 1), QStringLiteral("-l"),
                        QString::number(kPdfReaderFirstPage + kPdfReaderPageCount), BenchJoinedPDF::thousandPages().joinedPath,
                        out.filePath(QStringLiteral("page"))});
        if (!pdftoppm.waitForFinished(600000) || pdftoppm.exitCode() != 0) {
            state.SkipWithError("pdftoppm failed");
            return;
        }
        benchmark::DoNotOptimize(QDir(out.path()).count());
    }
    state.SetItemsProcessed(state.iterations() * kPdfReaderPageCount);
}

} // namespace

BENCHMARK(BM_ReaderTurns200Pages)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Pdftoppm200PagesAtReaderWidth)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The reader is a screen: a widget application, offscreen.
int main(int argc, char **argv)
{
    return benchRunWithWidgetsInAppHome(argc, argv);
}
