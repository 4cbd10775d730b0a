// Scrolling a PDF of about 1,000 pages (the installed Debian PDF manuals joined with
// `qpdf --pages`) from its first page to its last in the continuous reader, a screen at a time in
// a 768 x 1024 window, each screen waited for until all its pages show their full-page images:
// the page images come from the disk cache (filled by one pass before the timing, the memory
// cache emptied before each round). Against poppler's `pdftoppm` drawing the same pages at the
// same width. Peak memory of the process is reported as a counter (VmHWM, in MiB).
#include "pdf/Cache/PVCache.h"
#include "pdf/Helper/PVGeometry.h"
#include "pdf/PVDocument.h"
#include "pdfreader/Controller/PVContentScrollView.h"
#include "pdfreader/Controller/PVContinuousScrollViewController.h"
#include "pdfreader/Controller/PVReaderHUD.h"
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

constexpr int kContinuousWidth = 768;
constexpr int kContinuousHeight = 1024;

// One pass over the whole strip; false when a screen did not settle within a minute.
bool continuousScrollEndToEnd(PVViewController &reader, PVContentScrollView *scroll, qint64 *screens)
{
    scroll->setContentOffset(QPointF(0, 0), false);
    *screens = 0;
    for (;;) {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            const QList<PVPageView *> views = reader.visiblePageViews();
            if (!views.isEmpty() && std::all_of(views.begin(), views.end(), benchPageViewSettled))
                break;
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            if (waited.elapsed() > 60000)
                return false;
        }
        reader.repaint();
        ++*screens;
        const QPointF before = scroll->contentOffset();
        scroll->setContentOffset(scroll->clampedContentOffset(before + QPointF(0, kContinuousHeight)), false);
        if (scroll->contentOffset() == before)
            return true;
    }
}

void BM_ContinuousScrollEndToEndFromDiskCache(benchmark::State &state)
{
    BenchJoinedPDF &sample = BenchJoinedPDF::thousandPages();
    if (!sample.readyFor(state, 900))
        return;
    auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(sample.joinedPath)));
    PVViewController reader(document);
    reader.documentController()->setPageTransition(PVPageTransition::ContinuousScroll);
    reader.documentController()->setScrollDirection(PVScrollDirection::Vertical);
    reader.hud()->setThumbnailBarMode(PVThumbnailBarMode::None);
    reader.resize(kContinuousWidth, kContinuousHeight);
    reader.show();
    auto *controller = dynamic_cast<PVContinuousScrollViewController *>(reader.contentController());
    QElapsedTimer shown;
    shown.start();
    while (!controller && shown.elapsed() < 30000) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        controller = dynamic_cast<PVContinuousScrollViewController *>(reader.contentController());
    }
    if (!controller) {
        state.SkipWithError("no continuous controller");
        return;
    }
    qint64 screens = 0;
    // The pass that fills the disk cache.
    if (!continuousScrollEndToEnd(reader, controller->scrollView(), &screens)) {
        state.SkipWithError("a screen did not render");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        PVCache::sharedCache()->clearMemoryCache();
        state.ResumeTiming();
        if (!continuousScrollEndToEnd(reader, controller->scrollView(), &screens)) {
            state.SkipWithError("a screen did not render");
            return;
        }
    }
    state.counters["pages"] = double(sample.pages);
    state.counters["screens"] = double(screens);
    state.counters["peak_MiB"] = benchPeakResidentMiB();
    state.SetItemsProcessed(state.iterations() * sample.pages);
}

void BM_PdftoppmAllPagesAtReaderWidth(benchmark::State &state)
{
    BenchJoinedPDF &sample = BenchJoinedPDF::thousandPages();
    if (!sample.readyFor(state, 900))
        return;
    for (auto _ : state) {
        if (!benchPdftoppmRound(state,
                                {QStringLiteral("-png"), QStringLiteral("-scale-to-x"), QString::number(kContinuousWidth),
                                 QStringLiteral("-scale-to-y"), QStringLiteral("-1")},
                                sample.joinedPath))
            return;
    }
    state.SetItemsProcessed(state.iterations() * sample.pages);
}

} // namespace

BENCHMARK(BM_ContinuousScrollEndToEndFromDiskCache)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PdftoppmAllPagesAtReaderWidth)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char **argv)
{
    return benchRunWithWidgetsInAppHome(argc, argv);
}
