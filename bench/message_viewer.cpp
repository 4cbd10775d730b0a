// Opening a 1 MB push message in the message viewer (the page wrapped with the theme's CSS and
// orvanta.js, loaded, painted once) against a bare QWebEngineView shown with the same wrapped
// HTML. Each iteration makes a new viewer, as opening a row does; offscreen. The ratio of the
// two is the viewer's overhead.

#include "news/OVMessagePage.h"
#include "news/screens/OVMessageViewerViewController.h"
#include "support/BenchAppHome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWebEngineView>

#include <benchmark/benchmark.h>

namespace {

// Compared with a count of QChars, which equals bytes here because the text is plain ASCII. The
// loop stops at the first whole line at or past this size, about 17,700 lines of 56 to 60
// characters.
constexpr int kMessageBytes = 1024 * 1024;

struct MessageViewerBench
{
    QTemporaryDir home;
    QString text;

    MessageViewerBench()
    {
        benchUseAppHome(home);
        int row = 0;
        while (text.size() < kMessageBytes)
            text += QStringLiteral("Row %1 of the operator's message, some words to lay out.\n").arg(row++);
    }
};

MessageViewerBench &messageViewerBench()
{
    // Built on the first call, which both benchmarks make before starting a clock, so filling the
    // text is never timed and both lay out the same message.
    static MessageViewerBench bench;
    return bench;
}

// The flag is taken by reference because a load handler sets it while events are processed here; a
// copy would never change. Gives up after 120 seconds and returns false.
bool messageViewerWait(const bool &finished)
{
    QElapsedTimer timer;
    timer.start();
    while (!finished && timer.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return finished;
}

void BM_MessageViewerOpen(benchmark::State &state)
{
    MessageViewerBench &bench = messageViewerBench();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        OVMessageViewerViewController viewer;
        // The text is turned into HTML inside the timed span, as part of opening.
        viewer.setHtmlString(OVMessagePage::plainTextHTML(bench.text));
        viewer.resize(800, 600);
        viewer.loadViewIfNeeded();
        if (!viewer.webView()) {
            state.SkipWithError("no web view");
            return;
        }
        bool finished = false;
        bool ok = false;
        // Set before events are processed again, so the end of the load is not missed.
        viewer.webView()->setLoadFinishedHandler([&](bool success) {
            finished = true;
            ok = success;
        });
        viewer.show();
        if (!messageViewerWait(finished) || !ok) {
            state.SkipWithError("the message did not load");
            return;
        }
        // Grabbing renders the widget at once, which puts one paint inside the measured time. The
        // viewer's destruction comes after the time is taken and is left out.
        viewer.webView()->widget()->grab();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.SetBytesProcessed(state.iterations() * kMessageBytes);
}
BENCHMARK(BM_MessageViewerOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_MessageViewerBareWebEngineView(benchmark::State &state)
{
    MessageViewerBench &bench = messageViewerBench();
    // Wrapped once outside the loop, so the bare view's time holds no HTML building.
    const QString html = OVMessagePage::wrapHTML(OVMessagePage::plainTextHTML(bench.text));
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QWebEngineView view;
        view.resize(800, 600);
        bool finished = false;
        bool ok = false;
        QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool success) {
            finished = true;
            ok = success;
        });
        // setHtml carries the page as a percent-encoded data URL limited to 2 MB, so a much larger
        // kMessageBytes would make this load fail.
        view.setHtml(html);
        view.show();
        if (!messageViewerWait(finished) || !ok) {
            state.SkipWithError("the message did not load");
            return;
        }
        view.grab();
        // Nanoseconds to seconds: 250,000,000 ns is reported as 0.25.
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.SetBytesProcessed(state.iterations() * kMessageBytes);
}
BENCHMARK(BM_MessageViewerBareWebEngineView)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}

int main(int argc, char **argv)
{
    return benchRunWithWebPages(argc, argv);
}
