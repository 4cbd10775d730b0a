// Loading a 5 MB local page: through the web page screen (its web view, request guard, bridge
// names and injected scripts, navigation decisions) against a bare QWebEngineView with nothing
// of the app. Each iteration loads the page anew and waits for the end of the load; offscreen.
// The ratio of the two is the screen's overhead.

#include "core/OVPathUtilities.h"
#include "support/BenchAppHome.h"
#include "webforms/screens/OVWebFormViewController.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWebEngineView>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Times loading one large local page through the app's web page screen and through a plain web
// engine view. Both benchmarks load the same generated page at the same widget size and reuse one
// view for all their passes. Each pass clears a flag, starts the load and processes events until
// the load-finished callback sets the flag. The time is taken by hand, from just before the load
// call to the end of that wait.
constexpr int kWebPageLoadBytes = 5 * 1024 * 1024;

struct WebPageLoadBench
{
    QTemporaryDir home;
    QString page;

    WebPageLoadBench()
    {
        benchUseAppHome(home);
        page = QDir(OVPathUtilities::applicationLibraryFolderPath()).filePath(QStringLiteral("bench/page.html"));
        // Opening a file for writing does not create its folder, so the parent is made first.
        QDir().mkpath(QFileInfo(page).absolutePath());
        QByteArray html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>bench</title></head><body>";
        int row = 0;
        // Appends whole rows until the limit is reached, so the page ends up larger than 5,242,880
        // bytes by less than one row plus the closing tags.
        while (html.size() < kWebPageLoadBytes)
            html += "<p class=\"r\">Row " + QByteArray::number(row++) + " of the briefing text, with some words to lay out.</p>\n";
        html += "</body></html>";
        QFile file(page);
        if (file.open(QIODevice::WriteOnly))
            file.write(html);
    }
};

WebPageLoadBench &webPageLoadBench()
{
    static WebPageLoadBench bench;
    return bench;
}

// Takes the flag by reference because the callback changes it while events are processed here; a
// copy would stay false until the 120 seconds ran out. The flag itself is returned, so a timeout
// gives false.
bool webPageLoadWait(const bool &finished)
{
    QElapsedTimer timer;
    timer.start();
    while (!finished && timer.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return finished;
}

void BM_WebPageLoadThroughScreen(benchmark::State &state)
{
    WebPageLoadBench &bench = webPageLoadBench();
    OVWebFormViewController screen;
    screen.resize(800, 600);
    screen.show();
    if (!screen.webView()) {
        state.SkipWithError("no web view");
        return;
    }
    bool finished = false;
    bool ok = false;
    // Also passes the end of the load on to the screen. This runs inside the event processing of
    // the wait, so the screen's own work after a load counts towards the measured time.
    screen.webView()->setLoadFinishedHandler([&](bool success) {
        finished = true;
        ok = success;
        screen.didFinishNavigation();
    });
    for (auto _ : state) {
        // Without this reset the wait would return at once on the previous pass's result. ok needs
        // none, as the callback sets it together with finished.
        finished = false;
        QElapsedTimer timer;
        timer.start();
        screen.loadWithUrl(QUrl::fromLocalFile(bench.page));
        if (!webPageLoadWait(finished) || !ok) {
            state.SkipWithError("the page did not load");
            return;
        }
        // With UseManualTime() this value is the iteration's time, in seconds: 250,000,000 ns are
        // reported as 0.25.
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.SetBytesProcessed(state.iterations() * kWebPageLoadBytes);
}
BENCHMARK(BM_WebPageLoadThroughScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_WebPageLoadBareWebEngineView(benchmark::State &state)
{
    WebPageLoadBench &bench = webPageLoadBench();
    QWebEngineView view;
    // The same size as the screen's, so the page is not laid out for a different window size.
    view.resize(800, 600);
    view.show();
    bool finished = false;
    bool ok = false;
    QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool success) {
        finished = true;
        ok = success;
    });
    for (auto _ : state) {
        finished = false;
        QElapsedTimer timer;
        timer.start();
        view.load(QUrl::fromLocalFile(bench.page));
        if (!webPageLoadWait(finished) || !ok) {
            state.SkipWithError("the page did not load");
            return;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.SetBytesProcessed(state.iterations() * kWebPageLoadBytes);
}
BENCHMARK(BM_WebPageLoadBareWebEngineView)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    return benchRunWithWebPages(argc, argv);
}
