// A crew member's road through the briefings tab of the app as app/main.cpp builds it, against the
// fake operator server with the demo operator's briefing: synchronised by clicks, the briefing
// opened, its PDF section read in the app's own reader, Back to the list, activated (the server
// hears it) and an attempt to finalise a briefing whose definition has no validation page.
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
#include "pdf/ui/Controller/PVViewController.h"
#include "support/operator/OperatorBriefingService.h"

#include <QListWidget>
#include <QMainWindow>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

class BriefingCrewRoad : public AssembledAppFixture
{
protected:
    // Clicks the bar's button of the item on the opened briefing's screen.
    bool tapOnBar(OVBriefingSplitViewController *screen, QAction *item)
    {
        QWidget *button = nullptr;
        if (!waitFor([&] { return (button = screen->navigationBar()->widgetForAction(item)) && button->isVisible(); }))
            return false;
        click(button);
        return true;
    }
    OVBriefingSplitViewController *openFromList(BriefingListViewController *list, Briefing *briefing)
    {
        QListWidgetItem *row = list->itemForBriefing(briefing);
        if (!row)
            return nullptr;
        list->tableView()->scrollToItem(row);
        clickAt(list->tableView()->viewport(), list->tableView()->visualItemRect(row).center());
        OVBriefingSplitViewController *screen = nullptr;
        waitFor([&] { return (screen = findVisible<OVBriefingSplitViewController>()) != nullptr; });
        return screen;
    }
};

TEST_F(BriefingCrewRoad, SynchronisedBriefingOpensReadsGoesBackAndIsActivatedWithTheServerTold)
{
    publishDemoContent();
    ASSERT_NE(startApp(Generation::Second), nullptr);
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString() << visibleAlerts().join('\n').toStdString();
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    QList<Briefing *> stored = CoreDataHelper::briefingsWithState(QStringLiteral("1"), context);
    ASSERT_EQ(stored.size(), 1);
    Briefing *briefing = stored.first();
    ASSERT_TRUE(briefing->briefingDescription());
    ASSERT_TRUE(briefing->briefingDescription()->isMaster().toBool());
    // Downloaded and verified: whole, whatever road it came by.
    EXPECT_EQ(briefing->downloadedBytes_(), briefing->packageSize());
    EXPECT_FALSE(BriefingOperations::isDownloading(briefing));

    ASSERT_TRUE(openTab(QStringLiteral("Briefing"))) << tabTitles().join(", ").toStdString();
    BriefingListViewController *list = nullptr;
    ASSERT_TRUE(waitFor([&] { return (list = findVisible<BriefingListViewController>()) && list->itemForBriefing(briefing); }));
    OVBriefingSplitViewController *screen = openFromList(list, briefing);
    ASSERT_TRUE(screen) << visibleAlerts().join('\n').toStdString();
    auto *sections = qobject_cast<OVBriefingSectionsViewController *>(screen->contentsViewController());
    ASSERT_TRUE(sections);
    ASSERT_TRUE(waitFor([&] { return sections->readerScreen() && sections->readerScreen()->isVisible(); }))
        << visibleAlerts().join('\n').toStdString();
    EXPECT_GT(sections->readerScreen()->document()->pageCount(), 0u);
    EXPECT_TRUE(visibleAlerts().isEmpty()) << visibleAlerts().join('\n').toStdString();
    useTheme(true);
    grab(QStringLiteral("briefing-road-reader-day"));
    useTheme(false);
    grab(QStringLiteral("briefing-road-reader-night"));
    useTheme(true);

    ASSERT_TRUE(tapOnBar(screen, screen->backButton()));
    ASSERT_TRUE(waitFor([&] { return list->isVisible() && !findVisible<OVBriefingSplitViewController>(); }));

    screen = openFromList(list, briefing);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(tapOnBar(screen, screen->activateButton()));
    ASSERT_TRUE(waitFor([] { return visibleAlerts().contains(QStringLiteral("Activate Briefing: ")); })) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(clickAlertButton(QStringLiteral("Activate")));
    ASSERT_TRUE(waitFor([&] { return briefing->state() == QLatin1String("2"); }));
    const QString activation = QStringLiteral("/briefings/%1/activate").arg(briefing->ovID());
    ASSERT_TRUE(waitFor([&] { return !server().briefings().requests("PUT", activation).isEmpty(); }, 15000))
        << visibleAlerts().join('\n').toStdString();
    EXPECT_FALSE(server().briefings().requests("PUT", activation).first().queryItem(QStringLiteral("briefingversionguid")).isEmpty());

    // The demo definition has no validation page: the crew is told so, the briefing stays active.
    ASSERT_TRUE(waitFor([&] { return screen->finalizeButton()->isVisible(); }));
    ASSERT_TRUE(tapOnBar(screen, screen->finalizeButton()));
    ASSERT_TRUE(waitFor([] {
        return visibleAlerts().contains(QStringLiteral("Error: The briefing cannot be finalised: its definition has no validation page."));
    })) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(clickAlertButton(QStringLiteral("OK")));
    EXPECT_EQ(briefing->state(), QStringLiteral("2"));
}

} // namespace
