// The briefings tab as the crew reaches it: the tab's root screen lists the stored briefings by
// their state's group, a tap opens one (sections on the left, the section on the right), and the
// list carries out the activation a page asks for.
#include "BridgeTestSupport.h"
#include "appcore/OVBriefingListPresenters.h"
#include "briefings/BriefingSectionFixture.h"
#include "briefings/screens/BriefingListViewController.h"
#include "briefings/screens/OVBriefingListSplitViewController.h"
#include "briefings/screens/OVBriefingSectionsViewController.h"
#include "briefings/screens/OVBriefingSplitViewController.h"
#include "briefings/screens/OVBriefingWebFormViewController.h"
#include "model/Briefing.h"
#include "model/BriefingDescription.h"
#include "model/BriefingSection.h"
#include "model/arinc/ArincMappingGroup.h"
#include "model/arinc/ArincMappingSection.h"
#include "model/OVPersistency.h"
#include "platform/application/OVURLOpener.h"
#include "platform/web/OVWebView.h"
#include "preferences/OVPreferences.h"
#include "shell/MainWindowViewControllerFactory.h"
#include "shell/OVAppRoot.h"
#include "store/screens/OVPeerStorePeersTableViewController.h"
#include "support/TestPaths.h"
#include "support/TestScreens.h"
#include "support/TestWait.h"
#include "transfer/devices/screens/OVDeviceConnectionViewController.h"
#include "ui/OVAlertController.h"
#include "ui/OVNavigationController.h"
#include "ui/OVThemeManager.h"

#include <QLabel>
#include <QListWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QInputDialog>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QMouseEvent>

// Every test starts from one saved briefing on a definition that carries a real notam.xsl, and
// reaches the screens through showTab(), which fills tab and listSplit. SetUp points the shared
// persistency, theme manager and URL opener at this fixture and TearDown lets go of them again.
// Settings beyond these, such as preferences and the list's hooks, belong to the test that changes
// them.
class BriefingListScreenTest : public BriefingSectionFixture
{
protected:
    void SetUp() override
    {
        // The base class goes first because coordinator and context, which the next lines hand to
        // the persistency singleton, come from it.
        BriefingSectionFixture::SetUp();
        // The screens read the app's main context: here the fixture's.
        OVPersistency::sharedPersistency()->setPersistentStoreCoordinator(coordinator);
        OVPersistency::sharedPersistency()->setManagedObjectContext(context.get());
        OVThemeManager::sharedThemeManager()->switchToDefaultTheme();
        // URLs are collected instead of being opened, so a test can prove that nothing left the
        // app. The handler captures this, which is why TearDown has to replace it before the
        // fixture is gone.
        OVURLOpener::setOpenHandler([this](const QUrl &url) {
            handedOut << url;
            return true;
        });
        const QByteArray stylesheet = readTestFile(TestPaths::dataFile(QStringLiteral("briefings/page/section.xsl")));
        ASSERT_FALSE(stylesheet.isEmpty());
        BriefingDefinition *definition = expandedDefinition({{QStringLiteral("notam.xsl"), stylesheet}});
        briefing = briefingWithSections(QStringLiteral("H1"), definition);
        // The path is computed from the briefing itself, so it can only be set once the briefing
        // exists. Only the path is set on this line; the test that finalises writes a file there
        // itself.
        briefing->setLocalURL_(BriefingPackage::localPath(briefing));
        ASSERT_TRUE(context->save());
    }
    void TearDown() override
    {
        // The screens go first, while the context and the URL handler they may use are still in
        // place. If showTab() never ran, the pointer is null and the delete does nothing.
        delete tab;
        OVURLOpener::setOpenHandler({});
        TestWait::processEventsFor(50);
        // The singleton was given a bare pointer from context.get(), so it has to drop it before
        // the base class tears its part down.
        OVPersistency::sharedPersistency()->setManagedObjectContext(nullptr);
        BriefingSectionFixture::TearDown();
    }
    // The tab as the shell makes it: the root screen inside the tab's navigation stack.
    void showTab()
    {
        auto *root = MainWindowViewControllerFactory::makeRootViewController(MainTabKind::briefings);
        listSplit = qobject_cast<OVBriefingListSplitViewController *>(root);
        // An ASSERT_ macro returns from the function it stands in, so a failure here leaves this
        // helper and not the calling test. It also needs a void return type, which is why the
        // screens are handed over through members.
        ASSERT_TRUE(listSplit) << "the briefings tab shows " << root->metaObject()->className();
        tab = new OVNavigationController(root);
        // Taps are aimed at the rows' laid-out rectangles, so the tab gets a real size and is
        // waited for until visible before a test looks for a row.
        tab->resize(1100, 760);
        tab->show();
        ASSERT_TRUE(TestWait::until([this] { return tab->isVisible() && listSplit->isVisible(); }));
    }
    // Usable only after showTab(), which sets listSplit. The widget holds the group titles as rows
    // as well, so a row number here counts titles and briefings together.
    QListWidget *list() const { return listSplit->briefingListViewController()->tableView(); }
    // Returns the first row whose text begins with the prefix, or null when none does. Callers
    // therefore poll it until the list is filled, and look the row up again for each tap instead
    // of keeping the item.
    static QListWidgetItem *rowTitled(QListWidget *table, const QString &prefix)
    {
        for (int i = 0; i < table->count(); ++i)
            if (table->item(i)->text().startsWith(prefix))
                return table->item(i);
        return nullptr;
    }
    // The flight's row tapped once it is listed: the sections of the briefing screen it opens.
    OVBriefingSectionsViewController *openSectionsOfTheFlight()
    {
        // Null stands for either failure: the row was not listed in time, or the tap opened a
        // screen of another type. A function that returns a value cannot use ASSERT_, so callers
        // assert on the result.
        if (!TestWait::until([this] { return rowTitled(list(), QStringLiteral("XY123 FRA-JFK")) != nullptr; }))
            return nullptr;
        tapRow(list(), rowTitled(list(), QStringLiteral("XY123 FRA-JFK")));
        // Read straight after the tap without waiting, so this relies on the list pushing the
        // briefing screen while it handles the mouse release.
        auto *briefingScreen = qobject_cast<OVBriefingSplitViewController *>(tab->topViewController());
        return briefingScreen ? qobject_cast<OVBriefingSectionsViewController *>(briefingScreen->contentsViewController()) : nullptr;
    }
    // Sends a left press and release straight to the viewport, the widget that receives an item
    // view's mouse events. sendEvent delivers at once, so whatever the list does directly on a tap
    // is done when this returns. The item must belong to the table and must not be null.
    static void tapRow(QListWidget *table, QListWidgetItem *item)
    {
        // Scrolling comes before measuring, because visualItemRect gives viewport coordinates, and
        // a row outside the visible part would yield a point the viewport does not show.
        table->scrollToItem(item);
        const QPointF at = table->visualItemRect(item).center();
        const QPointF global = table->viewport()->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(table->viewport(), &press);
        // The second button argument is the state after the event: the press still holds the left
        // button, while after the release none is down.
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(table->viewport(), &release);
    }

    // The row of the briefing's section of that name (a group may share its name).
    QListWidgetItem *sectionItem(OVBriefingSectionsViewController *sections, const QString &name) const
    {
        // Goes through the section object rather than the row text, since a text search could stop
        // at a title. In the list of the first test rows 3 and 4 both read "Weather", and row 3 is
        // the group's title.
        return sections->tableView()->item(sections->rowOfSection(sectionNamed(briefing, name)));
    }

    // Lives in the context that the screens use too, so tests read state changes from this object
    // without fetching it again.
    Briefing *briefing = nullptr;
    QList<QUrl> handedOut;
    // Turns null by itself when the tab is destroyed, so TearDown can delete it whatever the test
    // did before.
    QPointer<OVNavigationController> tab;
    // A bare pointer to the tab's root screen, set by showTab() and not to be used once the tab is
    // deleted.
    OVBriefingListSplitViewController *listSplit = nullptr;
};

TEST_F(BriefingListScreenTest, TheTabListsTheBriefingAndATapOpensItsSectionsAndTheirPages)
{
    showTab();
    ASSERT_TRUE(TestWait::until([this] { return rowTitled(list(), QStringLiteral("XY123 FRA-JFK")) != nullptr; }));
    // The group title stands above the row.
    const int row = list()->row(rowTitled(list(), QStringLiteral("XY123 FRA-JFK")));
    // Has to be fatal: with row 0 the next line would ask for item(-1), which is null, and read
    // its flags.
    ASSERT_GT(row, 0);
    // A title is told from a briefing by its missing selectable flag, not by its text.
    EXPECT_FALSE(list()->item(row - 1)->flags() & Qt::ItemIsSelectable);
    EXPECT_EQ(listSplit->summaryLabel()->text(), QStringLiteral("No active briefing"));

    tapRow(list(), rowTitled(list(), QStringLiteral("XY123 FRA-JFK")));
    auto *briefingScreen = qobject_cast<OVBriefingSplitViewController *>(tab->topViewController());
    ASSERT_TRUE(briefingScreen) << "nothing was pushed";
    EXPECT_EQ(briefingScreen->briefingSplitViewControllerDelegate(), listSplit->briefingListViewController());
    auto *sections = qobject_cast<OVBriefingSectionsViewController *>(briefingScreen->contentsViewController());
    ASSERT_TRUE(sections);
    QStringList names;
    for (int i = 0; i < sections->tableView()->count(); ++i)
        names << sections->tableView()->item(i)->text();
    // The sections under their groups' titles.
    EXPECT_EQ(names, QStringList({QStringLiteral("Flight"), QStringLiteral("Plans"), QStringLiteral("Charts"), QStringLiteral("Weather"),
                                  QStringLiteral("Weather"), QStringLiteral("Notams"), QStringLiteral("Performance")}));
    EXPECT_FALSE(sections->tableView()->item(0)->flags() & Qt::ItemIsSelectable);

    // The first section is a PDF: written into the temporary folder and shown in the app's own
    // reader in the details pane; nothing leaves the app.
    ASSERT_TRUE(sections->readerScreen());
    // The reader sits inside a navigation controller of its own, so the details pane holds that
    // controller. A page screen, checked further down, is placed in the pane directly.
    EXPECT_EQ(briefingScreen->detailsViewController(), OVNavigationController::navigationControllerOf(sections->readerScreen()));
    ASSERT_TRUE(sections->readerScreen()->document());
    EXPECT_EQ(sections->readerScreen()->document()->pageCount(), 3u);
    EXPECT_TRUE(sections->readerScreen()->document()->fileURL().toLocalFile().startsWith(BriefingPackage::temporaryFolderPath(briefing)));
    EXPECT_TRUE(handedOut.isEmpty());

    // A web section shows in the page screen with the section's documents.
    tapRow(sections->tableView(), sectionItem(sections, QStringLiteral("Notams")));
    ASSERT_TRUE(sections->pageScreen());
    EXPECT_EQ(briefingScreen->detailsViewController(), sections->pageScreen());
    OVBriefingWebFormViewController *page = sections->pageScreen();
    // The page screen exists as soon as the row is tapped, but its content loads later, hence the
    // polling with up to 30 seconds. The script returns an empty text while the document has no
    // body yet, so early tries simply count as not ready.
    EXPECT_TRUE(TestWait::until([page] {
        return TestScreens::evaluateInPage(page->webView(), QStringLiteral("document.body ? document.body.innerText : ''"))
            .toString()
            .contains(QStringLiteral("NOTAM"), Qt::CaseInsensitive);
    }, 30000));
    // The page asks for another section at an anchor: the same page screen shows it.
    sections->activateSection(QStringLiteral("Weather"), QString());
    // The row is looked up by section, so the check demands the Weather section and would fail if
    // the selection landed on the title of the same name. The request takes effect later, so the
    // current row is polled.
    const int weatherRow = sections->rowOfSection(sectionNamed(briefing, QStringLiteral("Weather")));
    EXPECT_TRUE(TestWait::until([sections, weatherRow] { return sections->tableView()->currentRow() == weatherRow; }, 5000));
    EXPECT_EQ(briefingScreen->detailsViewController(), page);
    // The first turn keeps the current theme and the second switches while the page is open. The
    // switch happens on every run; pictures are only saved when the environment variable names a
    // folder.
    for (int turn = 0; turn < 2; ++turn) {
        if (turn == 1)
            OVThemeManager::sharedThemeManager()->nextTheme();
        const QLatin1String theme(OVThemeManager::sharedThemeManager()->isDayMode() ? "day" : "night");
        TestWait::processEventsFor(300);
        if (const QString shots = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR"); !shots.isEmpty()) {
            tab->grab().save(QDir(shots).filePath(QStringLiteral("briefing-sections-%1.png").arg(theme)));
            tab->popViewControllerAnimated(false);
            TestWait::processEventsFor(300);
            tab->grab().save(QDir(shots).filePath(QStringLiteral("briefing-list-%1.png").arg(theme)));
            tab->pushViewController(briefingScreen, false);
        }
    }
}

TEST_F(BriefingListScreenTest, ActivationAsksFirstAndACancelChangesNothing)
{
    showTab();
    BriefingListViewController *manager = listSplit->briefingListViewController();
    Briefing *shown = briefing;
    ASSERT_TRUE(shown);
    // Empty means that the callback has not run yet, which a plain pair of bools could not
    // express. The pair holds success first, then cancelled.
    std::optional<std::pair<bool, bool>> answer;
    manager->activateMasterBriefing(shown, [&answer](bool success, bool cancelled) { answer = std::make_pair(success, cancelled); });
    OVAlertController *alert = nullptr;
    // The condition also stores what it finds, so when the wait succeeds alert points at the open
    // question.
    ASSERT_TRUE(TestWait::until([&alert] { return (alert = TestScreens::alertTitled(QStringLiteral("Activate Briefing"))) != nullptr; }));
    TestScreens::clickAlertButton(alert, QStringLiteral("Cancel"));
    ASSERT_TRUE(TestWait::until([&answer] { return answer.has_value(); }));
    // A cancel reports no success together with the cancelled flag, so it can be told apart from
    // an activation that went wrong. The state has to stay Ready.
    EXPECT_EQ(*answer, std::make_pair(false, true));
    EXPECT_EQ(shown->state(), BriefingState::Ready);

    // Without the reset the second wait would end at once on the answer of the first round.
    answer.reset();
    manager->activateMasterBriefing(shown, [&answer](bool success, bool cancelled) { answer = std::make_pair(success, cancelled); });
    ASSERT_TRUE(TestWait::until([&alert] { return (alert = TestScreens::alertTitled(QStringLiteral("Activate Briefing"))) != nullptr; }));
    TestScreens::clickAlertButton(alert, QStringLiteral("Activate"));
    ASSERT_TRUE(TestWait::until([&answer] { return answer.has_value(); }));
    EXPECT_EQ(*answer, std::make_pair(true, false));
    EXPECT_EQ(shown->state(), BriefingState::ActiveMaster);
    EXPECT_EQ(shown->stateChangedByUser(), OVPreferences::sharedInstance()->deviceName());
    // No pending changes means that the new state was already saved when the callback reported
    // success.
    EXPECT_FALSE(shown->managedObjectContext()->hasChanges());
    // The list and its summary follow the saved state.
    EXPECT_TRUE(TestWait::until([this] { return listSplit->summaryLabel()->text().startsWith(QStringLiteral("XY123 FRA-JFK")); }));
}

TEST_F(BriefingListScreenTest, ARowsSecondaryClickOffersTheHandOverActionsTheAppCoreInstalls)
{
    // Installs the hooks through which the list gets its hand-over actions. They are set app-wide
    // and not per screen, so they are put in place before the tab is built and cleared at the end.
    OVAppRoot::fillSeams(OVAppRoot::SeamsOf::briefings);
    OVPreferences::sharedInstance()->setPeerStoreEnabled(true);
    showTab();
    QListWidgetItem *row = nullptr;
    ASSERT_TRUE(TestWait::until([this, &row] { return (row = rowTitled(list(), QStringLiteral("XY123 FRA-JFK"))) != nullptr; }));
    const QPoint at = list()->visualItemRect(row).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, list()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list()->viewport(), &click);
    QMenu *menu = nullptr;
    // This wait is reached because the menu opens without blocking; a menu run in its own event
    // loop would hold up sendEvent above. The menu is found as a child of the list controller.
    ASSERT_TRUE(TestWait::until([this, &menu] { return (menu = listSplit->briefingListViewController()->findChild<QMenu *>()) && menu->isVisible(); }));
    QStringList titles;
    for (QAction *action : menu->actions())
        titles << action->text();
    // value(0) gives an empty string for an empty menu, so the check fails cleanly instead of
    // reading past the end.
    EXPECT_EQ(titles.value(0), QStringLiteral("Open"));
    EXPECT_TRUE(titles.contains(QStringLiteral("Transfer active briefing to other device"))) << titles.join(QStringLiteral(", ")).toStdString();
    menu->close();
    // The hooks and the preference outlive the test and would change the row actions that later
    // tests in the same process see.
    BriefingListViewController::setHooks({});
    OVPreferences::sharedInstance()->setPeerStoreEnabled(false);
}

TEST_F(BriefingListScreenTest, BackAndEscapeReturnToTheList)
{
    showTab();
    ASSERT_TRUE(TestWait::until([this] { return rowTitled(list(), QStringLiteral("XY123 FRA-JFK")) != nullptr; }));
    // The second pass also shows that the list still opens a briefing after the first return.
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Escape" : "Back");
        tapRow(list(), rowTitled(list(), QStringLiteral("XY123 FRA-JFK")));
        // A guarded pointer, because the end of the loop checks that the closed screen was
        // destroyed. It turns null at that moment, where a bare pointer would dangle.
        QPointer<OVBriefingSplitViewController> opened = qobject_cast<OVBriefingSplitViewController *>(tab->topViewController());
        ASSERT_TRUE(opened);
        ASSERT_TRUE(TestWait::until([&] { return opened->isVisible(); }));
        if (byKey) {
            // Pressed in the sections list, which leaves Escape to the screen around it.
            auto *sections = qobject_cast<OVBriefingSectionsViewController *>(opened->contentsViewController());
            ASSERT_TRUE(sections);
            // Sent to the list widget and not to its viewport, as key events go to the widget with
            // focus. Qt passes a key event that a widget does not accept on to its parent, which
            // is how it reaches the screen.
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(sections->tableView(), &key);
        } else {
            TestScreens::tapBarItem(opened->navigationBar(), opened->backButton());
        }
        ASSERT_TRUE(TestWait::until([this] { return tab->topViewController() == listSplit; }));
        EXPECT_TRUE(TestWait::until([&] { return opened.isNull(); })) << "the closed screen is released";
    }
}

TEST_F(BriefingListScreenTest, TheBarAndTheRowOfferActivateThenFinalizeAsTheStateAllows)
{
    // The link between description and briefing is set from both ends and saved before the tab is
    // shown, so the screens start from the finished data.
    BriefingDescription *description = BriefingDescription::insertNewObjectInContext(context.get());
    description->setIsMaster(true);
    description->setCurrentBriefing(briefing);
    briefing->setBriefingDescription(description);
    ASSERT_TRUE(context->save());
    // The stored package the validation asks for.
    ASSERT_TRUE(FixtureBuilders::writeFile(BriefingPackage::localPath(briefing), "PK"));
    showTab();
    ASSERT_TRUE(TestWait::until([this] { return rowTitled(list(), QStringLiteral("XY123 FRA-JFK")) != nullptr; }));
    BriefingListViewController *manager = listSplit->briefingListViewController();
    // The comparison is exact in content and order. No hooks are installed in this test, so hooks
    // left behind by another one could add titles and make it fail.
    EXPECT_EQ(manager->rowActionTitles(briefing),
              QStringList({QStringLiteral("Open"), QStringLiteral("Activate"), QStringLiteral("Send to server for troubleshooting")}));

    tapRow(list(), rowTitled(list(), QStringLiteral("XY123 FRA-JFK")));
    auto *opened = qobject_cast<OVBriefingSplitViewController *>(tab->topViewController());
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->activateButton()->isVisible());
    EXPECT_FALSE(opened->finalizeButton()->isVisible());
    // The bar's button leads to the same question that activateMasterBriefing() asks, so the steps
    // from here match the activation test.
    TestScreens::tapBarItem(opened->navigationBar(), opened->activateButton());
    OVAlertController *alert = nullptr;
    ASSERT_TRUE(TestWait::until([&alert] { return (alert = TestScreens::alertTitled(QStringLiteral("Activate Briefing"))) != nullptr; }));
    TestScreens::clickAlertButton(alert, QStringLiteral("Activate"));
    ASSERT_TRUE(TestWait::until([this] { return briefing->state() == BriefingState::ActiveMaster; }));
    // The buttons are polled separately, since the bar may follow the state a little after it has
    // changed.
    EXPECT_TRUE(TestWait::until([opened] { return !opened->activateButton()->isVisible() && opened->finalizeButton()->isVisible(); }));
    EXPECT_EQ(manager->rowActionTitles(briefing),
              QStringList({QStringLiteral("Open"), QStringLiteral("Finalize"), QStringLiteral("Send to server for troubleshooting")}));

    // This definition brings no validation page: the app's own finds nothing required and the
    // briefing is finalised; no server is reachable here, so it waits to be sent.
    TestScreens::tapBarItem(opened->navigationBar(), opened->finalizeButton());
    // The long limit covers the validation and the attempt to send, which both come before this
    // alert.
    ASSERT_TRUE(TestWait::until([&alert] { return (alert = TestScreens::alertTitled(QStringLiteral("Error"))) != nullptr; }, 30000));
    EXPECT_TRUE(alert->message().startsWith(QStringLiteral("The finalised briefing could not be sent to the server"))) << alert->message().toStdString();
    TestScreens::clickAlertButton(alert, QStringLiteral("OK"));
    // The failed sending does not undo the finalising: the crew sees an error, yet the state is
    // Finalized.
    EXPECT_EQ(briefing->state(), BriefingState::Finalized);

    if (const QString shots = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR"); !shots.isEmpty()) {
        for (int turn = 0; turn < 2; ++turn) {
            if (turn == 1)
                OVThemeManager::sharedThemeManager()->nextTheme();
            TestWait::processEventsFor(300);
            const QLatin1String theme(OVThemeManager::sharedThemeManager()->isDayMode() ? "day" : "night");
            tab->grab().save(QDir(shots).filePath(QStringLiteral("briefing-opened-bar-%1.png").arg(theme)));
        }
    }
}

TEST_F(BriefingListScreenTest, AWebSectionWhosePageCannotBeMadeSaysSo)
{
    struct Case
    {
        const char *name;
        QByteArray stylesheet; // empty: the stylesheet is missing
    };
    // Two different causes have to end in the same message: a file that is not there, and a
    // stylesheet whose template calls itself without end, which must be stopped rather than hang
    // the app.
    const QList<Case> cases{
        {"missing", QByteArray()},
        {"refused (endless recursion)", QByteArray(R"(<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template name="loop"><xsl:call-template name="loop"/></xsl:template>
<xsl:template match="/"><html><body><xsl:call-template name="loop"/></body></html></xsl:template></xsl:stylesheet>)")},
    };
    showTab();
    OVBriefingSectionsViewController *sections = openSectionsOfTheFlight();
    ASSERT_TRUE(sections);
    // The file is swapped while the sections screen is already open, so what counts is the
    // stylesheet found when the Weather page is made.
    const QString stylesheet = QDir(BriefingPackage::temporaryFolderPath(briefing)).filePath(QStringLiteral("weather.xsl"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without the file. For the first case this is the whole setup; for the
        // second it clears the way for the new content.
        QFile::remove(stylesheet);
        if (!c.stylesheet.isEmpty()) {
            ASSERT_TRUE(FixtureBuilders::writeFile(stylesheet, c.stylesheet));
        }
        // Another section first, so that the weather page is made anew.
        tapRow(sections->tableView(), sectionItem(sections, QStringLiteral("Plans")));
        tapRow(sections->tableView(), sectionItem(sections, QStringLiteral("Weather")));
        ASSERT_TRUE(TestWait::until([sections] { return sections->pageScreen() != nullptr; }));
        // Fetched again in each pass, because the detour through Plans may have replaced the page
        // screen of the previous case.
        OVBriefingWebFormViewController *page = sections->pageScreen();
        // The failure is reported as text inside the page itself, so it is looked for in the web
        // view and not among the alerts.
        EXPECT_TRUE(TestWait::until([page] {
            return TestScreens::evaluateInPage(page->webView(), QStringLiteral("document.body ? document.body.innerText : ''"))
                .toString()
                .contains(QStringLiteral("This section cannot be shown."));
        }, 30000));
    }
}

TEST_F(BriefingListScreenTest, APageThatSetsItsOwnColoursKeepsThemAtNight)
{
    struct Case
    {
        const char *name;
        QByteArray bodyStyle;
        QString expectedTextColour; // empty: the theme's sheet applies
    };
    // The expected value is the style's colour as the browser reports it: #222222 has 0x22 = 34 in
    // each channel, so getComputedStyle returns "rgb(34, 34, 34)".
    const QList<Case> cases{
        {"own colours", "background:#ffffff;color:#222222", QStringLiteral("rgb(34, 34, 34)")},
        {"no colours of its own", "", QString()},
    };
    OVPreferences::sharedInstance()->setBriefingViewerTheme(QStringLiteral("night"));
    // nextTheme() only steps onward, so it is called just when day mode is on; calling it at night
    // would leave the theme this test needs.
    if (OVThemeManager::sharedThemeManager()->isDayMode())
        OVThemeManager::sharedThemeManager()->nextTheme();
    showTab();
    OVBriefingSectionsViewController *sections = openSectionsOfTheFlight();
    ASSERT_TRUE(sections);
    const QString stylesheet = QDir(BriefingPackage::temporaryFolderPath(briefing)).filePath(QStringLiteral("weather.xsl"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The page writes one paragraph for each briefing document, and the script below reads its
        // colour from the first of them. The case's style goes into the body tag, and an empty one
        // leaves the colours to the app's sheet.
        const QByteArray xsl = R"(<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template match="/"><html><head><title>Weather</title></head><body style=")" + c.bodyStyle + R"(">
<xsl:for-each select="//BriefingDocument"><p><xsl:value-of select="Document/@title"/></p></xsl:for-each>
</body></html></xsl:template></xsl:stylesheet>)";
        ASSERT_TRUE(FixtureBuilders::writeFile(stylesheet, xsl));
        tapRow(sections->tableView(), sectionItem(sections, QStringLiteral("Plans")));
        tapRow(sections->tableView(), sectionItem(sections, QStringLiteral("Weather")));
        ASSERT_TRUE(TestWait::until([sections] { return sections->pageScreen() != nullptr; }));
        OVBriefingWebFormViewController *page = sections->pageScreen();
        QString colour;
        // The script answers with an empty string until a paragraph exists and the root element
        // carries the night class. The colour is therefore never taken from a page that is still
        // loading or not yet themed.
        ASSERT_TRUE(TestWait::until([&] {
            colour = TestScreens::evaluateInPage(page->webView(), QStringLiteral(
                "(function(){ var p = document.querySelector('p'); return p && document.documentElement.classList.contains('night')"
                " ? getComputedStyle(p).color : ''; })()")).toString();
            return !colour.isEmpty();
        }, 30000));
        // The app's theme sheet steps aside exactly for the page with colours of its own.
        const bool themeSheetOff = TestScreens::evaluateInPage(page->webView(), QStringLiteral(
            "document.querySelector('link[href=\"orvanta.css\"]').disabled")).toBool();
        // The expected colour doubles as the switch: when it is set the app's sheet must be
        // disabled, when it is empty the sheet must stay on.
        EXPECT_EQ(themeSheetOff, !c.expectedTextColour.isEmpty());
        if (!c.expectedTextColour.isEmpty()) {
            EXPECT_EQ(colour, c.expectedTextColour);
        }
        if (const QString shots = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR"); !shots.isEmpty() && !c.expectedTextColour.isEmpty()) {
            TestWait::processEventsFor(300);
            tab->grab().save(QDir(shots).filePath(QStringLiteral("briefing-page-own-colours-night.png")));
        }
    }
    // SetUp resets the theme for the next test but not this preference, so the preference has to
    // be put back here.
    OVPreferences::sharedInstance()->setBriefingViewerTheme(QStringLiteral("day"));
    OVThemeManager::sharedThemeManager()->switchToDefaultTheme();
}

TEST_F(BriefingListScreenTest, GroupsFoldAndASectionTakesTheCrewsNote)
{
    showTab();
    OVBriefingSectionsViewController *sections = openSectionsOfTheFlight();
    ASSERT_TRUE(sections);
    BriefingSection *notams = sectionNamed(briefing, QStringLiteral("Notams"));
    ASSERT_TRUE(notams);
    ArincMappingGroup *weatherGroup = notams->mappingSection()->group();

    // A tap on the group's title folds its sections in; a page asking for one of them unfolds it.
    QListWidgetItem *title = sections->tableView()->item(sections->rowOfSection(notams) - 2);
    // Notams is row 5 in the list, so two rows up is row 3, the group's title, with the Weather
    // section between them. Both read "Weather", so this text alone does not prove the right row;
    // the folding after the tap does.
    ASSERT_EQ(title->text(), QStringLiteral("Weather"));
    tapRow(sections->tableView(), title);
    EXPECT_TRUE(sections->isGroupCollapsed(weatherGroup));
    // Folding hides the rows and keeps them in the list, so row numbers stay the same and the
    // hidden item can still be looked up. Plans belongs to another group and stays visible.
    EXPECT_TRUE(sectionItem(sections, QStringLiteral("Notams"))->isHidden());
    EXPECT_FALSE(sectionItem(sections, QStringLiteral("Plans"))->isHidden());
    sections->activateSection(QStringLiteral("Notams"), QString());
    // Unfolding follows the request with a delay, so it is polled before the row is checked.
    ASSERT_TRUE(TestWait::until([&] { return !sections->isGroupCollapsed(weatherGroup); }, 5000));
    EXPECT_FALSE(sectionItem(sections, QStringLiteral("Notams"))->isHidden());

    // The row's secondary click offers the note; the note is kept and saved.
    QListWidgetItem *plans = sectionItem(sections, QStringLiteral("Plans"));
    const QPoint at = sections->tableView()->visualItemRect(plans).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, sections->tableView()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(sections->tableView()->viewport(), &click);
    QMenu *menu = nullptr;
    ASSERT_TRUE(TestWait::until([&] { return (menu = sections->findChild<QMenu *>()) && menu->isVisible(); }));
    // Fatal, because the next lines use the first action without looking whether there is one.
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Note…"));
    menu->actions().first()->trigger();
    QInputDialog *dialog = nullptr;
    // The dialog is found by its object name and is opened without blocking, otherwise trigger()
    // would not return before the text is entered.
    ASSERT_TRUE(TestWait::until([&] { return (dialog = sections->findChild<QInputDialog *>(QStringLiteral("sectionNoteDialog"))) && dialog->isVisible(); }));
    dialog->setTextValue(QStringLiteral("Check the alternate fuel"));
    dialog->accept();
    BriefingSection *plansSection = sectionNamed(briefing, QStringLiteral("Plans"));
    // Read right after accept() with no wait, so the note has to be stored while the dialog
    // closes. The check on the context below shows that it was saved in the same step.
    EXPECT_EQ(OVBriefingSectionsViewController::noteOfSection(plansSection), QStringLiteral("Check the alternate fuel"));
    EXPECT_FALSE(context->hasChanges());
}

TEST_F(BriefingListScreenTest, TheBriefingScreensBarOpensTheDeviceConnectionAndTheStorePeers)
{
    // Hooks and both preferences are set before the tab is built, so the briefing screen finds
    // them when its bar is made.
    OVAppRoot::fillSeams(OVAppRoot::SeamsOf::briefings);
    OVPreferences::sharedInstance()->setTcpModeEnabled(true);
    OVPreferences::sharedInstance()->setPeerStoreEnabled(true);
    showTab();
    ASSERT_TRUE(TestWait::until([this] { return rowTitled(list(), QStringLiteral("XY123 FRA-JFK")) != nullptr; }));
    tapRow(list(), rowTitled(list(), QStringLiteral("XY123 FRA-JFK")));
    auto *opened = qobject_cast<OVBriefingSplitViewController *>(tab->topViewController());
    ASSERT_TRUE(opened);
    QToolButton *connect = nullptr;
    ASSERT_TRUE(TestWait::until([&] { return (connect = opened->findChild<QToolButton *>(QStringLiteral("deviceConnectButton"))) && connect->isVisible(); }));
    connect->click();
    // The connection screen may sit anywhere inside its window, and findChild searches all levels,
    // so every visible top-level window is asked.
    ASSERT_TRUE(TestWait::until([] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->findChild<OVDeviceConnectionViewController *>())
                return true;
        return false;
    }));
    // The sheet is a window of its own over the tab.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *screen = top->isVisible() ? top->findChild<OVDeviceConnectionViewController *>() : nullptr; screen && screen->window() != tab)
            screen->window()->close();
    // The loop above closes only windows other than the tab; this makes sure that the tab is still
    // there for the second half.
    ASSERT_TRUE(tab->isVisible());
    if (const QString shots = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR"); !shots.isEmpty()) {
        for (int turn = 0; turn < 2; ++turn) {
            if (turn == 1)
                OVThemeManager::sharedThemeManager()->nextTheme();
            TestWait::processEventsFor(200);
            tab->grab().save(QDir(shots).filePath(QStringLiteral("briefing-bar-transfer-buttons-%1.png").arg(OVThemeManager::sharedThemeManager()->isDayMode() ? "day" : "night")));
        }
        // The picture loop leaves the theme one step on, so the default is restored before the
        // test goes on.
        OVThemeManager::sharedThemeManager()->switchToDefaultTheme();
    }
    QAction *peers = opened->findChild<QAction *>(QStringLiteral("storePeersButton"));
    ASSERT_TRUE(peers);
    // The peers entry is an action and not a widget, so it is tapped through the navigation bar,
    // while the connect button above is a tool button that can be clicked itself.
    TestScreens::tapBarItem(opened->navigationBar(), peers);
    ASSERT_TRUE(TestWait::until([] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->findChild<OVPeerStorePeersTableViewController *>())
                return true;
        return false;
    }));
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *screen = top->isVisible() ? top->findChild<OVPeerStorePeersTableViewController *>() : nullptr; screen && screen->window() != tab)
            screen->window()->close();
    // Hooks and preferences are shared by the whole process, so all three are put back for the
    // tests that follow.
    BriefingListViewController::setHooks({});
    OVPreferences::sharedInstance()->setTcpModeEnabled(false);
    OVPreferences::sharedInstance()->setPeerStoreEnabled(false);
}
