// Turning 200 pages of a PDF of about 1,000 pages (the installed Debian PDF manuals joined with
// `qpdf --pages`) in the reader screen, one page at a time in a 768 x 1024 window, each page
// waited for until its full-page render is painted: against poppler's `pdftoppm` drawing the
// same pages at the same width (PNG files into a temporary folder). Peak memory of the process
// is reported as a counter (VmHWM, in MiB).
#include "pdf/Cache/PVCache.h"
#include "pdf/Helper/PVGeometry.h"
#include "pdf/PVDocument.h"
#include "pdf/Renderer/PVRenderQueue.h"
#include "pdf/ui/Controller/PVViewController.h"
#include "pdf/ui/Views/PVPageView.h"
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

BenchJoinedPDF &pdfReaderSample()
{
    static BenchJoinedPDF sample(1000);
    return sample;
}

double pdfReaderPeakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

bool pdfReaderSettled(PVPageView *view)
{
    return view && !view->isRendering() && !view->backgroundImage().isNull()
           && QSizeF(view->backgroundImage().size()) == PVDevicePixelSize(view->frame().size());
}

bool pdfReaderReady(benchmark::State &state)
{
    BenchJoinedPDF &sample = pdfReaderSample();
    if (!sample.error.isEmpty() || sample.pages < kPdfReaderFirstPage + kPdfReaderPageCount) {
        state.SkipWithError(qPrintable(sample.error.isEmpty() ? QStringLiteral("no joined PDF") : sample.error));
        return false;
    }
    state.counters["pages"] = kPdfReaderPageCount;
    return true;
}

void BM_ReaderTurns200Pages(benchmark::State &state)
{
    if (!pdfReaderReady(state))
        return;
    auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(pdfReaderSample().joinedPath)));
    PVViewController reader(document);
    reader.setPageMode(0);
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
            while (!pdfReaderSettled(reader.pageViewForPage(quint64(page)))) {
                QApplication::processEvents(QEventLoop::AllEvents, 5);
                if (waited.elapsed() > 60000) {
                    state.SkipWithError("a page did not render");
                    return;
                }
            }
            reader.repaint();
        }
    }
    state.counters["peak_MiB"] = pdfReaderPeakMiB();
    state.SetItemsProcessed(state.iterations() * kPdfReaderPageCount);
}

void BM_Pdftoppm200PagesAtReaderWidth(benchmark::State &state)
{
    if (!pdfReaderReady(state))
        return;
    for (auto _ : state) {
        QTemporaryDir out;
        QProcess pdftoppm;
        pdftoppm.start(QStringLiteral("pdftoppm"),
                       {QStringLiteral("-png"), QStringLiteral("-scale-to-x"), QString::number(kPdfReaderWidth), QStringLiteral("-scale-to-y"),
                        QStringLiteral("-1"), QStringLiteral("-f"), QString::number(kPdfReaderFirstPage + 1), QStringLiteral("-l"),
                        QString::number(kPdfReaderFirstPage + kPdfReaderPageCount), pdfReaderSample().joinedPath,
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    benchUseAppHome(home);
    return benchRunSpecified(argc, argv);
}
