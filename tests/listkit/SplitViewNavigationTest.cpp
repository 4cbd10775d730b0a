// The navigation stacks around and inside the two-pane screen, its title view and its swipes.
#include "ListKitFixtures.h"

#include "ui/OVCustomContentsViewControllerProtocol.h"
#include "ui/OVCustomSplitViewNavigationController.h"
#include "ui/OVNavigationController.h"

#include <QToolBar>
#include <QWheelEvent>

using namespace ListKit;

namespace {

class SplitViewNavigationTest : public ListKitTest
{
};

// A contents screen that reaches the two-pane screen only through what it was handed.
struct ContentsScreen : QWidget, OVCustomContentsViewControllerProtocol
{
    OVCustomSplitViewControllerProtocol *splitView = nullptr;
    OVCustomSplitViewControllerProtocol *splitViewControllerDelegate() const override { return splitView; }
    void setSplitViewControllerDelegate(OVCustomSplitViewControllerProtocol *delegate) override { splitView = delegate; }
};

// A two-finger horizontal swipe over the widget, as a touchpad reports it. (The system's own
// events go on up from a pane that does not scroll sideways; events sent in a test do not, so
// they go to the panes' common parent.)
void swipe(QWidget *widget, int deltaX, qint64 timestamp)
{
    for (int step = 0; step < 3; ++step) {
        QWheelEvent event(QPointF(widget->rect().center()), QPointF(widget->mapToGlobal(widget->rect().center())), QPoint(deltaX, 0),
                          QPoint(deltaX, 0), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        event.setTimestamp(ulong(timestamp + step * 16));
        QApplication::sendEvent(widget, &event);
    }
}

TEST_F(SplitViewNavigationTest, APaneStackHandsTheSplitViewToItsRootScreen)
{
    auto *contents = new ContentsScreen;
    auto *stack = new OVCustomSplitViewNavigationController(contents);
    contents->setWindowTitle(QStringLiteral("Folders"));
    TabletSplitViewController split(stack, new QWidget);
    split.resize(1024, 700);
    split.show();
    ASSERT_EQ(stack->splitViewControllerDelegate(), &split);
    ASSERT_EQ(contents->splitView, &split);

    // The root screen works the two-pane screen through what it was handed.
    contents->splitView->setTitle(QStringLiteral("Documentation"));
    EXPECT_EQ(split.title(), QStringLiteral("Documentation"));
    EXPECT_EQ(contents->splitView->defaultContentsWidth(), 220);

    // The pane's bar follows the theme.
    themes()->nextTheme();
    QApplication::processEvents();
    EXPECT_EQ(stack->navigationBar()->grab().toImage().pixelColor(4, 4),
              themes()->currentTheme()->colorForName(QStringLiteral("navigationbarColor")));

    contents->splitView->setIsContentsVisible(false);
    EXPECT_TRUE(waitFor([&]() { return split.contentsViewWidthConstraint() == 0; }));
    EXPECT_FALSE(contents->splitView->isContentsVisible());
}

TEST_F(SplitViewNavigationTest, TheTabsStackShowsNoSecondBarAboveTheSplitView)
{
    auto *split = new TabletSplitViewController;
    OVNavigationController tab(split);
    tab.resize(1024, 760);
    tab.show();
    QApplication::processEvents();
    EXPECT_EQ(split->splitViewNavigationController(), &tab);
    EXPECT_TRUE(tab.isNavigationBarHidden());
    EXPECT_TRUE(split->navigationBar()->isVisible());

    TabletSplitViewController alone;
    EXPECT_EQ(alone.splitViewNavigationController(), nullptr);
}

TEST_F(SplitViewNavigationTest, ATitleViewStandsInTheTitlesPlace)
{
    TabletSplitViewController split;
    split.setTitle(QStringLiteral("Briefings"));
    split.resize(1024, 700);
    split.show();
    auto *segments = new QLabel(QStringLiteral("Today | Tomorrow"));
    split.setTitleView(segments);
    QApplication::processEvents();
    EXPECT_EQ(split.titleView(), segments);
    EXPECT_TRUE(segments->isVisible());
    EXPECT_FALSE(split.navigationBar()->findChild<QLabel *>(QStringLiteral("titleLabel"))->isVisible());
    split.setTitleView(nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(split.navigationBar()->findChild<QLabel *>(QStringLiteral("titleLabel"))->isVisible());
}

TEST_F(SplitViewNavigationTest, HorizontalSwipesHideAndShowTheContents)
{
    TabletSplitViewController split(new QWidget, new QWidget);
    split.resize(1024, 700);
    split.show();
    QApplication::processEvents();
    QWidget *details = split.detailsView()->parentWidget();

    swipe(details, -60, 1000);
    EXPECT_TRUE(waitFor([&]() { return split.contentsViewWidthConstraint() == 0; }));
    EXPECT_FALSE(split.isContentsVisible());
    // One swipe acts once, however long it goes on.
    swipe(details, 60, 1100);
    swipe(details, 60, 1150);
    EXPECT_TRUE(waitFor([&]() { return split.contentsViewWidthConstraint() == 220; }));
    EXPECT_TRUE(split.isContentsVisible());
    // A swipe too short to count changes nothing; nor does any swipe while the contents action
    // is off.
    swipe(details, -30, 3000);
    QApplication::processEvents();
    EXPECT_TRUE(split.isContentsVisible());
    split.setIsContentsActionEnabled(false);
    swipe(details, -90, 5000);
    EXPECT_TRUE(split.isContentsVisible());
}

}
