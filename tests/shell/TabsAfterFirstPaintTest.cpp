// The first screen of the app as app/main.cpp builds it is the home tab: the other tabs' screens
// are not built, and their modules not bound to them, before it has painted; nor are the home
// strip's pages that do not show put in the strip, nor their rows and tables made. Each tab is built
// and its module bound when the crew first chooses it, and it then works as if it had been there
// from the start; the tab bar shows every tab and its badge from the first paint on.
#include "support/AssembledApp.h"

#include "appcore/OVModuleManager.h"
#include "briefings/screens/BriefingListViewController.h"
#include "model/Briefing.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "module/OVModule.h"
#include "shell/OVTabBar.h"
#include "shell/OVTabBarController.h"
#include "shell/OVTabBarItem.h"
#include "shell/SceneDelegate.h"
#include "sync/screens/OVSynchronizeStateView.h"
#include "sync/screens/OVSynchronizeStatisticViewController.h"
#include "ui/OVNavigationController.h"
#include "ui/OVPageControl.h"
#include "ui/OVWidgetTableViewController.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTableWidget>
#include <QMainWindow>
#include <gtest/gtest.h>

namespace {

// One module as the tab shell had it when the first screen painted.
struct ModuleAtFirstPaint
{
    QString name;
    bool bound = false;     // has its root screen
    bool tabBuilt = false;  // its tab's screens exist
    QString moduleBadge;
    QString tabBadge;
};

class TabsAfterFirstPaint : public AssembledAppFixture
{
protected:
    void sceneDidConnect(SceneDelegate *scene) override
    {
        m_atFirstPaint.clear();
        m_tabTitlesAtFirstPaint.clear();
        m_offScreenWidgetsWithRowsAtFirstPaint.clear();
        m_offScreenWidgetsWithTablesAtFirstPaint.clear();
        m_offScreenWidgetsWithIconsAtFirstPaint.clear();
        m_shownWidgetsWithoutIconAtFirstPaint.clear();
        m_offScreenWidgetsAtFirstPaint = 0;
        m_stripWidgetsAtFirstPaint = 0;
        m_stripPagesAtFirstPaint = 0;
        m_backFaceMadeAtFirstPaint.clear();
        QObject::connect(scene, &SceneDelegate::firstScreenPainted, scene, [this, scene] { record(scene); });
    }

    void record(SceneDelegate *scene)
    {
        OVTabBarController *tabs = scene->tabbarController();
        for (OVModule *module : OVModuleManager::sharedModuleManager()->modules()) {
            auto *item = qobject_cast<OVTabBarItem *>(module->tabItem());
            const int index = scene->tabBarItemIndexFor(item);
            m_atFirstPaint.append({module->name(), module->moduleRootController() != nullptr,
                                   index >= 0 && tabs->isTabBuilt(index), module->badgeValueText(),
                                   item ? item->badgeValue() : QStringLiteral("(no item)")});
        }
        m_tabTitlesAtFirstPaint = tabTitles();
        m_stripWidgetsAtFirstPaint = stripWidgets();
        if (auto *pages = scene->window()->findChild<OVPageControl *>(QStringLiteral("pageControl")))
            m_stripPagesAtFirstPaint = pages->numberOfPages();
        // The home strip's widgets on pages the first screen does not show.
        for (auto *widget : scene->window()->findChildren<OVWidgetTableViewController *>()) {
            if (!widget->isVisible())
                continue;
            const QString name = widget->objectName() + QLatin1Char(' ') + widget->metaObject()->className();
            const bool hasIcon = !widget->moduleIconImageView()->pixmap().isNull();
            if (!widget->visibleRegion().isEmpty()) {
                if (!hasIcon)
                    m_shownWidgetsWithoutIconAtFirstPaint << name;
                continue;
            }
            ++m_offScreenWidgetsAtFirstPaint;
            if (hasIcon)
                m_offScreenWidgetsWithIconsAtFirstPaint << name;
            if (!widget->widgetRows().isEmpty())
                m_offScreenWidgetsWithRowsAtFirstPaint << name;
            if (widget->findChild<QTableWidget *>(QString(), Qt::FindDirectChildrenOnly))
                m_offScreenWidgetsWithTablesAtFirstPaint << name;
        }
        // The synchronise panel's back face does not show on the first screen: neither its
        // pages nor their rows are made.
        for (auto *statistics : scene->window()->findChildren<OVSynchronizeStatisticViewController *>()) {
            m_backFaceMadeAtFirstPaint << QStringLiteral("statistics page");
            if (statistics->findChild<QTableWidget *>())
                m_backFaceMadeAtFirstPaint << QStringLiteral("statistics table");
        }
        for (auto *state : scene->window()->findChildren<OVSynchronizeStateView *>()) {
            m_backFaceMadeAtFirstPaint << QStringLiteral("state view");
            if (!state->progressView()->styleSheet().isEmpty())
                m_backFaceMadeAtFirstPaint << QStringLiteral("state view colours");
        }
    }

    // The widgets shown in the home strip, one a page.
    int stripWidgets() const
    {
        int shown = 0;
        for (auto *widget : window()->findChildren<OVWidgetViewController *>())
            shown += widget->isVisible() ? 1 : 0;
        return shown;
    }

    // Every widget of the home strip has its rows (each has at least one, "No new content" too),
    // each in a cell of its table.
    bool everyHomeWidgetHasRows() const
    {
        for (auto *widget : window()->findChildren<OVWidgetTableViewController *>()) {
            if (widget->isVisible() && (widget->widgetRows().isEmpty() || !widget->cellForRow(int(widget->widgetRows().size()) - 1)))
                return false;
        }
        return true;
    }

    // Every widget of the home strip has drawn its module icon.
    bool everyHomeWidgetHasItsIcon() const
    {
        for (auto *widget : window()->findChildren<OVWidgetTableViewController *>()) {
            if (widget->isVisible() && widget->moduleIconImageView()->pixmap().isNull())
                return false;
        }
        return true;
    }

    QWidget *tabScreen(const QString &moduleName) const
    {
        OVModule *module = OVModuleManager::sharedModuleManager()->moduleByName(moduleName);
        const int index = module ? scene()->tabBarItemIndexFor(qobject_cast<OVTabBarItem *>(module->tabItem())) : -1;
        return index >= 0 ? scene()->tabbarController()->viewControllers().value(index) : nullptr;
    }

    void expectOnlyHomeBoundAtFirstPaint(const char *start)
    {
        ASSERT_FALSE(m_atFirstPaint.isEmpty()) << start << ": the first paint was not seen";
        EXPECT_EQ(m_tabTitlesAtFirstPaint.size(), 10) << start << ": " << m_tabTitlesAtFirstPaint.join(", ").toStdString();
        for (const ModuleAtFirstPaint &module : std::as_const(m_atFirstPaint)) {
            const bool home = module.name == QLatin1String("moduleHome");
            EXPECT_EQ(module.bound, home) << start << ": " << module.name.toStdString();
            EXPECT_EQ(module.tabBuilt, home) << start << ": " << module.name.toStdString();
            EXPECT_EQ(module.tabBadge, module.moduleBadge) << start << ": " << module.name.toStdString();
        }
    }

    QList<ModuleAtFirstPaint> m_atFirstPaint;
    QStringList m_tabTitlesAtFirstPaint;
    int m_offScreenWidgetsAtFirstPaint = 0;
    int m_stripWidgetsAtFirstPaint = 0;
    int m_stripPagesAtFirstPaint = 0;
    QStringList m_offScreenWidgetsWithRowsAtFirstPaint;
    QStringList m_offScreenWidgetsWithTablesAtFirstPaint;
    QStringList m_offScreenWidgetsWithIconsAtFirstPaint;
    QStringList m_shownWidgetsWithoutIconAtFirstPaint;
    QStringList m_backFaceMadeAtFirstPaint;
};

TEST_F(TabsAfterFirstPaint, HiddenTabsBindTheirModuleWhenFirstChosenAndWorkThen)
{
    publishDemoContent();
    ASSERT_NE(startApp(), nullptr);
    expectOnlyHomeBoundAtFirstPaint("first start");
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString() << visibleAlerts().join('\n').toStdString();

    // A kept home with a signed-in crew and synchronised content: still only the home tab.
    ASSERT_NE(restartApp(), nullptr);
    expectOnlyHomeBoundAtFirstPaint("kept start");
    // The strip has its dots for every page at the first paint, and the widget of the page in
    // view alone: the others come in after the paint, and then fill their rows.
    EXPECT_GT(m_stripPagesAtFirstPaint, 1);
    EXPECT_EQ(m_stripWidgetsAtFirstPaint, 1);
    EXPECT_EQ(m_offScreenWidgetsAtFirstPaint, 0);
    EXPECT_TRUE(waitFor([this] { return stripWidgets() == m_stripPagesAtFirstPaint; })) << stripWidgets();
    EXPECT_TRUE(m_offScreenWidgetsWithRowsAtFirstPaint.isEmpty()) << m_offScreenWidgetsWithRowsAtFirstPaint.join(", ").toStdString();
    EXPECT_TRUE(m_offScreenWidgetsWithTablesAtFirstPaint.isEmpty()) << m_offScreenWidgetsWithTablesAtFirstPaint.join(", ").toStdString();
    EXPECT_TRUE(m_backFaceMadeAtFirstPaint.isEmpty()) << m_backFaceMadeAtFirstPaint.join(", ").toStdString();
    // Their module icons too; the widget in view has its icon in the first frame.
    EXPECT_TRUE(m_offScreenWidgetsWithIconsAtFirstPaint.isEmpty()) << m_offScreenWidgetsWithIconsAtFirstPaint.join(", ").toStdString();
    EXPECT_TRUE(m_shownWidgetsWithoutIconAtFirstPaint.isEmpty()) << m_shownWidgetsWithoutIconAtFirstPaint.join(", ").toStdString();
    EXPECT_TRUE(waitFor([this] { return everyHomeWidgetHasRows(); }));
    EXPECT_TRUE(waitFor([this] { return everyHomeWidgetHasItsIcon(); }));
    for (const bool day : {true, false}) {
        useTheme(day);
        grab(day ? QStringLiteral("kept-start-home-day") : QStringLiteral("kept-start-home-night"));
    }
    useTheme(true);

    OVModule *briefings = OVModuleManager::sharedModuleManager()->moduleByName(QStringLiteral("moduleBriefing"));
    ASSERT_NE(briefings, nullptr);
    EXPECT_EQ(briefings->moduleRootController(), nullptr) << "nothing after the paint builds a tab by itself";
    ASSERT_TRUE(openTab(QStringLiteral("Briefing"))) << tabTitles().join(", ").toStdString();
    auto *navigation = qobject_cast<OVNavigationController *>(tabScreen(QStringLiteral("moduleBriefing")));
    ASSERT_NE(navigation, nullptr) << "the chosen tab is built";
    EXPECT_EQ(briefings->moduleRootController(), navigation->rootViewController());
    // The tab works as one built at the start: the synchronised briefing is listed.
    const QList<Briefing *> stored =
        CoreDataHelper::briefingsWithState(BriefingState::Ready, OVPersistency::sharedPersistency()->managedObjectContext());
    ASSERT_EQ(stored.size(), 1);
    BriefingListViewController *list = nullptr;
    EXPECT_TRUE(waitFor([&] { return (list = findVisible<BriefingListViewController>()) && list->itemForBriefing(stored.first()); }));

    // A tab chosen later is bound then too, and the ones never chosen stay unbuilt.
    OVModule *webLinks = OVModuleManager::sharedModuleManager()->moduleByName(QStringLiteral("moduleWebInterface"));
    ASSERT_NE(webLinks, nullptr);
    EXPECT_EQ(webLinks->moduleRootController(), nullptr);
    ASSERT_TRUE(openTab(QStringLiteral("Web-Interface"))) << tabTitles().join(", ").toStdString();
    EXPECT_NE(webLinks->moduleRootController(), nullptr);
    EXPECT_NE(webLinks->moduleFavoritesHandler(), nullptr);
    EXPECT_NE(webLinks->moduleAppURLHandler(), nullptr);
    OVModule *memo = OVModuleManager::sharedModuleManager()->moduleByName(QStringLiteral("moduleMemo"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->moduleRootController(), nullptr);
}

}
