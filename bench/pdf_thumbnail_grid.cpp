// The reader's thumbnail grid over a PDF of about 1,000 pages (the installed Debian PDF manuals
// joined with `qpdf --pages`), scrolled from its first row to its last in a 768 x 1024 window, a
// screen at a time, each screen waited for until every tile in sight shows its thumbnail: the
// thumbnails come from the disk cache (filled by one pass before the timing, the memory cache
// emptied before each round). Against poppler's `pdftoppm -scale-to 220` making the same
// thumbnails.
#include "pdf/Cache/PVCache.h"
#include "pdf/PVDocument.h"
#include "pdfreader/Controller/PVReaderGrid.h"
#include "pdfreader/Controller/PVReaderHUD.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Views/PVThumbnailBar.h"
#include "support/BenchAppHome.h"
#include "support/BenchJoinedPDF.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>

namespace {

BenchJoinedPDF &gridSample()
{
    static BenchJoinedPDF sample(1000);
    return sample;
}

// One pass over the whole grid; false when a screen did not settle within a minute.
bool gridScrollEndToEnd(PVThumbnailViewController *grid, qint64 *screens)
{
    QScrollBar *bar = grid->verticalScrollBar();
    bar->setValue(0);
    *screens = 0;
    for (;;) {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            const QList<OVCollectionViewCell *> cells = grid->visibleCells();
            if (!cells.isEmpty() && std::all_of(cells.begin(), cells.end(), [](OVCollectionViewCell *cell) {
                    return static_cast<PVThumbnailGridViewCell *>(cell)->hasImage();
                }))
                break;
            if (waited.elapsed() > 60000)
                return false;
        }
        grid->viewport()->repaint();
        ++*screens;
        const int before = bar->value();
        bar->setValue(before + grid->viewport()->height());
        if (bar->value() == before)
            return true;
    }
}

void BM_ThumbnailGridEndToEndFromDiskCache(benchmark::State &state)
{
    BenchJoinedPDF &sample = gridSample();
    if (!sample.error.isEmpty() || sample.pages < 900) {
        state.SkipWithError(qPrintable(sample.error.isEmpty() ? QStringLiteral("no joined PDF") : sample.error));
        return;
    }
    auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(sample.joinedPath)));
    PVViewController reader(document);
    reader.hud()->setThumbnailBarMode(PVThumbnailBarMode::None);
    reader.resize(768, 1024);
    reader.show();
    QElapsedTimer shown;
    shown.start();
    while (!reader.viewDidAppearCalled() && shown.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    reader.setViewMode(PVViewMode::Thumbnails, false);
    PVThumbnailViewController *grid = reader.grid()->thumbnailController();
    qint64 screens = 0;
    // The pass that fills the disk cache.
    if (!gridScrollEndToEnd(grid, &screens)) {
        state.SkipWithError("a screen of tiles did not show");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        PVCache::sharedCache()->clearMemoryCache();
        state.ResumeTiming();
        if (!gridScrollEndToEnd(grid, &screens)) {
            state.SkipWithError("a screen of tiles did not show");
            return;
        }
    }
    state.counters["pages"] = double(sample.pages);
    state.counters["screens"] = double(screens);
    state.SetItemsProcessed(state.iterations() * sample.pages);
}

void BM_PdftoppmThumbnailsScaledTo220(benchmark::State &state)
{
    BenchJoinedPDF &sample = gridSample();
    if (!sample.error.isEmpty() || sample.pages < 900) {
        state.SkipWithError(qPrintable(sample.error.isEmpty() ? QStringLiteral("no joined PDF") : sample.error));
        return;
    }
    for (auto _ : state) {
        if (!benchPdftoppmRound(state, {QStringLiteral("-png"), QStringLiteral("-scale-to"), QStringLiteral("220")}, sample.joinedPath))
            return;
    }
    state.SetItemsProcessed(state.iterations() * sample.pages);
}

} // namespace

BENCHMARK(BM_ThumbnailGridEndToEndFromDiskCache)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PdftoppmThumbnailsScaledTo220)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char **argv)
{
    return benchRunWithWidgetsInAppHome(argc, argv);
}
