// One hundred steps of the reader's scroll scrubber over the live manual's longest chapter (the
// slider set, the chapter moved to its share of the scroll range, each step waited for until the
// page reports the new offset), against a bare QWebEngineView showing the same chapter file with
// the same offsets set by script (window.scrollTo, waited for through the page's scroll
// position; the same shares of its own, shorter range, since it lacks the reader's style sheet).
// Offscreen. The ratio is what the scrubber and the reader's page add to a scroll.

#include "epub/model/BRBook.h"
#include "epub/reader/BookReader.h"
#include "epub/reader/BookReaderConfig.h"
#include "epub/screens/BookReaderCenter.h"
#include "epub/screens/BookReaderContainer.h"
#include "epub/screens/BookReaderPage.h"
#include "epub/screens/BookReaderWebView.h"
#include "epub/screens/ScrollScrubber.h"
#include "support/BenchAppHome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSlider>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

constexpr int kScrubberSteps = 100;
const QString kScrubberBook = QStringLiteral("/usr/share/doc/live-manual/epub/live-manual.en.epub");

struct ScrubberBench
{
    QTemporaryDir home;
    BookReaderContainer *container = nullptr;
    int chapter = 0;
    QString chapterFile;
    bool ready = false;

    ScrubberBench()
    {
        benchUseAppHome(home);
        auto config = std::make_shared<BookReaderConfig>(QStringLiteral("scrubber-bench"));
        config->databaseConfiguration.filePath = home.filePath(QStringLiteral("highlights.sqlite"));
        config->databaseConfiguration.schemaVersion = 0;
        container = new BookReaderContainer(config, new BookReader, kScrubberBook, home.filePath(QStringLiteral("unzip")), false);
        container->resize(800, 900);
        container->show();
        if (!benchWaitInEventLoop([&] { return container->book() && container->center() && container->center()->currentReaderPage(); }, 120000))
            return;
        // The longest chapter by its file.
        const QList<Spine> &spine = container->book()->spine.spineReferences;
        qint64 longest = 0;
        for (int i = 0; i < spine.size(); ++i) {
            const qint64 size = QFileInfo(*spine.at(i).resource->fullHref).size();
            if (size > longest) {
                longest = size;
                chapter = i + 1;
                chapterFile = *spine.at(i).resource->fullHref;
            }
        }
        container->center()->changePage(chapter);
        ready = benchWaitInEventLoop([&] {
            BookReaderPage *page = container->center()->currentReaderPage();
            return page && page->isLoaded() && page->pageNumber == chapter && page->readerWebView()->contentSize().height() > 5000;
        }, 120000);
    }
};

ScrubberBench &scrubberBench()
{
    static ScrubberBench bench;
    return bench;
}

void BM_EpubScrubberSteps(benchmark::State &state)
{
    ScrubberBench &bench = scrubberBench();
    if (!bench.ready) {
        state.SkipWithError("the live manual's longest chapter did not show");
        return;
    }
    BookReaderCenter *center = bench.container->center();
    ScrollScrubber *scrubber = center->scrollScrubber();
    BookReaderWebView *view = center->currentReaderPage()->readerWebView();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        scrubber->sliderTouchDown();
        for (int step = 1; step <= kScrubberSteps; ++step) {
            // Up to nine tenths: the scrubber's range runs a bar's height past the last offset.
            const double value = 0.9 * step / kScrubberSteps;
            scrubber->setValue(value);
            scrubber->sliderChange();
            const qreal target = std::round(scrubber->scrollRange() * value);
            if (!benchWaitInEventLoop([&] { return std::abs(view->contentOffset().y() - target) <= 1; }, 20000)) {
                state.SkipWithError("a scrubber step did not move the chapter");
                return;
            }
        }
        scrubber->sliderTouchUp();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // Back to the top, outside the measured time.
        scrubber->setValue(0);
        scrubber->sliderChange();
        benchWaitInEventLoop([&] { return view->contentOffset().y() <= 1; }, 20000);
    }
    state.counters["steps"] = kScrubberSteps;
}
BENCHMARK(BM_EpubScrubberSteps)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

void BM_EpubBareWebViewScrollSteps(benchmark::State &state)
{
    ScrubberBench &bench = scrubberBench();
    if (!bench.ready) {
        state.SkipWithError("the live manual's longest chapter did not show");
        return;
    }
    // The same viewport and file; without the reader's style sheet the chapter is shorter, so the
    // steps are the same shares of its own scroll range.
    QWebEngineView view;
    view.resize(bench.container->center()->currentReaderPage()->readerWebView()->size());
    bool loaded = false;
    QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool ok) { loaded = ok; });
    view.load(QUrl::fromLocalFile(bench.chapterFile));
    view.show();
    if (!benchWaitInEventLoop([&] { return loaded; }, 60000)) {
        state.SkipWithError("the chapter did not load in the bare view");
        return;
    }
    QWebEnginePage *page = view.page();
    qreal range = -1;
    page->runJavaScript(QStringLiteral("document.documentElement.scrollHeight - window.innerHeight"),
                        [&](const QVariant &height) { range = height.toDouble(); });
    if (!benchWaitInEventLoop([&] { return range >= 0; }, 20000) || range < 1000) {
        state.SkipWithError("the bare view's chapter has no scroll range");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        for (int step = 1; step <= kScrubberSteps; ++step) {
            const qreal target = std::round(range * 0.9 * step / kScrubberSteps);
            page->runJavaScript(QStringLiteral("window.scrollTo(0, %1)").arg(target));
            if (!benchWaitInEventLoop([&] { return std::abs(page->scrollPosition().y() - target) <= 1; }, 20000)) {
                state.SkipWithError("a scroll by script did not move the bare view");
                return;
            }
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        page->runJavaScript(QStringLiteral("window.scrollTo(0, 0)"));
        benchWaitInEventLoop([&] { return page->scrollPosition().y() <= 1; }, 20000);
    }
    state.counters["steps"] = kScrubberSteps;
}
BENCHMARK(BM_EpubBareWebViewScrollSteps)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

}

int main(int argc, char **argv)
{
    return benchRunWithWebPages(argc, argv);
}
