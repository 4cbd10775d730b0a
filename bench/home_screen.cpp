// The home tab from its creation to its first paint, over a store of 20,000 documents and 2,000
// messages (1,000 of them new): the home screen with its five embedded screens in the tab's
// navigation controller, shown at 1366 x 1024 and painted once, the news page waiting for the
// first paint as at start-up. Against the same window with empty placeholder panels (the labels,
// the four rounded panels and the favourites area, nothing embedded), so the ratio is what the
// embedded screens and the store cost the first screen.
#include "home/screens/OVHomeNavigationController.h"
#include "home/screens/OVHomeViewController.h"
#include "model/Document.h"
#include "model/Message.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVFirstPaintGate.h"
#include "platform/store/OVManagedObjectContext.h"
#include "support/BenchAppHome.h"
#include "ui/OVRoundedView.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <benchmark/benchmark.h>

namespace {

struct HomeScreenBenchSetup
{
    QTemporaryDir home;

    HomeScreenBenchSetup()
    {
        benchUseAppHome(home);
        OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
        for (int i = 0; i < 20000; ++i) {
            Document *document = Document::insertNewObjectInContext(context);
            document->setFileID(QStringLiteral("doc-%1").arg(i));
            document->setFolderID(QStringLiteral("folder-%1").arg(i % 200));
            document->setFileName(QStringLiteral("Manual %1.pdf").arg(i));
            document->setNeedsUpdate(i % 7 == 0);
        }
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-100);
        for (int i = 0; i < 2000; ++i) {
            Message *message = Message::insertMessageIntoContext(context);
            message->setType(i % 10 == 0 ? 0 : 1);
            message->setTitle(QStringLiteral("Status %1").arg(i));
            message->setText(QStringLiteral("U3RhdHVzIG1lc3NhZ2UgYm9keQ=="));
            message->setTimestamp(start.addSecs(qint64(i) * 600));
            message->setIsNew(i % 2 == 0);
        }
        context->save();
    }
};

HomeScreenBenchSetup &homeScreenBenchSetup()
{
    static HomeScreenBenchSetup setup;
    return setup;
}

// The stand-in: the home screen's frame with nothing embedded.
std::unique_ptr<QWidget> homeScreenBenchPlaceholder()
{
    auto window = std::make_unique<QWidget>();
    auto *logo = new QLabel(QStringLiteral("Orvanta"), window.get());
    logo->setGeometry(16, 8, 150, 44);
    auto *clock = new QLabel(QStringLiteral("12:00 UTC"), window.get());
    clock->setGeometry(182, 18, 80, 24);
    for (int i = 0; i < 5; ++i) {
        auto *button = new QToolButton(window.get());
        button->setGeometry(1100 + i * 52, 8, 44, 44);
    }
    const QRect panels[] = {{16, 62, 333, 184}, {16, 256, 333, 61}, {16, 327, 333, 119}, {365, 62, 985, 920}};
    for (const QRect &rect : panels) {
        auto *panel = new OVRoundedView(window.get());
        panel->setGeometry(rect);
    }
    auto *favorites = new QWidget(window.get());
    favorites->setGeometry(16, 456, 333, 526);
    auto *version = new QLineEdit(QStringLiteral("910"), window.get());
    version->setGeometry(16, 996, 80, 22);
    return window;
}

void BM_HomeTabToFirstPaint(benchmark::State &state)
{
    homeScreenBenchSetup();
    for (auto _ : state) {
        OVFirstPaintGate::awaitFirstPaint();
        auto navigation = std::make_unique<OVHomeNavigationController>(new OVHomeViewController);
        navigation->resize(1366, 1024);
        navigation->show();
        benchmark::DoNotOptimize(navigation->grab());
        state.PauseTiming();
        // The news page is made after the paint, outside the measured part.
        OVFirstPaintGate::firstPaintDone();
        QApplication::processEvents();
        navigation.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HomeTabToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);

void BM_PlaceholderPanelsToFirstPaint(benchmark::State &state)
{
    homeScreenBenchSetup();
    for (auto _ : state) {
        std::unique_ptr<QWidget> window = homeScreenBenchPlaceholder();
        window->resize(1366, 1024);
        window->show();
        benchmark::DoNotOptimize(window->grab());
        state.PauseTiming();
        window.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlaceholderPanelsToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);

}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The news page made after each paint runs the web engine, offscreen and without a sandbox.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // As the app starts: no shared context from the start; the on-demand module makes it when the
    // web engine loads.
    QApplication app(argc, argv);
    return benchRunSpecified(argc, argv);
}
