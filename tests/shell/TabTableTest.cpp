#include "ShellTestHome.h"

#include "briefings/screens/OVBriefingListSplitViewController.h"
#include "shell/MainTabDefinition.h"
#include "shell/OVModulePlaceholderViewController.h"
#include "shell/OVTabBar.h"
#include "shell/OVTabBarController.h"
#include "shell/OVTabBarControllerDelegate.h"
#include "shell/OVTabBarItem.h"
#include "support/TestScreens.h"
#include "ui/OVNavigationController.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUTCTimeView.h"
#include "ui/OVUITheme.h"
#include "ui/UiEvents.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QImage>
#include <QPaintEvent>
#include <memory>

class TabTableTest : public ShellTestHome
{
};

TEST_F(TabTableTest, BuildsTheTenTabsInTableOrder)
{
    std::unique_ptr<OVTabBarController> controller(MainWindowViewControllerFactory::makeMainTabBarController());
    // The loop below indexes ten entries, so a wrong count has to stop the test here.
    ASSERT_EQ(controller->viewControllers().size(), 10);
    EXPECT_EQ(controller->selectedIndex(), 0);
    EXPECT_EQ(controller->restorationIdentifier(), QStringLiteral("TabBarController"));

    // Tags are not positions: the memo tab has tag 10 but sits at index 6, which pushes tag 7 to
    // index 7. A lookup that took tag minus one as the index would find the memo for tag 7.
    const QList<qint64> expectedTags = {1, 2, 3, 4, 5, 6, 10, 7, 8, 9};
    const QStringList expectedTitles = {"Home", "Briefings", "Documentation", "eForms", "ZED OdaZozoz",
                                        "Notices", "Crew memo", "Confirmation", "Transfer Area", "Web-Interface"};
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        // The items are there before any tab is built; building a tab hands it the same item.
        EXPECT_FALSE(controller->isTabBuilt(i));
        OVTabBarItem *item = OVTabBarItem::tabBarItemOf(controller->viewControllers().at(i));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->tag(), expectedTags.at(i));
        EXPECT_EQ(item->title(), expectedTitles.at(i));
        EXPECT_FALSE(item->image().isNull()) << "every tab ships its icon";
        EXPECT_EQ(controller->tabBar()->tabText(i), expectedTitles.at(i));

        auto *navigation = qobject_cast<OVNavigationController *>(controller->buildTab(i));
        ASSERT_NE(navigation, nullptr);
        EXPECT_TRUE(controller->isTabBuilt(i));
        EXPECT_EQ(controller->viewControllers().at(i), navigation);
        EXPECT_EQ(OVTabBarItem::tabBarItemOf(navigation), item);
        EXPECT_EQ(navigation->rootViewController()->windowTitle(), expectedTitles.at(i));
        EXPECT_EQ(controller->buildTab(i), navigation) << "a tab is built once";
    }
    // The items are recorded by tag, whatever their position.
    EXPECT_EQ(controller->memoTabBarItem()->tag(), 10);
    // Tag 7 is the case that tells the two lookups apart, since index 6 holds the memo.
    EXPECT_EQ(controller->confirmationTabBarItem()->tag(), 7);
    EXPECT_EQ(controller->allTabBarItems().size(), 10);
}

// Only the tab on show is built with the window; another is built when a person first taps it,
// keeping the badge its item got before.
TEST_F(TabTableTest, TheTabOnShowIsBuiltAndAnotherWhenFirstTapped)
{
    std::unique_ptr<OVTabBarController> controller(MainWindowViewControllerFactory::makeMainTabBarController());
    // Collects each tabBuilt signal in order. The connection is made before show(), because
    // showing the controller is what builds tab 0, and that signal would otherwise be missed.
    QList<QWidget *> built;
    QObject::connect(controller.get(), &OVTabBarController::tabBuilt, controller.get(),
                     [&built](QWidget *tab) { built.append(tab); });
    controller->resize(1180, 820);
    controller->show();
    ASSERT_EQ(built.size(), 1);
    EXPECT_EQ(built.first(), controller->viewControllers().at(0));
    for (int i = 1; i < 10; ++i)
        EXPECT_FALSE(controller->isTabBuilt(i)) << i;

    OVTabBar *bar = controller->tabBar();
    controller->eReportingTabBarItem()->setBadgeValue(QStringLiteral("4"));
    EXPECT_EQ(bar->badgeTextAt(3), QStringLiteral("4")) << "an unbuilt tab shows its badge";
    UiEvents::click(bar, bar->tabRect(3).center());
    EXPECT_EQ(controller->selectedIndex(), 3);
    ASSERT_EQ(built.size(), 2);
    // Read after the tap, since building replaces the widget that stood at index 3 before.
    auto *navigation = qobject_cast<OVNavigationController *>(controller->selectedViewController());
    ASSERT_NE(navigation, nullptr);
    EXPECT_EQ(built.last(), navigation);
    EXPECT_TRUE(navigation->isVisible());
    // The eForms module's own screen, titled after the view it shows.
    EXPECT_TRUE(navigation->rootViewController()->inherits("OVEFormsSplitViewController"));
    EXPECT_EQ(OVTabBarItem::tabBarItemOf(navigation), controller->eReportingTabBarItem());
    EXPECT_EQ(bar->badgeTextAt(3), QStringLiteral("4"));
    controller->eReportingTabBarItem()->setBadgeValue(QStringLiteral("5"));
    EXPECT_EQ(bar->badgeTextAt(3), QStringLiteral("5")) << "the built tab's item still reaches the bar";

    // Leaving for tab 0 and coming back must reuse the built controller, so the list stays at two:
    // the tab shown at start and eForms.
    UiEvents::click(bar, bar->tabRect(0).center());
    UiEvents::click(bar, bar->tabRect(3).center());
    EXPECT_EQ(built.size(), 2) << "a tab is built once";
    EXPECT_EQ(controller->selectedViewController(), navigation);
}

TEST_F(TabTableTest, ScreensServingSeveralModulesCarryTheirModule)
{
    // The first four kinds must hand their module's name to the screen maker; home and transfer
    // must hand over an empty one.
    const QList<QPair<MainTabKind, QString>> cases = {
        {MainTabKind::documentation, "DocumentationModule"},
        {MainTabKind::notices, "NoticesModule"},
        {MainTabKind::memo, "MemoModule"},
        {MainTabKind::confirmation, "ConfirmationModule"},
        {MainTabKind::home, ""},
        {MainTabKind::transfer, ""},
    };
    for (const auto &[kind, identifier] : cases) {
        SCOPED_TRACE(identifier.toStdString());
        // Starts with a value that no case expects. Were it empty, the home and transfer cases
        // would pass even if the maker never ran.
        QString seen = QStringLiteral("unset");
        // Replaces the maker of this one kind with a recorder, so the identifier is checked at the
        // point where it arrives, without building the real screen.
        MainWindowViewControllerFactory::setRootViewControllerMaker(kind, [&seen](const QString &restorationIdentifier) {
            seen = restorationIdentifier;
            return new QWidget;
        });
        for (const MainTabDefinition &definition : MainTabDefinition::allTabs()) {
            if (definition.kind != kind)
                continue;
            // Making the tab runs the recorder above. The same identifier has to end up on the
            // navigation controller as well, which the second expectation checks.
            std::unique_ptr<OVNavigationController> tab(MainWindowViewControllerFactory::makeTab(definition));
            EXPECT_EQ(seen, identifier);
            EXPECT_EQ(tab->restorationIdentifier(), identifier);
        }
    }
}

TEST_F(TabTableTest, EveryModuleTabHasItsOwnScreenAndTheBriefingsTabItsList)
{
    for (const MainTabDefinition &definition : MainTabDefinition::allTabs()) {
        // The root screen is made directly, without its navigation controller, so the test owns it
        // and deletes it at the end of each round.
        std::unique_ptr<QWidget> root(MainWindowViewControllerFactory::makeRootViewController(definition.kind));
        ASSERT_TRUE(root);
        EXPECT_FALSE(qobject_cast<OVModulePlaceholderViewController *>(root.get())) << definition.title.toStdString();
    }
    std::unique_ptr<QWidget> briefings(MainWindowViewControllerFactory::makeRootViewController(MainTabKind::briefings));
    EXPECT_TRUE(qobject_cast<OVBriefingListSplitViewController *>(briefings.get()));
}

TEST_F(TabTableTest, AMissingIconGivesAnItemWithoutImage)
{
    // A definition outside the table: its tag 42 is none of the ten, and its kind is a real one so
    // that a root screen can still be made. Only the icon lookup fails, and the item must still
    // exist and keep its tag.
    const MainTabDefinition definition{42, QStringLiteral("Nowhere"), QStringLiteral("no_such_icon_anywhere"),
                                       MainTabKind::home};
    std::unique_ptr<OVNavigationController> tab(MainWindowViewControllerFactory::makeTab(definition));
    OVTabBarItem *item = OVTabBarItem::tabBarItemOf(tab.get());
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->image().isNull());
    EXPECT_EQ(item->tag(), 42);
}

TEST_F(TabTableTest, ABadgeOnAnItemShowsOnItsTab)
{
    std::unique_ptr<OVTabBarController> controller(MainWindowViewControllerFactory::makeMainTabBarController());
    controller->resize(1180, 820);
    controller->show();
    OVTabBar *bar = controller->tabBar();
    EXPECT_TRUE(bar->badgeTextAt(1).isNull());

    controller->briefingTabBarItem()->setBadgeValue(QStringLiteral("3"));
    // isNull() before and after frames this value: a tab without a badge gives a null string, not
    // just an empty one, and clearing the item's badge must bring that back.
    EXPECT_EQ(bar->badgeTextAt(1), QStringLiteral("3"));
    // The bubble is painted: red pixels appear above the briefing tab's icon.
    const QImage image = bar->grab().toImage();
    const QRect tab = bar->tabRect(1);
    int red = 0;
    for (int y = tab.top(); y < tab.top() + 24; ++y)
        for (int x = tab.left(); x <= tab.right(); ++x) {
            // The rectangle is in logical pixels and the grabbed image in device pixels, hence the
            // scaling: at a ratio of 2, the point (10, 5) is read at (20, 10).
            const QColor pixel = image.pixelColor(x * image.devicePixelRatio(), y * image.devicePixelRatio());
            // Adds 1 for a clearly red pixel and 0 otherwise: (200, 40, 40) counts, (200, 120, 40)
            // does not because of its green.
            red += pixel.red() > 170 && pixel.green() < 90 && pixel.blue() < 90;
        }
    // Asks for more than 20 hits in the top 24 rows, so a few stray reddish pixels at an icon's
    // edge do not pass for a bubble.
    EXPECT_GT(red, 20);

    controller->briefingTabBarItem()->setBadgeValue(QString());
    EXPECT_TRUE(bar->badgeTextAt(1).isNull());
}

// The bar paints in the theme's colours and draws no focus: a window going inactive (a sheet
// opened over it) or the bar losing the focus leaves it as it looks, and paints it no second time.
TEST_F(TabTableTest, TheBarLooksTheSameInAnInactiveWindowAndWithoutTheFocus)
{
    std::unique_ptr<OVTabBarController> controller(MainWindowViewControllerFactory::makeMainTabBarController());
    controller->resize(1180, 820);
    controller->show();
    // Lets the paints queued by show() finish first, or they would be counted below as caused by
    // the deactivation.
    QCoreApplication::processEvents();
    OVTabBar *bar = controller->tabBar();
    bar->setFocus();
    QCoreApplication::processEvents();
    // The reference look, taken after the bar was given the focus and before the counting filter
    // goes in, as grab() itself sends the bar a paint event.
    const QImage active = bar->grab().toImage();

    class PaintCount : public QObject
    {
    public:
        int paints = 0;

    protected:
        bool eventFilter(QObject *, QEvent *event) override
        {
            // Counts and then returns false, so the event still reaches the bar and it behaves as
            // it would without the filter.
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } count;
    bar->installEventFilter(&count);
    QEvent deactivate(QEvent::WindowDeactivate);
    // Sent straight to the bar, so the result does not depend on a window system that may never
    // activate the test's window.
    QCoreApplication::sendEvent(bar, &deactivate);
    QFocusEvent focusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(bar, &focusOut);
    // A widget that calls update() only queues its repaint. Without this pass the count would be 0
    // even for a bar that does repaint.
    QCoreApplication::processEvents();
    EXPECT_EQ(count.paints, 0);
    bar->removeEventFilter(&count);

    EXPECT_EQ(bar->grab().toImage(), active);
}

TEST_F(TabTableTest, OrderedScreensFollowTheConfiguredModuleList)
{
    // Only three of the six entries name a known module: memo, home and transfer. The plain
    // string, the entry whose name is the number 7 and the unknown module are skipped without
    // ending the list, which leaves tags 10, 1, 8 in the order configured, not the table's order.
    OVPreferences::sharedInstance()->setAvailableModules(
        {QVariantMap{{"name", "moduleMemo"}}, QVariant(QStringLiteral("not a module entry")),
         QVariantMap{{"name", "moduleHome"}}, QVariantMap{{"name", 7}}, QVariantMap{{"name", "moduleUnknown"}},
         QVariantMap{{"name", "moduleTransfer"}}});
    std::unique_ptr<OVTabBarController> controller(MainWindowViewControllerFactory::makeMainTabBarController());
    QList<qint64> tags;
    for (QWidget *screen : controller->orderedViewControllers())
        tags.append(OVTabBarItem::tabBarItemOf(screen)->tag());
    EXPECT_EQ(tags, (QList<qint64>{10, 1, 8}));
}

namespace {
// A delegate that lets a tap change tabs but refuses one on the tab already selected, and
// remembers the last screen reported as selected.
class RefusingReselect : public OVTabBarControllerDelegate
{
public:
    bool tabBarControllerShouldSelectViewController(OVTabBarController *controller, QWidget *viewController) override
    {
        // Compares with the selection before the tap takes effect: going from tab 0 to tab 2 gives
        // true, tapping tab 2 again gives false.
        return controller->selectedViewController() != viewController;
    }
    void tabBarControllerDidSelectViewController(OVTabBarController *, QWidget *viewController) override
    {
        selected = viewController;
    }
    QWidget *selected = nullptr;
};
}

TEST_F(TabTableTest, TappingTabsSelectsThemAndReTappingKeepsTheStack)
{
    std::unique_ptr<OVTabBarController> controller(MainWindowViewControllerFactory::makeMainTabBarController());
    RefusingReselect delegate;
    controller->setDelegate(&delegate);
    controller->resize(1180, 820);
    controller->show();
    OVTabBar *bar = controller->tabBar();

    UiEvents::click(bar, bar->tabRect(2).center());
    EXPECT_EQ(controller->selectedIndex(), 2);
    EXPECT_EQ(delegate.selected, controller->viewControllers().at(2));

    auto *navigation = qobject_cast<OVNavigationController *>(controller->selectedViewController());
    // A second screen on the stack makes a re-tap visible: 2 means the stack was left alone, 1
    // means it went back to the root.
    navigation->pushViewController(new QWidget);
    ASSERT_EQ(navigation->viewControllers().size(), 2);
    UiEvents::click(bar, bar->tabRect(2).center());
    EXPECT_EQ(navigation->viewControllers().size(), 2) << "the delegate refuses the re-selection";

    // From here a re-tap meets no refusal. It also detaches the delegate, a local that is
    // destroyed before the controller.
    controller->setDelegate(nullptr);
    UiEvents::click(bar, bar->tabRect(2).center());
    EXPECT_EQ(navigation->viewControllers().size(), 1) << "without a delegate a re-tap goes back to the first screen";
}

// A tab's placeholder takes the theme that is current when it is first shown, and from then on
// follows every switch; one never shown costs nothing at start-up.
TEST_F(TabTableTest, APlaceholderTakesTheThemeOfItsFirstShowAndFollowsSwitchesAfter)
{
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    themes->switchToDefaultTheme();
    OVModulePlaceholderViewController placeholder(QStringLiteral("Briefings"), QStringLiteral("orvanta_icon_briefing_30px_09pt"));
    // Switched between construction and first show, so a placeholder that took its colours when
    // constructed would show the wrong background below.
    themes->nextTheme();
    const auto background = [](OVUITheme *theme) { return theme->colorForName(QStringLiteral("backgroundColor")); };
    // With equal backgrounds in both themes the comparisons below would prove nothing.
    ASSERT_NE(background(themes->dayTheme()), background(themes->nightTheme()));

    placeholder.resize(400, 300);
    placeholder.show();
    EXPECT_EQ(placeholder.palette().color(QPalette::Window), background(themes->currentTheme()));
    themes->nextTheme();
    EXPECT_EQ(placeholder.palette().color(QPalette::Window), background(themes->currentTheme()));
    // The palette alone does not show what is drawn, so a pixel near the corner, clear of the icon
    // and title, is checked as well.
    const QImage painted = placeholder.grab().toImage();
    EXPECT_EQ(painted.pixelColor(5, 5), background(themes->currentTheme()));
}

// The bar keeps the widths of its titles, measured once in its font: a new font or a renamed tab
// is measured again.
TEST_F(TabTableTest, TabWidthsFollowTheTitleAndTheFont)
{
    OVTabBar bar;
    bar.addTab(QStringLiteral("Documentation and a very long title besides"));
    bar.addTab(QStringLiteral("Home"));
    // Without this the tabs would stretch to fill the 2000 pixels, and their widths would not show
    // what each title needs.
    bar.setExpanding(false);
    bar.resize(2000, 100);
    // The bar is never shown here, so its style and font have to be applied by hand before widths
    // are read.
    bar.ensurePolished();
    const int narrow = bar.tabRect(1).width();
    const int wide = bar.tabRect(0).width();
    EXPECT_GT(wide, narrow);
    EXPECT_EQ(narrow, 96) << "short titles take the least width";

    bar.setStyleSheet(QStringLiteral("QTabBar { font-size: 60px; }"));
    bar.ensurePolished();
    EXPECT_GT(bar.tabRect(0).width(), wide) << "measured again in the new font";

    bar.setTabText(1, QStringLiteral("Home, renamed to a much longer title"));
    EXPECT_GT(bar.tabRect(1).width(), narrow);
}

// The window's first paint is its last until something changes: the tab on show is laid out and
// themed before it, and the stand-in it replaced leaves no area to paint again.
TEST_F(TabTableTest, TheFirstScreenIsPaintedOnceWithItsFinalLayout)
{
    std::unique_ptr<OVTabBarController> controller(MainWindowViewControllerFactory::makeMainTabBarController());
    controller->resize(1180, 820);
    controller->show();
    QWidget *first = controller->viewControllers().at(0);
    ASSERT_TRUE(first);
    // What is on show: widgets kept hidden (a panel's back face, a hidden bar) are laid out
    // when they first show, and paint nothing before.
    const auto onShow = [first] {
        QList<QPair<QWidget *, QRect>> shown;
        for (QWidget *child : first->findChildren<QWidget *>()) {
            // Asks whether the child would show if the screen does, so the answer leaves out
            // whatever lies above the screen.
            if (child->isVisibleTo(first))
                shown.append({child, child->geometry()});
        }
        return shown;
    };
    // Taken before any event is processed, so a layout pass that runs later moves something away
    // from these rectangles and is caught at the end.
    const QList<QPair<QWidget *, QRect>> placed = onShow();
    // The UTC clock turns its minute on its own: a repaint of only its area is no second layout.
    struct ScreenPaints : QObject
    {
        QWidget *screen = nullptr;
        int paints = 0;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (watched != screen || event->type() != QEvent::Paint)
                return false;
            // The cast relies on the type check just above; the rectangle bounds everything this
            // paint covers.
            const QRect painted = static_cast<QPaintEvent *>(event)->rect();
            for (OVUTCTimeView *clock : screen->findChildren<OVUTCTimeView *>()) {
                // Clock rectangles are mapped into the screen's coordinates, as the paint's are.
                // For a clock of 100 by 20 at (900, 10), a paint of (910, 12, 50, 10) is ignored,
                // while one reaching past the clock is counted.
                if (QRect(clock->mapTo(screen, QPoint()), clock->size()).contains(painted))
                    return false;
            }
            ++paints;
            return false;
        }
    } counter;
    counter.screen = first;
    first->installEventFilter(&counter);
    ASSERT_TRUE(TestWait::until([&counter] { return counter.paints > 0; }));
    // Waits on after the first paint, since a needless second one would come only with later
    // events.
    TestWait::processEventsFor(200);
    EXPECT_EQ(counter.paints, 1);
    const QList<QPair<QWidget *, QRect>> after = onShow();
    // The lists are compared index by index, so a widget that appeared or vanished has to stop the
    // test first.
    ASSERT_EQ(after.size(), placed.size());
    for (int index = 0; index < after.size(); ++index)
        EXPECT_EQ(after.at(index).second, placed.at(index).second)
            << "laid out again after the show: " << after.at(index).first->metaObject()->className() << " "
            << after.at(index).first->objectName().toStdString();
}

// At the narrowest window of the walk the ten tab titles are set smaller, not cut.
using TabBarTitles = ShellTestHome;
TEST_F(TabBarTitles, EveryTitleFitsItsTabAtEveryWindowWidth)
{
    // A fresh bar for each width, so no font size or measured width carries over from the one
    // before.
    for (const int width : {800, 1280, 2048}) {
        OVTabBar bar;
        bar.applyTheme();
        const QStringList titles = {"Home", "Briefing", "Documentation", "eForms", "ZED OdaZozoz",
                                    "Notices", "Crew memo", "Confirmation", "Transfer Area", "Web-Interface"};
        for (const QString &title : titles)
            bar.addTab(title);
        // Lets the tabs share out the bar's width, so the room for each title depends on the
        // window's width.
        bar.setExpanding(true);
        bar.resize(width, 64);
        bar.show();
        QCoreApplication::processEvents();
        // Eight pixels of each tab are kept free: a tab 80 pixels wide leaves 72 for its title,
        // measured in the font the bar reports for its titles at this width.
        for (int i = 0; i < bar.count(); ++i)
            EXPECT_LE(QFontMetrics(bar.titleFont()).horizontalAdvance(bar.tabText(i)), bar.tabRect(i).width() - 8)
                << width << " " << bar.tabText(i).toStdString();
    }
}
