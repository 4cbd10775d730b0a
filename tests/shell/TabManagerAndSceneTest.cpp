/*
 * Follows the stored module list into the tab manager and a starting scene, and from there to the
 * built screens, the modules' root screens, badges, favourites and links. The fixtures build on
 * one another: the first fills preferences and registry, the next owns a scene and waits for its
 * start-up, the last puts its own root screens in place before starting. Modules and screen makers
 * have to be set before the scene starts, because the tabs come from them. Effects that arrive on
 * a later turn of the event loop are awaited; those read right after a call are expected at once.
 */
#include "ShellTestHome.h"

#include "appcore/OVAppURLHandler.h"
#include "appcore/OVModuleManager.h"
#include "appcore/OVOrvantaAppCore.h"
#include "appcore/OrvantaAppDelegate.h"
#include "core/OVAppCoreServices.h"
#include "model/Favorite.h"
#include "model/OVPersistency.h"
#include "module/OVModule.h"
#include "module/OVModuleFavoritesHandlerProtocol.h"
#include "module/OVModuleRootControllerProtocol.h"
#include "module/OVModuleURLHandler.h"
#include "platform/application/OVApplication.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVLoggerProvider.h"
#include "authentication/OVPermissionManager.h"
#include "shell/MainWindowViewControllerFactory.h"
#include "shell/OVTabBar.h"
#include "shell/OVTabBarController.h"
#include "shell/OVTabBarItem.h"
#include "shell/OVTabManager.h"
#include "shell/OVTabView.h"
#include "shell/SceneDelegate.h"
#include "support/TestScreens.h"
#include "sync/OVSynchronizationManager.h"
#include "transfer/area/OVTransferURLHandler.h"
#include "ui/OVNavigationController.h"
#include "ui/UiEvents.h"

#include <QListWidget>
#include <QMainWindow>
#include <QPointingDevice>
#include <QTouchEvent>
#include <memory>

namespace {

// The class is given separately because it cannot always be derived from the name: the module
// called moduleEReporting has the class OVModuleEForms. An invalid QVariant leaves the "enabled"
// key out, so that an absent value can be told from a false one.
QVariantMap entry(const char *className, const char *name, const QVariant &enabled)
{
    QVariantMap map{{"class", className}, {"name", name}, {"title", name}};
    if (enabled.isValid())
        map.insert("enabled", enabled);
    return map;
}

}

class TabManagerAndSceneTest : public ShellTestHome
{
protected:
    // Gives the preferences and the module registry the same list. No scene runs in the plain tab
    // manager tests, so the registry has to be loaded by hand before a module can be looked up or
    // given a badge.
    void configure(const QVariantList &modules)
    {
        OVPreferences::sharedInstance()->setAvailableModules(modules);
        OVModuleManager::sharedModuleManager()->loadModulesFromArray(modules);
    }
    static QStringList ids(const QList<OVTab> &tabs)
    {
        QStringList list;
        for (const OVTab &tab : tabs)
            list << tab.id;
        return list;
    }
};

TEST_F(TabManagerAndSceneTest, EnabledTabsFollowTheConfiguredListAndReadEnabledStrictly)
{
    configure({});
    EXPECT_TRUE(OVTabManager::shared()->enabledTabs().isEmpty());
    configure({entry("OVModuleMemo", "moduleMemo", 1), entry("OVModuleHome", "moduleHome", QStringLiteral("1")),
               entry("OVModuleBriefing", "moduleBriefing", QStringLiteral("0")),
               entry("OVModuleNotices", "moduleNotices", QStringLiteral("yes")),
               entry("OVModuleTransfer", "moduleTransfer", QVariant()),
               QVariantMap{{"name", "moduleNowhere"}, {"enabled", 1}},
               entry("OVModuleDocumentation", "moduleDocumentation", QStringLiteral("+1"))});
    // Of the seven entries three remain, in configured order. "0" and "yes" do not count as
    // enabled, transfer has no value at all, and moduleNowhere is enabled but leads to no tab.
    // "+1" passes because it reads as the integer 1.
    EXPECT_EQ(ids(OVTabManager::shared()->enabledTabs()), (QStringList{"memo", "home", "documentation"}));

    // Text counts when the whole of it reads as the integer 1: "01" does, while "1.0" and " 1"
    // with its leading space do not. Being non-zero is not enough, as 2 shows.
    const struct { QVariant value; bool enabled; } cases[] = {
        {1, true}, {QStringLiteral("01"), true}, {QStringLiteral("1.0"), false}, {QStringLiteral("true"), false},
        {QStringLiteral(" 1"), false}, {QString(), false}, {2, false}, {QVariantList{1}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OVTabManager::isEnabledValue(c.value), c.enabled) << c.value.toString().toStdString();
}

TEST_F(TabManagerAndSceneTest, TabsCarryModuleBadgesAndCompareByIdAndBadge)
{
    configure({entry("OVModuleBriefing", "moduleBriefing", 1)});
    OVModule *briefing = OVModuleManager::sharedModuleManager()->moduleByName("moduleBriefing");
    ASSERT_NE(briefing, nullptr);
    // Badge and colour are set before the tabs are asked for, because a descriptor holds its own
    // values for them.
    briefing->setBadgeValue(QStringLiteral("3"));
    briefing->setBadgeColor(Qt::red);
    const QList<OVTab> tabs = OVTabManager::shared()->enabledTabs();
    ASSERT_EQ(tabs.size(), 1);
    EXPECT_EQ(tabs.first().badgeValue, std::optional<QString>(QStringLiteral("3")));
    EXPECT_EQ(tabs.first().badgeColor, std::optional<QColor>(QColor(Qt::red)));

    OVTab other = tabs.first();
    other.title = QStringLiteral("Something else");
    // Only the title differs here, and the two still compare equal. Code that compares tabs to
    // find changes therefore notices a new badge but not a new title.
    EXPECT_EQ(other, tabs.first());
    other.badgeValue = QStringLiteral("4");
    EXPECT_NE(other, tabs.first());
}

TEST_F(TabManagerAndSceneTest, ControllerCacheKeepsOneScreenPerTab)
{
    OVTabManager *manager = OVTabManager::shared();
    // The manager keeps this screen and returns the same pointer again, so the test holds it
    // without owning it.
    QWidget *briefing = manager->getViewControllerFor("briefing");
    EXPECT_EQ(manager->getViewControllerFor("briefing"), briefing);
    EXPECT_NE(qobject_cast<OVNavigationController *>(briefing), nullptr);
    // An unknown id gets a new widget on each call and no entry in the cache. Nobody else keeps
    // it, so the caller has to delete it, here through the unique_ptr.
    std::unique_ptr<QWidget> unknownA(manager->getViewControllerFor("nowhere"));
    std::unique_ptr<QWidget> unknownB(manager->getViewControllerFor("nowhere"));
    EXPECT_NE(unknownA.get(), unknownB.get());
    EXPECT_FALSE(manager->tabIdToViewController().contains("nowhere"));
}

TEST_F(TabManagerAndSceneTest, SwitchingSetsTheIndexOnTheNextTurnOnly)
{
    configure({entry("OVModuleHome", "moduleHome", 1), entry("OVModuleBriefing", "moduleBriefing", 1),
               entry("OVModuleTransfer", "moduleTransfer", 1), entry("OVModuleMemo", "moduleMemo", 1),
               entry("OVModuleNotices", "moduleNotices", 0)});
    OVTabManager *manager = OVTabManager::shared();
    manager->switchToTabWithModuleName("moduleMemo");
    // The request has only been queued at this point. Code that reads the index right after
    // switching still sees the old tab.
    EXPECT_EQ(manager->activeTabIndex(), 0);
    ASSERT_TRUE(waitFor([manager] { return manager->activeTabIndex() == 3; }));
    manager->switchToTabWithModuleName("moduleNotices");
    // The raw value is a tab's own number and not a position: 8 leads to index 2, the transfer
    // tab, in the list of home, briefing, transfer and memo. Notices, asked for just before, is
    // disabled and has no index to go to.
    manager->switchToTabWithRawValue(8);
    ASSERT_TRUE(waitFor([manager] { return manager->activeTabIndex() == 2; }));
    // Lets anything still queued run before the index is read again, so that a late change by the
    // notices request would be caught.
    settle();
    EXPECT_EQ(manager->activeTabIndex(), 2) << "a module that is not enabled selects nothing";
}

class SceneStartUpTest : public TabManagerAndSceneTest
{
protected:
    // The scene goes first, while whatever the base class takes down is still in place for it.
    void TearDown() override
    {
        m_scene.reset();
        TabManagerAndSceneTest::TearDown();
    }
    // Waits until the start-up is done, so callers get a scene with its shell in the window. The
    // assignment builds the new scene before it destroys an old one; a test that starts twice has
    // to reset m_scene in between.
    SceneDelegate *startScene()
    {
        m_scene = std::make_unique<SceneDelegate>();
        m_scene->sceneWillConnectToSession();
        EXPECT_TRUE(waitFor([this] { return m_scene->isStartUpDone(); }));
        return m_scene.get();
    }
    std::unique_ptr<SceneDelegate> m_scene;
};

TEST_F(SceneStartUpTest, StartUpDropsDisabledModulesAndBadgesShowOnTheirTabs)
{
    OVPreferences::sharedInstance()->setAvailableModules(
        {entry("OVModuleHome", "moduleHome", 1), entry("OVModuleBriefing", "moduleBriefing", 1),
         entry("OVModuleDocumentation", "moduleDocumentation", 0), entry("OVModuleMemo", "moduleMemo", 1)});
    SceneDelegate *scene = startScene();
    OVTabBarController *tabs = scene->tabbarController();
    ASSERT_EQ(scene->window()->centralWidget(), tabs);
    QList<qint64> tags;
    for (QWidget *screen : tabs->viewControllers())
        tags << OVTabBarItem::tabBarItemOf(screen)->tag();
    // A tag names a tab whatever its position: 1 is home, 2 briefing and 10 memo. Documentation is
    // disabled and has left no gap, so memo stands at index 2.
    EXPECT_EQ(tags, (QList<qint64>{1, 2, 10}));
    EXPECT_FALSE(tabs->isTabBarHidden());

    OVModule *briefing = OVModuleManager::sharedModuleManager()->moduleByName("moduleBriefing");
    ASSERT_NE(briefing, nullptr);
    // The module holds the very item the scene has for that tab, not a copy, which is how a badge
    // set on the module shows in the bar.
    EXPECT_EQ(briefing->tabItem(), scene->briefingTabBarItem());
    // Only the tab on show is built and bound; the briefing tab is, and binds its module, once tapped.
    EXPECT_NE(OVModuleManager::sharedModuleManager()->moduleByName("moduleHome")->moduleRootController(), nullptr);
    EXPECT_FALSE(tabs->isTabBuilt(1));
    EXPECT_EQ(briefing->moduleRootController(), nullptr);
    // The module sets its badge; its tab shows it, built or not, without anyone copying it over.
    briefing->setBadgeValue(QStringLiteral("5"));
    briefing->setBadgeColor(Qt::blue);
    EXPECT_EQ(tabs->tabBar()->badgeTextAt(1), QStringLiteral("5"));
    EXPECT_EQ(scene->briefingTabBarItem()->badgeColor(), QColor(Qt::blue));
    briefing->setBadgeValue(QStringLiteral("0"));
    // Badges are text, so "0" is shown like any other. Only the empty text and nullopt take the
    // bubble away, and "7" is set in between so that nullopt has something to remove.
    EXPECT_EQ(tabs->tabBar()->badgeTextAt(1), QStringLiteral("0"));
    briefing->setBadgeValue(QString(""));
    EXPECT_TRUE(tabs->tabBar()->badgeTextAt(1).isNull()) << "the empty text shows no bubble";
    briefing->setBadgeValue(QStringLiteral("7"));
    briefing->setBadgeValue(std::nullopt);
    EXPECT_TRUE(tabs->tabBar()->badgeTextAt(1).isNull());
    briefing->setBadgeValue(QStringLiteral("3"));
    // The badge is set to 3 before the tab is built, and this click builds it. The checks below
    // make sure that building binds the root screen to the module without losing the badge, and
    // that later changes still arrive.
    UiEvents::click(tabs->tabBar(), tabs->tabBar()->tabRect(1).center());
    ASSERT_EQ(tabs->selectedIndex(), 1);
    auto *briefingTab = qobject_cast<OVNavigationController *>(tabs->selectedViewController());
    ASSERT_NE(briefingTab, nullptr);
    EXPECT_EQ(briefing->moduleRootController(), briefingTab->rootViewController());
    EXPECT_EQ(tabs->tabBar()->badgeTextAt(1), QStringLiteral("3"));
    briefing->setBadgeValue(QStringLiteral("4"));
    EXPECT_EQ(tabs->tabBar()->badgeTextAt(1), QStringLiteral("4"));

    OVModule *documentation = OVModuleManager::sharedModuleManager()->moduleByName("moduleDocumentation");
    ASSERT_NE(documentation, nullptr);
    EXPECT_EQ(documentation->tabItem(), scene->documentationTabBarItem()) << "a disabled module keeps its item";
    // The documentation item exists but has no place in the bar, so the switch is ignored and the
    // selection is not moved to some other tab.
    scene->switchToTab(scene->documentationTabBarItem());
    EXPECT_EQ(tabs->selectedIndex(), 1) << "the briefing tab tapped above stays";
    scene->switchToTab(scene->memoTabBarItem());
    EXPECT_EQ(tabs->selectedIndex(), 2);
}

// The server's permissions switch the eForms off while the app runs: its tab leaves the bar at
// once (the tab on show with it); a later answer granting it brings the tab back in its place.
TEST_F(SceneStartUpTest, ModulesThePermissionsSwitchOffLeaveTheTabBarAndComeBack)
{
    OVPreferences::sharedInstance()->setAvailableModules(
        {entry("OVModuleHome", "moduleHome", 1), entry("OVModuleEForms", "moduleEReporting", 1),
         entry("OVModuleMemo", "moduleMemo", 1)});
    SceneDelegate *scene = startScene();
    OVTabBarController *tabs = scene->tabbarController();
    // Reads the bar anew on each call, so the same lambda serves as a check and as a condition to
    // wait for.
    const auto tags = [&] {
        QList<qint64> list;
        for (QWidget *screen : tabs->viewControllers())
            list << OVTabBarItem::tabBarItemOf(screen)->tag();
        return list;
    };
    ASSERT_EQ(tags(), (QList<qint64>{1, 4, 10}));
    UiEvents::click(tabs->tabBar(), tabs->tabBar()->tabRect(1).center());
    ASSERT_EQ(tabs->selectedIndex(), 1);

    OVPermissionManager permissions;
    // Turns words into a server answer: "eform" becomes an entry whose value is
    // "modules.eform.show".
    const auto granted = [](const QStringList &words) {
        QVariantList list;
        for (const QString &word : words)
            list << QVariantMap{{"value", QStringLiteral("modules.%1.show").arg(word)}};
        return QVariantMap{{"permissions", list}};
    };
    ASSERT_TRUE(permissions.processPermissionsResponse(granted({"homepage"})));
    // The answer names only the home page, yet memo stays and eForms alone goes. The change
    // reaches the bar with a delay, so the test waits for it.
    ASSERT_TRUE(waitFor([&] { return tags() == QList<qint64>{1, 10}; })) << tags().size();
    EXPECT_FALSE(OVModuleManager::sharedModuleManager()->moduleByName("moduleEReporting")->isEnabled());
    // The eForms tab was selected and is gone; the selection has moved to home, tag 1, and does
    // not point at a removed screen.
    EXPECT_EQ(OVTabBarItem::tabBarItemOf(tabs->selectedViewController())->tag(), 1);
    EXPECT_FALSE(tabs->isTabBarHidden());
    scene->switchToTab(scene->eReportingTabBarItem());
    EXPECT_EQ(OVTabBarItem::tabBarItemOf(tabs->selectedViewController())->tag(), 1) << "no way leads to the eForms";

    ASSERT_TRUE(permissions.processPermissionsResponse(granted({"homepage", "eform"})));
    ASSERT_TRUE(waitFor([&] { return tags() == QList<qint64>{1, 4, 10}; })) << tags().size();
    EXPECT_TRUE(OVModuleManager::sharedModuleManager()->moduleByName("moduleEReporting")->isEnabled());
}

TEST_F(SceneStartUpTest, OneEnabledModuleRunsStandalone)
{
    OVPreferences::sharedInstance()->setAvailableModules(
        {entry("OVModuleHome", "moduleHome", 0), entry("OVModuleBriefing", "moduleBriefing", 1)});
    SceneDelegate *scene = startScene();
    OVTabBarController *tabs = scene->tabbarController();
    ASSERT_EQ(tabs->viewControllers().size(), 1);
    // With home disabled a single tab is left, and a bar with one entry is hidden. The root screen
    // learns of this through its isStandaloneMode property.
    EXPECT_TRUE(tabs->isTabBarHidden());
    auto *navigation = qobject_cast<OVNavigationController *>(tabs->viewControllers().first());
    ASSERT_NE(navigation, nullptr);
    EXPECT_TRUE(navigation->rootViewController()->property("isStandaloneMode").toBool());
}

TEST_F(SceneStartUpTest, VersionStampMakesTheNextLaunchUnchanged)
{
    // This temporary scene is never connected; it only tells how the stored version compares.
    // Nothing is stored yet, so it reports a first launch, and the real start below then stamps
    // the version.
    EXPECT_EQ(SceneDelegate().appUpdateState(), OVAppUpdateState::firstLaunch);
    SceneDelegate *scene = startScene();
    EXPECT_EQ(scene->appUpdateState(), OVAppUpdateState::unchanged);
    OVPreferences::sharedInstance()->setCurrentAppVersion(QStringLiteral("0"));
    EXPECT_EQ(scene->appUpdateState(), OVAppUpdateState::newVersion);
    // The version is put back first, so that the modification date is the only difference. The
    // date is set to 1000 seconds after the epoch, which does not match the installed file.
    OVPreferences::sharedInstance()->setCurrentAppVersion(SceneDelegate::buildNumber());
    OVPreferences::sharedInstance()->setAppFileModificationDate(QDateTime::fromSecsSinceEpoch(1000, Qt::UTC));
    EXPECT_EQ(scene->appUpdateState(), OVAppUpdateState::bundleChanged);
}

namespace {

// What the window holds each time it is shown: a person's first look at it.
class SceneShownContentRecorder : public QObject
{
public:
    // The central widget at each show, in order. The pointers are only compared and not owned.
    QList<QWidget *> contents;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *window = qobject_cast<QMainWindow *>(watched))
                contents.append(window->centralWidget());
        // The result of the base class is passed on, so the recorder watches without swallowing an
        // event.
        return QObject::eventFilter(watched, event);
    }
};

}

TEST_F(SceneStartUpTest, OnlyAnUpdateOrThePasscodeStartsWithTheSplash)
{
    // Each start on the same home: a first launch, then later ones of the same build, of another
    // build, and with the passcode on.
    struct Case
    {
        const char *name;
        const char *storedVersion; // null: the build's own (what a start stores)
        bool passcode;
        bool splash;
    };
    // The order of the cases matters, because each start leaves its version stamp for the next.
    // The empty version stands for a first launch; the second case then finds this build's own
    // stamp; the third overwrites it with 0.0.1. By the fourth the stamp is right again, which
    // leaves the passcode as the one reason for a splash.
    for (const Case &c : {Case{"first launch", "", false, false}, Case{"same build", nullptr, false, false},
                          Case{"new version", "0.0.1", false, true}, Case{"passcode on", nullptr, true, true}}) {
        SCOPED_TRACE(c.name);
        if (c.storedVersion)
            OVPreferences::sharedInstance()->setCurrentAppVersion(QString::fromLatin1(c.storedVersion));
        OVPreferences::sharedInstance()->setIsPasscodeEnabled(c.passcode);
        m_scene = std::make_unique<SceneDelegate>();
        EXPECT_EQ(m_scene->startUpShowsSplash(), c.splash);
        SceneShownContentRecorder shown;
        bool painted = false;
        // Connected before the scene connects to its session, so the signal cannot be missed
        // however early the first paint comes.
        QObject::connect(m_scene.get(), &SceneDelegate::firstScreenPainted, [&] { painted = true; });
        m_scene->sceneWillConnectToSession();
        // With a splash the window is already visible when the filter goes in, so that show is not
        // recorded. This is why the recorded contents are checked only for starts without one.
        m_scene->window()->installEventFilter(&shown);
        EXPECT_EQ(m_scene->splashScreen() != nullptr, c.splash);
        EXPECT_EQ(qobject_cast<OVSplashScreenViewController *>(m_scene->window()->centralWidget()) != nullptr, c.splash);
        EXPECT_EQ(m_scene->window()->isVisible(), c.splash) << "without splash the window waits for the shell";
        ASSERT_TRUE(waitFor([&] { return painted; }));
        EXPECT_TRUE(m_scene->isStartUpDone());
        EXPECT_EQ(m_scene->window()->centralWidget(), m_scene->tabbarController());
        if (!c.splash) {
            // One show, with the shell already inside: the window did not appear empty first and
            // get its content afterwards.
            ASSERT_EQ(shown.contents.size(), 1);
            EXPECT_EQ(shown.contents.first(), m_scene->tabbarController());
        }
        m_scene->window()->removeEventFilter(&shown);
        // The scene is destroyed while painted still exists, since the connected lambda holds a
        // reference to it. It also clears the way for the next round, whose scene must not overlap
        // this one.
        m_scene.reset();
    }
}

namespace {

// The home panel has shown what the first paint let it show: its news page, or its own text
// without news.
bool newsPanelShowsItsContent(QWidget *window)
{
    // A null window gives a null panel and thus false, so this can be polled while the shell is
    // still being put together.
    QWidget *panel = window ? window->findChild<QWidget *>(QStringLiteral("newsTickerView")) : nullptr;
    if (!panel)
        return false;
    const QWidget *noNews = panel->findChild<QWidget *>(QStringLiteral("noNewsLabel"));
    if (noNews && noNews->isVisible())
        return true;
    // Only direct children of the panel are looked at, and the news screen is recognised by its
    // class name, so its type need not be known here.
    for (const QWidget *child : panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->inherits("OVNewsViewController") && child->isVisible())
            return true;
    }
    return false;
}

// Notes the delivery of the marker event posted to it.
class DeliveryMarker : public QObject
{
public:
    bool delivered = false;
    // Only the marker's own QEvent::User is consumed; other events take their normal way through
    // QObject.
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        delivered = true;
        return true;
    }
};

// True once the events posted before this call have been delivered: a widget's repaint is posted
// at low priority, and so is the marker, behind it. Twice, for the repaints those deliveries asked for.
bool postedRepaintsDelivered()
{
    for (int round = 0; round < 2; ++round) {
        // The marker lives on the stack. If the wait times out, its destructor also removes an
        // event still queued for it, so nothing is delivered to a dead object.
        DeliveryMarker marker;
        // Events of equal priority are delivered in the order they were posted, which puts the
        // marker behind the repaints already waiting. The queue takes ownership of the event, so
        // it has to come from new.
        QCoreApplication::postEvent(&marker, new QEvent(QEvent::User), Qt::LowEventPriority);
        if (!TestWait::until([&marker] { return marker.delivered; }, 5000))
            return false;
    }
    return true;
}

}

// The tab shell, shown by the start-up step from the event loop, is painted whole once: the updates
// that showing its widgets posts are part of that paint, not a second one right after it. What the
// first paint lets through (the home panel's news page, or its own text without news) repaints its
// own part only.
TEST_F(SceneStartUpTest, AStartThatChangesNothingPaintsTheShellOnce)
{
    // The first start's own work (the seed's news, the news page) is done before the second
    // begins, so that the second start changes nothing.
    startScene();
    // The first start has to come fully to rest: first paint, news content, then the repaints
    // these asked for. Work left over would run during the second start and be counted there.
    ASSERT_TRUE(waitFor([&] { return m_scene->hasFirstScreenPainted(); }));
    ASSERT_TRUE(waitFor([&] { return newsPanelShowsItsContent(m_scene->window()); }));
    ASSERT_TRUE(postedRepaintsDelivered());
    // Reset before the next scene is made, so that two scenes do not exist side by side.
    m_scene.reset();

    m_scene = std::make_unique<SceneDelegate>();
    bool painted = false;
    QObject::connect(m_scene.get(), &SceneDelegate::firstScreenPainted, [&] { painted = true; });
    m_scene->sceneWillConnectToSession();
    ASSERT_FALSE(m_scene->startUpShowsSplash());
    TestScreens::PaintCounter shell;
    // The shell already exists once the scene has connected but is not yet painted, so the counter
    // goes in now to see its first paint.
    m_scene->tabbarController()->installEventFilter(&shell);
    ASSERT_TRUE(waitFor([&] { return painted; }));
    ASSERT_TRUE(waitFor([&] { return newsPanelShowsItsContent(m_scene->window()); }));
    ASSERT_TRUE(postedRepaintsDelivered());
    // Partial paints are allowed, as the news panel repaints its own area, so the total only has a
    // lower bound. The number of whole paints has to be exactly one.
    EXPECT_GE(shell.paints, 1);
    EXPECT_EQ(shell.wholePaints, 1) << "paints of the shell " << m_scene->tabbarController()->width() << "x"
                                    << m_scene->tabbarController()->height() << ": " << shell.describe().toStdString();
    EXPECT_EQ(m_scene->peerStoreChatFloatButton(), nullptr) << "no chat button is made while the chat is off";
    // The counter is a local object and the scene a member that outlives it, so the filter is
    // taken off before the counter goes.
    m_scene->tabbarController()->removeEventFilter(&shell);
}

TEST_F(SceneStartUpTest, StartUpGivesFavouritesIdentifiersAndClearsThoseWhoseItemIsGone)
{
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    ASSERT_NE(context, nullptr);
    // Builds a favourite that belongs to no item: marked as favourite, opened just now, and
    // without an identifier.
    Favorite *orphan = Favorite::insertNewObjectInContext(context);
    ASSERT_NE(orphan, nullptr);
    orphan->setIsFavorite(true);
    orphan->setLastOpened(QDateTime::currentDateTimeUtc());
    orphan->setOvUUID(QString());
    OVError error;
    // Saved before the start, so that unsaved changes found at the end can only come from the
    // clean-up.
    ASSERT_TRUE(context->save(&error)) << error.description().toStdString();

    startScene();
    // The start-up works on the same shared context, so the object made above shows the result
    // directly. The record itself stays: it gets an identifier, while its favourite mark and
    // last-opened date are cleared.
    EXPECT_FALSE(orphan->ovUUID().isEmpty()) << "a first launch gives every favourite an identifier";
    EXPECT_FALSE(orphan->isFavorite().toBool());
    EXPECT_FALSE(orphan->lastOpened().isValid());
    EXPECT_FALSE(context->hasChanges()) << "the clean-up is saved";
}

namespace {

// Root screens of the kinds the modules install: one that only opens records, one that also
// lists favourites, and one that takes links as well.
class OpeningRoot : public QWidget, public OVModuleRootControllerProtocol
{
public:
    void openWithModuleObject(const OVModuleObject &) override {}
};

// Refuses every favourite. The binding tests look at which interfaces a screen implements and not
// at what it does with them, so the answers are the shortest that compile. The link-taking screen
// below follows the same idea.
class FavouritesRoot : public OpeningRoot, public OVModuleFavoritesHandlerProtocol
{
public:
    bool canHandleFavorite(Favorite *) override { return false; }
    bool canHandleFavoriteType(const QString &) override { return false; }
    QString titleForFavoriteType(const QString &) override { return QString(); }
    bool canOpenFavorite(Favorite *) override { return false; }
    void openFavorite(Favorite *) override {}
    std::optional<OVFavoritesCellDescriptor> cellDescriptorForFavorite(Favorite *) override { return std::nullopt; }
};

class LinkingRoot : public FavouritesRoot, public OVModuleURLHandler
{
public:
    bool canOpenResource(const QString &) override { return false; }
    void openResource(const QString &, const QVariantMap &, OVError *) override {}
    bool canOpenFileURL(const QUrl &) override { return false; }
    void openFileURL(const QUrl &, const QVariantMap &, OVError *) override {}
};

}

class ModuleHandlerBindingTest : public SceneStartUpTest
{
protected:
    // The makers are registered before the start because the tabs build their root screens through
    // them. Notices and transfer get none here and so keep the app's own screens. Home is not in
    // the list, which makes briefing the first tab and the one on show.
    void startWithHandlerScreens(bool sidebarShell)
    {
        DeclarativeTabViewWrapper::setSidebarShellAvailable(sidebarShell);
        using Kind = MainTabKind;
        MainWindowViewControllerFactory::setRootViewControllerMaker(Kind::briefings,
                                                                    [](const QString &) { return new FavouritesRoot; });
        MainWindowViewControllerFactory::setRootViewControllerMaker(Kind::eForms,
                                                                    [](const QString &) { return new LinkingRoot; });
        MainWindowViewControllerFactory::setRootViewControllerMaker(Kind::documentation,
                                                                    [](const QString &) { return new OpeningRoot; });
        MainWindowViewControllerFactory::setRootViewControllerMaker(Kind::webLinks,
                                                                    [](const QString &) { return new OpeningRoot; });
        OVPreferences::sharedInstance()->setAvailableModules(
            {entry("OVModuleBriefing", "moduleBriefing", 1), entry("OVModuleDocumentation", "moduleDocumentation", 1),
             entry("OVModuleEForms", "moduleEReporting", 1), entry("OVModuleNotices", "moduleNotices", 1),
             entry("OVModuleTransfer", "moduleTransfer", 1), entry("OVModuleWebInterface", "moduleWebInterface", 1)});
        startScene();
    }

    // Shared by both shells. It expects the root screens of all six modules to exist, so with the
    // tab bar the tabs have to be opened first.
    void expectHandlersBound()
    {
        OVModuleManager *registry = OVModuleManager::sharedModuleManager();
        auto module = [registry](const char *name) {
            OVModule *found = registry->moduleByName(QString::fromLatin1(name));
            EXPECT_NE(found, nullptr) << name;
            return found;
        };
        OVModule *briefing = module("moduleBriefing");
        OVModule *eForms = module("moduleEReporting");
        OVModule *documentation = module("moduleDocumentation");
        OVModule *notices = module("moduleNotices");
        OVModule *transfer = module("moduleTransfer");
        OVModule *web = module("moduleWebInterface");
        // The lookup lambda returns a value and so cannot use a fatal assert. Leaving here keeps a
        // module that was not found from being used as a null pointer below; a failure recorded
        // earlier in the test ends the checks as well.
        if (HasFailure())
            return;

        auto *briefingRoot = dynamic_cast<FavouritesRoot *>(briefing->moduleRootController());
        ASSERT_NE(briefingRoot, nullptr);
        // One object fills both roles: the root screen is itself the favourites handler because it
        // implements that interface. It implements no link interface, so the link handler stays
        // null.
        EXPECT_EQ(briefing->moduleFavoritesHandler(), briefingRoot);
        EXPECT_EQ(briefing->moduleAppURLHandler(), nullptr);

        auto *eFormsRoot = dynamic_cast<LinkingRoot *>(eForms->moduleRootController());
        ASSERT_NE(eFormsRoot, nullptr);
        EXPECT_EQ(eForms->moduleFavoritesHandler(), eFormsRoot);
        // This screen implements the link interface too, and the module takes it as its link
        // handler as well.
        EXPECT_EQ(eForms->moduleAppURLHandler(), eFormsRoot);

        // The document modules keep their own link handlers; those learn the root screen that
        // opens their records (the notices tab's own split screen opens them too).
        ASSERT_NE(documentation->moduleAppURLHandler(), nullptr);
        EXPECT_NE(dynamic_cast<OpeningRoot *>(documentation->moduleRootController()), nullptr);
        // Here handler and screen are two objects, and the handler has to point at the same root
        // screen as the module. Otherwise a link would open its record in a screen that is not the
        // tab's.
        EXPECT_EQ(documentation->moduleAppURLHandler()->moduleRootController(), documentation->moduleRootController());
        ASSERT_NE(notices->moduleAppURLHandler(), nullptr);
        ASSERT_NE(notices->moduleRootController(), nullptr);
        EXPECT_EQ(notices->moduleAppURLHandler()->moduleRootController(), notices->moduleRootController());

        // Root screens that are no handlers leave the modules without one, not in error.
        EXPECT_NE(transfer->moduleRootController(), nullptr);
        EXPECT_EQ(transfer->moduleFavoritesHandler(), nullptr);
        // Transfer has a link handler of its own although its root screen offers no favourites
        // interface, so the two handlers are settled independently of each other.
        EXPECT_NE(dynamic_cast<OVTransferURLHandler *>(transfer->moduleAppURLHandler()), nullptr);
        EXPECT_NE(web->moduleRootController(), nullptr);
        EXPECT_EQ(web->moduleFavoritesHandler(), nullptr);
        EXPECT_EQ(web->moduleAppURLHandler(), nullptr);
    }
};

TEST_F(ModuleHandlerBindingTest, TabBarShellGivesModulesTheirHandlersAndHandlersTheRootScreen)
{
    startWithHandlerScreens(false);
    OVTabBarController *tabs = m_scene->tabbarController();
    ASSERT_EQ(m_scene->window()->centralWidget(), tabs);
    // The tabs not shown yet have bound nothing; each binds its module when a person opens it.
    OVModule *eForms = OVModuleManager::sharedModuleManager()->moduleByName("moduleEReporting");
    EXPECT_EQ(eForms->moduleRootController(), nullptr);
    EXPECT_EQ(eForms->moduleAppURLHandler(), nullptr);
    // Starts at 1 because the tab at index 0 is on show and was built with the start. The click
    // has to build the tab at once, as isTabBuilt is asked right after it.
    for (int index = 1; index < tabs->viewControllers().size(); ++index) {
        EXPECT_FALSE(tabs->isTabBuilt(index)) << index;
        UiEvents::click(tabs->tabBar(), tabs->tabBar()->tabRect(index).center());
        EXPECT_TRUE(tabs->isTabBuilt(index)) << index;
    }
    expectHandlersBound();
}

namespace {

// An eForms root screen that takes the links of one resource and keeps what it opened.
class RecordingLinkRoot : public FavouritesRoot, public OVModuleURLHandler
{
public:
    bool canOpenResource(const QString &resource) override { return resource == QLatin1String("eforms/open"); }
    void openResource(const QString &resource, const QVariantMap &query, OVError *) override
    {
        // Keeps resource and id as one string, "eforms/open?42" for the link used below, so that
        // one comparison checks both and also the number of calls.
        opened.append(resource + QLatin1Char('?') + query.value(QStringLiteral("id")).toString());
    }
    bool canOpenFileURL(const QUrl &) override { return false; }
    void openFileURL(const QUrl &, const QVariantMap &, OVError *) override {}
    QStringList opened;
};

}

TEST_F(ModuleHandlerBindingTest, ALinkToAModuleWhoseTabWasNotBuiltBuildsThatTabAndOpens)
{
    MainWindowViewControllerFactory::setRootViewControllerMaker(MainTabKind::eForms,
                                                                [](const QString &) { return new RecordingLinkRoot; });
    OVPreferences::sharedInstance()->setAvailableModules(
        {entry("OVModuleHome", "moduleHome", 1), entry("OVModuleBriefing", "moduleBriefing", 1),
         entry("OVModuleDocumentation", "moduleDocumentation", 1), entry("OVModuleEForms", "moduleEReporting", 1)});
    SceneDelegate *scene = startScene();
    // The tab switch of a link, as the app installs it.
    OVAppCoreServices::current().switchToModuleTab = [scene](OVModule *module) {
        // The module knows its tab item only under a more general type, hence the cast. The scene
        // then finds the tab by that item.
        scene->switchToTab(qobject_cast<OVTabBarItem *>(module->tabItem()));
    };
    OVTabBarController *tabs = scene->tabbarController();
    OVModule *eForms = OVModuleManager::sharedModuleManager()->moduleByName("moduleEReporting");
    const int index = scene->tabBarItemIndexFor(scene->eReportingTabBarItem());
    // Home, briefing and documentation take 0 to 2, so eForms is 3. Its tab is not built and its
    // module has no link handler yet, so the link can only work if its arrival gets the tab built.
    ASSERT_EQ(index, 3);
    ASSERT_FALSE(tabs->isTabBuilt(index));
    ASSERT_EQ(eForms->moduleAppURLHandler(), nullptr);

    scene->sceneOpenURLContexts({QUrl(QStringLiteral("orvanta://eforms/open?id=42"))});
    ASSERT_TRUE(waitFor([tabs, index] { return tabs->selectedIndex() == index; }));
    auto *root = dynamic_cast<RecordingLinkRoot *>(eForms->moduleRootController());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(eForms->moduleAppURLHandler(), root);
    // The list holds exactly one entry, so the link was opened, and opened once, although its
    // screen was created on the way.
    EXPECT_EQ(root->opened, QStringList{QStringLiteral("eforms/open?42")});
    EXPECT_TRUE(root->isVisible()) << "the link's tab is on show";
    EXPECT_TRUE(openAlerts().isEmpty());
    // Only the tabs whose root screen could take links were built to ask them.
    EXPECT_FALSE(tabs->isTabBuilt(1)) << "the briefing screen takes no links";
    EXPECT_FALSE(tabs->isTabBuilt(2)) << "the documentation module has its own link handler";

    // A link nobody takes is still refused, and builds nothing more.
    OVError error;
    // Goes to the URL handler directly and not through the scene, so the refusal can be read from
    // the return value and the error text.
    EXPECT_FALSE(OVOrvantaAppCore::shared()->appURLHandler()->openURL(QUrl(QStringLiteral("orvanta://nowhere/at-all")),
                                                                       QVariantMap(), &error));
    EXPECT_FALSE(error.text().isEmpty());
    EXPECT_FALSE(tabs->isTabBuilt(1));
    EXPECT_FALSE(tabs->isTabBuilt(2));
    // The hook holds a pointer to this test's scene, while the services object is shared, so the
    // hook is removed before the scene goes.
    OVAppCoreServices::current().switchToModuleTab = nullptr;
}

TEST_F(ModuleHandlerBindingTest, SidebarShellGivesModulesTheirHandlersAndHandlersTheRootScreen)
{
    startWithHandlerScreens(true);
    ASSERT_NE(qobject_cast<OVTabView *>(m_scene->window()->centralWidget()), nullptr);
    // No tab is opened first, unlike in the tab bar test: in the sidebar shell the modules have
    // their root screens as soon as the start-up is done.
    expectHandlersBound();
}

TEST_F(SceneStartUpTest, TwoFingerLongPressSwitchesTheTheme)
{
    SceneDelegate *scene = startScene();
    QMainWindow *window = scene->window();
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    const bool wasDay = themes->isDayMode();
    // A touch screen made up for the test, for up to five points and without buttons, because
    // touch events need a device to come from.
    QPointingDevice device(QStringLiteral("touch"), 4242, QInputDevice::DeviceType::TouchScreen,
                           QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 5, 0);
    auto touch = [&](QEvent::Type type, const QList<QEventPoint> &points) {
        QTouchEvent event(type, &device, Qt::NoModifier, points);
        // sendEvent delivers before it returns, so the event can live on the stack.
        QApplication::sendEvent(window, &event);
    };
    // Puts the fingers down 40 pixels apart, at x 300 and 340 for two, and lifts them at the same
    // places, so that movement plays no part.
    auto press = [&](int fingers, int holdMs) {
        QList<QEventPoint> down;
        for (int i = 0; i < fingers; ++i)
            down << QEventPoint(i, QEventPoint::Pressed, QPointF(300 + 40 * i, 300), QPointF(300 + 40 * i, 300));
        touch(QEvent::TouchBegin, down);
        // The hold runs the event loop instead of sleeping, so that a timer measuring the press
        // can fire in the meantime.
        spin(holdMs);
        QList<QEventPoint> up;
        for (int i = 0; i < fingers; ++i)
            up << QEventPoint(i, QEventPoint::Released, QPointF(300 + 40 * i, 300), QPointF(300 + 40 * i, 300));
        touch(QEvent::TouchEnd, up);
    };

    press(1, 700);
    EXPECT_EQ(themes->isDayMode(), wasDay) << "one finger does nothing";
    press(2, 200);
    EXPECT_EQ(themes->isDayMode(), wasDay) << "too short";
    press(2, 700);
    // Compared with the mode found at the start, so the test holds whichever theme was active. A
    // hold of 200 ms is too short and 700 ms is enough; the tab bar controller's style override
    // has to follow the new theme.
    EXPECT_NE(themes->isDayMode(), wasDay);
    EXPECT_EQ(scene->tabbarController()->overrideUserInterfaceStyle(),
              themes->isDayMode() ? OVTabBarController::InterfaceStyleLight : OVTabBarController::InterfaceStyleDark);
}

TEST_F(SceneStartUpTest, SidebarShellListsEnabledModulesAndFollowsTheTabManager)
{
    DeclarativeTabViewWrapper::setSidebarShellAvailable(true);
    OVPreferences::sharedInstance()->setAvailableModules(
        {entry("OVModuleHome", "moduleHome", 1), entry("OVModuleBriefing", "moduleBriefing", 1),
         entry("OVModuleMemo", "moduleMemo", 1)});
    SceneDelegate *scene = startScene();
    auto *view = qobject_cast<OVTabView *>(scene->window()->centralWidget());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(ids(view->sortedTabs()), (QStringList{"home", "briefing", "memo"}));
    EXPECT_EQ(view->currentContent(), OVTabManager::shared()->getViewControllerFor("home"));

    OVModule *memo = OVModuleManager::sharedModuleManager()->moduleByName("moduleMemo");
    // Home is the tab on show, yet memo's module already has its root screen, the one inside the
    // navigation controller that the tab manager holds for memo.
    EXPECT_EQ(memo->moduleRootController(),
              qobject_cast<OVNavigationController *>(OVTabManager::shared()->getViewControllerFor("memo"))->rootViewController());
    memo->setBadgeValue(QStringLiteral("2"));
    EXPECT_EQ(view->badgeTextForTab(view->sortedTabs().at(2)), QStringLiteral("2"));

    OVTabManager::shared()->switchToTabWithModuleName("moduleBriefing");
    // The switch is made through the tab manager and the view follows on a later turn, so the test
    // waits for the selection before it compares the content.
    ASSERT_TRUE(waitFor([view] { return view->selectedTab().id == QLatin1String("briefing"); }));
    EXPECT_EQ(view->currentContent(), OVTabManager::shared()->getViewControllerFor("briefing"));
}
