// Sort state: stored at every change, read back after a restart, never lost to a damaged entry.
#include "ListKitFixtures.h"

#include "platform/foundation/OVPropertyList.h"
#include "ui/OVSegmentedControl.h"
#include "ui/OVSortPopUpViewController.h"
#include "ui/OVSortState.h"
#include "ui/OVTableCell.h"
#include "ui/OVTableView.h"

#include <QLabel>

using namespace ListKit;

namespace {

// Works the sort popover through simulated taps and checks three things that must agree: the sort
// state, the calls the observer receives and the check marks in the table. ObserverLog turns each
// notification into one line of text, so a test can compare both the number of calls and the
// values at the moment of each. What outlives a controller is the preferences entry
// "documentationSortState"; tests of persistence change the state, restart the preferences and
// build another controller, in that order. The remaining tests cover the archive format by itself,
// id and name lists of different lengths, and the popover's layout with and without view choices.
struct ObserverLog : OVSortObserver
{
    QStringList calls;
    void sortDidChange(const QString &column, uint order, const QString &view) override
    {
        calls << QStringLiteral("%1 %2 %3").arg(column).arg(order).arg(view);
    }
};

// Each comparison adds 0 or 1, so a leftover check mark shows up as 2 and a lost one as 0.
int checkedRowsInSection(OVTableView *table, int section)
{
    int checked = 0;
    for (int row = 0; row < table->numberOfRowsInSection(section); ++row)
        checked += table->cellForRowAtIndexPath(OVIndexPath(section, row))->accessoryType() == OVTableCell::AccessoryCheckmark;
    return checked;
}

class SortStateTest : public ListKitTest
{
};

TEST_F(SortStateTest, ChoicesInThePopoverSurviveARestart)
{
    // Declared outside the block because the popover holds a pointer to it and must be gone first.
    ObserverLog observer;
    {
        SampleSortController controller;
        // First start: the module's default, and nothing written until the user chooses.
        EXPECT_EQ(controller.sortState()->sortColumn(), QStringLiteral("fileName"));
        EXPECT_EQ(controller.sortState()->sortOrder(), 1u);
        // Has to be asked before the first tap, since any choice creates the entry.
        EXPECT_FALSE(OVUserDefaults::standardUserDefaults()->containsKey(QStringLiteral("documentationSortState")));

        // Declared after the controller it points to, so it is destroyed before it.
        std::unique_ptr<OVSortPopUpViewController> popover(OVSortPopUpViewController::sortPopUpViewControllerWithSortController(&controller));
        popover->setSortObserverDelegate(&observer);
        popover->presentFromAnchor(nullptr);
        OVTableView *table = popover->menuTable();
        // Fatal on failure, because the taps below address sections 0 (views) and 1 (sort
        // columns).
        ASSERT_EQ(table->numberOfSections(), 2);
        tapRow(table, 1, 0);                       // by name
        OVSegmentedControl *order = popover->sortOrderSegmentedControl();
        // Segment index is the order minus one: segment 1 gives order 2, and the default order 1
        // shows as segment 0.
        click(order, order->segmentRect(1).center().toPoint()); // descending
        tapRow(table, 0, 1);                       // as a grid, the last change
        // Three choices give exactly three calls, each carrying the complete state with the new
        // value already in it; the parts not touched keep their earlier values.
        EXPECT_EQ(observer.calls, QStringList({QStringLiteral("displayName 1 List"), QStringLiteral("displayName 2 List"),
                                               QStringLiteral("displayName 2 Grid")}));
    }
    // The first controller and popover no longer exist here, so the values read below can't come
    // from their memory.
    restartPreferences();
    SampleSortController again;
    EXPECT_EQ(again.sortState()->sortColumn(), QStringLiteral("displayName"));
    EXPECT_EQ(again.sortState()->sortOrder(), 2u);
    EXPECT_FALSE(again.sortState()->ascending());
    // A change of the view alone is stored too.
    EXPECT_EQ(again.sortState()->viewColumn(), QStringLiteral("Grid"));
}

TEST_F(SortStateTest, UnreadableStoredStateFallsBackToTheDefault)
{
    // The sortOrder of 2 is a trap: a reader that ignored the class name would return 2 instead of
    // the default 1.
    const QVariantMap otherClass{{QStringLiteral("$class"), QStringLiteral("NSDate")}, {QStringLiteral("sortOrder"), 2}};
    // The right class with a number as its column; converting it to text would give "5" instead of
    // falling back to "fileName".
    const QVariantMap wrongKind{{QStringLiteral("$class"), QStringLiteral("OVSortState")}, {QStringLiteral("sortColumn"), 5}};
    // The byte array is given its length, 9, because it starts with a zero byte and would
    // otherwise end up empty.
    const QList<QPair<const char *, QVariant>> cases = {
        {"not a property list", QByteArray("\x00\x01garbage", 9)},
        {"text instead of data", QStringLiteral("displayName")},
        {"an object of another class", OVPropertyList::write(otherClass, OVPropertyList::Format::Binary)},
        {"a column that is no text", OVPropertyList::write(wrongKind, OVPropertyList::Format::Binary)},
    };
    for (const auto &[label, stored] : cases) {
        SCOPED_TRACE(label);
        // Also overwrites the good entry that the previous round left under the same key.
        OVPreferences::sharedInstance()->setObject(stored, QStringLiteral("documentationSortState"));
        SampleSortController controller;
        ASSERT_NE(controller.sortState(), nullptr);
        EXPECT_EQ(controller.sortState()->sortColumn(), QStringLiteral("fileName"));
        EXPECT_EQ(controller.sortState()->sortOrder(), 1u);
        // The next change replaces the damaged entry.
        controller.sortState()->setSortOrder(2);
        // No save is called between the setter and the restart, so setSortOrder itself must have
        // stored the state. The order 2 read afterwards can't be the default, which is 1.
        restartPreferences();
        SampleSortController after;
        EXPECT_EQ(after.sortState()->sortOrder(), 2u);
        EXPECT_EQ(after.sortState()->sortColumn(), QStringLiteral("fileName"));
    }
}

TEST_F(SortStateTest, ArchiveRoundTripAndAscendingOnlyForOrderOne)
{
    // Order 0 is included because it is neither of the two orders the popover offers: it must
    // survive the round trip unchanged and still not count as ascending.
    for (uint order : {0u, 1u, 2u}) {
        OVSortState state;
        state.setSortOrder(order);
        state.setSortColumn(QStringLiteral("displayName"));
        const std::unique_ptr<OVSortState> back = OVSortState::decode(state.encode());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->sortOrder(), order);
        EXPECT_EQ(back->sortColumn(), QStringLiteral("displayName"));
        // The view was never set, and it must come back as a null string, not as an empty one.
        EXPECT_TRUE(back->viewColumn().isNull());
        EXPECT_EQ(back->ascending(), order == 1);
    }
}

// Two column ids against three names, and one view id against two names, so pairing by the names'
// count would run past the ids.
class UnevenSortController : public OVSortController
{
public:
    QStringList sortColums() const override { return {QStringLiteral("a"), QStringLiteral("b")}; }
    QStringList sortColumNames() const override { return {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}; }
    QStringList viewColums() const override { return {QStringLiteral("List")}; }
    QStringList viewColumNames() const override { return {QStringLiteral("List"), QStringLiteral("Grid")}; }
};

TEST_F(SortStateTest, MenuItemsNeverReadPastTheIds)
{
    UnevenSortController controller;
    const OVMenuItemList sortItems = controller.sortColumnsAsMenuItems();
    // The ids decide the count: "a" and "b" give two items, and the third name, "C", is dropped.
    ASSERT_EQ(sortItems.size(), 2);
    EXPECT_EQ(sortItems.at(1)->itemId(), QStringLiteral("b"));
    EXPECT_EQ(sortItems.at(1)->title(), QStringLiteral("B"));
    EXPECT_EQ(controller.viewColumsAsMenuItems().size(), 1);
    // An unknown id is answered with the notFound value, which callers must check before using the
    // result as a row.
    EXPECT_EQ(controller.indexForSortColumn(QStringLiteral("zzz")), OVSortControllerProtocol::notFound);
}

TEST_F(SortStateTest, PopoverShapeFollowsTheViews)
{
    SampleSortController withViews;
    std::unique_ptr<OVSortPopUpViewController> two(OVSortPopUpViewController::sortPopUpViewControllerWithSortController(&withViews));
    // Builds the table without presenting the popover, which is enough to read its sections and
    // size.
    two->loadViewIfNeeded();
    EXPECT_EQ(two->menuTable()->numberOfSections(), 2);
    // With two sections each heading belongs to its section; with a single section, below, the
    // heading moves to the table's own header.
    EXPECT_EQ(two->menuTable()->tableHeaderView(), nullptr);
    EXPECT_EQ(qobject_cast<QLabel *>(two->menuTable()->headerViewForSection(0))->text(), QStringLiteral("Show as"));
    EXPECT_EQ(qobject_cast<QLabel *>(two->menuTable()->headerViewForSection(1))->text(), QStringLiteral("Sort Documents by"));
    // 132 + 100 + 10 + 185 = 427 high. Without views the last term drops out and 242 remains.
    EXPECT_EQ(two->contentSizeForPopover(), QSize(310, 44 * 3 + 100 + 10 + 185));
    EXPECT_EQ(two->sortOrderSegmentedControl()->selectedSegmentIndex(), 0);

    SampleSortController noViews;
    // Set before the popover is created, so that its table is built without the view section.
    noViews.m_withViews = false;
    std::unique_ptr<OVSortPopUpViewController> one(OVSortPopUpViewController::sortPopUpViewControllerWithSortController(&noViews));
    one->loadViewIfNeeded();
    EXPECT_EQ(one->menuTable()->numberOfSections(), 1);
    auto *header = qobject_cast<QLabel *>(one->menuTable()->tableHeaderView());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->text(), QStringLiteral("Sort Documents by"));
    EXPECT_EQ(one->contentSizeForPopover(), QSize(310, 44 * 3 + 100 + 10));
    // The stored column (file name) carries the only check mark.
    EXPECT_EQ(checkedRowsInSection(one->menuTable(), 0), 1);
    EXPECT_EQ(one->menuTable()->cellForRowAtIndexPath(OVIndexPath(0, 1))->accessoryType(), OVTableCell::AccessoryCheckmark);
}

TEST_F(SortStateTest, ChoosingTheCheckedRowAgainKeepsOneCheckAndReports)
{
    SampleSortController controller;
    // Without views the sort columns move up to section 0; their rows are name, file name and last
    // change.
    controller.m_withViews = false;
    ObserverLog observer;
    std::unique_ptr<OVSortPopUpViewController> popover(OVSortPopUpViewController::sortPopUpViewControllerWithSortController(&controller));
    popover->setSortObserverDelegate(&observer);
    popover->presentFromAnchor(nullptr);
    // Row 1 is the default column and so already checked before the first tap.
    tapRow(popover->menuTable(), 0, 1);
    tapRow(popover->menuTable(), 0, 1);
    EXPECT_EQ(checkedRowsInSection(popover->menuTable(), 0), 1);
    // The observer hears of every tap, not only of those that change the column.
    EXPECT_EQ(observer.calls.size(), 2);
    tapRow(popover->menuTable(), 0, 2);
    // A count of one also proves that row 1 lost its check when row 2 gained it.
    EXPECT_EQ(checkedRowsInSection(popover->menuTable(), 0), 1);
    EXPECT_EQ(popover->menuTable()->cellForRowAtIndexPath(OVIndexPath(0, 2))->accessoryType(), OVTableCell::AccessoryCheckmark);
    EXPECT_EQ(controller.sortState()->sortColumn(), QStringLiteral("lastChange"));
}

}
