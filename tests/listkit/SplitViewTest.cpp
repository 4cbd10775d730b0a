// The two-pane screen: pane width, dragging, panes and bar items.
#include "ListKitFixtures.h"

#include "ui/OVBrightnessPopUpViewController.h"
#include "ui/OVPopoverContentViewController.h"

#include <QAction>
#include <QToolBar>

using namespace ListKit;

namespace {

// Checks how the two-pane screen sizes its contents pane and swaps what the panes show, on a fresh
// 1024 by 700 window for each test. Two widths matter throughout: contentsWidth is the width asked
// for, after clamping, while contentsViewWidthConstraint is the one the layout currently applies.
// They agree in normal use and part when the contents are hidden or the window is narrow. Changes
// of visibility and window shape are waited for; width changes and drags are checked at once.
class SplitViewTest : public ListKitTest
{
protected:
    void SetUp() override
    {
        ListKitTest::SetUp();
        split = std::make_unique<TabletSplitViewController>();
        split->resize(1024, 700);
        split->show();
    }
    void TearDown() override
    {
        // The window goes before the base fixture takes down what it set up.
        split.reset();
        ListKitTest::TearDown();
    }
    // The panes' common parent, which receives the simulated drags; their points are in its
    // coordinates.
    QWidget *body() const { return split->contentsView()->parentWidget(); }
    std::unique_ptr<TabletSplitViewController> split;
};

TEST_F(SplitViewTest, WidthIsClampedToTheScreen)
{
    EXPECT_EQ(split->contentsWidth(), 220);
    // The limits are 40 and the window's width less 40, 1024 - 40 = 984, so 985 becomes 984 and -5
    // becomes 40. The case of 300 stays last because the geometry checks after the loop rely on
    // it.
    const QList<QPair<qint64, qint64>> cases = {{10, 40}, {5000, 984}, {40, 40}, {41, 41}, {985, 984}, {-5, 40}, {300, 300}};
    for (const auto &[asked, stored] : cases) {
        split->setContentsWidth(asked);
        EXPECT_EQ(split->contentsWidth(), stored) << asked;
        EXPECT_EQ(split->contentsViewWidthConstraint(), stored) << asked;
    }
    EXPECT_EQ(split->contentsView()->width(), 300);
    EXPECT_EQ(split->detailsView()->x(), 300);
}

TEST_F(SplitViewTest, DraggingResizesOnlyFromThePane)
{
    // A drag that starts right of the pane leaves it alone.
    drag(body(), QPoint(600, 200), QPoint(700, 200));
    // A value of -1 means that no drag of the pane is in progress.
    EXPECT_EQ(split->contentsStartWidth(), -1);
    EXPECT_EQ(split->contentsWidth(), 220);
    // One that starts on the pane's edge widens it by the distance moved, within the clamp.
    QWidget *divider = split->dividerView();
    ASSERT_TRUE(divider->isVisible());
    // QRect::right() is the last column inside, so a divider ending at 219 lies within the 220
    // wide pane.
    EXPECT_EQ(divider->geometry().right(), 219);
    // Moves 80 to the right: 220 + 80 = 300. The next drags ask for 2300 and -4016 and stop at 984
    // and 40.
    drag(body(), QPoint(216, 100), QPoint(296, 100));
    EXPECT_EQ(split->contentsWidth(), 300);
    drag(body(), QPoint(296, 100), QPoint(296 + 2000, 100));
    EXPECT_EQ(split->contentsWidth(), 984);
    drag(body(), QPoint(980, 100), QPoint(980 - 5000, 100));
    EXPECT_EQ(split->contentsWidth(), 40);
}

TEST_F(SplitViewTest, PanesFillTheirContainers)
{
    auto *contents = new QWidget;
    auto *details = new QWidget;
    split->configureSplitViewControllerWithContentsViewController(contents, details);
    QApplication::processEvents();
    EXPECT_EQ(contents->parentWidget(), split->contentsView());
    // The contents leave the pane's last pixel column free, while the details fill their pane
    // completely.
    EXPECT_EQ(contents->geometry(), QRect(0, 0, split->contentsView()->width() - 1, split->contentsView()->height()));
    EXPECT_EQ(details->geometry(), split->detailsView()->rect());

    auto *other = new QWidget;
    split->showDetailsViewController(other);
    EXPECT_EQ(split->detailsViewController(), other);
    EXPECT_EQ(details->parentWidget(), nullptr);
    // The replaced screen was released without a parent, so nothing else deletes it.
    delete details;
}

TEST_F(SplitViewTest, HidingShowingAndNarrowWindows)
{
    split->setIsContentsVisible(false);
    EXPECT_TRUE(waitFor([&]() { return split->contentsViewWidthConstraint() == 0; }));
    EXPECT_FALSE(split->contentsView()->isVisible());
    split->setIsContentsVisible(true);
    EXPECT_TRUE(waitFor([&]() { return split->contentsViewWidthConstraint() == 220; }));

    // Back from a narrow, tall window the pane has the default width, not the user's.
    split->setContentsWidth(400);
    split->resize(420, 700);
    EXPECT_TRUE(waitFor([&]() { return split->contentsViewWidthConstraint() == split->contentsView()->parentWidget()->width(); }));
    split->resize(1024, 700);
    EXPECT_TRUE(waitFor([&]() { return split->contentsViewWidthConstraint() == 220; }));
    // The wish for 400 is still remembered, although 220 is applied.
    EXPECT_EQ(split->contentsWidth(), 400);
}

TEST_F(SplitViewTest, BarItemsAndTheBrightnessPopover)
{
    QList<QAction *> items = split->navigationBar()->actions();
    EXPECT_TRUE(items.contains(split->brightnessButton()));
    EXPECT_TRUE(items.contains(split->favoritesButton()));
    EXPECT_FALSE(items.contains(split->helpButton()));
    OVPreferences::sharedInstance()->setBool(true, QStringLiteral("displayHelpInEveryModule"));
    // The preference shows in the bar once the toolbar has been configured again.
    split->configureToolbar();
    EXPECT_TRUE(split->navigationBar()->actions().contains(split->helpButton()));

    click(split->widgetForBarButtonItem(split->brightnessButton()));
    auto *popover = qobject_cast<OVBrightnessPopUpViewController *>(split->displayedPopoverController());
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isVisible());
    split->dismissPopover();
    EXPECT_EQ(split->displayedPopoverController(), nullptr);
}

}
