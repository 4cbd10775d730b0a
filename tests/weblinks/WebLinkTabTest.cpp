// The Web-Interface tab made as the tab shell makes it, its links synchronised from the operator
// server by a pull on the list, then tapped, filtered and grouped as a person would.
#include "model/CoreDataHelper.h"
#include "model/Favorite.h"
#include "model/LinkListItem.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "shell/MainTabDefinition.h"
#include "shell/MainWindowViewControllerFactory.h"
#include "support/TestAppHome.h"
#include "support/TestScreens.h"
#include "support/TestWait.h"
#include "support/operator/OperatorServer.h"
#include "ui/OVAlertController.h"
#include "ui/OVContextMenuItem.h"
#include "ui/OVNavigationController.h"
#include "ui/OVRefreshControl.h"
#include "ui/OVTableView.h"
#include "ui/OVTableViewHeaderFooterView.h"
#include "ui/OVThemeManager.h"
#include "webforms/screens/OVWayfoldWebFormViewController.h"
#include "webforms/screens/OVWebLinkWebFormViewController.h"
#include "weblinks/OVWeblinkSynchronizer.h"
#include "weblinks/OVWeblinksHooks.h"
#include "weblinks/screens/WebLinkFilterViewController.h"
#include "weblinks/screens/WebLinkFolderViewController.h"
#include "weblinks/screens/WebLinkSplitViewController.h"
#include "weblinks/screens/WebLinkViewCell.h"
#include "weblinks/screens/WebLinkViewController.h"

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

const QByteArray webLinkTabFirstList = R"({"weblinks":[
  {"guid":"p1","title":"Crew portal","url":"https://crew.example.test/portal","category":"1 Public"},
  {"guid":"i2","title":"Rosters","url":"https://ops.example.test/rosters","category":"0 Internal","open_internal":true},
  {"guid":"i1","title":"Manuals","url":"https://ops.example.test/manuals","category":"0 Internal","open_internal":true},
  {"guid":"s1","title":"Service account","url":"https://ops.example.test/account","category":"Sync Links","open_internal":true}]})";

} // namespace

class WebLinkTabTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        OVThemeManager::sharedThemeManager()->switchToDefaultTheme();
        ASSERT_TRUE(server.isListening());
        OperatorServer::signInSecondGeneration();
        server.http().addRoute(LocalHttpRoute::exact("GET", QStringLiteral("/weblinks"))
                                   .onHost(server.serviceHost(QStringLiteral("weblink")))
                                   .handle([this](const LocalHttpRequest &) {
                                       LocalHttpResponse response;
                                       response.body = served;
                                       response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
                                       return response;
                                   }));
        OVWeblinksHooks &hooks = OVWeblinksHooks::shared();
        hooks.synchronization = [this]() -> OVSynchronizeModule * { return &synchronizer; };
        hooks.synchronizeModulesByName = [this](const QStringList &names) {
            requested << names;
            // Each run asks afresh: the release the server names is the same every time.
            OVPreferences::sharedInstance()->resetValueForKey(QStringLiteral("recentWeblinksReleaseID"));
            synchronizer.activate();
            synchronizer.synchronize();
        };
        hooks.openExternalURL = [this](const QUrl &url) {
            browser << url.toString();
            return true;
        };
        navigation.reset(MainWindowViewControllerFactory::makeTab(*tabDefinition()));
        split = qobject_cast<WebLinkSplitViewController *>(navigation->rootViewController());
        ASSERT_TRUE(split) << "the Web-Interface tab's root is the web-links split view";
        navigation->resize(1024, 700);
        navigation->show();
        TestWait::processEventsFor(50);
        list = split->detailViewController();
    }
    void TearDown() override
    {
        navigation.reset();
        TestWait::processEventsFor(30);
        OVWeblinksHooks::shared() = OVWeblinksHooks();
        TestAppHomeFixture::TearDown();
    }
    static const MainTabDefinition *tabDefinition()
    {
        for (const MainTabDefinition &definition : MainTabDefinition::allTabs())
            if (definition.kind == MainTabKind::webLinks)
                return &definition;
        return nullptr;
    }
    static OVManagedObjectContext *context() { return OVPersistency::sharedPersistency()->managedObjectContext(); }
    // A pull on the list, until the synchronisation has ended and the refresh control stopped.
    void pull()
    {
        const int before = int(requested.size());
        TestScreens::pullDown(list->tableView()->viewport(), OVRefreshControl::pullDistance + 20);
        ASSERT_TRUE(TestWait::until([&] { return requested.size() > before; }, 5000)) << "the pull starts the web links' run";
        ASSERT_TRUE(TestWait::until([&] { return !list->refreshControl()->isRefreshing(); }, 15000));
        TestWait::processEventsFor(100);
    }
    // Section headers with their counts, then the names of their rows.
    QStringList shown() const
    {
        QStringList lines;
        OVTableView *table = list->tableView();
        for (int s = 0; s < list->numberOfSectionsInTableView(table); ++s) {
            std::unique_ptr<QWidget> view(list->viewForHeaderInSection(table, s));
            auto *header = qobject_cast<OVTableViewHeaderFooterView *>(view.get());
            QStringList rows;
            for (int r = 0; r < list->numberOfRowsInSection(table, s); ++r) {
                auto *cell = qobject_cast<WebLinkViewCell *>(table->cellForRowAtIndexPath(OVIndexPath(s, r)));
                rows << (cell ? cell->lblDisplayName()->text() : QStringLiteral("?"));
            }
            lines << (header ? QStringLiteral("%1 (%2): ").arg(header->textLabel()->text()).arg(header->numberOfElements()) : QString())
                         + rows.join(QLatin1Char(','));
        }
        return lines;
    }
    void tapLink(const QString &name)
    {
        OVTableView *table = list->tableView();
        for (int s = 0; s < list->numberOfSectionsInTableView(table); ++s)
            for (int r = 0; r < list->numberOfRowsInSection(table, s); ++r) {
                auto *cell = qobject_cast<WebLinkViewCell *>(table->cellForRowAtIndexPath(OVIndexPath(s, r)));
                if (cell && cell->lblDisplayName()->text() == name) {
                    table->tapRowAtIndexPath(OVIndexPath(s, r));
                    TestWait::processEventsFor(30);
                    return;
                }
            }
        ADD_FAILURE() << "no row " << name.toStdString();
    }
    WebLinkFilterViewController *openFilterSheet()
    {
        TestScreens::tapBarItem(list->navigationBar(), list->filterButton());
        QDialog *sheet = list->presentedSheet();
        return sheet ? sheet->findChild<WebLinkFilterViewController *>() : nullptr;
    }
    OVWebLinkWebFormViewController *pushedPage() const
    {
        return qobject_cast<OVWebLinkWebFormViewController *>(navigation->topViewController());
    }
    QStringList folderRows() const
    {
        QStringList rows;
        OVTableView *table = split->masterViewController()->tableView();
        for (int r = 0; r < table->numberOfRowsInSection(0); ++r)
            if (auto *cell = qobject_cast<OVTableCell *>(table->cellForRowAtIndexPath(OVIndexPath(0, r))))
                rows << cell->textLabel()->text();
        return rows;
    }
    void grab(const QString &name)
    {
        const QString folder = qEnvironmentVariable("WEBLINKS_PNG_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
        QDir().mkpath(folder);
        TestWait::processEventsFor(700);
        const bool day = OVThemeManager::sharedThemeManager()->isDayMode();
        EXPECT_TRUE(navigation->grab().toImage().save(QStringLiteral("%1/weblinks-%2-%3.png").arg(folder, name, day ? "day" : "night")));
    }

    OperatorServer server;
    QByteArray served = webLinkTabFirstList;
    OVWeblinkSynchronizer synchronizer;
    QList<QStringList> requested;
    QStringList browser;
    std::unique_ptr<OVNavigationController> navigation;
    WebLinkSplitViewController *split = nullptr;
    WebLinkViewController *list = nullptr;
};

TEST_F(WebLinkTabTest, APullListsTheServersLinksByCategoryAndATapOpensThem)
{
    // First start: the mode is stored, the folder pane hidden, the title the mode's name.
    EXPECT_EQ(OVPreferences::sharedInstance()->weblinksCurrentView(), QStringLiteral("All Weblinks"));
    EXPECT_FALSE(split->isContentsVisible());
    EXPECT_EQ(split->windowTitle(), QStringLiteral("All Weblinks"));
    EXPECT_TRUE(shown().isEmpty());

    pull();
    ASSERT_EQ(requested.last(), QStringList{QStringLiteral("OVWeblinkSynchronizer")});
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("Internal (2): Manuals,Rosters"), QStringLiteral("Public (1): Crew portal"),
                                    QStringLiteral("Sync Links (1): Service account")}));
    EXPECT_GE(list->navigationBar()->widgetForAction(list->filterButton())->height(), 44);
    EXPECT_GE(list->searchBar()->height(), 44);

    // "Browser" goes to the desktop's browser; an in-app link is pushed over the split view.
    tapLink(QStringLiteral("Crew portal"));
    EXPECT_EQ(browser, QStringList{QStringLiteral("https://crew.example.test/portal")});
    EXPECT_EQ(navigation->viewControllers().size(), 1);
    // "Sync Links": the service-account page in a popup over the tab.
    tapLink(QStringLiteral("Service account"));
    ASSERT_TRUE(list->presentedSheet());
    auto *account = list->presentedSheet()->findChild<OVWayfoldWebFormViewController *>();
    ASSERT_TRUE(account);
    EXPECT_TRUE(account->isPopupMode());
    EXPECT_EQ(account->url(), QUrl(QStringLiteral("https://ops.example.test/account")));
    list->dismissPopover();
    EXPECT_EQ(navigation->viewControllers().size(), 1);
    tapLink(QStringLiteral("Rosters"));
    ASSERT_TRUE(pushedPage());
    EXPECT_EQ(pushedPage()->url(), QUrl(QStringLiteral("https://ops.example.test/rosters")));
    EXPECT_EQ(list->webLinkWebFormViewController(), pushedPage());

    // The server drops that link: the next run takes its page away and its row.
    served = R"({"weblinks":[
      {"guid":"p1","title":"Crew portal","url":"https://crew.example.test/portal","category":"1 Public"},
      {"guid":"i1","title":"Manuals","url":"https://ops.example.test/manuals","category":"0 Internal","open_internal":true},
      {"guid":"n1","title":"NOTAM office","url":"https://ops.example.test/notam","category":"2 Ground"}]})";
    navigation->popToRootViewControllerAnimated(false);
    tapLink(QStringLiteral("Rosters"));
    ASSERT_TRUE(pushedPage());
    // A run started elsewhere (the scheduled synchronisation), by the same synchronizer as the
    // first, as the app's module keeps one.
    OVWeblinksHooks::shared().synchronizeModulesByName({QStringLiteral("OVWeblinkSynchronizer")});
    ASSERT_TRUE(TestWait::until([&] { return shown().size() == 3 && shown().first().startsWith("Internal (1)"); }, 15000)) << shown().join("|").toStdString();
    EXPECT_TRUE(TestWait::until([&] { return navigation->viewControllers().size() == 1; }, 3000)) << "the deleted link's page goes";
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("Internal (1): Manuals"), QStringLiteral("Public (1): Crew portal"),
                                    QStringLiteral("2 Ground (1): NOTAM office")}));
}

TEST_F(WebLinkTabTest, TheFilterSheetGroupsTheListIntoTheFoldersPane)
{
    pull();
    // Descending by name: only the second key turns, the categories keep their order.
    WebLinkFilterViewController *sheet = openFilterSheet();
    ASSERT_TRUE(sheet);
    sheet->tableView()->tapRowAtIndexPath(OVIndexPath(0, 0));
    TestWait::processEventsFor(30);
    EXPECT_EQ(shown().first(), QStringLiteral("Internal (2): Rosters,Manuals"));

    sheet->tableView()->tapRowAtIndexPath(OVIndexPath(1, 1));
    TestWait::processEventsFor(50);
    EXPECT_EQ(OVPreferences::sharedInstance()->weblinksCurrentView(), QStringLiteral("Grouped Weblinks"));
    EXPECT_TRUE(split->isContentsVisible());
    EXPECT_TRUE(list->isStandaloneMode());
    EXPECT_EQ(split->windowTitle(), QStringLiteral("Grouped Weblinks"));
    // The folders by their raw names; the first one became current and limits the list.
    EXPECT_EQ(folderRows(), (QStringList{QStringLiteral("0 Internal"), QStringLiteral("1 Public"), QStringLiteral("Sync Links")}));
    EXPECT_EQ(OVPreferences::sharedInstance()->currentWeblinkFolder(), QStringLiteral("0 Internal"));
    EXPECT_EQ(shown(), QStringList{QStringLiteral("Rosters,Manuals")});
    EXPECT_EQ(list->heightForHeaderInSection(list->tableView(), 0), 0);
    list->dismissPopover();

    split->masterViewController()->tableView()->tapRowAtIndexPath(OVIndexPath(0, 1));
    TestWait::processEventsFor(30);
    EXPECT_EQ(OVPreferences::sharedInstance()->currentWeblinkFolder(), QStringLiteral("1 Public"));
    EXPECT_EQ(shown(), QStringList{QStringLiteral("Crew portal")});
    EXPECT_EQ(split->masterViewController()->tableView()->indexPathsForSelectedRows(), QList<OVIndexPath>{OVIndexPath(0, 1)});

    // Back to all: the pane hides and the sections return.
    OVPreferences::sharedInstance()->setWeblinksCurrentView(QStringLiteral("All Weblinks"));
    TestWait::processEventsFor(30);
    EXPECT_FALSE(split->isContentsVisible());
    EXPECT_EQ(shown().size(), 3);
}

TEST_F(WebLinkTabTest, TheHomeTabPageOpensOncePerAppearance)
{
    pull();
    LinkListItem *home = CoreDataHelper::weblinkWithID(QStringLiteral("i1"), context()).value(0);
    ASSERT_TRUE(home);
    home->setHomeTabURL(QStringLiteral("https://ops.example.test/manuals"));
    ASSERT_TRUE(context()->save());

    navigation->hide();
    navigation->show();
    ASSERT_TRUE(TestWait::until([&] { return pushedPage() != nullptr; }, 3000)) << "the home-tab page is pushed when the tab shows";
    EXPECT_EQ(pushedPage()->url(), QUrl(QStringLiteral("https://ops.example.test/manuals")));
    // Back: the split view shows and stays.
    navigation->popViewControllerAnimated(false);
    TestWait::processEventsFor(100);
    EXPECT_EQ(navigation->viewControllers().size(), 1);
    // Another tab and back: it opens again.
    navigation->hide();
    navigation->show();
    EXPECT_TRUE(TestWait::until([&] { return pushedPage() != nullptr; }, 3000));
}

TEST_F(WebLinkTabTest, FavouritesDeepLinksAndTheConnectedTitle)
{
    pull();
    LinkListItem *manuals = CoreDataHelper::weblinkWithID(QStringLiteral("i1"), context()).value(0);
    LinkListItem *portal = CoreDataHelper::weblinkWithID(QStringLiteral("p1"), context()).value(0);
    ASSERT_TRUE(manuals && portal);
    Favorite *favorite = Favorite::insertNewObjectInContext(context());
    favorite->setRefEntity(manuals);
    manuals->setFavorite(favorite);
    ASSERT_TRUE(context()->save());
    EXPECT_TRUE(split->canHandleFavorite(favorite));
    EXPECT_TRUE(split->canHandleFavoriteType(QStringLiteral("LinkListItem")));
    EXPECT_FALSE(split->canHandleFavoriteType(QStringLiteral("DocumentItem")));
    // Never opened: "n/a".
    std::optional<OVFavoritesCellDescriptor> cell = split->cellDescriptorForFavorite(favorite);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->title, QStringLiteral("Manuals"));
    EXPECT_EQ(cell->lastOpenedText, QStringLiteral("n/a"));
    EXPECT_TRUE(cell->lastOpenedImage.isNull());

    // A favourite over a pushed page: back to the root, then the favourite's page.
    tapLink(QStringLiteral("Rosters"));
    ASSERT_EQ(navigation->viewControllers().size(), 2);
    split->openFavorite(favorite);
    TestWait::processEventsFor(30);
    ASSERT_EQ(navigation->viewControllers().size(), 2);
    EXPECT_EQ(pushedPage()->url(), QUrl(QStringLiteral("https://ops.example.test/manuals")));
    EXPECT_NE(split->cellDescriptorForFavorite(favorite)->lastOpenedText, QStringLiteral("n/a"));
    navigation->popToRootViewControllerAnimated(false);

    // Deep links by the server's id; an unknown one says what is missing.
    EXPECT_TRUE(split->canOpenResource(QStringLiteral("weblinks/viewer")));
    EXPECT_FALSE(split->canOpenResource(QStringLiteral("documents/viewer")));
    OVError error;
    split->openResource(QStringLiteral("weblinks/viewer"), {{QStringLiteral("linkentryid"), QStringLiteral("p1")}}, &error);
    EXPECT_EQ(browser.value(0), QStringLiteral("https://crew.example.test/portal"));
    split->openResource(QStringLiteral("weblinks/viewer"), {{QStringLiteral("linkentryid"), QStringLiteral("nope")}}, &error);
    EXPECT_TRUE(error.description().contains(QStringLiteral("Could not find resource:"))) << error.description().toStdString();

    // A linked crew device: the connected title, and the plain one when it goes.
    bool connected = true;
    OVWeblinksHooks::shared().isDeviceConnected = [&] { return connected; };
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("TCPLostConnectionNotification"));
    EXPECT_TRUE(TestWait::until([&] { return split->findChild<QWidget *>(QStringLiteral("connectedTitleView")) != nullptr; }, 3000));
    connected = false;
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("TCPLostConnectionNotification"));
    EXPECT_TRUE(TestWait::until([&] { return split->windowTitle() == QStringLiteral("All Weblinks"); }, 3000));
}

TEST_F(WebLinkTabTest, ALongPressAddsTheLinkToTheFavouritesAndTakesItOff)
{
    pull();
    auto cellNamed = [&](const QString &name) -> WebLinkViewCell * {
        OVTableView *table = list->tableView();
        for (int s = 0; s < list->numberOfSectionsInTableView(table); ++s)
            for (int r = 0; r < list->numberOfRowsInSection(table, s); ++r)
                if (auto *cell = qobject_cast<WebLinkViewCell *>(table->cellForRowAtIndexPath(OVIndexPath(s, r))))
                    if (cell->lblDisplayName()->text() == name)
                        return cell;
        return nullptr;
    };
    for (const char *title : {"Add to favorites", "Remove from favorites"}) {
        SCOPED_TRACE(title);
        WebLinkViewCell *cell = cellNamed(QStringLiteral("Crew portal"));
        ASSERT_TRUE(cell);
        cell->longPress();
        ASSERT_TRUE(list->contextMenu());
        const OVContextMenuItemList items = list->contextMenu()->contextMenuItems();
        ASSERT_FALSE(items.isEmpty());
        EXPECT_EQ(items.first()->title(), QString::fromUtf8(title));
        auto *action = list->contextMenu()->alertController()->findChild<QAction *>(items.first()->itemId());
        ASSERT_TRUE(action);
        action->trigger();
        TestWait::processEventsFor(50);
    }
    // Stored: the favourite flag is off again after the second round, and the row follows it.
    LinkListItem *portal = CoreDataHelper::weblinkWithID(QStringLiteral("p1"), context()).value(0);
    ASSERT_TRUE(portal && portal->favorite());
    EXPECT_FALSE(portal->favorite()->isFavorite().toBool());
    EXPECT_FALSE(cellNamed(QStringLiteral("Crew portal"))->imageViewFavorite()->isVisible());
}

TEST_F(WebLinkTabTest, ScreenshotsInBothThemesAndModes)
{
    pull();
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    for (int theme = 0; theme < 2; ++theme) {
        OVPreferences::sharedInstance()->setWeblinksCurrentView(QStringLiteral("All Weblinks"));
        split->updateColorScheme();
        list->updateColorScheme();
        grab(QStringLiteral("all"));
        OVPreferences::sharedInstance()->setWeblinksCurrentView(QStringLiteral("Grouped Weblinks"));
        grab(QStringLiteral("grouped"));
        themes->nextTheme();
    }
}
