// The main window as a crew member meets it: the app assembled as app/main.cpp builds it, signed
// in and synchronised from the fake operator server, on the platform the environment names (run
// it on a display: DISPLAY set and QT_QPA_PLATFORM=xcb, with and without QT_XCB_GL_INTEGRATION=none),
// every click handed to the top-level window's QWindow. Each figure is measured against its plain
// anchor in the same run, one after the other in turn (A, B, A, B ...), and the medians of the
// rounds are reported with the median of the rounds' ratios:
// - BM_TabSwitch: a click on the next tab of the app's tab bar until the window has settled (the
//   last paint done, then no paint for a while), against the same click on a bare QTabWidget of
//   ten tabs in a window of the same size.
// - BM_SettingsSheet: a click on the window's Settings button until the sheet has settled, against
//   a click that opens a bare QDialog of 14 form rows. Each is closed again outside the measure.
// - BM_IdleCpuWithAConnectedDevice: the Home tab left alone for 10 s with another device counted
//   as connected, against the same 10 s with none; the process's CPU time (every thread, the
//   software renderer's included), in ticks of 10 ms.
// Time is the wall time from the click to the end of the last paint; cpu is this thread's CPU
// time over the same stretch: the work a click costs, whatever else the machine does meanwhile.
// One run (Xvfb, xcb with GL, pinned to two cores, load average 5 to 10 from other builds and
// benchmarks on the other cores): tab switch 5.9 ms against 3.8 ms, ratio 1.63 (cpu 5.3 against
// 3.1 ms); settings sheet 11.8 ms against 10.2 ms, ratio 1.12 (cpu 8.1 against 9.1 ms: the
// sheet is kept once made and shown again, its values read anew). Before: 7.2 against 3.7 ms
// (2.09) and 18.4 against 8.7 ms (2.15), when every tab switch painted the tab in pieces, some
// twice, and every open made the sheet's hundred widgets anew.
#include "store/OVPeerStoreManager.h"
#include "support/AssembledApp.h"
#include "startup/BareTabTitles.h"
#include "support/BenchAppHome.h"
#include "support/BenchMedian.h"
#include "support/TestAppHome.h"
#include "support/WindowInput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

// The app, from the fixture the road tests use.
class CrewWindowApp : public AssembledAppFixture
{
public:
    void TestBody() override {}
    bool bringUp()
    {
        SetUp();
        publishDemoContent();
        return startApp() && signInByClicks() && synchroniseByClicks() && openTab(QStringLiteral("Home"));
    }
    void takeDown() { TearDown(); }
    QMainWindow *mainWindow() const { return window(); }
    using AssembledAppFixture::openTab;
};

CrewWindowApp &crewWindowApp()
{
    static CrewWindowApp *app = [] {
        auto *made = new CrewWindowApp;
        if (!made->bringUp()) {
            std::fprintf(stderr, "the assembled app did not come up signed in and synchronised\n");
            std::exit(1);
        }
        return made;
    }();
    return *app;
}

double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double processCpuTicks()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return (ms(usage.ru_utime) + ms(usage.ru_stime)) / 10.0;
}

// Counts the paints of every widget of the application, so a wait can tell when the window settled.
class PaintWatch : public QObject
{
public:
    PaintWatch()
    {
        clock.start();
        qApp->installEventFilter(this);
    }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    int paints = 0;
    // BENCH_PAINT_TRACE=1 prints every paint with its time since the click.
    const bool trace = qEnvironmentVariableIntValue("BENCH_PAINT_TRACE") == 1;
    QElapsedTimer clock;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest) {
            ++paints;
            if (trace)
                std::fprintf(stderr, "  paint %.1f ms %s %s\n", double(clock.nsecsElapsed()) / 1e6, watched->metaObject()->className(),
                             qPrintable(watched->objectName()));
        }
        return QObject::eventFilter(watched, event);
    }
};

struct Settled
{
    double wallMs = 0;
    double cpuMs = 0;
};

// Clicks, then runs the event loop until no paint came for quietMs: the time to the end of the
// last event-loop pass that painted (the click itself may paint: the input functions process the
// events it posted). The loop looks every 2 ms.
Settled clickAndSettle(QWidget *widget, const QPoint &at, int quietMs = 150)
{
    PaintWatch watch;
    QElapsedTimer clock;
    clock.start();
    const double cpuAtClick = threadCpuMs();
    Settled settled;
    int seen = watch.paints;
    const auto look = [&] {
        const qint64 now = clock.nsecsElapsed();
        if (watch.paints != seen) {
            seen = watch.paints;
            settled.wallMs = double(now) / 1e6;
            settled.cpuMs = threadCpuMs() - cpuAtClick;
            return false;
        }
        return double(now) / 1e6 - settled.wallMs > quietMs;
    };
    WindowInput::click(widget, at);
    look();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (look())
            loop.quit();
    });
    poll.start();
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    return settled;
}

struct Pairs
{
    std::vector<double> appMs, anchorMs, appCpu, anchorCpu, ratios, cpuRatios;
    void add(const Settled &app, const Settled &anchor)
    {
        appMs.push_back(app.wallMs);
        anchorMs.push_back(anchor.wallMs);
        appCpu.push_back(app.cpuMs);
        anchorCpu.push_back(anchor.cpuMs);
        ratios.push_back(anchor.wallMs > 0 ? app.wallMs / anchor.wallMs : 0);
        cpuRatios.push_back(anchor.cpuMs > 0 ? app.cpuMs / anchor.cpuMs : 0);
    }
    void report(benchmark::State &state) const
    {
        state.counters["app_ms"] = benchMedian(appMs);
        state.counters["anchor_ms"] = benchMedian(anchorMs);
        state.counters["ratio"] = benchMedian(ratios);
        state.counters["app_cpu_ms"] = benchMedian(appCpu);
        state.counters["anchor_cpu_ms"] = benchMedian(anchorCpu);
        state.counters["cpu_ratio"] = benchMedian(cpuRatios);
        state.counters["rounds"] = double(ratios.size());
    }
};

std::unique_ptr<QMainWindow> bareTabsWindow(QSize size)
{
    auto window = std::make_unique<QMainWindow>();
    window->setWindowTitle(QStringLiteral("Bare tabs"));
    auto *tabs = new QTabWidget;
    tabs->setTabPosition(QTabWidget::South);
    for (const char *title : kBareTabTitles)
        tabs->addTab(new QLabel(QString::fromLatin1(title)), QString::fromLatin1(title));
    window->setCentralWidget(tabs);
    window->resize(size);
    window->show();
    return window;
}

QTabBar *tabBarOf(QWidget *window)
{
    const QList<QTabBar *> bars = window->findChildren<QTabBar *>();
    for (QTabBar *bar : bars) {
        if (bar->isVisible() && bar->count() >= 5)
            return bar;
    }
    return nullptr;
}

void raise(QWidget *window)
{
    window->raise();
    window->activateWindow();
    benchWaitInEventLoop([] { return false; }, 100);
}

void BM_TabSwitch(benchmark::State &state)
{
    CrewWindowApp &app = crewWindowApp();
    QMainWindow *main = app.mainWindow();
    QTabBar *appBar = tabBarOf(main);
    std::unique_ptr<QMainWindow> bare = bareTabsWindow(main->size());
    QTabBar *bareBar = tabBarOf(bare.get());
    if (!appBar || !bareBar) {
        state.SkipWithError("no tab bar");
        return;
    }
    Pairs pairs;
    const int tabs = std::min(appBar->count(), bareBar->count());
    for (auto _ : state) {
        // Every tab once for each side before the counted rounds: a first visit builds its screen.
        for (int round = -tabs; round < int(state.range(0)); ++round) {
            const int index = ((round % tabs) + tabs + 1) % tabs;
            raise(main);
            const Settled onApp = clickAndSettle(appBar, appBar->tabRect(index).center());
            raise(bare.get());
            const Settled onBare = clickAndSettle(bareBar, bareBar->tabRect(index).center());
            if (round >= 0)
                pairs.add(onApp, onBare);
            // BENCH_TAB_TRACE=1 prints every click's figures with its tab.
            if (qEnvironmentVariableIntValue("BENCH_TAB_TRACE") == 1)
                std::fprintf(stderr, "tab %d %s app %.1f/%.1f bare %.1f/%.1f\n", index, qPrintable(appBar->tabText(index)), onApp.wallMs, onApp.cpuMs, onBare.wallMs, onBare.cpuMs);
        }
    }
    pairs.report(state);
    raise(main);
    app.openTab(QStringLiteral("Home"));
}
BENCHMARK(BM_TabSwitch)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);

// The anchor of the settings sheet: a window with a button that opens a dialog of 14 form rows.
class BareSettings : public QWidget
{
public:
    explicit BareSettings(QSize size)
    {
        setWindowTitle(QStringLiteral("Bare settings"));
        resize(size);
        button = new QPushButton(QStringLiteral("Settings"), this);
        button->setGeometry(size.width() - 120, 10, 100, 40);
        QObject::connect(button, &QPushButton::clicked, this, [this] {
            dialog = std::make_unique<QDialog>(this);
            dialog->setWindowTitle(QStringLiteral("Settings"));
            auto *form = new QFormLayout(dialog.get());
            for (int row = 0; row < 14; ++row) {
                if (row % 2)
                    form->addRow(QStringLiteral("Setting %1").arg(row), new QCheckBox);
                else
                    form->addRow(QStringLiteral("Setting %1").arg(row), new QLineEdit(QStringLiteral("value %1").arg(row)));
            }
            dialog->resize(540, 620);
            dialog->show();
        });
        show();
    }
    QPushButton *button = nullptr;
    std::unique_ptr<QDialog> dialog;
};

QWidget *visibleSettingsSheet()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->windowTitle() == QStringLiteral("Settings"))
            return top;
    }
    return nullptr;
}

void BM_SettingsSheet(benchmark::State &state)
{
    CrewWindowApp &app = crewWindowApp();
    QMainWindow *main = app.mainWindow();
    BareSettings bare(main->size());
    Pairs pairs;
    for (auto _ : state) {
        for (int round = -1; round < int(state.range(0)); ++round) {
            raise(main);
            // The settings button stands second from the bar's trailing edge.
            const Settled onApp = clickAndSettle(main, QPoint(main->width() - 90, 30));
            QWidget *sheet = visibleSettingsSheet();
            if (!sheet) {
                state.SkipWithError("no Settings sheet after the click");
                return;
            }
            sheet->close();
            benchWaitInEventLoop([] { return visibleSettingsSheet() == nullptr; }, 5000);
            // Gone before the next click: its deferred deletion would be counted there.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            raise(&bare);
            const Settled onBare = clickAndSettle(bare.button, QPoint());
            bare.dialog.reset();
            if (round >= 0)
                pairs.add(onApp, onBare);
        }
    }
    pairs.report(state);
}
BENCHMARK(BM_SettingsSheet)->Arg(15)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_IdleCpuWithAConnectedDevice(benchmark::State &state)
{
    CrewWindowApp &app = crewWindowApp();
    raise(app.mainWindow());
    app.openTab(QStringLiteral("Home"));
    std::vector<double> connected, alone, ratios;
    for (auto _ : state) {
        for (int round = 0; round < int(state.range(0)); ++round) {
            double ticks[2] = {};
            for (int side = 0; side < 2; ++side) {
                const bool withDevice = (side + round) % 2 == 0;
                OVPeerStoreManager::shared()->setConnectedPeersCount(withDevice ? 1 : 0);
                benchWaitInEventLoop([] { return false; }, 500);
                const double before = processCpuTicks();
                benchWaitInEventLoop([] { return false; }, 10000);
                ticks[withDevice ? 0 : 1] = processCpuTicks() - before;
            }
            connected.push_back(ticks[0]);
            alone.push_back(ticks[1]);
            ratios.push_back(ticks[1] > 0 ? ticks[0] / ticks[1] : ticks[0]);
        }
    }
    OVPeerStoreManager::shared()->setConnectedPeersCount(0);
    state.counters["connected_ticks_10s"] = benchMedian(connected);
    state.counters["alone_ticks_10s"] = benchMedian(alone);
    state.counters["ratio"] = benchMedian(ratios);
}
BENCHMARK(BM_IdleCpuWithAConnectedDevice)->Arg(9)->Iterations(1)->Unit(benchmark::kMillisecond);

}

int main(int argc, char **argv)
{
    // As the app does, before any thread starts.
    benchUseTheAppsProcessEnvironment();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvanta"));
    QApplication::setOrganizationName(QStringLiteral("orvanta"));
    TestAppHome processHome;
    const int result = benchRunSpecified(argc, argv);
    std::fflush(nullptr);
    // The app's windows and shared instances go with the process, as the app's own end does.
    std::_Exit(result);
}
