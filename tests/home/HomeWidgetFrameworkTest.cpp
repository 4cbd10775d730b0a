/*
 * Tests the widget table and the strip that pages widgets, using a widget whose calculation the
 * test controls. Requests go in through reloadTableData() or by showing the widget, and the tests
 * then count calculations and read the rows, cells and colours that result. For the strip, modules
 * must be added before showStrip() is called; drags and taps are then sent as mouse events and the
 * outcome is read from the scroll offset, the page control and the presented sheet. Deferred
 * reloads depend on the fixture's clock, so they are driven with moveClock() and not by sleeping.
 */
#include "HomeWidgetFixture.h"

#include "home/screens/OVNewContentView.h"
#include "home/screens/OVWidgetManagerViewController.h"
#include "ui/OVActivityIndicator.h"
#include "ui/OVNavigationController.h"
#include "ui/OVPageControl.h"
#include "ui/OVWidgetCell.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QThread>
#include <QToolButton>
#include <thread>

namespace {

// A widget whose calculation the test completes: it records each call and the thread it came on.
class ScriptedWidget : public OVWidgetTableViewController
{
public:
    // The sort ID decides the widget's place in the strip; tests that show a widget alone leave it
    // at 0.
    explicit ScriptedWidget(qint64 sort = 0) { setSortID(sort); }
    int calculations = 0;
    bool calledOffMain = false;
    bool completeAtOnce = true;
    QList<OVWidgetRow> rows{OVWidgetRow(QStringLiteral("1"), QStringLiteral("row"))};
    // Holds the completion while completeAtOnce is false. The widget counts as reloading until the
    // test calls it, and that may be done from another thread.
    RowsCompletion pending;

    void calculateWidgetRowsWithCompletion(RowsCompletion completion) override
    {
        ++calculations;
        // Once set, the flag stays set, so a single call on a wrong thread is still visible at the
        // end of a test.
        calledOffMain = calledOffMain || QThread::currentThread() != qApp->thread();
        if (completeAtOnce)
            completion(rows);
        else
            pending = std::move(completion);
    }
};

class HomeWidgetFramework : public HomeWidgetFixture
{
protected:
    // A module offering the widget; the test owns both.
    ScriptedWidget *addModule(qint64 sort, bool enabled = true)
    {
        auto module = std::make_unique<OVModule>();
        module->setIsEnabled(enabled);
        auto widget = std::make_unique<ScriptedWidget>(sort);
        // The module gets a plain pointer; the widgets vector holds the ownership and has to
        // outlive the strip that shows the widget.
        module->setWidgetViewController(widget.get());
        ScriptedWidget *raw = widget.get();
        widgets.push_back(std::move(widget));
        modules.push_back(std::move(module));
        return raw;
    }
    void TearDown() override
    {
        // The strip is destroyed first, while the widgets it shows still exist. The base class
        // then clears the modules.
        manager.reset();
        widgets.clear();
        HomeWidgetFixture::TearDown();
    }
    OVWidgetManagerViewController *showStrip(int width = 300, int height = 200)
    {
        manager = std::make_unique<OVWidgetManagerViewController>();
        manager->resize(width, height);
        manager->show();
        // Gives the strip's layout and the widgets' first calculations a turn of the event loop
        // before the test looks at them.
        TestWait::processEventsFor(30);
        return manager.get();
    }
    // Drags the content by dx pixels: a positive dx moves the pointer left and so leads to the
    // next page. With a viewport 300 wide, drag(150) starts at x = 150 + 75 + 10 = 235 and ends at
    // 85, both inside the viewport.
    void drag(int dx)
    {
        QWidget *viewport = manager->scrollView()->viewport();
        const QPoint start(viewport->width() / 2 + std::max(dx, 0) / 2 + 10, viewport->height() / 2);
        const QPoint end = start - QPoint(dx, 0);
        auto send = [&](QEvent::Type type, const QPoint &at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, QPointF(at), QPointF(viewport->mapToGlobal(at)), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(viewport, &event);
        };
        send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        // A stop halfway makes this a movement in steps, as a pointer gives it, and not one jump
        // from press to release.
        send(QEvent::MouseMove, (start + end) / 2, Qt::LeftButton);
        send(QEvent::MouseMove, end, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, end, Qt::NoButton);
    }
    // Waits instead of comparing at once, since the strip may still be scrolling to its page after
    // the release.
    bool settlesAt(int offset) { return TestWait::until([&] { return manager->contentOffset() == offset; }); }

    std::vector<std::unique_ptr<ScriptedWidget>> widgets;
    std::unique_ptr<OVWidgetManagerViewController> manager;
};

TEST_F(HomeWidgetFramework, RequestsDuringACalculationFoldIntoOneMoreASecondAfterTheLast)
{
    ScriptedWidget widget;
    widget.completeAtOnce = false;
    widget.show();
    ASSERT_TRUE(TestWait::until([&] { return widget.calculations == 1; })) << "the appearance calculates";
    // The requests come at 0, 300 and 600 ms, and the clock stands at 900 when the loop ends. The
    // first calculation is still pending throughout, so none of them may start another.
    for (int i = 0; i < 3; ++i) {
        widget.reloadTableData();
        moveClock(300);
    }
    TestWait::processEventsFor(30);
    EXPECT_TRUE(widget.isReloadDeferred());
    // The calculation ends on a worker; the rows arrive on the main thread.
    std::thread([&] { widget.pending(widget.rows); }).join();
    ASSERT_TRUE(TestWait::until([&] { return !widget.isReloadingTable(); }));
    EXPECT_EQ(rowTexts(widget.widgetRows()), QStringList{"1|row"});
    // The deferred calculation has no one to complete it by hand, so it completes itself.
    widget.completeAtOnce = true;
    // The last request came at 600, so the next calculation is due at 1600. This step of 699
    // brings the clock from 900 to 1599, one millisecond short.
    moveClock(1000 - 300 - 1);
    TestWait::processEventsFor(50);
    EXPECT_EQ(widget.calculations, 1) << "not before a second after the last request";
    moveClock(1);
    ASSERT_TRUE(TestWait::until([&] { return widget.calculations == 2; }));
    // Five more seconds would bring out a second deferred calculation if the three requests had
    // not been folded.
    moveClock(5000);
    TestWait::processEventsFor(50);
    EXPECT_EQ(widget.calculations, 2) << "the burst gave exactly one more";
    EXPECT_FALSE(widget.calledOffMain);
}

TEST_F(HomeWidgetFramework, RequestsFromWorkersAreSafeAndOffWindowNothingIsCalculated)
{
    ScriptedWidget hidden;
    // This widget was never shown, so the request must neither calculate nor leave it marked as
    // reloading.
    hidden.reloadTableData();
    TestWait::processEventsFor(50);
    EXPECT_EQ(hidden.calculations, 0);
    EXPECT_FALSE(hidden.isReloadingTable()) << "an off-window widget stays idle";

    ScriptedWidget widget;
    widget.show();
    ASSERT_TRUE(TestWait::until([&] { return widget.calculations == 1 && !widget.isReloadingTable(); }));
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < 50; ++i)
                widget.reloadTableData();
        });
    // The main thread blocks in join() and turns no events meanwhile, so whatever the workers
    // queued for it is handled only afterwards.
    for (std::thread &worker : workers)
        worker.join();
    TestWait::processEventsFor(50);
    // Two seconds exceed the one second delay, so a reload deferred by the burst falls due.
    moveClock(2000);
    ASSERT_TRUE(TestWait::until([&] { return !widget.isReloadingTable() && !widget.isReloadDeferred(); }));
    EXPECT_FALSE(widget.calledOffMain) << "every calculation started on the main thread";
    // A range and not an exact count: one calculation for the appearance, at least one for the
    // burst, and far fewer than the 200 requests of four workers with 50 each.
    EXPECT_GE(widget.calculations, 2);
    EXPECT_LT(widget.calculations, 20) << "two hundred requests folded";
}

TEST_F(HomeWidgetFramework, CellsShowRowColourAndSpinnerAndAThemeSwitchOnlyRecolours)
{
    ScriptedWidget widget;
    OVWidgetRow coloured(QStringLiteral("7"), QStringLiteral("coloured"));
    // A colour given to the row itself takes precedence over the theme's text colour, and the
    // checks below expect it to survive the switch to night.
    coloured.setTextColor(QColor(200, 10, 10));
    OVWidgetRow spinning(QStringLiteral("3"), QStringLiteral("spinning"));
    spinning.setActivityIndicatorVisible(true);
    widget.rows = {coloured, spinning, OVWidgetRow(QStringLiteral("0"), QStringLiteral("plain"))};
    ASSERT_TRUE(showAndWaitForRows(&widget));
    ASSERT_EQ(widget.tableView()->rowCount(), 3);
    OVWidgetCell *first = widget.cellForRow(0);
    EXPECT_EQ(first->promtpLabel()->palette().color(QPalette::WindowText), QColor(200, 10, 10));
    EXPECT_EQ(first->numberTextField()->palette().color(QPalette::Text), QColor(200, 10, 10));
    // Without a spinner the indicator takes no width; the spinning row below reserves 20 pixels
    // and a gap of 8.
    EXPECT_EQ(first->activityIndicatorWidth(), 0);
    OVWidgetCell *second = widget.cellForRow(1);
    EXPECT_EQ(second->activityIndicatorWidth(), 20);
    EXPECT_EQ(second->spaceToActivityIndicator(), 8);
    EXPECT_TRUE(second->activityIndicatorView()->isAnimating());
    EXPECT_EQ(second->numberTextField()->font().pointSize(), 14);
    const QColor dayText = OVThemeManager::sharedThemeManager()->currentTheme()->colorForName("textColor");
    EXPECT_EQ(widget.cellForRow(2)->promtpLabel()->palette().color(QPalette::WindowText), dayText);

    // Taken just before the switch, so that only calculations caused by the theme change would
    // make a difference.
    const int before = widget.calculations;
    switchTheme(true);
    const OVUITheme *night = OVThemeManager::sharedThemeManager()->currentTheme();
    EXPECT_EQ(widget.calculations, before) << "a theme switch recolours only";
    EXPECT_EQ(widget.palette().color(QPalette::Window), night->colorForName("newsTickerBackgroundColor"));
    EXPECT_EQ(widget.cellForRow(2)->promtpLabel()->palette().color(QPalette::WindowText), night->colorForName("textColor"));
    EXPECT_EQ(widget.cellForRow(0)->promtpLabel()->palette().color(QPalette::WindowText), QColor(200, 10, 10));
    switchTheme(false);
}

TEST_F(HomeWidgetFramework, TheStripOrdersEnabledWidgetsAndPagesThem)
{
    ScriptedWidget *third = addModule(3);
    ScriptedWidget *first = addModule(1);
    // The disabled module has the lowest sort ID, so it would come first if the strip did not
    // leave it out.
    addModule(0, false);
    ScriptedWidget *second = addModule(2);
    showStrip(300, 200);
    const QList<OVWidgetViewController *> shown = manager->widgetControllers();
    ASSERT_EQ(shown, (QList<OVWidgetViewController *>{first, second, third}));
    EXPECT_EQ(manager->pageControl()->numberOfPages(), 3);
    // The strip makes itself the widget's delegate; that is the way by which a widget asks to be
    // brought to front further down.
    EXPECT_EQ(first->delegate(), manager.get());
    // The pages stand above the dots' own strip, so that the dots cover no row.
    const int dots = manager->pageControl()->sizeHint().height();
    EXPECT_TRUE(manager->pageControl()->isVisibleTo(manager.get()));
    // The page on show is the marked dot: the theme's bright progress colour, the others its dim track.
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    theme->customizePageControl(manager->pageControl());
    EXPECT_EQ(manager->pageControl()->currentPageIndicatorTintColor(), theme->colorForName("progressViewProgressColor"));
    EXPECT_EQ(manager->pageControl()->pageIndicatorTintColor(), theme->colorForName("progressViewTrackColor"));
    // Three pages of 300 make a width of 900, and the height is what remains above the dots.
    EXPECT_EQ(manager->contentSize(), QSize(900, 200 - dots));
    EXPECT_EQ(second->geometry(), QRect(300, 0, 300, 200 - dots));

    // The page switches once half of the next page is in view.
    drag(149);
    // 149 of 300 pixels is just under half a page, so the strip returns to offset 0. The next
    // drag, of 150, is exactly half and moves on to page 1.
    ASSERT_TRUE(settlesAt(0));
    EXPECT_EQ(manager->pageControl()->currentPage(), 0);
    drag(150);
    ASSERT_TRUE(settlesAt(300));
    EXPECT_EQ(manager->pageControl()->currentPage(), 1);
    EXPECT_EQ(manager->presentedSheet(), nullptr) << "a drag is no tap";

    // A resize keeps the page, each widget filling one page of the new size.
    manager->resize(400, 180);
    TestWait::processEventsFor(30);
    // Page 1 now begins at 400, one new page width. Keeping the old offset of 300 would leave the
    // strip between two pages.
    EXPECT_EQ(manager->contentOffset(), 400);
    EXPECT_EQ(second->geometry(), QRect(400, 0, 400, 180 - dots));

    // Collapsed to one row, the panel has no room for the dots: the row keeps the whole height.
    manager->resize(400, 40);
    TestWait::processEventsFor(30);
    EXPECT_FALSE(manager->pageControl()->isVisibleTo(manager.get()));
    EXPECT_EQ(second->geometry(), QRect(400, 0, 400, 40));

    // The news ticker's toggle narrows the panel to nothing: no page is worked out from it.
    manager->resize(0, 180);
    TestWait::processEventsFor(30);
    drag(40);
    // With a width of 0 an offset says nothing about the page, so the drag must leave page 1 as it
    // was.
    EXPECT_EQ(manager->pageControl()->currentPage(), 1);
    manager->resize(300, 200);
    TestWait::processEventsFor(30);

    // A widget asks to be shown: the strip scrolls to it, animated.
    third->delegate()->bringToFront(third);
    // The third widget is page 2, at 2 × 300 = 600.
    ASSERT_TRUE(settlesAt(600));
    EXPECT_EQ(manager->pageControl()->currentPage(), 2);
}

TEST_F(HomeWidgetFramework, AnEmptyStripHasNoPages)
{
    showStrip();
    EXPECT_TRUE(manager->widgetControllers().isEmpty());
    EXPECT_EQ(manager->pageControl()->numberOfPages(), 0);
    // No pages times any page width gives a width of 0, so there is nothing to scroll.
    EXPECT_EQ(manager->contentSize().width(), 0);
}

TEST_F(HomeWidgetFramework, ATapOnARowOpensTheSheetAndItsCloseButtonAsksTheStripToDismissIt)
{
    ScriptedWidget *widget = addModule(1);
    showStrip(400, 240);
    // The cell exists only after the first rows have been applied, so its label cannot be used
    // before.
    ASSERT_TRUE(TestWait::until([&] { return widget->cellForRow(0) != nullptr; }));
    QLabel *caption = widget->cellForRow(0)->promtpLabel();
    const QPoint at = caption->rect().center();
    // Press and release go to the label at one and the same point, with no movement between them,
    // which tells a tap from a drag. They are sent to the label inside the cell, so the tap has to
    // work from there too.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(caption->mapToGlobal(at)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(caption, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(caption->mapToGlobal(at)), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(caption, &release);
    ASSERT_NE(manager->presentedSheet(), nullptr);
    // The pointer becomes null when the dialog is destroyed, and the last check uses this to see
    // that the sheet is really gone and not merely hidden.
    QPointer<QDialog> sheet = manager->presentedSheet();
    EXPECT_TRUE(TestWait::until([&] { return sheet->isVisible(); }));
    auto *view = qobject_cast<OVNewContentView *>(manager->presentedViewController()->rootViewController());
    ASSERT_NE(view, nullptr);
    view->closeButton()->click();
    EXPECT_TRUE(TestWait::until([&] { return !sheet; })) << "the strip dismissed the sheet";
}

} // namespace
