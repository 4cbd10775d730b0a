// The web-link filter sheet tapped as a person would: the one sort column and its direction, the
// two view modes stored as their raw texts, in both themes.
#include "preferences/OVPreferences.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "ui/OVFilterCellView.h"
#include "ui/OVSortObserver.h"
#include "ui/OVSortState.h"
#include "ui/OVTableView.h"
#include "ui/OVThemeManager.h"
#include "weblinks/screens/WebLinkFilterViewController.h"
#include "weblinks/screens/WebLinksSortController.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// Keeps each report as a pair of column and order, in the order of arrival. The third argument is
// not recorded.
struct WebLinkFilterObserver : OVSortObserver
{
    QList<QPair<QString, uint>> reports;
    void sortDidChange(const QString &column, uint order, const QString &) override { reports.append({column, order}); }
};

// The sheet is built on a raw pointer to the sort controller, which the fixture owns along with
// the observer. The controller lives through the whole test, so a second open() shows a new sheet
// over the same sort state.
class WebLinkFilterTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        OVThemeManager::sharedThemeManager()->switchToDefaultTheme();
        sortController = std::make_unique<WebLinksSortController>();
    }
    void TearDown() override
    {
        // The sheet goes before the controller it points to.
        sheet.reset();
        sortController.reset();
        TestAppHomeFixture::TearDown();
    }
    // Replaces any earlier sheet and waits up to 5 seconds for the first cell, since the table may
    // not have its rows right after show().
    WebLinkFilterViewController *open()
    {
        sheet = std::make_unique<WebLinkFilterViewController>(sortController.get());
        sheet->setSortObserver(&observer);
        sheet->resize(540, 420);
        sheet->show();
        TestWait::until([this] { return sheet->tableView()->cellForRowAtIndexPath(OVIndexPath(0, 0)); }, 5000);
        return sheet.get();
    }
    // Null if the row has no cell at the moment or the cell is of another type.
    OVFilterCellView *cell(int section, int row) const
    {
        return qobject_cast<OVFilterCellView *>(sheet->tableView()->cellForRowAtIndexPath(OVIndexPath(section, row)));
    }
    std::unique_ptr<WebLinksSortController> sortController;
    std::unique_ptr<WebLinkFilterViewController> sheet;
    WebLinkFilterObserver observer;
};

TEST_F(WebLinkFilterTest, TheMarkedColumnFlipsItsDirectionAtEachTap)
{
    // Set before the sheet opens, so that the first icon is known: 1 shows as ascending and 2 as
    // descending.
    sortController->sortState()->setSortOrder(1);
    open();
    ASSERT_EQ(sheet->sections().size(), 2);
    EXPECT_EQ(sheet->sections().at(0).name, QStringLiteral("Sort weblinks by"));
    EXPECT_EQ(sheet->sections().at(0).items, QStringList{QStringLiteral("Name")});
    EXPECT_EQ(sheet->sections().at(1).name, QStringLiteral("Filter weblinks by"));
    EXPECT_EQ(sheet->sections().at(1).items, (QStringList{QStringLiteral("All Weblinks"), QStringLiteral("Grouped Weblinks")}));
    ASSERT_TRUE(cell(0, 0));
    EXPECT_EQ(cell(0, 0)->property("ovSortImageName").toString(), QStringLiteral("ascendingIcon"));
    const struct
    {
        uint order;
        // Starting from 1, three taps on the same row give 2, 1 and 2.
        const char *icon;
    } taps[] = {{2, "descendingIcon"}, {1, "ascendingIcon"}, {2, "descendingIcon"}};
    for (const auto &tap : taps) {
        sheet->tableView()->tapRowAtIndexPath(OVIndexPath(0, 0));
        ASSERT_FALSE(observer.reports.isEmpty());
        // The report carries the column's key, displayName, and not the label Name that the row
        // shows.
        EXPECT_EQ(observer.reports.last(), qMakePair(QStringLiteral("displayName"), tap.order));
        EXPECT_EQ(cell(0, 0)->property("ovSortImageName").toString(), QString::fromLatin1(tap.icon));
    }
    // The sort section stores nothing itself; the view-mode row shows no direction.
    EXPECT_TRUE(OVPreferences::sharedInstance()->weblinksCurrentView().isEmpty());
    EXPECT_TRUE(cell(1, 0)->property("ovSortImageName").toString().isEmpty());
    for (int section = 0; section < 2; ++section)
        EXPECT_GE(cell(section, 0)->height(), 44);
}

TEST_F(WebLinkFilterTest, ViewModesAreStoredAsTheirRawTextsAndMarkedAgainOnTheNextShowing)
{
    open();
    // One row index for each section: the sort row first, then the view mode. With nothing stored,
    // both start at row 0.
    EXPECT_EQ(sheet->selection(), (QList<int>{0, 0}));
    const struct
    {
        int row;
        // The second tap repeats the first on purpose: tapping the chosen mode again must keep it,
        // unlike the sort row, which flips.
        const char *stored;
    } taps[] = {{1, "Grouped Weblinks"}, {1, "Grouped Weblinks"}, {0, "All Weblinks"}, {1, "Grouped Weblinks"}};
    for (const auto &tap : taps) {
        sheet->tableView()->tapRowAtIndexPath(OVIndexPath(1, tap.row));
        EXPECT_EQ(OVPreferences::sharedInstance()->weblinksCurrentView(), QString::fromLatin1(tap.stored));
        EXPECT_EQ(cell(1, tap.row)->property("ovCheckmarkName").toString(), QStringLiteral("checkmark.circle.fill"));
        // The section has two rows, so 1 minus the tapped row is the other one: for row 1 it is
        // row 0. Its mark must have gone.
        EXPECT_EQ(cell(1, 1 - tap.row)->property("ovCheckmarkName").toString(), QStringLiteral("circlebadge"));
    }
    EXPECT_TRUE(observer.reports.isEmpty());
    // A new showing starts from what is stored; a sort column not offered marks the first row.
    sortController->sortState()->setSortColumn(QStringLiteral("unknown"));
    open();
    // The 0 is the fallback for the unknown column. The 1 comes from the last tap, which stored
    // Grouped Weblinks.
    EXPECT_EQ(sheet->selection(), (QList<int>{0, 1}));

    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    // The environment variable lets the pictures be kept in a chosen folder. Otherwise they go
    // below the test's home.
    const QString folder = qEnvironmentVariable("WEBLINK_FILTER_PNG_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
    QDir().mkpath(folder);
    for (int round = 0; round < 2; ++round) {
        // Read anew in each round, because nextTheme() at the end of the first one changes which
        // name the picture must get.
        const bool day = themes->currentTheme() == themes->dayTheme();
        sheet->updateColorScheme();
        // Gives the event loop 60 ms to apply the new colours before the picture is taken.
        TestWait::processEventsFor(60);
        sheet->grab().save(QStringLiteral("%1/weblink-filter-%2.png").arg(folder, day ? QStringLiteral("day") : QStringLiteral("night")));
        themes->nextTheme();
    }
    // The theme manager is shared by the process, so the rounds must not leave their theme behind
    // for later tests.
    themes->switchToDefaultTheme();
}

} // namespace
