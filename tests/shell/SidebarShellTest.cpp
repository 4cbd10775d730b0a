/*
 * Drives the tab view that can take the place of the classic tab bar, largely by clicking real
 * widgets and reading back what they list. The fixture stores the modules, starts a scene and
 * hands the test its tab view, so a stored arrangement has to be written before that call. Module
 * names turn into tab ids, and the tests follow these ids through the sidebar rows, the floating
 * bar, the tab manager's index and the saved customisation. Preferences, user defaults, registry
 * and tab manager are shared objects, so one step of a test sees what the step before it left
 * there.
 */
#include "ShellTestHome.h"

#include "appcore/OVModuleManager.h"
#include "appcore/OVOrvantaAppCore.h"
#include "appcore/OrvantaAppDelegate.h"
#include "module/OVModule.h"
#include "platform/application/OVApplication.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "shell/OVCustomTabGroupAction.h"
#include "shell/OVFloatingTabBar.h"
#include "shell/OVTabGroupActionViewController.h"
#include "shell/OVTabManager.h"
#include "shell/OVTabView.h"
#include "shell/OVTabViewCustomization.h"
#include "shell/OVViewControllerWrapper.h"
#include "shell/SceneDelegate.h"
#include "sync/OVSynchronizationManager.h"
#include "ui/OVConnectedCircleView.h"
#include "ui/OVNavigationController.h"
#include "ui/OVUIUtilities.h"
#include "ui/UiEvents.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QToolButton>
#include <memory>

namespace {

// The registry's class of a module is its name with "OV" in front of "module" capitalised.
QVariantMap module(const char *name, int enabled = 1)
{
    // mid(1) drops the leading "m" and "OVM" takes its place: "moduleHome" becomes "OVM" +
    // "oduleHome", which is "OVModuleHome". A name that does not start with "m" would lose its
    // first letter all the same.
    const QString className = QStringLiteral("OVM") + QString::fromLatin1(name).mid(1);
    return {{"class", className}, {"name", name}, {"title", name}, {"enabled", enabled}};
}

// Fills in id and title alone. Both matter to the customisation tests: the lists are compared by
// id, while the stored arrangement identifies a tab by a string that contains its title.
OVTab tab(const char *id, const char *title)
{
    OVTab descriptor;
    descriptor.id = QString::fromLatin1(id);
    descriptor.title = QString::fromLatin1(title);
    return descriptor;
}

QStringList ids(const QList<OVTab> &tabs)
{
    QStringList list;
    for (const OVTab &entry : tabs)
        list << entry.id;
    return list;
}

}

class SidebarShellTest : public ShellTestHome
{
protected:
    // Lets go of the scene at the point the base fixture chooses. Resetting an empty pointer does
    // nothing, so this also suits tests that start no scene or have dropped it themselves.
    void dropScreens() override { m_scene.reset(); }
    // Returns null when the window's central widget is no OVTabView, so callers assert on the
    // result before using it. With openSidebar the sidebar is opened by a click on its button, as
    // a person would do it; without it the view stays as it starts.
    OVTabView *startSidebarShell(bool allowsHidingTabs, bool openSidebar = true)
    {
        // The shell switch, the hiding permission and the modules are set before the scene
        // connects, because the start-up puts the shell into the window and fills it from them.
        DeclarativeTabViewWrapper::setSidebarShellAvailable(true);
        OVPreferences::sharedInstance()->setAllowHidingTabs(allowsHidingTabs);
        OVPreferences::sharedInstance()->setAvailableModules(
            {module("moduleHome"), module("moduleBriefing"), module("moduleDocumentation"), module("moduleMemo")});
        m_scene = std::make_unique<SceneDelegate>();
        m_scene->sceneWillConnectToSession();
        // A fatal ASSERT needs a function that returns void, so this helper can only record a
        // failed start-up and go on.
        EXPECT_TRUE(waitFor([this] { return m_scene->isStartUpDone(); }));
        settle();
        auto *view = qobject_cast<OVTabView *>(m_scene->window()->centralWidget());
        if (view && openSidebar) {
            UiEvents::click(view->showSidebarButton());
            settle();
            EXPECT_TRUE(view->isSidebarVisible());
        }
        return view;
    }
    // The sidebar's rows of module tabs, top to bottom, by tab id.
    static QStringList listedTabs(OVTabView *view)
    {
        QStringList rows;
        for (int row = 0; row < view->sidebar()->count(); ++row) {
            QListWidgetItem *item = view->sidebar()->item(row);
            // Qt::UserRole holds the kind of a row, with 0 for a module tab, and the next role
            // holds its tab id. A role that was not set also reads as 0, so header and action rows
            // need another value to be left out here.
            if (item->data(Qt::UserRole).toInt() == 0)
                rows << item->data(Qt::UserRole + 1).toString();
        }
        return rows;
    }
    // Finds a control by object name inside the widget laid over the tab's row. The result is null
    // when the tab is not listed, when its row carries no widget, or when the widget has no child
    // of that name.
    static QWidget *editingControl(OVTabView *view, const char *tabId, const char *control)
    {
        QListWidgetItem *item = view->sidebarItemForTab(QString::fromLatin1(tabId));
        QWidget *row = item ? view->sidebar()->itemWidget(item) : nullptr;
        return row ? row->findChild<QWidget *>(QString::fromLatin1(control)) : nullptr;
    }
    // Looks the control up anew for every click, so a move that rebuilds the rows leaves no stale
    // pointer behind. The asserts end this helper only; the calling test carries on after a
    // failure.
    static void clickControl(OVTabView *view, const char *tabId, const char *control)
    {
        QWidget *widget = editingControl(view, tabId, control);
        ASSERT_NE(widget, nullptr) << tabId << " " << control;
        ASSERT_TRUE(widget->isEnabled()) << tabId << " " << control;
        UiEvents::click(widget);
        settle();
    }

    std::unique_ptr<SceneDelegate> m_scene;
};

// Works on the customisation object alone, with no scene. Changes have to reach the user defaults
// as they are made, since a second object is later expected to know them without a save call.
TEST_F(SidebarShellTest, CustomisationOrdersKnownTabsFirstAndKeepsEntriesOfAbsentTabs)
{
    OVTabViewCustomization customization;
    const QList<OVTab> tabs = {tab("home", "Home"), tab("briefing", "Briefings"), tab("memo", "Crew memo")};
    EXPECT_EQ(ids(customization.orderedTabs(tabs)), (QStringList{"home", "briefing", "memo"}));
    // Moves are relative steps in the arranged order: memo goes from position 2 to 0, giving memo,
    // home, briefing. The tab list passed in stays in configured order, so tabs.at(1) below is
    // still briefing, which now stands last and cannot go down.
    EXPECT_TRUE(customization.moveTab(tabs, tabs.at(2), -2));
    EXPECT_FALSE(customization.moveTab(tabs, tabs.at(2), -1)) << "already first";
    EXPECT_FALSE(customization.moveTab(tabs, tabs.at(1), 1)) << "already last";
    EXPECT_EQ(ids(customization.orderedTabs(tabs)), (QStringList{"memo", "home", "briefing"}));
    customization.setHiddenInSidebar(tabs.at(0), true);

    // A tab the arrangement does not know comes after the known ones; one that is gone keeps its
    // place for when it comes back.
    const QList<OVTab> later = {tab("notices", "Notices"), tab("home", "Home"), tab("memo", "Crew memo")};
    OVTabViewCustomization restarted;
    // The stored order is memo, home, briefing. Of the tabs passed in, memo and home are known and
    // come first in that order, and notices follows although it heads the list.
    EXPECT_EQ(ids(restarted.orderedTabs(later)), (QStringList{"memo", "home", "notices"}));
    EXPECT_TRUE(restarted.isHiddenInSidebar(tab("home", "Home")));
    // Notices steps over home, its neighbour among the present tabs, and thereby enters the stored
    // order. The result is memo, notices, home, with the absent briefing entry kept behind them.
    EXPECT_TRUE(restarted.moveTab(later, later.at(0), -1));
    EXPECT_EQ(restarted.tabOrder(),
              (QStringList{"com.orvanta.app.Crew memo", "com.orvanta.app.Notices", "com.orvanta.app.Home",
                           "com.orvanta.app.Briefings"}));
    // The title is part of the identifier: a renamed tab starts afresh.
    EXPECT_FALSE(restarted.isHiddenInSidebar(tab("home", "Start")));

    restarted.reset();
    // A reset removes the key itself instead of storing an empty arrangement.
    EXPECT_FALSE(OVUserDefaults::standardUserDefaults()->containsKey("sidebarCustomizations"));
}

TEST_F(SidebarShellTest, ADamagedStoredArrangementTakesNoTabAway)
{
    const QList<OVTab> tabs = {tab("home", "Home"), tab("memo", "Crew memo")};
    // Two kinds of damage: a value that is no map at all, and a map whose entries have the wrong
    // types, a number for the order and a number and a map among the hidden identifiers. Both have
    // to read as no arrangement.
    for (const QVariant &stored : {QVariant(QStringLiteral("garbage")),
                                   QVariant(QVariantMap{{"order", 7}, {"hidden", QVariantList{3, QVariantMap()}}})}) {
        // Stored before the customisation is created, so that the new object meets the damaged
        // value; the second round overwrites the first.
        OVUserDefaults::standardUserDefaults()->setObject(stored, "sidebarCustomizations");
        OVTabViewCustomization customization;
        EXPECT_EQ(ids(customization.orderedTabs(tabs)), (QStringList{"home", "memo"}));
        EXPECT_FALSE(customization.isHiddenInSidebar(tabs.at(0)));
    }
}

TEST_F(SidebarShellTest, UserReordersAndHidesTabsAndTheArrangementSurvivesARestart)
{
    OVTabView *view = startSidebarShell(true);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->editButton()->isVisible());
    EXPECT_EQ(listedTabs(view), (QStringList{"home", "briefing", "documentation", "memo"}));

    UiEvents::click(view->editButton());
    ASSERT_TRUE(view->isEditingSidebar());
    EXPECT_FALSE(editingControl(view, "home", "moveUp")->isEnabled());
    EXPECT_FALSE(editingControl(view, "memo", "moveDown")->isEnabled());
    // Memo passes documentation with the first click and briefing with the second: home, briefing,
    // documentation, memo becomes home, memo, briefing, documentation. It ends below home, where a
    // further step would still be possible.
    clickControl(view, "memo", "moveUp");
    clickControl(view, "memo", "moveUp");
    clickControl(view, "briefing", "visibility");
    // While editing, hidden tabs stay listed so they can be shown again.
    EXPECT_EQ(listedTabs(view), (QStringList{"home", "memo", "briefing", "documentation"}));
    EXPECT_FALSE(qobject_cast<QCheckBox *>(editingControl(view, "briefing", "visibility"))->isChecked());
    // Rows are controls while editing: a tap on one does not open its tab.
    QListWidgetItem *documentation = view->sidebarItemForTab("documentation");
    // visualItemRect is in viewport coordinates, so the click goes to the viewport. The point lies
    // two pixels inside the row's corner, to hit the row and not one of its controls.
    UiEvents::click(view->sidebar()->viewport(), view->sidebar()->visualItemRect(documentation).topLeft() + QPoint(2, 2));
    EXPECT_EQ(view->selectedTab().id, QStringLiteral("home"));
    UiEvents::click(view->editButton());
    settle();
    EXPECT_FALSE(view->isEditingSidebar());
    EXPECT_EQ(listedTabs(view), (QStringList{"home", "memo", "documentation"}));

    // The rest of the app still switches by the configured order.
    EXPECT_EQ(ids(view->sortedTabs()), (QStringList{"home", "briefing", "documentation", "memo"}));
    OVTabManager::shared()->switchToTabWithModuleName("moduleMemo");
    ASSERT_TRUE(waitFor([view] { return view->selectedTab().id == QLatin1String("memo"); }));
    // The index counts in the configured order, where memo is 3, although the sidebar now lists it
    // second.
    EXPECT_EQ(OVTabManager::shared()->activeTabIndex(), 3);
    EXPECT_EQ(view->sidebar()->currentItem(), view->sidebarItemForTab("memo"));
    // A hidden tab can still be switched to; the sidebar just does not list it.
    OVTabManager::shared()->switchToTabWithModuleName("moduleBriefing");
    ASSERT_TRUE(waitFor([view] { return view->selectedTab().id == QLatin1String("briefing"); }));
    EXPECT_EQ(view->currentContent(), OVTabManager::shared()->getViewControllerFor("briefing"));

    // After a restart the sidebar comes back as the user left it.
    m_scene.reset();
    // The scene has just been destroyed, so view must not be used from here on. The defaults
    // object is reset as well, and the next view has to get the arrangement from what was stored.
    OVUserDefaults::resetStandardUserDefaults();
    // The wrapper builds the tab view without a scene; the test owns it and has to size it, show
    // it and open its sidebar itself.
    std::unique_ptr<QWidget> restarted(DeclarativeTabViewWrapper::createTabViewController());
    auto *again = qobject_cast<OVTabView *>(restarted.get());
    ASSERT_NE(again, nullptr);
    again->resize(1180, 820);
    again->show();
    again->setSidebarVisible(true);
    settle();
    EXPECT_EQ(listedTabs(again), (QStringList{"home", "memo", "documentation"}));
}

TEST_F(SidebarShellTest, WithoutPermissionToHideTabsTheSidebarKeepsTheConfiguredTabs)
{
    OVTabViewCustomization stored;
    // Home is hidden and memo moved above it before the shell starts. If the arrangement were
    // applied without permission, the list below would begin with memo and lack home, so either
    // mistake would show.
    stored.setHiddenInSidebar(tab("home", "Home"), true);
    stored.moveTab({tab("home", "Home"), tab("memo", "Crew memo")}, tab("memo", "Crew memo"), -1);

    OVTabView *view = startSidebarShell(false);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->editButton()->isVisible());
    // Asking for editing directly, past the invisible button, has no effect either: the view
    // checks the permission itself.
    view->setEditingSidebar(true);
    EXPECT_FALSE(view->isEditingSidebar());
    EXPECT_EQ(listedTabs(view), (QStringList{"home", "briefing", "documentation", "memo"}));
    EXPECT_TRUE(OVUserDefaults::standardUserDefaults()->containsKey("sidebarCustomizations"))
        << "the arrangement is kept for when hiding is allowed again";
    // The shell's own key allows it as well as the configured one.
    OVUserDefaults::standardUserDefaults()->setBool(true, "allowsHidingTabs");
    // The preference is still false here, so the answer comes from the user default just written.
    // It is looked up on request, with no restart in between.
    EXPECT_TRUE(view->isSidebarCustomizable());
}

TEST_F(SidebarShellTest, StartsAsAFloatingTabBarThatTurnsIntoTheSidebar)
{
    OVTabView *view = startSidebarShell(true, false);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->isSidebarVisible());
    EXPECT_FALSE(view->sidebar()->isVisible());
    OVFloatingTabBar *bar = view->floatingTabBar();
    ASSERT_TRUE(bar->isVisible());
    QStringList segments;
    for (const OVFloatingTabBar::Item &item : bar->items())
        segments << item.id;
    // The bar has one segment more than there are modules: the actions come last, as a tab of
    // their own.
    EXPECT_EQ(segments, (QStringList{"home", "briefing", "documentation", "memo", "actions"}));
    EXPECT_EQ(bar->selectedId(), QStringLiteral("home"));

    OVModule *memo = OVModuleManager::sharedModuleManager()->moduleByName("moduleMemo");
    ASSERT_NE(memo, nullptr);
    memo->setBadgeValue(QStringLiteral("2"));
    // Read straight after the badge was set, without letting the event loop run, so the bar has to
    // follow the module at once. Index 3 is memo in the configured order.
    EXPECT_EQ(bar->items().at(3).badge, QStringLiteral("2"));

    // The rectangle is turned into a QRectF because an integer QRect rounds its centre: for a
    // width of 10 from 0, QRect gives 4 and QRectF gives 5.
    UiEvents::click(bar, QRectF(bar->segmentRect("documentation")).center());
    EXPECT_EQ(view->selectedTab().id, QStringLiteral("documentation"));
    EXPECT_EQ(OVTabManager::shared()->activeTabIndex(), 2);
    UiEvents::click(bar, QRectF(bar->segmentRect("actions")).center());
    auto *actions = qobject_cast<OVNavigationController *>(view->currentContent());
    ASSERT_NE(actions, nullptr);
    EXPECT_NE(qobject_cast<OVTabGroupActionViewController *>(actions->rootViewController()), nullptr);
    EXPECT_EQ(OVTabManager::shared()->activeTabIndex(), 2) << "the actions tab has no index";

    UiEvents::click(view->showSidebarButton());
    EXPECT_TRUE(view->isSidebarVisible());
    // The bar is hidden and not destroyed while the sidebar is open, which is why the same pointer
    // can be asked again after the sidebar closes.
    EXPECT_FALSE(bar->isVisible());
    // The sidebar lists the actions themselves, not the actions tab.
    EXPECT_EQ(view->sidebarItemForTab("actions"), nullptr);
    UiEvents::click(view->hideSidebarButton());
    EXPECT_FALSE(view->isSidebarVisible());
    EXPECT_TRUE(bar->isVisible());
}

TEST_F(SidebarShellTest, ModuleBadgesReachTheSidebarRows)
{
    OVTabView *view = startSidebarShell(true);
    ASSERT_NE(view, nullptr);
    OVModule *documentation = OVModuleManager::sharedModuleManager()->moduleByName("moduleDocumentation");
    ASSERT_NE(documentation, nullptr);
    // Fetches the row on every call, since a row item may be replaced when the sidebar is filled
    // again. The tab has to be listed, as the item is used without a null check.
    const auto shownBadge = [view] {
        return view->sidebarItemForTab("documentation")->data(Qt::UserRole + 2).toString();
    };
    documentation->setBadgeValue(QStringLiteral("12"));
    EXPECT_EQ(shownBadge(), QStringLiteral("12"));
    documentation->setBadgeValue(QString(""));
    EXPECT_TRUE(shownBadge().isEmpty());
    // The classic item of the module follows as well, though the sidebar is what is shown.
    documentation->setBadgeValue(QStringLiteral("4"));
    EXPECT_EQ(m_scene->documentationTabBarItem()->badgeValue(), QStringLiteral("4"));
    // A badge that arrives while the user arranges the sidebar shows once the editing is done.
    view->setEditingSidebar(true);
    documentation->setBadgeValue(QStringLiteral("8"));
    view->setEditingSidebar(false);
    EXPECT_EQ(shownBadge(), QStringLiteral("8"));
}

TEST_F(SidebarShellTest, SwitchedModulesLeaveTheOtherTabsInTheirOrder)
{
    OVTabView *view = startSidebarShell(true);
    ASSERT_NE(view, nullptr);
    UiEvents::click(view->sidebar()->viewport(),
                    view->sidebar()->visualItemRect(view->sidebarItemForTab("documentation")).center());
    ASSERT_EQ(view->selectedTab().id, QStringLiteral("documentation"));

    OVPreferences::sharedInstance()->setAvailableModules(
        {module("moduleHome"), module("moduleBriefing", 0), module("moduleDocumentation"), module("moduleMemo")});
    OVNotificationCenter::defaultCenter()->postNotification("OVAvailableModulesDidChange", nullptr);
    // The modules are stored first and the notification is posted second; the rows are read right
    // after it, so the view has to refill within the post.
    EXPECT_EQ(listedTabs(view), (QStringList{"home", "documentation", "memo"}));
    EXPECT_EQ(view->selectedTab().id, QStringLiteral("documentation")) << "the selection stays";

    // With no module left only the actions remain, and the selection is not moved.
    OVPreferences::sharedInstance()->setAvailableModules({module("moduleHome", 0)});
    OVNotificationCenter::defaultCenter()->postNotification("OVAvailableModulesDidChange", nullptr);
    EXPECT_TRUE(listedTabs(view).isEmpty());
    // The count holds while no help text is configured. With one, the sidebar would offer a
    // seventh action and the list would have 8 rows.
    EXPECT_EQ(view->sidebar()->count(), 7) << "the Actions header and its six actions";
    EXPECT_EQ(view->selectedTab().id, QStringLiteral("documentation"));
}

TEST_F(SidebarShellTest, HelpIsOfferedByTextInTheSidebarAndByURLOnTheActionScreen)
{
    const auto titles = [](const QList<OVCustomTabGroupAction> &actions) {
        QStringList list;
        for (const OVCustomTabGroupAction &action : actions)
            list << action.title;
        return list;
    };
    using Form = OVCustomTabGroupAction::Form;
    const QStringList six = {"Adjust Brightness", "Show Favorites", "Settings", "System Information", "Report a Bug", "Quit"};
    EXPECT_EQ(titles(OVCustomTabGroupAction::standardActions(Form::Sidebar)), six);
    EXPECT_EQ(titles(OVCustomTabGroupAction::standardActions(Form::Table)), six);

    // The space in the host makes this text useless as a URL. The sidebar offers help as soon as
    // there is a text, hence seven actions, while the table form asks for a usable URL and stays
    // at six.
    OVPreferences::sharedInstance()->setHelpContent(QStringLiteral("http://exa mple.com/help"));
    const QList<OVCustomTabGroupAction> sidebar = OVCustomTabGroupAction::standardActions(Form::Sidebar);
    ASSERT_EQ(sidebar.size(), 7);
    // Help goes in before Quit, at index 5, so the bug report keeps index 4 in either case; the
    // image checks below rely on that.
    EXPECT_EQ(sidebar.at(5).title, QStringLiteral("Help Documentation"));
    sidebar.at(5).handler(); // no URL can be made of the text: nothing happens
    EXPECT_EQ(OVCustomTabGroupAction::standardActions(Form::Table).size(), 6);

    OVPreferences::sharedInstance()->setHelpContent(QStringLiteral("orvanta://documentation/help"));
    EXPECT_EQ(titles(OVCustomTabGroupAction::standardActions(Form::Table)).at(5), QStringLiteral("Help Documentation"));

    // The sidebar's bug-report image keeps the night theme's colour; the screen's is a template.
    const QIcon sidebarBug = OVCustomTabGroupAction::standardActions(Form::Sidebar).at(4).image;
    ASSERT_FALSE(sidebarBug.isNull());
    EXPECT_FALSE(sidebarBug.isMask());
    // value(0) yields an invalid size for an icon without sizes, so such an icon fails the
    // comparison instead of reading past the list.
    EXPECT_EQ(sidebarBug.availableSizes().value(0), QSize(36, 36));
    EXPECT_TRUE(OVCustomTabGroupAction::standardActions(Form::Table).at(4).image.isMask());
}

TEST_F(SidebarShellTest, WrappersShowTheOneScreenOfTheirTab)
{
    QWidget *briefing = OVViewControllerWrapper{tab("briefing", "Briefings")}.makeViewController();
    // A second wrapper for the same tab returns the same widget, so callers share one screen and
    // must not delete what they get.
    EXPECT_EQ(OVViewControllerWrapper{tab("briefing", "Briefings")}.makeViewController(), briefing);
    auto *actions = qobject_cast<OVNavigationController *>(OVViewControllerWrapper{OVTabView::actionsTab()}.makeViewController());
    ASSERT_NE(actions, nullptr);
    EXPECT_NE(qobject_cast<OVTabGroupActionViewController *>(actions->rootViewController()), nullptr);
}

TEST_F(SidebarShellTest, TitleAndCellRowsOfTheSmallHelpers)
{
    // The flag picks the label width, 90 when true and 600 when false. The image label depends on
    // the icon: an empty QIcon adds none.
    std::unique_ptr<QWidget> compact(OVUIUtilities::createIsConnectedTitleViewWithTitleText("Shared", QIcon(), true));
    std::unique_ptr<QWidget> wide(
        OVUIUtilities::createIsConnectedTitleViewWithTitleText("Shared", OVUIUtilities::iconImageWithName("infoIcon"), false));
    EXPECT_NE(compact->findChild<OVConnectedCircleView *>(), nullptr);
    EXPECT_EQ(compact->findChild<QLabel *>("titleLabel")->width(), 90);
    EXPECT_EQ(wide->findChild<QLabel *>("titleLabel")->width(), 600);
    EXPECT_EQ(compact->findChild<QLabel *>("titleImage"), nullptr);
    EXPECT_NE(wide->findChild<QLabel *>("titleImage"), nullptr);

    auto *image = new QLabel;
    auto *label = new QLabel;
    std::unique_ptr<QWidget> row(OVUIUtilities::stackViewStyleForTableViewCellWithIcon(QIcon(), "Flight plan", image, label));
    EXPECT_TRUE(image->isHidden());
    EXPECT_EQ(label->text(), QStringLiteral("Flight plan"));
    // The row becomes the parent of the label and deletes it with itself, which is why the label
    // is made with a plain new. In the second case the label stays without a parent, so the test
    // keeps it in a unique_ptr.
    EXPECT_EQ(label->parentWidget(), row.get());
    std::unique_ptr<QLabel> unusedImage(new QLabel);
    std::unique_ptr<QLabel> unusedLabel(new QLabel);
    std::unique_ptr<QWidget> empty(
        OVUIUtilities::stackViewStyleForTableViewCellWithIcon(QIcon(), QString(), unusedImage.get(), unusedLabel.get()));
    EXPECT_EQ(unusedLabel->parentWidget(), nullptr) << "an empty title adds nothing";
}

TEST_F(SidebarShellTest, OrientationComesFromTheWindowAndDefaultsToPortrait)
{
    // Without a view there is no window to measure. The orientation is then reported as
    // unspecified, and the portrait check counts that as portrait.
    EXPECT_EQ(OVUIUtilities::checkInterfaceOrientationForLayoutFromReferenceView(nullptr), Qt::PrimaryOrientation);
    EXPECT_TRUE(OVUIUtilities::checkIsInterfacePortraitForLayoutFromReferenceView(nullptr));
    QMainWindow window;
    auto *content = new QWidget;
    window.setCentralWidget(content);
    window.resize(1180, 820);
    window.show();
    EXPECT_EQ(OVUIUtilities::checkInterfaceOrientationForLayoutFromReferenceView(content), Qt::LandscapeOrientation);
    EXPECT_FALSE(OVUIUtilities::checkIsInterfacePortraitForLayoutFromReferenceView(content));
    // The same window is turned from 1180 by 820 to 820 by 1180, so the answer has to come from
    // its current size and not from an earlier one.
    window.resize(820, 1180);
    EXPECT_TRUE(OVUIUtilities::checkIsInterfacePortraitForLayoutFromReferenceView(content));
}
