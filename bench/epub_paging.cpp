// Opening the live manual (190 chapters) in the reader and paging through every chapter, each
// step waited for until the next chapter's page has loaded and is current; against a bare
// QWebEngineView loading the same unpacked chapter files one after the other, each waited for
// until its load finished. Offscreen, the same viewport. Besides the time, the peak resident
// size of this process above its size before the run, and the resident peak of the page render
// processes at the end (the engine keeps one for every view; the reader shows its chapters in a
// few reused views).

#include "epub/model/BRBook.h"
#include "epub/reader/BookReader.h"
#include "epub/reader/BookReaderConfig.h"
#include "epub/screens/BookReaderCenter.h"
#include "epub/screens/BookReaderContainer.h"
#include "epub/screens/BookReaderPage.h"
#include "epub/screens/BookReaderWebView.h"
#include "platform/web/OVWebView.h"
#include "support/BenchAppHome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <benchmark/benchmark.h>

namespace {

const QString kPagingBook = QStringLiteral("/usr/share/doc/live-manual/epub/live-manual.en.epub");
const QSize kPagingViewport(800, 900);

// The chapter files of the book as the reader unpacked them, for the bare view.
QStringList &pagingChapterFiles()
{
    static QStringList files;
    return files;
}

QWebEngineView *pagingEngineView(QWidget *widget)
{
    if (auto *view = qobject_cast<QWebEngineView *>(widget))
        return view;
    return widget ? widget->findChild<QWebEngineView *>() : nullptr;
}

double pagingRenderersPeakMiB(const QSet<qint64> &pids)
{
    double total = 0;
    for (const qint64 pid : pids)
        total += benchPeakResidentMiB(pid);
    return total;
}

void BM_EpubReaderOpensAndPagesEveryChapter(benchmark::State &state)
{
    QTemporaryDir home;
    benchUseAppHome(home);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        benchResetPeakResidentSize();
        const double before = double(benchProcessStatusKiB("VmRSS")) / 1024.0;
        auto config = std::make_shared<BookReaderConfig>(QStringLiteral("paging-bench"));
        config->databaseConfiguration.filePath = home.filePath(QStringLiteral("highlights.sqlite"));
        config->databaseConfiguration.schemaVersion = 0;
        config->loadSavedPositionForCurrentBook = false;
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        // Each round unpacks into a folder of its own: the opening is measured whole.
        auto *container = new BookReaderContainer(config, new BookReader, kPagingBook, home.filePath(QStringLiteral("unzip-%1").arg(round++)), false);
        container->resize(kPagingViewport);
        container->show();
        const auto showing = [&](int number) {
            BookReaderCenter *center = container->center();
            BookReaderPage *page = center ? center->currentReaderPage() : nullptr;
            return page && page->isLoaded() && page->pageNumber == number && center->currentPageNumber() == number;
        };
        if (!benchWaitInEventLoop([&] { return showing(1); }, 120000)) {
            state.SkipWithError("the first chapter did not show");
            delete container;
            return;
        }
        BookReaderCenter *center = container->center();
        const int chapters = center->totalPages();
        QSet<qint64> renderers;
        for (int number = 2; number <= chapters; ++number) {
            center->changePageToNext();
            if (!benchWaitInEventLoop([&] { return showing(number); }, 60000)) {
                state.SkipWithError(QStringLiteral("chapter %1 did not show").arg(number).toStdString().c_str());
                delete container;
                return;
            }
            if (QWebEngineView *view = pagingEngineView(center->currentReaderPage()->readerWebView()->webView()->widget()))
                renderers.insert(view->page()->renderProcessPid());
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["chapters"] = chapters;
        state.counters["peak_MiB_above"] = benchPeakResidentMiB() - before;
        state.counters["renderers_MiB"] = pagingRenderersPeakMiB(renderers);
        if (pagingChapterFiles().isEmpty())
            for (const Spine &spine : container->book()->spine.spineReferences)
                pagingChapterFiles() << *spine.resource->fullHref;
        // The reader's folder stays for the bare view's run.
        delete container;
        benchWaitInEventLoop([] { return false; }, 200);
    }
}
BENCHMARK(BM_EpubReaderOpensAndPagesEveryChapter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_EpubBareWebViewLoadsEveryChapter(benchmark::State &state)
{
    if (pagingChapterFiles().isEmpty()) {
        state.SkipWithError("the reader's run unpacked no chapters");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        benchResetPeakResidentSize();
        const double before = double(benchProcessStatusKiB("VmRSS")) / 1024.0;
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        auto *view = new QWebEngineView;
        view->resize(kPagingViewport);
        view->show();
        int finished = 0;
        QObject::connect(view, &QWebEngineView::loadFinished, view, [&](bool) { ++finished; });
        for (int i = 0; i < pagingChapterFiles().size(); ++i) {
            view->load(QUrl::fromLocalFile(pagingChapterFiles().at(i)));
            if (!benchWaitInEventLoop([&] { return finished == i + 1; }, 60000)) {
                state.SkipWithError("a chapter did not load in the bare view");
                delete view;
                return;
            }
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["chapters"] = double(pagingChapterFiles().size());
        state.counters["peak_MiB_above"] = benchPeakResidentMiB() - before;
        state.counters["renderers_MiB"] = pagingRenderersPeakMiB({view->page()->renderProcessPid()});
        delete view;
        benchWaitInEventLoop([] { return false; }, 200);
    }
}
BENCHMARK(BM_EpubBareWebViewLoadsEveryChapter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}

int main(int argc, char **argv)
{
    return benchRunWithWebPages(argc, argv);
}
