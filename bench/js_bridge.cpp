// Page bridge round trips: 1,000 "testPromiseResult" messages, each awaited until its
// resolvePromise reply has arrived, against 1,000 no-op calls over the same page's web channel,
// each awaited until its answer. Timed inside the page (performance.now); offscreen.

#include "core/OVPathUtilities.h"
#include "platform/foundation/OVOnDemandModule.h"
#include "platform/web/OVWebView.h"
#include "support/BenchAppHome.h"
#include "webforms/bridge/OVOrvantaHandlerJS.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A single page, loaded once, serves both benchmarks. The C++ side starts one of the page's two
// round functions by script, then polls window.__result while running the event loop that the
// replies travel through. The page takes the time itself, so starting the script and fetching the
// result stay out of the figure. Rounds run strictly one after another, which makes this a measure
// of latency, not of throughput.
constexpr int kJSBridgeRounds = 1000;

// pending maps a promise id to its resolver, and resolvePromise removes the entry before calling
// it, so ids starting again at b0 in the next run meet no leftovers. If one reply never comes, the
// await never ends and __result stays null.
const char *kJSBridgePage = R"HTML(<!DOCTYPE html><html><head><script>
var pending = {};
window.__result = null;
function resolvePromise(id) { var r = pending[id]; delete pending[id]; if (r) r(); }
async function bridgeRounds(n) {
  var t0 = performance.now();
  for (var i = 0; i < n; i++)
    await new Promise(function (r) { pending['b' + i] = r; window.webkit.messageHandlers.testPromiseResult.postMessage({ promiseId: 'b' + i }); });
  window.__result = performance.now() - t0;
}
async function channelRounds(n) {
  var t0 = performance.now();
  for (var i = 0; i < n; i++)
    await new Promise(function (r) { window.__ovWebChannelPort.ping(r); });
  window.__result = performance.now() - t0;
}
</script></head><body>bench</body></html>)HTML";

struct JSBridgeBenchPage
{
    // Members are destroyed in reverse order: the bridge first, then the view, and the folder
    // holding the page last.
    QTemporaryDir dir;
    std::unique_ptr<OVWebView> view;
    std::unique_ptr<OVOrvantaHandlerJS> bridge;
    // True only when the page has loaded and its channel is open. Check it before calling run() or
    // evaluate(), as view may be null otherwise.
    bool ok = false;

    JSBridgeBenchPage()
    {
        // Each variable gets a folder of its own name below the temporary one, set before the
        // app's folders are created.
        for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            qputenv(name, QFile::encodeName(dir.filePath(QString::fromLatin1(name))));
        OVPathUtilities::createOrvantaFolders();
        const QString page = dir.filePath(QStringLiteral("page/index.html"));
        // QFile::open creates no missing parent folders.
        QDir().mkpath(QFileInfo(page).absolutePath());
        QFile file(page);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(kJSBridgePage);
        file.close();
        view = OVOnDemandModule::create<OVWebView>();
        if (!view)
            return;
        view->widget()->resize(300, 200);
        view->widget()->show();
        bridge = std::make_unique<OVOrvantaHandlerJS>();
        // Attached before the load starts, so the page is never loaded without the bridge.
        bridge->addScriptMessageHandlerForWebView(view.get());
        bool finished = false;
        view->setLoadFinishedHandler([&](bool success) {
            finished = true;
            ok = success;
        });
        view->loadURL(QUrl::fromLocalFile(page));
        QElapsedTimer timer;
        timer.start();
        while (!finished && timer.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The handler refers to the local variable finished and must not outlive this constructor.
        view->setLoadFinishedHandler(nullptr);
        // Wait until the channel is open.
        ok = ok && evaluate(QStringLiteral("!!window.__ovWebChannelPort"), 30000).toBool();
    }

    // With waitForTruthyMs at 0 the script runs once and its answer is returned whatever it is.
    // Otherwise the script is run again until its value is truthy or the time is up, and the last
    // value is returned, so callers still have to check it.
    QVariant evaluate(const QString &script, int waitForTruthyMs = 0)
    {
        QElapsedTimer timer;
        timer.start();
        while (true) {
            bool done = false;
            QVariant result;
            view->evaluateJavaScript(script, [&](const QVariant &value) {
                result = value;
                done = true;
            });
            while (!done && timer.elapsed() < 60000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (waitForTruthyMs == 0 || (result.isValid() && result.toBool()) || timer.elapsed() > waitForTruthyMs)
                return result;
        }
    }

    // Milliseconds the page measured for the rounds; negative on failure.
    double run(const QString &function)
    {
        // For bridgeRounds the script reads: window.__result = null; bridgeRounds(1000); true. The
        // reset keeps the previous run's time from being taken for this one. The async function
        // returns at its first await, and the closing true gives a plain value instead of its
        // promise.
        evaluate(QStringLiteral("window.__result = null; %1(%2); true").arg(function).arg(kJSBridgeRounds));
        const QVariant result = evaluate(QStringLiteral("window.__result"), 120000);
        return result.isValid() && !result.isNull() ? result.toDouble() : -1;
    }
};

JSBridgeBenchPage &jsBridgeBenchPage()
{
    static JSBridgeBenchPage page;
    return page;
}

void jsBridgeBenchRun(benchmark::State &state, const QString &function)
{
    JSBridgeBenchPage &page = jsBridgeBenchPage();
    // A failed load skips both benchmarks, since they share the page.
    if (!page.ok) {
        state.SkipWithError("the page did not load");
        return;
    }
    for (auto _ : state) {
        const double ms = page.run(function);
        if (ms < 0) {
            state.SkipWithError("the rounds did not finish");
            return;
        }
        // Manual time is given in seconds: 250 ms from the page becomes 0.25. With 1,000 rounds in
        // an iteration, the reported milliseconds read directly as microseconds for one round
        // trip.
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["rounds"] = kJSBridgeRounds;
}

void BM_BridgePromiseRoundTrips(benchmark::State &state)
{
    jsBridgeBenchRun(state, QStringLiteral("bridgeRounds"));
}
// Manual time makes the benchmark report the page's own measurement instead of the loop's
// duration, which includes the polling.
BENCHMARK(BM_BridgePromiseRoundTrips)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_WebChannelNoOpCalls(benchmark::State &state)
{
    jsBridgeBenchRun(state, QStringLiteral("channelRounds"));
}
BENCHMARK(BM_WebChannelNoOpCalls)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return benchRunWithWebPages(argc, argv);
}
