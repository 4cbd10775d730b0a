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
#include "model/OVPersistency.h"
#include "platform/application/OVURLOpener.h"
#include "platform/web/OVWebView.h"
#include "preferences/OVPreferences.h"
#include "shell/MainWindowViewControllerFactory.h"
#include "support/TestPaths.h"
#include "support/TestScreens.h"
#include "support/TestWait.h"
#include "ui/OVAlertController.h"
#include "ui/OVNavigationController.h"
#include "ui/OVThemeManager.h"

#include <QLabel>
#include <QListWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

class BriefingListScreenTest : public BriefingSectionFixture
{
protected:
    void SetUp() override
    {
        BriefingSectionFixture::SetUp();
        // The screens read the app's main context: here the fixture's.
        OVPersistency::sharedPersistency()->setPersistentStoreCoordinator(coordinator);
        OVPersistency::sharedPersistency()->setManagedObjectContext(context.get());
        OVThemeManager::sharedThemeManager()->switchToDefaultTheme();
        OVURLOpener::setOpenHandler([this](const QUrl &url) {
            handedOut << url;
            return true;
        });
        const QByteArray stylesheet = readTestFile(TestPaths::dataFile(QStringLiteral("briefings/page/section.xsl")));
        ASSERT_FALSE(stylesheet.isEmpty());
        BriefingDefinition *definition = expandedDefinition({{QStringLiteral("notam.xsl"), stylesheet}});
        briefing = briefingWithSections(QStringLiteral("H1"), definition);
        briefing->setLocalURL_(BriefingPackage::localPath(briefing));
        ASSERT_TRUE(context->save());
    }
    void TearDown() override
    {
        delete tab;
        OVURLOpener::setOpenHandler({});
        TestWait::processEventsFor(50);
        OVPersistency::sharedPersistency()->setManagedObjectContext(nullptr);
        BriefingSectionFixture::TearDown();
    }
    // The tab as the shell makes it: the root screen inside the tab's navigation stack.
    void showTab()
    {
        auto *root = MainWindowViewControllerFactory::makeRootViewController(MainTabKind::briefings);
        listSplit = qobject_cast<OVBriefingListSplitViewController *>(root);
        ASSERT_TRUE(listSplit) << "the briefings tab shows " << root->metaObject()->className();
        tab = new OVNavigationController(root);
        tab->resize(1100, 760);
        tab->show();
        ASSERT_TRUE(TestWait::until([this] { return tab->isVisible() && listSplit->isVisible(); }));
    }
    QListWidget *list() const { return listSplit->briefingListViewController()->tableView(); }
    static QListWidgetItem *rowTitled(QListWidget *table, const QString &prefix)
    {
        for (int i = 0; i < table->count(); ++i)
            if (table->item(i)->text().startsWith(prefix))
                return table->item(i);
        return nullptr;
    }
    static void tapRow(QListWidget *table, QListWidgetItem *item)
    {
        table->scrollToItem(item);
        const QPointF at = table->visualItemRect(item).center();
        const QPointF global = table->viewport()->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(table->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(table->viewport(), &release);
    }

    Briefing *briefing = nullptr;
    QList<QUrl> handedOut;
    QPointer<OVNavigationController> tab;
    OVBriefingListSplitViewController *listSplit = nullptr;
};

TEST_F(BriefingListScreenTest, TheTabListsTheBriefingAndATapOpensItsSectionsAndTheirPages)
{
    showTab();
    ASSERT_TRUE(TestWait::until([this] { return rowTitled(list(), QStringLiteral("XY123 FRA-JFK")) != nullptr; }));
    // The group title stands above the row.
    const int row = list()->row(rowTitled(list(), QStringLiteral("XY123 FRA-JFK")));
    ASSERT_GT(row, 0);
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
    EXPECT_EQ(names, QStringList({QStringLiteral("Plans"), QStringLiteral("Charts"), QStringLiteral("Weather"), QStringLiteral("Notams"), QStringLiteral("Performance")}));

    // The first section is a PDF: written into the temporary folder and shown in the app's own
    // reader in the details pane; nothing leaves the app.
    ASSERT_TRUE(sections->readerScreen());
    EXPECT_EQ(briefingScreen->detailsViewController(), OVNavigationController::navigationControllerOf(sections->readerScreen()));
    ASSERT_TRUE(sections->readerScreen()->document());
    EXPECT_EQ(sections->readerScreen()->document()->pageCount(), 3u);
    EXPECT_TRUE(sections->readerScreen()->document()->fileURL().toLocalFile().startsWith(BriefingPackage::temporaryFolderPath(briefing)));
    EXPECT_TRUE(handedOut.isEmpty());

    // A web section shows in the page screen with the section's documents.
    tapRow(sections->tableView(), rowTitled(sections->tableView(), QStringLiteral("Notams")));
    ASSERT_TRUE(sections->pageScreen());
    EXPECT_EQ(briefingScreen->detailsViewController(), sections->pageScreen());
    OVBriefingWebFormViewController *page = sections->pageScreen();
    EXPECT_TRUE(TestWait::until([page] {
        return TestScreens::evaluateInPage(page->webView(), QStringLiteral("document.body ? document.body.innerText : ''"))
            .toString()
            .contains(QStringLiteral("NOTAM"), Qt::CaseInsensitive);
    }, 30000));
    // The page asks for another section at an anchor: the same page screen shows it.
    sections->activateSection(QStringLiteral("Weather"), QString());
    EXPECT_TRUE(TestWait::until([sections] { return sections->tableView()->currentRow() == 2; }, 5000));
    EXPECT_EQ(briefingScreen->detailsViewController(), page);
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
    std::optional<std::pair<bool, bool>> answer;
    manager->activateMasterBriefing(shown, [&answer](bool success, bool cancelled) { answer = std::make_pair(success, cancelled); });
    OVAlertController *alert = nullptr;
    ASSERT_TRUE(TestWait::until([&alert] { return (alert = TestScreens::alertTitled(QStringLiteral("Activate Briefing"))) != nullptr; }));
    TestScreens::clickAlertButton(alert, QStringLiteral("Cancel"));
    ASSERT_TRUE(TestWait::until([&answer] { return answer.has_value(); }));
    EXPECT_EQ(*answer, std::make_pair(false, true));
    EXPECT_EQ(shown->state(), QStringLiteral("1"));

    answer.reset();
    manager->activateMasterBriefing(shown, [&answer](bool success, bool cancelled) { answer = std::make_pair(success, cancelled); });
    ASSERT_TRUE(TestWait::until([&alert] { return (alert = TestScreens::alertTitled(QStringLiteral("Activate Briefing"))) != nullptr; }));
    TestScreens::clickAlertButton(alert, QStringLiteral("Activate"));
    ASSERT_TRUE(TestWait::until([&answer] { return answer.has_value(); }));
    EXPECT_EQ(*answer, std::make_pair(true, false));
    EXPECT_EQ(shown->state(), QStringLiteral("2"));
    EXPECT_EQ(shown->stateChangedByUser(), OVPreferences::sharedInstance()->deviceName());
    EXPECT_FALSE(shown->managedObjectContext()->hasChanges());
    // The list and its summary follow the saved state.
    EXPECT_TRUE(TestWait::until([this] { return listSplit->summaryLabel()->text().startsWith(QStringLiteral("XY123 FRA-JFK")); }));
}

TEST_F(BriefingListScreenTest, ARowsSecondaryClickOffersTheHandOverActionsTheAppCoreInstalls)
{
    OVBriefingListPresenters::install();
    OVPreferences::sharedInstance()->setPeerStoreEnabled(true);
    showTab();
    QListWidgetItem *row = nullptr;
    ASSERT_TRUE(TestWait::until([this, &row] { return (row = rowTitled(list(), QStringLiteral("XY123 FRA-JFK"))) != nullptr; }));
    const QPoint at = list()->visualItemRect(row).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, list()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list()->viewport(), &click);
    QMenu *menu = nullptr;
    ASSERT_TRUE(TestWait::until([this, &menu] { return (menu = listSplit->briefingListViewController()->findChild<QMenu *>()) && menu->isVisible(); }));
    QStringList titles;
    for (QAction *action : menu->actions())
        titles << action->text();
    EXPECT_EQ(titles.value(0), QStringLiteral("Open"));
    EXPECT_TRUE(titles.contains(QStringLiteral("Transfer active briefing to other device"))) << titles.join(QStringLiteral(", ")).toStdString();
    menu->close();
    BriefingListViewController::setHooks({});
    OVPreferences::sharedInstance()->setPeerStoreEnabled(false);
}

TEST_F(BriefingListScreenTest, BackAndEscapeReturnToTheList)
{
    showTab();
    ASSERT_TRUE(TestWait::until([this] { return rowTitled(list(), QStringLiteral("XY123 FRA-JFK")) != nullptr; }));
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Escape" : "Back");
        tapRow(list(), rowTitled(list(), QStringLiteral("XY123 FRA-JFK")));
        QPointer<OVBriefingSplitViewController> opened = qobject_cast<OVBriefingSplitViewController *>(tab->topViewController());
        ASSERT_TRUE(opened);
        ASSERT_TRUE(TestWait::until([&] { return opened->isVisible(); }));
        if (byKey) {
            // Pressed in the sections list, which leaves Escape to the screen around it.
            auto *sections = qobject_cast<OVBriefingSectionsViewController *>(opened->contentsViewController());
            ASSERT_TRUE(sections);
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
    EXPECT_EQ(manager->rowActionTitles(briefing),
              QStringList({QStringLiteral("Open"), QStringLiteral("Activate"), QStringLiteral("Send to server for troubleshooting")}));

    tapRow(list(), rowTitled(list(), QStringLiteral("XY123 FRA-JFK")));
    auto *opened = qobject_cast<OVBriefingSplitViewController *>(tab->topViewController());
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->activateButton()->isVisible());
    EXPECT_FALSE(opened->finalizeButton()->isVisible());
    TestScreens::tapBarItem(opened->navigationBar(), opened->activateButton());
    OVAlertController *alert = nullptr;
    ASSERT_TRUE(TestWait::until([&alert] { return (alert = TestScreens::alertTitled(QStringLiteral("Activate Briefing"))) != nullptr; }));
    TestScreens::clickAlertButton(alert, QStringLiteral("Activate"));
    ASSERT_TRUE(TestWait::until([this] { return briefing->state() == QLatin1String("2"); }));
    EXPECT_TRUE(TestWait::until([opened] { return !opened->activateButton()->isVisible() && opened->finalizeButton()->isVisible(); }));
    EXPECT_EQ(manager->rowActionTitles(briefing),
              QStringList({QStringLiteral("Open"), QStringLiteral("Finalize"), QStringLiteral("Send to server for troubleshooting")}));

    // This definition has no validation page: finalisation is refused with its own reason.
    TestScreens::tapBarItem(opened->navigationBar(), opened->finalizeButton());
    ASSERT_TRUE(TestWait::until([&alert] { return (alert = TestScreens::alertTitled(QStringLiteral("Error"))) != nullptr; }));
    EXPECT_EQ(alert->message(), QStringLiteral("The briefing cannot be finalised: its definition has no validation page."));
    TestScreens::clickAlertButton(alert, QStringLiteral("OK"));
    EXPECT_EQ(briefing->state(), QStringLiteral("2"));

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
