// A tap on a reader bar item until its popover with 100 rows is painted: the item's button is
// clicked in the reader's navigation bar, the item closes what is open and presents its screen
// in the reader's popover card, and the card is painted; against a bare QFrame popup holding a
// QListWidget of the same 100 rows, shown below a button and painted, in the same run.
// Ratio: BM_BarItemTapToPaintedPopover over BM_BareFramePopupWithList.
#include "pdf/PVDocument.h"
#include "pdfreader/Controller/PVPopoverController.h"
#include "pdfreader/Controller/PVReaderPresentation.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/PVBarButtonItem.h"
#include "support/BenchAppHome.h"
#include "ui/OVNavigationController.h"
#include "ui/OVPopoverContentViewController.h"
#include "ui/OVThemeManager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QFrame>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

namespace {

// Compares opening a popover through the reader's own bar item with opening a plain Qt popup that
// has the same rows. The reader side builds a navigation controller, a reader on a small generated
// PDF and one bar item, then clicks that item's button in each round. The item creates a fresh
// screen and presents it, and the benchmark paints the popover card found through the reader. Both
// sides paint through the same helper and close their popup while the clock is stopped, so each
// round starts with nothing open.
constexpr int kBarPopoverRows = 100;

QStringList barPopoverRows()
{
    QStringList rows;
    for (int i = 0; i < kBarPopoverRows; ++i)
        rows << QStringLiteral("Chapter %1 Normal procedures").arg(i + 1);
    return rows;
}

// Renders straight into an image, so painting is finished on return and does not wait for a paint
// event. Allocating the image counts on both sides.
void barPopoverPaint(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    widget->render(&painter);
}

class BarPopoverScreen : public OVPopoverContentViewController
{
public:
    BarPopoverScreen()
    {
        // The list is created and filled here, in the constructor, so a tap pays for it each time
        // the item makes a new screen.
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *list = new QListWidget(this);
        list->addItems(barPopoverRows());
        layout->addWidget(list);
        setPreferredContentSize(QSize(320, 480));
    }
};

class BarPopoverItem : public PVBarButtonItem
{
public:
    // updateAppearance() runs in this constructor's body, where virtual calls reach this class;
    // during the base constructor actionName() would not resolve to the override below.
    explicit BarPopoverItem(PVViewController *reader) : PVBarButtonItem(reader, reader) { updateAppearance(); }
    QString actionName() const override { return QStringLiteral("Contents"); }
    QWidget *presentAnimated(bool, QWidget *sender) override
    {
        auto *screen = new BarPopoverScreen;
        QWidget *shown = presentModalOrInPopover(screen, sender);
        // The screen has no parent when it is created, so this connection arranges its end. It
        // uses deleteLater because the signal comes from the very object that is to go.
        QObject::connect(screen, &OVPopoverContentViewController::dismissed, screen, &QObject::deleteLater);
        return shown;
    }
};

QByteArray barPopoverPDF()
{
    QByteArray bytes;
    {
        // The inner block ends the painter, then the writer, then the buffer, before bytes is
        // returned. The PDF is complete only once painting has ended.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.drawText(200, 200, QStringLiteral("Normal procedures"));
    }
    return bytes;
}

void BM_BarItemTapToPaintedPopover(benchmark::State &state)
{
    auto *root = new QWidget;
    OVNavigationController navigation(root);
    navigation.resize(1024, 768);
    navigation.show();
    auto *reader = new PVViewController(std::shared_ptr<PVDocument>(PVDocument::documentWithData(barPopoverPDF())));
    navigation.pushViewController(reader, false);
    auto *item = new BarPopoverItem(reader);
    reader->setRightBarButtonItems({item});
    // Lets pending events run before the button is looked up. The cast gives null both for no
    // widget and for one that is not a button.
    QApplication::processEvents();
    auto *button = qobject_cast<QAbstractButton *>(navigation.widgetForBarButtonItem(item));
    if (!button) {
        state.SkipWithError("the bar has no button for the item");
        return;
    }
    for (auto _ : state) {
        // click() calls its handlers directly, so the popover can be checked on the next lines
        // without running the event loop.
        button->click();
        PVPopoverController *popover = reader->popoverController();
        if (!popover || !popover->isPopoverVisible()) {
            state.SkipWithError("no popover");
            return;
        }
        barPopoverPaint(popover);
        state.PauseTiming();
        // Closing is not timed, but it has to happen, so that the next click starts with no
        // popover open.
        PVBarButtonItem::dismissPopoverAnimated(false);
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBarPopoverRows);
}

void BM_BareFramePopupWithList(benchmark::State &state)
{
    QWidget window;
    window.resize(1024, 768);
    auto *button = new QToolButton(&window);
    button->setText(QStringLiteral("Contents"));
    button->setGeometry(900, 0, 100, 44);
    window.show();
    // Built once before the loop, so rounds here time only the widgets and not the making of the
    // strings.
    const QStringList rows = barPopoverRows();
    for (auto _ : state) {
        auto *popup = new QFrame(&window, Qt::Popup);
        auto *layout = new QVBoxLayout(popup);
        auto *list = new QListWidget(popup);
        list->addItems(rows);
        layout->addWidget(list);
        popup->resize(340, 520);
        // Centres the popup under the button: 170 is half its width of 340, so the left edge lies
        // at 50 - 170 = -120 from the button's. Change it together with the resize above.
        popup->move(button->mapToGlobal(QPoint(button->width() / 2 - 170, button->height())));
        popup->show();
        barPopoverPaint(popup);
        state.PauseTiming();
        // Takes the layout and the list with it. Otherwise the popups would pile up as children of
        // the window until the end.
        delete popup;
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBarPopoverRows);
}

}

// Wall-clock time decides how many rounds fill the one-second minimum, and it is also the basis of
// the rows per second.
BENCHMARK(BM_BarItemTapToPaintedPopover)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_BareFramePopupWithList)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

int main(int argc, char **argv)
{
    // Theme setup is passed as a callback because main itself has not created an application
    // object at this point.
    return benchRunWithWidgetsInAppHome(argc, argv, [] { OVThemeManager::sharedThemeManager()->configureThemes(); });
}
