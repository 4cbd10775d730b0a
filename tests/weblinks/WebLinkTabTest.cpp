// The Web-Interface tab made as the tab shell makes it, its links synchronised from the operator
// server by a pull on the list, then tapped, filtered and grouped as a person would.
#include "authentication/OVAuthenticationController.h"
#include "authentication/screens/OVLoginViewController.h"
#include "core/OVPathUtilities.h"
#include "documentation/search/OVIndexManager.h"
#include "documentation/search/OVIndexerWebLinks.h"
#include "model/CoreDataHelper.h"
#include "model/Favorite.h"
#include "model/LinkListItem.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVOperationQueue.h"
#include "platform/network/OVNetworkPathMonitor.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "shell/MainTabDefinition.h"
#include "shell/MainWindowViewControllerFactory.h"
#include "support/TestAppHome.h"
#include "support/TestScreens.h"
#include "support/TestSignIn.h"
#include "support/TestWait.h"
#include "support/operator/OperatorServer.h"
#include "sync/OVSynchronizationManager.h"
#include "ui/OVActivityIndicator.h"
#include "ui/OVAlertController.h"
#include "ui/OVContextMenuItem.h"
#include "ui/OVNavigationController.h"
#include "ui/OVRefreshControl.h"
#include "ui/OVTableView.h"
#include "ui/OVTableViewHeaderFooterView.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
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
#include <QPushButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// "Rosters" is served before "Manuals" and "1 Public" before "0 Internal", so a list in the right
// order proves that the app sorted it. The portal lacks "open_internal" and therefore opens in the
// browser.
const QByteArray webLinkTabFirstList = R"({"weblinks":[
  {"guid":"p1","title":"Crew portal","url":"https://crew.example.test/portal","category":"1 Public"},
  {"guid":"i2","title":"Rosters","url":"https://ops.example.test/rosters","category":"0 Internal","open_internal":true},
  {"guid":"i1","title":"Manuals","url":"https://ops.example.test/manuals","category":"0 Internal","open_internal":true},
  {"guid":"s1","title":"Service account","url":"https://ops.example.test/account","category":"Sync Links","open_internal":true}]})";

// Keys typed at the end of what the field holds, one character at a time.
void webTabType(QLineEdit *field, const QString &text)
{
    // The text is added to what is already there, so a test that wants only its own text clears
    // the field first.
    field->setFocus();
    field->end(false);
    for (const QChar ch : text) {
        // The key code is 0 because the line edit inserts the event's text; one event for each
        // character makes the field report each change, as typing does.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(field, &press);
    }
}

// A press and a release in the widget's middle, sent directly, so the click has been handled when
// this returns. The release names the left button as its cause but lists no button as still held.
void webTabClick(QWidget *widget)
{
    const QPointF at = QRectF(widget->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

} // namespace

// Joins a local operator server, a real synchronizer and the tab built by the app's own factory.
// The hooks stand in for the app around the tab: they run the synchronizer, note each requested
// run and note the addresses meant for the desktop's browser. Tests change what the server sends
// through one member and read the list back as lines of text.
class WebLinkTabTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // The theme manager is shared by the tests of the process, so each test starts from the
        // default theme whatever the one before it left.
        OVThemeManager::sharedThemeManager()->switchToDefaultTheme();
        ASSERT_TRUE(server.isListening());
        OperatorServer::signInSecondGeneration();
        // The answer is built at each request from the member's present value, so a test changes
        // the server's list by assigning to it before the next run.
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
        // The names are noted before the run begins, so a grown list means that a run was asked
        // for, not that it has ended.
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
        // The tab is made only after the sign-in, the route and the hooks are in place, because it
        // may use them from its first appearance.
        navigation.reset(MainWindowViewControllerFactory::makeTab(*tabDefinition()));
        split = qobject_cast<WebLinkSplitViewController *>(navigation->rootViewController());
        ASSERT_TRUE(split) << "the Web-Interface tab's root is the web-links split view";
        navigation->resize(1024, 700);
        navigation->show();
        TestWait::processEventsFor(50);
        // Both the split view and the list belong to the navigation; these plain pointers are good
        // only until TearDown resets it.
        list = split->detailViewController();
    }
    void TearDown() override
    {
        // The tab is destroyed while its hooks still work, and events are then run so that
        // deferred deletions finish. Only after that are the hooks replaced, as their lambdas
        // point into this fixture.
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
        // Earlier runs stay in the list, so a new one is recognised by growth and not by the list
        // being filled.
        const int before = int(requested.size());
        TestScreens::pullDown(list->tableView()->viewport(), OVRefreshControl::pullDistance + 20);
        ASSERT_TRUE(TestWait::until([&] { return requested.size() > before; }, 5000)) << "the pull starts the web links' run";
        // The end is read from the refresh control, which the first wait makes meaningful: without
        // it, a control that had not yet started would count as finished.
        ASSERT_TRUE(TestWait::until([&] { return !list->refreshControl()->isRefreshing(); }, 15000));
        TestWait::processEventsFor(100);
    }
    // Section headers with their counts, then the names of their rows.
    QStringList shown() const
    {
        // One line for each section, for example "Internal (2): Manuals,Rosters". A section
        // without a header view gives only its names, "Rosters,Manuals", which is how tests tell
        // the grouped mode from the full list.
        QStringList lines;
        OVTableView *table = list->tableView();
        for (int s = 0; s < list->numberOfSectionsInTableView(table); ++s) {
            // The header is asked for anew and owned here, so it is deleted at the end of each
            // pass.
            std::unique_ptr<QWidget> view(list->viewForHeaderInSection(table, s));
            auto *header = qobject_cast<OVTableViewHeaderFooterView *>(view.get());
            QStringList rows;
            for (int r = 0; r < list->numberOfRowsInSection(table, s); ++r) {
                auto *cell = qobject_cast<WebLinkViewCell *>(table->cellForRowAtIndexPath(OVIndexPath(s, r)));
                // A missing or foreign cell becomes "?", which keeps the number of rows visible in
                // a failed comparison.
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
                    // Leaves at once, since the tap may have changed the rows that the loops are
                    // walking through. A name that is not found fails the test without stopping
                    // it.
                    return;
                }
            }
        ADD_FAILURE() << "no row " << name.toStdString();
    }
    WebLinkFilterViewController *openFilterSheet()
    {
        // Taps the bar item as a user would and looks for the filter in the sheet that comes up;
        // null when no sheet is presented.
        TestScreens::tapBarItem(list->navigationBar(), list->filterButton());
        QDialog *sheet = list->presentedSheet();
        return sheet ? sheet->findChild<WebLinkFilterViewController *>() : nullptr;
    }
    OVWebLinkWebFormViewController *pushedPage() const
    {
        // Null when the top of the navigation is something else, such as the split view itself, so
        // this also answers whether a page is pushed.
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
        // Pictures go to the folder named by the environment variable, or else into the test's own
        // home. The file name carries screen and theme, as in "weblinks-all-day.png".
        const QString folder = qEnvironmentVariable("WEBLINKS_PNG_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
        QDir().mkpath(folder);
        // Time for layout and animations to settle before the picture is taken.
        TestWait::processEventsFor(700);
        const bool day = OVThemeManager::sharedThemeManager()->isDayMode();
        EXPECT_TRUE(navigation->grab().toImage().save(QStringLiteral("%1/weblinks-%2-%3.png").arg(folder, name, day ? "day" : "night")));
    }

    // The screen as it is, then in the other theme, and back.
    void grabBothThemes(const QString &name)
    {
        // The theme turns at the end of a pass, so the updates at the start of the next one apply
        // it; the second turn leads back to the first theme.
        for (int theme = 0; theme < 2; ++theme) {
            split->updateColorScheme();
            list->updateColorScheme();
            split->masterViewController()->updateColorScheme();
            grab(name);
            OVThemeManager::sharedThemeManager()->nextTheme();
        }
    }

    OperatorServer server;
    // The body of the next answer; requests read it when they arrive.
    QByteArray served = webLinkTabFirstList;
    OVWeblinkSynchronizer synchronizer;
    // One entry for each requested run, holding the module names it was asked for.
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
    // The pull must ask for the web links alone, not for a synchronisation of every module.
    ASSERT_EQ(requested.last(), QStringList{QStringLiteral("OVWeblinkSynchronizer")});
    // The headers leave out the leading "0 " and "1 " of these categories, while the sections stay
    // in the order of the raw names. Within a section the names are sorted.
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("Internal (2): Manuals,Rosters"), QStringLiteral("Public (1): Crew portal"),
                                    QStringLiteral("Sync Links (1): Service account")}));
    EXPECT_GE(list->navigationBar()->widgetForAction(list->filterButton())->height(), 44);
    EXPECT_GE(list->searchBar()->height(), 44);

    // "Browser" goes to the desktop's browser; an in-app link is pushed over the split view.
    tapLink(QStringLiteral("Crew portal"));
    // The address arrives at the browser hook, and the navigation still holds only the split view.
    EXPECT_EQ(browser, QStringList{QStringLiteral("https://crew.example.test/portal")});
    EXPECT_EQ(navigation->viewControllers().size(), 1);
    // "Sync Links": the service-account page in a popup over the tab.
    tapLink(QStringLiteral("Service account"));
    ASSERT_TRUE(list->presentedSheet());
    auto *account = list->presentedSheet()->findChild<OVWayfoldWebFormViewController *>();
    ASSERT_TRUE(account);
    EXPECT_TRUE(account->isPopupMode());
    // The address is the served one: "Sync Links" decides the way of opening although the link is
    // also marked "open_internal".
    EXPECT_EQ(account->url(), QUrl(QStringLiteral("https://ops.example.test/account")));
    list->dismissPopover();
    EXPECT_EQ(navigation->viewControllers().size(), 1);
    tapLink(QStringLiteral("Rosters"));
    ASSERT_TRUE(pushedPage());
    EXPECT_EQ(pushedPage()->url(), QUrl(QStringLiteral("https://ops.example.test/rosters")));
    // The list keeps hold of the page it pushed, the same object that is on top of the navigation.
    EXPECT_EQ(list->webLinkWebFormViewController(), pushedPage());

    // The server drops that link: the next run takes its page away and its row.
    served = R"({"weblinks":[
      {"guid":"p1","title":"Crew portal","url":"https://crew.example.test/portal","category":"1 Public"},
      {"guid":"i1","title":"Manuals","url":"https://ops.example.test/manuals","category":"0 Internal","open_internal":true},
      {"guid":"n1","title":"NOTAM office","url":"https://ops.example.test/notam","category":"2 Ground"}]})";
    // Back to the root first, so that the second tap pushes one page and the stack returns to a
    // single entry when that page is taken away.
    navigation->popToRootViewControllerAnimated(false);
    tapLink(QStringLiteral("Rosters"));
    ASSERT_TRUE(pushedPage());
    // A run started elsewhere (the scheduled synchronisation), by the same synchronizer as the
    // first, as the app's module keeps one.
    OVWeblinksHooks::shared().synchronizeModulesByName({QStringLiteral("OVWeblinkSynchronizer")});
    // The number of sections is three before and after the run, so the wait also looks at the
    // first header: its count falls from 2 to 1 once "Rosters" is gone.
    ASSERT_TRUE(TestWait::until([&] { return shown().size() == 3 && shown().first().startsWith("Internal (1)"); }, 15000)) << shown().join("|").toStdString();
    EXPECT_TRUE(TestWait::until([&] { return navigation->viewControllers().size() == 1; }, 3000)) << "the deleted link's page goes";
    // "2 Ground" keeps its digit in the header, unlike "0 Internal" and "1 Public", and sorts
    // after them by its raw name.
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("Internal (1): Manuals"), QStringLiteral("Public (1): Crew portal"),
                                    QStringLiteral("2 Ground (1): NOTAM office")}));
}

// The link's id is a muted line under the row's texts: the name keeps its room at every width.
TEST_F(WebLinkTabTest, TheLinkIdIsAMutedLineThatNeverTakesTheNamesRoom)
{
    pull();
    // From wide to narrow with the same rows, so each step takes room away from the name.
    for (const int width : {1280, 800, 420}) {
        navigation->resize(width, 800);
        TestWait::processEventsFor(100);
        OVTableView *table = list->tableView();
        int checked = 0;
        for (int s = 0; s < list->numberOfSectionsInTableView(table); ++s)
            for (int r = 0; r < list->numberOfRowsInSection(table, s); ++r) {
                auto *cell = qobject_cast<WebLinkViewCell *>(table->cellForRowAtIndexPath(OVIndexPath(s, r)));
                // Rows out of sight are passed over, as their labels need not be laid out for the
                // present width; the count below makes sure that at least one row was measured.
                if (!cell || !cell->isVisible())
                    continue;
                ++checked;
                QLabel *name = cell->lblDisplayName();
                QLabel *id = cell->lblLinkEntryID();
                EXPECT_FALSE(id->text().isEmpty());
                // The label's inner width must hold the whole text in its font, otherwise the name
                // would be cut.
                EXPECT_GE(name->contentsRect().width(), name->fontMetrics().horizontalAdvance(name->text()))
                    << width << " " << name->text().toStdString();
                // Both positions are mapped into the cell, because the labels may sit in different
                // parents and their own coordinates could not be compared.
                EXPECT_GE(id->mapTo(cell, QPoint(0, 0)).y(), name->mapTo(cell, QPoint(0, name->height())).y())
                    << "the id stands below the name";
                // Muted means a more transparent text colour than the name's, whatever the theme.
                EXPECT_LT(id->palette().color(QPalette::WindowText).alphaF(), name->palette().color(QPalette::WindowText).alphaF());
            }
        EXPECT_GT(checked, 0) << width;
    }
}

TEST_F(WebLinkTabTest, TheFilterSheetGroupsTheListIntoTheFoldersPane)
{
    pull();
    // Descending by name: only the second key turns, the categories keep their order.
    WebLinkFilterViewController *sheet = openFilterSheet();
    ASSERT_TRUE(sheet);
    // The first row of the first section turns the sort direction. "Internal" remains the first
    // section, and only its names change places.
    sheet->tableView()->tapRowAtIndexPath(OVIndexPath(0, 0));
    TestWait::processEventsFor(30);
    EXPECT_EQ(shown().first(), QStringLiteral("Internal (2): Rosters,Manuals"));

    // The second row of the second section chooses the grouped mode; the preference, the pane and
    // the title all follow from this one tap.
    sheet->tableView()->tapRowAtIndexPath(OVIndexPath(1, 1));
    TestWait::processEventsFor(50);
    EXPECT_EQ(OVPreferences::sharedInstance()->weblinksCurrentView(), QStringLiteral("Grouped Weblinks"));
    EXPECT_TRUE(split->isContentsVisible());
    EXPECT_TRUE(list->isStandaloneMode());
    EXPECT_EQ(split->windowTitle(), QStringLiteral("Grouped Weblinks"));
    // The folders by their raw names; the first one became current and limits the list.
    EXPECT_EQ(folderRows(), (QStringList{QStringLiteral("0 Internal"), QStringLiteral("1 Public"), QStringLiteral("Sync Links")}));
    EXPECT_EQ(OVPreferences::sharedInstance()->currentWeblinkFolder(), QStringLiteral("0 Internal"));
    // No header text here: the folder pane names the category, so the single section shows names
    // only. The descending order chosen before still holds.
    EXPECT_EQ(shown(), QStringList{QStringLiteral("Rosters,Manuals")});
    EXPECT_EQ(list->heightForHeaderInSection(list->tableView(), 0), 0);
    list->dismissPopover();

    // Row 1 is the second folder, "1 Public"; the tap moves the preference, the list and the
    // pane's selection together.
    split->masterViewController()->tableView()->tapRowAtIndexPath(OVIndexPath(0, 1));
    TestWait::processEventsFor(30);
    EXPECT_EQ(OVPreferences::sharedInstance()->currentWeblinkFolder(), QStringLiteral("1 Public"));
    EXPECT_EQ(shown(), QStringList{QStringLiteral("Crew portal")});
    EXPECT_EQ(split->masterViewController()->tableView()->indexPathsForSelectedRows(), QList<OVIndexPath>{OVIndexPath(0, 1)});

    // Back to all: the pane hides and the sections return.
    OVPreferences::sharedInstance()->setWeblinksCurrentView(QStringLiteral("All Weblinks"));
    TestWait::processEventsFor(30);
    EXPECT_FALSE(split->isContentsVisible());
    // The folder chosen before no longer limits the list once the mode is back to all links.
    EXPECT_EQ(shown().size(), 3);
}

TEST_F(WebLinkTabTest, TheHomeTabPageOpensOncePerAppearance)
{
    pull();
    // value(0) gives null for an empty result, which the assertion then reports.
    LinkListItem *home = CoreDataHelper::weblinkWithID(QStringLiteral("i1"), context()).value(0);
    ASSERT_TRUE(home);
    // Set on the stored link directly, since the served list carries no such address.
    home->setHomeTabURL(QStringLiteral("https://ops.example.test/manuals"));
    ASSERT_TRUE(context()->save());

    // Hiding and showing the navigation stands for a change of tabs, and it is the showing that
    // pushes the page.
    navigation->hide();
    navigation->show();
    ASSERT_TRUE(TestWait::until([&] { return pushedPage() != nullptr; }, 3000)) << "the home-tab page is pushed when the tab shows";
    EXPECT_EQ(pushedPage()->url(), QUrl(QStringLiteral("https://ops.example.test/manuals")));
    // Back: the split view shows and stays.
    navigation->popViewControllerAnimated(false);
    // Events run for a while so that a page pushed a second time would have arrived before the
    // stack is counted.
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
    // Both sides of the relation are set, so the link is found from the favourite and the
    // favourite from the link.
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
    // Two entries: the split view and the page pushed over it.
    ASSERT_EQ(navigation->viewControllers().size(), 2);
    // The stack must still hold two entries afterwards. Three would mean that the favourite's page
    // was pushed over the one already open.
    split->openFavorite(favorite);
    TestWait::processEventsFor(30);
    ASSERT_EQ(navigation->viewControllers().size(), 2);
    EXPECT_EQ(pushedPage()->url(), QUrl(QStringLiteral("https://ops.example.test/manuals")));
    // Opening through the favourite sets the date, so a descriptor asked for again no longer says
    // "n/a".
    EXPECT_NE(split->cellDescriptorForFavorite(favorite)->lastOpenedText, QStringLiteral("n/a"));
    navigation->popToRootViewControllerAnimated(false);

    // Deep links by the server's id; an unknown one says what is missing.
    EXPECT_TRUE(split->canOpenResource(QStringLiteral("weblinks/viewer")));
    EXPECT_FALSE(split->canOpenResource(QStringLiteral("documents/viewer")));
    OVError error;
    split->openResource(QStringLiteral("weblinks/viewer"), {{QStringLiteral("linkentryid"), QStringLiteral("p1")}}, &error);
    // The first address that reaches the browser in this test, since the links opened before were
    // pushed in the app. value(0) gives an empty text if nothing arrived, so a failure is reported
    // without ending the test.
    EXPECT_EQ(browser.value(0), QStringLiteral("https://crew.example.test/portal"));
    split->openResource(QStringLiteral("weblinks/viewer"), {{QStringLiteral("linkentryid"), QStringLiteral("nope")}}, &error);
    EXPECT_TRUE(error.description().contains(QStringLiteral("Could not find resource:"))) << error.description().toStdString();

    // A linked crew device: the connected title, and the plain one when it goes.
    bool connected = true;
    OVWeblinksHooks::shared().isDeviceConnected = [&] { return connected; };
    // The same notification is posted for both changes: the title depends on what the hook answers
    // when asked, not on the notification's name.
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("TCPLostConnectionNotification"));
    EXPECT_TRUE(TestWait::until([&] { return split->findChild<QWidget *>(QStringLiteral("connectedTitleView")) != nullptr; }, 3000));
    connected = false;
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("TCPLostConnectionNotification"));
    EXPECT_TRUE(TestWait::until([&] { return split->windowTitle() == QStringLiteral("All Weblinks"); }, 3000));
}

TEST_F(WebLinkTabTest, ALongPressAddsTheLinkToTheFavouritesAndTakesItOff)
{
    pull();
    // Looks the row up afresh on each call, because a change in the store may have given the table
    // new cells.
    auto cellNamed = [&](const QString &name) -> WebLinkViewCell * {
        OVTableView *table = list->tableView();
        for (int s = 0; s < list->numberOfSectionsInTableView(table); ++s)
            for (int r = 0; r < list->numberOfRowsInSection(table, s); ++r)
                if (auto *cell = qobject_cast<WebLinkViewCell *>(table->cellForRowAtIndexPath(OVIndexPath(s, r))))
                    if (cell->lblDisplayName()->text() == name)
                        return cell;
        return nullptr;
    };
    // The order matters: the first round makes the link a favourite, and only then does the same
    // menu offer to remove it.
    for (const char *title : {"Add to favorites", "Remove from favorites"}) {
        SCOPED_TRACE(title);
        WebLinkViewCell *cell = cellNamed(QStringLiteral("Crew portal"));
        ASSERT_TRUE(cell);
        cell->longPress();
        ASSERT_TRUE(list->contextMenu());
        const OVContextMenuItemList items = list->contextMenu()->contextMenuItems();
        ASSERT_FALSE(items.isEmpty());
        EXPECT_EQ(items.first()->title(), QString::fromUtf8(title));
        // The menu's action is found by the item's id, which it carries as its object name, and is
        // triggered without a click on the menu.
        auto *action = list->contextMenu()->alertController()->findChild<QAction *>(items.first()->itemId());
        ASSERT_TRUE(action);
        action->trigger();
        TestWait::processEventsFor(50);
    }
    // Stored: the favourite flag is off again after the second round, and the row follows it.
    LinkListItem *portal = CoreDataHelper::weblinkWithID(QStringLiteral("p1"), context()).value(0);
    // Taking the link off the favourites keeps the Favorite object and clears only its flag.
    ASSERT_TRUE(portal && portal->favorite());
    EXPECT_FALSE(portal->favorite()->isFavorite().toBool());
    EXPECT_FALSE(cellNamed(QStringLiteral("Crew portal"))->imageViewFavorite()->isVisible());
}

TEST_F(WebLinkTabTest, TheSearchFieldFiltersOnlyWithFullTextSearchOn)
{
    pull();
    // The unfiltered list, kept to compare with after each search is cleared.
    const QStringList complete = shown();
    ASSERT_EQ(complete.size(), 3);
    OVPathUtilities::createOrvantaFolders();
    OVIndexerWebLinks indexer;
    indexer.startIndexing();
    // Both conditions are needed: the state speaks of the indexer, the count of the operations
    // that may still wait in its queue. A search before that could miss links.
    ASSERT_TRUE(TestWait::until([&] { return indexer.indexState() == OVModuleIndexer::Finished && indexer.indexQueue()->operationCount() == 0; }, 60000));
    TestWait::processEventsFor(50);

    // Off: the typed text changes nothing, and no search runs.
    OVPreferences::sharedInstance()->setFtsEnabled(false);
    // Full-text search depends on two stored settings, which this test always switches together.
    OVPreferences::sharedInstance()->setBool(false, QStringLiteral("fullTextSearchEnabled"));
    list->searchBar()->setFocus();
    webTabType(list->searchBar(), QStringLiteral("Rost"));
    // Long enough for a search that starts with a delay to show itself; the unchanged list would
    // otherwise prove little.
    TestWait::processEventsFor(300);
    EXPECT_EQ(shown(), complete);
    // The indicator may not exist before the first search, so null counts as not turning.
    EXPECT_FALSE(list->searchActivityIndicator() && list->searchActivityIndicator()->isAnimating());
    list->searchBar()->clear();
    TestWait::processEventsFor(50);

    // On: the indicator turns in the field while the search runs; then only the link marked with
    // the typed text (in any case) is listed, and clearing the field lists everything again.
    OVPreferences::sharedInstance()->setFtsEnabled(true);
    OVPreferences::sharedInstance()->setBool(true, QStringLiteral("fullTextSearchEnabled"));
    // Checked before typing, so that a filter that does nothing is not mistaken for a failed
    // search.
    ASSERT_TRUE(OVPreferences::sharedInstance()->isFTSEnabled());
    webTabType(list->searchBar(), QStringLiteral("rost"));
    OVActivityIndicator *indicator = list->searchActivityIndicator();
    ASSERT_TRUE(indicator);
    EXPECT_EQ(indicator->parentWidget(), list->searchBar());
    // The typed "rost" finds "Rosters" despite the capital letter. The header's count follows the
    // filter, 1 instead of 2, and sections without a match disappear.
    EXPECT_TRUE(TestWait::until([&] { return shown() == QStringList{QStringLiteral("Internal (1): Rosters")}; }, 15000))
        << shown().join("|").toStdString();
    EXPECT_TRUE(TestWait::until([&] { return !indicator->isAnimating() && indicator->isHidden(); }, 5000));
    EXPECT_GT(indicator->x(), list->searchBar()->width() / 2) << "at the right end of the field";
    LinkListItem *rosters = CoreDataHelper::weblinkWithID(QStringLiteral("i2"), context()).value(0);
    ASSERT_TRUE(rosters);
    // The search marks a match by storing the typed text in the link itself, and the list is
    // filtered by that mark.
    EXPECT_EQ(rosters->searchResult(), QStringLiteral("rost"));

    // Added to the text in the field, so the search is for "rostxq", which matches no link.
    webTabType(list->searchBar(), QStringLiteral("xq"));
    EXPECT_TRUE(TestWait::until([&] { return shown().isEmpty() && !indicator->isAnimating(); }, 15000)) << shown().join("|").toStdString();
    list->searchBar()->clear();
    EXPECT_TRUE(TestWait::until([&] { return shown() == complete; }, 5000));
}

TEST_F(WebLinkTabTest, APullWhileSignedOutShowsTheLoginFirstAndARefusedRunItsReason)
{
    // Signed out: the login comes first; cancelling it stops the refresh and starts nothing.
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // SetUp signed in the second generation, so its switches are turned off here before user and
    // password are emptied; the assertion on the credentials confirms that no sign-in is left.
    preferences->setIsOAuthEnabled(false);
    preferences->setIsOrvanta20(false);
    preferences->setDefaultServerUrl(OperatorServer::serverURL().toString());
    preferences->setBackendVersion(QStringLiteral("4.2.1"));
    OVAuthenticationController::sharedAuthenticationController()->setUser(QString());
    OVAuthenticationController::sharedAuthenticationController()->setPassword(QString());
    preferences->setSignedInUser(QString());
    ASSERT_FALSE(OVAuthenticationController::sharedAuthenticationController()->hasCredentials());
    TestScreens::pullDown(list->tableView()->viewport(), OVRefreshControl::pullDistance + 20);
    // The refresh goes on turning while the login is shown; it is the cancelling that ends it.
    EXPECT_TRUE(list->refreshControl()->isRefreshing());
    OVLoginViewController *login = OVLoginViewController::lastPresented();
    ASSERT_TRUE(login && login->isVisible());
    webTabClick(login->cancelButton());
    EXPECT_TRUE(TestWait::until([&] { return !list->refreshControl()->isRefreshing(); }, 5000));
    EXPECT_TRUE(requested.isEmpty());

    // A login that succeeds at the operator's server runs the web links' synchronisation.
    TestScreens::pullDown(list->tableView()->viewport(), OVRefreshControl::pullDistance + 20);
    // Fetched again after the new pull, as this returns the login presented last.
    login = OVLoginViewController::lastPresented();
    ASSERT_TRUE(login && login->isVisible());
    for (auto [field, text] : {std::pair{login->userTextField(), "jdoe"}, {login->passwordTextField(), "s3cret"}, {login->tenantTextField(), "acme"}}) {
        // Typing adds to the text, so anything filled in beforehand must go first.
        field->clear();
        webTabType(field, QString::fromLatin1(text));
    }
    ASSERT_TRUE(login->loginButton()->isEnabled());
    webTabClick(login->loginButton());
    // Ends on an alert as well as on a started run, so a refused login fails at once with the
    // alert's own words instead of a bare timeout.
    ASSERT_TRUE(TestWait::until([&] { return !requested.isEmpty() || TestScreens::alertWithMessage(QString()); }, 20000));
    if (OVAlertController *failed = TestScreens::alertWithMessage(QString()))
        FAIL() << failed->title().toStdString() << ": " << failed->message().toStdString();
    EXPECT_EQ(requested.first(), QStringList{QStringLiteral("OVWeblinkSynchronizer")});
    EXPECT_TRUE(TestWait::until([&] { return !list->refreshControl()->isRefreshing(); }, 20000));

    // Signed in, but the app's synchronisation cannot start without a network: its reason, whose
    // "OK" stops the refresh; nothing is started.
    OVSynchronizationManager::resetShared();
    // From here the tab asks the app's own manager whether it can synchronise, because the
    // fixture's synchronizer does not answer for the network state.
    OVWeblinksHooks::shared().synchronization = [] { return static_cast<OVSynchronizeModule *>(OVSynchronizationManager::shared()); };
    // The monitor stops following the real network first, so that the path set next is not
    // overwritten by the machine's own state.
    OVNetworkPathMonitor::shared()->setFollowsSystem(false);
    OVNetworkPathMonitor::shared()->updatePath({false, false});
    // The manager learns of the lost network with a delay; a pull before that would meet the old
    // state.
    ASSERT_TRUE(TestWait::until([] { return OVSynchronizationManager::shared()->canSynchronizeState() == OVCanSyncStateNoInternet; }, 5000));
    // The successful login left its run in the list, and the last check of this test needs it
    // empty.
    requested.clear();
    TestScreens::pullDown(list->tableView()->viewport(), OVRefreshControl::pullDistance + 20);
    // The expected words come from the function that supplies the alert texts, so a change of
    // wording does not break the test.
    const OVSynchronizeModule::AlertTexts texts = OVSynchronizeModule::alertTextsForCanSyncState(OVCanSyncStateNoInternet);
    OVAlertController *alert = nullptr;
    ASSERT_TRUE(TestWait::until([&] { return (alert = TestScreens::alertTitled(texts.title)) != nullptr; }, 5000));
    EXPECT_EQ(alert->message(), texts.message);
    // The alert alone does not end the refresh; its "OK" does.
    EXPECT_TRUE(list->refreshControl()->isRefreshing());
    TestScreens::clickAlertButton(alert, QStringLiteral("OK"));
    EXPECT_TRUE(TestWait::until([&] { return !list->refreshControl()->isRefreshing(); }, 5000));
    EXPECT_TRUE(requested.isEmpty());
    // The fixture's synchronizer is put back before the shared manager is reset, so the tab has it
    // to ask while it is being taken down.
    OVWeblinksHooks::shared().synchronization = [this]() -> OVSynchronizeModule * { return &synchronizer; };
    OVSynchronizationManager::resetShared();
}

TEST_F(WebLinkTabTest, ANarrowTallWindowGivesTheFoldersTheFullWidthWithAWayBackToTheList)
{
    pull();
    // Made narrow before the grouped mode is chosen, so the folder pane comes up in its compact
    // form.
    navigation->resize(420, 800);
    OVPreferences::sharedInstance()->setWeblinksCurrentView(QStringLiteral("Grouped Weblinks"));
    TestWait::processEventsFor(100);
    WebLinkFolderViewController *folders = split->masterViewController();
    ASSERT_TRUE(split->isContentsVisible());
    // Two pixels are allowed for borders, here and for the list below.
    EXPECT_TRUE(TestWait::until([&] { return folders->width() >= split->width() - 2; }, 5000)) << folders->width() << " of " << split->width();
    ASSERT_TRUE(TestWait::until([&] { return folders->navigationBar()->isVisible(); }, 5000));
    auto *hide = folders->navigationBar()->findChild<QToolButton *>(QStringLiteral("hideContentsButton"));
    ASSERT_TRUE(hide && hide->isVisible());
    EXPECT_GE(hide->width(), 44);
    EXPECT_GE(hide->height(), 44);
    grabBothThemes(QStringLiteral("compact-folders"));

    // A folder, then the button: the list of that folder across the window.
    folders->tableView()->tapRowAtIndexPath(OVIndexPath(0, 1));
    TestWait::processEventsFor(30);
    webTabClick(hide);
    // The visible region leaves out what other widgets cover, so it shows that the pane has really
    // uncovered the list; the list's own width could be full even beneath it.
    EXPECT_TRUE(TestWait::until([&] { return list->visibleRegion().boundingRect().width() >= split->width() - 2; }, 5000));
    EXPECT_EQ(shown(), QStringList{QStringLiteral("Crew portal")});
    grabBothThemes(QStringLiteral("compact-list"));

    // Wide again: no bar over the folders.
    navigation->resize(1024, 700);
    // Leaving the grouped mode and choosing it again brings the pane up anew at the wide size,
    // where its bar must be gone.
    OVPreferences::sharedInstance()->setWeblinksCurrentView(QStringLiteral("All Weblinks"));
    OVPreferences::sharedInstance()->setWeblinksCurrentView(QStringLiteral("Grouped Weblinks"));
    EXPECT_TRUE(TestWait::until([&] { return !folders->navigationBar()->isVisible(); }, 5000));
}

TEST_F(WebLinkTabTest, TheFilterButtonShowsItsSymbolInTheBarsColour)
{
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    // Two passes with a turn of the theme after each, so the symbol is checked against the bar
    // colour of both.
    for (int theme = 0; theme < 2; ++theme) {
        SCOPED_TRACE(theme);
        list->updateColorScheme();
        auto *button = qobject_cast<QToolButton *>(list->navigationBar()->widgetForAction(list->filterButton()));
        ASSERT_TRUE(button);
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        const QImage icon = list->filterButton()->icon().pixmap(32, 32).toImage();
        ASSERT_FALSE(icon.isNull()) << "the filter symbol is drawn";
        // Its strokes take the bar's text colour.
        const QColor tint = themes->currentTheme()->colorForName(QStringLiteral("navigationBarTextColor"));
        int inked = 0;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x) {
                const QColor pixel = icon.pixelColor(x, y);
                // Only nearly opaque pixels are compared, since the smoothed edges of a stroke are
                // partly transparent and need not match the colour exactly.
                if (pixel.alpha() > 200) {
                    ++inked;
                    // The three channel differences are added: 10 each makes 30 and still passes,
                    // 11 each makes 33 and fails.
                    EXPECT_LE(std::abs(pixel.red() - tint.red()) + std::abs(pixel.green() - tint.green()) + std::abs(pixel.blue() - tint.blue()), 30);
                }
            }
        // A symbol that leaves no strokes would pass the colour check without a single comparison,
        // so a minimum of drawn pixels is asked for.
        EXPECT_GT(inked, 20);
        themes->nextTheme();
    }
}

TEST_F(WebLinkTabTest, ScreenshotsInBothThemesAndModes)
{
    pull();
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    for (int theme = 0; theme < 2; ++theme) {
        OVPreferences::sharedInstance()->setWeblinksCurrentView(QStringLiteral("All Weblinks"));
        // The theme was turned at the end of the previous pass's sheet, so the views are brought
        // up to date before the pictures are taken.
        split->updateColorScheme();
        list->updateColorScheme();
        grab(QStringLiteral("all"));
        OVPreferences::sharedInstance()->setWeblinksCurrentView(QStringLiteral("Grouped Weblinks"));
        grab(QStringLiteral("grouped"));
        // The filter sheet over the tab, also after a switch of theme while it shows: its title
        // reads against its bar.
        WebLinkFilterViewController *sheet = openFilterSheet();
        ASSERT_TRUE(sheet);
        const QString folder = qEnvironmentVariable("WEBLINKS_PNG_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
        // The theme turns once within these two rounds, after "opened". The first outer pass
        // therefore opens the sheet in one theme and ends in the other, and the second goes the
        // opposite way, which gives both cases in both themes.
        for (const char *when : {"opened", "switched"}) {
            TestWait::processEventsFor(300);
            const QImage whole = sheet->grab().toImage();
            // The label's place is mapped into the sheet, because the picture is of the whole
            // sheet and the label may sit deeper inside it.
            const QRect area(sheet->titleLabel()->mapTo(sheet, QPoint(0, 0)), sheet->titleLabel()->size());
            const QImage title = whole.copy(area);
            // A pixel close to the label's corner, where no letter is expected, stands for the
            // bar's background.
            const QColor bar = title.pixelColor(1, 1);
            // Starts at 1, the ratio of two equal colours, so a title that cannot be told from its
            // bar stays there and fails. The highest ratio counts because smoothed edge pixels lie
            // between text and background.
            double best = 1;
            for (int y = 0; y < title.height(); ++y)
                for (int x = 0; x < title.width(); ++x)
                    best = std::max(best, OVUITheme::contrastRatio(title.pixelColor(x, y), bar));
            EXPECT_GE(best, 4.5) << when << " " << (themes->isDayMode() ? "day" : "night");
            EXPECT_TRUE(list->presentedSheet()->grab().toImage().save(
                QStringLiteral("%1/weblinks-filter-sheet-%2-%3.png").arg(folder, when, themes->isDayMode() ? "day" : "night")));
            if (QLatin1String(when) == QLatin1String("opened"))
                themes->nextTheme();
        }
        // Closed before the next pass, which opens a sheet of its own.
        list->dismissPopover();
    }
}
