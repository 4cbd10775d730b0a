// A crew member's road through the briefings tab of the app as app/main.cpp builds it, against the
// fake operator server with the demo operator's briefing: synchronised by clicks, the briefing
// opened, its PDF section read in the app's own reader, Back to the list, activated (the server
// hears it), finalised (the server holds the package and its finalise call at once).
#include "support/AssembledApp.h"

#include "briefings/model/BriefingOperations.h"
#include "briefings/screens/BriefingListViewController.h"
#include "briefings/screens/OVBriefingSectionsViewController.h"
#include "briefings/screens/OVBriefingSplitViewController.h"
#include "model/Briefing.h"
#include "model/BriefingDescription.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "pdf/PVDocument.h"
#include "pdfreader/Controller/PVViewController.h"
#include "support/operator/OperatorBriefingService.h"
#include "support/operator/OperatorUploadService.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QMenu>
#include <QMainWindow>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// Both tests drive the app only through its widgets, then read the managed objects and the fake
// server to see what the clicks did. The two helpers report a failure through their return value,
// so the calling test must wrap them in an assertion of its own.
class BriefingCrewRoad : public AssembledAppFixture
{
protected:
    // Clicks the bar's button of the item on the opened briefing's screen.
    bool tapOnBar(OVBriefingSplitViewController *screen, QAction *item)
    {
        QWidget *button = nullptr;
        // The button is looked up again on each poll: a tool bar returns null for an action it has
        // no widget for, and an existing button may still be hidden. The assignment inside the
        // lambda leaves the pointer ready for the click below.
        if (!waitFor([&] { return (button = screen->navigationBar()->widgetForAction(item)) && button->isVisible(); }))
            return false;
        click(button);
        return true;
    }
    // Returns null both when the list has no row for the briefing and when no briefing screen
    // becomes visible after the click.
    OVBriefingSplitViewController *openFromList(BriefingListViewController *list, Briefing *briefing)
    {
        QListWidgetItem *row = list->itemForBriefing(briefing);
        if (!row)
            return nullptr;
        // Scrolling has to come first: visualItemRect is in viewport coordinates, so a row out of
        // view would give a centre that lies outside the viewport.
        list->tableView()->scrollToItem(row);
        clickAt(list->tableView()->viewport(), list->tableView()->visualItemRect(row).center());
        OVBriefingSplitViewController *screen = nullptr;
        // The result of the wait can be ignored, because after a timeout screen holds the null of
        // the last search and that null is returned.
        waitFor([&] { return (screen = findVisible<OVBriefingSplitViewController>()) != nullptr; });
        return screen;
    }
};

TEST_F(BriefingCrewRoad, SynchronisedBriefingOpensReadsGoesBackIsActivatedAndFinalisedWithTheServerTold)
{
    // The server has to hold the demo briefing before synchroniseByClicks runs, since that step
    // brings it into the local store.
    publishDemoContent();
    ASSERT_NE(startApp(Generation::Second), nullptr);
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString() << visibleAlerts().join('\n').toStdString();
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    QList<Briefing *> stored = CoreDataHelper::briefingsWithState(BriefingState::Ready, context);
    // This must be an ASSERT, because first() below requires a non-empty list. The pointer is kept
    // for the whole test, and later state changes are read through it without another fetch.
    ASSERT_EQ(stored.size(), 1);
    Briefing *briefing = stored.first();
    ASSERT_TRUE(briefing->briefingDescription());
    ASSERT_TRUE(briefing->briefingDescription()->isMaster().toBool());
    // Downloaded and verified: whole, whatever road it came by.
    EXPECT_EQ(briefing->downloadedBytes_(), briefing->packageSize());
    EXPECT_FALSE(BriefingOperations::isDownloading(briefing));

    ASSERT_TRUE(openTab(QStringLiteral("Briefing"))) << tabTitles().join(", ").toStdString();
    BriefingListViewController *list = nullptr;
    // The list can be visible before its rows are filled, so both are awaited together. The same
    // list pointer is used again after Back.
    ASSERT_TRUE(waitFor([&] { return (list = findVisible<BriefingListViewController>()) && list->itemForBriefing(briefing); }));
    OVBriefingSplitViewController *screen = openFromList(list, briefing);
    ASSERT_TRUE(screen) << visibleAlerts().join('\n').toStdString();
    auto *sections = qobject_cast<OVBriefingSectionsViewController *>(screen->contentsViewController());
    ASSERT_TRUE(sections);
    // Nothing is clicked between opening the briefing and this wait: the reader has to come up
    // with a section by itself.
    ASSERT_TRUE(waitFor([&] { return sections->readerScreen() && sections->readerScreen()->isVisible(); }))
        << visibleAlerts().join('\n').toStdString();
    EXPECT_GT(sections->readerScreen()->document()->pageCount(), 0u);
    EXPECT_TRUE(visibleAlerts().isEmpty()) << visibleAlerts().join('\n').toStdString();
    // As the names of the grabs show, true is the day theme and false the night theme. The last
    // call puts the day theme back for the rest of the road.
    useTheme(true);
    grab(QStringLiteral("briefing-road-reader-day"));
    useTheme(false);
    grab(QStringLiteral("briefing-road-reader-night"));
    useTheme(true);

    ASSERT_TRUE(tapOnBar(screen, screen->backButton()));
    // Both conditions are needed. If the old briefing screen were still visible, the search in the
    // next openFromList could find that one and the test would go on with a screen that is
    // closing.
    ASSERT_TRUE(waitFor([&] { return list->isVisible() && !findVisible<OVBriefingSplitViewController>(); }));

    // The screen is assigned anew, as the second opening need not return the object of the first.
    // The bar items below are taken from this one.
    screen = openFromList(list, briefing);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(tapOnBar(screen, screen->activateButton()));
    // On a string list contains() compares whole entries, so the colon and the trailing space
    // belong to the expected text.
    ASSERT_TRUE(waitFor([] { return visibleAlerts().contains(QStringLiteral("Activate Briefing: ")); })) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(clickAlertButton(QStringLiteral("Activate")));
    // The local state and the call to the server are awaited separately, so a failure tells which
    // of the two did not happen.
    ASSERT_TRUE(waitFor([&] { return briefing->state() == BriefingState::ActiveMaster; }));
    // For a briefing with the ID 42 this gives /briefings/42/activate.
    const QString activation = QStringLiteral("/briefings/%1/activate").arg(briefing->ovID());
    ASSERT_TRUE(waitFor([&] { return !server().briefings().requests("PUT", activation).isEmpty(); }, 15000))
        << visibleAlerts().join('\n').toStdString();
    // The wait above ended with at least one request, which first() relies on. The version GUID
    // only has to be present with a value; it is not compared.
    EXPECT_FALSE(server().briefings().requests("PUT", activation).first().queryItem(QStringLiteral("briefingversionguid")).isEmpty());

    // Finalised: the definition's validation page passes, the package goes up at once with its
    // finalise call, and the crew reads that it was sent; the briefing is archived ("7").
    ASSERT_TRUE(waitFor([&] { return screen->finalizeButton()->isVisible(); }));
    // The line before waits for the action to become visible, and tapOnBar then waits for the
    // action's button on the bar.
    ASSERT_TRUE(tapOnBar(screen, screen->finalizeButton()));
    const QString sent = QStringLiteral("Briefing: The finalised briefing %1 was sent to the server.").arg(briefing->displayName());
    ASSERT_TRUE(waitFor([&] { return visibleAlerts().contains(sent); }, 60000)) << visibleAlerts().join('\n').toStdString();
    // The counts are taken after the alert, so a size of 1 also rules out a second upload or
    // finalise call made up to that moment.
    EXPECT_EQ(server().briefings().requests("POST", QStringLiteral("/file-upload")).size(), 1);
    EXPECT_EQ(server().briefings().requests("PUT", QStringLiteral("/briefings/%1/finalize").arg(briefing->ovID())).size(), 1);
    // Read without a wait: the state has to be set by the time the crew sees the message.
    EXPECT_EQ(briefing->state(), BriefingState::Archived);
    ASSERT_TRUE(clickAlertButton(QStringLiteral("OK")));
}

TEST_F(BriefingCrewRoad, FirstGenerationBriefingIsOpenedActivatedFinalisedAndSentForTroubleshooting)
{
    publishDemoContent();
    // The same road with the first generation's server calls: the finalise call is checked through
    // finalizedIDs() and the files through the upload service, not through REST request paths.
    ASSERT_NE(startApp(Generation::First), nullptr);
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString() << visibleAlerts().join('\n').toStdString();
    QList<Briefing *> stored = CoreDataHelper::briefingsWithState(BriefingState::Ready, OVPersistency::sharedPersistency()->managedObjectContext());
    ASSERT_EQ(stored.size(), 1);
    Briefing *briefing = stored.first();
    EXPECT_FALSE(BriefingOperations::isDownloading(briefing));

    ASSERT_TRUE(openTab(QStringLiteral("Briefing"))) << tabTitles().join(", ").toStdString();
    BriefingListViewController *list = nullptr;
    ASSERT_TRUE(waitFor([&] { return (list = findVisible<BriefingListViewController>()) && list->itemForBriefing(briefing); }));
    // The troubleshooting action is offered already here, before the briefing is activated.
    EXPECT_TRUE(list->rowActionTitles(briefing).contains(QStringLiteral("Send to server for troubleshooting")));
    OVBriefingSplitViewController *screen = openFromList(list, briefing);
    ASSERT_TRUE(screen) << visibleAlerts().join('\n').toStdString();
    auto *sections = qobject_cast<OVBriefingSectionsViewController *>(screen->contentsViewController());
    ASSERT_TRUE(sections);
    ASSERT_TRUE(waitFor([&] { return sections->readerScreen() && sections->readerScreen()->isVisible(); }));

    ASSERT_TRUE(tapOnBar(screen, screen->activateButton()));
    ASSERT_TRUE(waitFor([] { return visibleAlerts().contains(QStringLiteral("Activate Briefing: ")); })) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(clickAlertButton(QStringLiteral("Activate")));
    ASSERT_TRUE(waitFor([&] { return briefing->state() == BriefingState::ActiveMaster; }));

    // Finalised: put to the first generation's PutData and finalised with its SOAP call at once.
    ASSERT_TRUE(waitFor([&] { return screen->finalizeButton()->isVisible(); }));
    ASSERT_TRUE(tapOnBar(screen, screen->finalizeButton()));
    const QString sent = QStringLiteral("Briefing: The finalised briefing %1 was sent to the server.").arg(briefing->displayName());
    ASSERT_TRUE(waitFor([&] { return visibleAlerts().contains(sent); }, 60000)) << visibleAlerts().join('\n').toStdString();
    // Comparing with a list of one ID proves that this briefing was finalised once and no other
    // was.
    EXPECT_EQ(server().briefings().finalizedIDs(), QStringList({briefing->ovID()}));
    // Reads the server's uploads anew at each call, so it can be polled in a wait, and returns
    // copies that do not change while more uploads arrive.
    const auto uploadsOf = [this](const QString &type) {
        QList<OperatorUploadService::Upload> found;
        for (const OperatorUploadService::Upload &upload : server().uploads().uploads())
            if (upload.type == type)
                found << upload;
        return found;
    };
    EXPECT_EQ(uploadsOf(QStringLiteral("briefingfinalized")).size(), 1);
    EXPECT_EQ(briefing->state(), BriefingState::Archived);
    ASSERT_TRUE(clickAlertButton(QStringLiteral("OK")));

    // Back in the list, the row's troubleshooting upload reaches the server too.
    ASSERT_TRUE(tapOnBar(screen, screen->backButton()));
    ASSERT_TRUE(waitFor([&] { return list->isVisible(); }));
    // The row is looked up again instead of reusing an earlier item, and the lookup also shows
    // that the archived briefing is still listed.
    QListWidgetItem *row = list->itemForBriefing(briefing);
    ASSERT_TRUE(row);
    const QPoint at = list->tableView()->visualItemRect(row).center();
    // The event takes the point twice, in viewport and in screen coordinates. sendEvent returns
    // only after the handler has, so the menu has to open without blocking for the lines below to
    // run.
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, list->tableView()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->tableView()->viewport(), &click);
    QMenu *menu = nullptr;
    // findChild also finds hidden menus, hence the check for visibility.
    ASSERT_TRUE(waitFor([&] { return (menu = list->findChild<QMenu *>()) && menu->isVisible(); }));
    QAction *troubleshooting = nullptr;
    for (QAction *action : menu->actions())
        if (action->text() == QLatin1String("Send to server for troubleshooting"))
            troubleshooting = action;
    ASSERT_TRUE(troubleshooting);
    // Triggering the action from code does not close the menu as a click would, so it is closed by
    // hand.
    troubleshooting->trigger();
    menu->close();
    // The finalised package has a type of its own and is not counted here.
    ASSERT_TRUE(waitFor([&] { return uploadsOf(QStringLiteral("bug")).size() == 1; }, 20000)) << visibleAlerts().join('\n').toStdString();
    EXPECT_TRUE(uploadsOf(QStringLiteral("bug")).first().fileName.startsWith(QStringLiteral("DEBUG_")));
    // Unlike the checks above, this searches the joined text, so a part of the message is enough.
    ASSERT_TRUE(waitFor([] { return visibleAlerts().join('\n').contains(QStringLiteral("for troubleshooting")); }, 20000));
    ASSERT_TRUE(clickAlertButton(QStringLiteral("OK")));
}

} // namespace
