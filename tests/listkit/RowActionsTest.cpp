// A row's trailing actions, reached by dragging the row to the left and by its secondary click.
#include "ListKitFixtures.h"

#include "ui/OVTableCell.h"
#include "ui/OVTableView.h"
#include "ui/OVTableViewCell.h"
#include "support/TestWait.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>

using namespace ListKit;

namespace {

// Shows a list of three stored documents and drags, taps or clicks its rows as a user would. Each
// test gets a new store, sort controller and list, so a row deleted in one test is back in the
// next.
class RowActionsTest : public ListKitTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the objects made here live
        // entirely within its lifetime.
        ListKitTest::SetUp();
        store = std::make_unique<SampleStore>(appHome().path(QStringLiteral("sample.sqlite")));
        // Names and file names are both in alphabetical order. The tests rely on rows 0, 1 and 2
        // being the equipment list, the operations manual and the handbook.
        store->addItem(QStringLiteral("Minimum Equipment List"), QStringLiteral("a-mel.pdf"));
        store->addItem(QStringLiteral("Operations Manual"), QStringLiteral("b-om.pdf"));
        store->addItem(QStringLiteral("Quick Reference Handbook"), QStringLiteral("c-qrh.pdf"));
        // A fatal failure in SetUp makes GoogleTest skip the test body, but TearDown still runs;
        // resetting the pointers that were not filled yet does nothing.
        ASSERT_TRUE(store->save());
        sort = std::make_unique<SampleSortController>();
        list = std::make_unique<SampleListViewController>(store->context(), sort.get());
        list->resize(420, 500);
        list->show();
        // Lets the pending show and layout events run, since the drags below compute their points
        // from the cells' sizes.
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // Taken down in reverse order of creation: the list was given the store's context and a
        // bare pointer to the sort controller, so it has to go before both.
        list.reset();
        sort.reset();
        store.reset();
        ListKitTest::TearDown();
    }
    OVTableView *table() const { return list->tableView(); }
    // Looks the cell up on each call, so a test does not hold on to a cell from before a deletion
    // or reload.
    OVTableCell *row(int index) const { return table()->cellForRowAtIndexPath(OVIndexPath(0, index)); }
    // A drag across the row, as a finger's (or the mouse's) would go.
    void dragRow(int index, int dx)
    {
        // Starts 40 pixels from the right edge at half height and drifts 2 pixels down. In a cell
        // 420 wide, a dx of -120 goes from x 380 to x 260.
        OVTableCell *cell = row(index);
        const QPoint start(cell->width() - 40, cell->height() / 2);
        drag(cell, start, start + QPoint(dx, 2));
    }
    QStringList actionButtons() const
    {
        // Stays empty when no strip is open. Otherwise the texts come in the order of the strip's
        // child widgets, which the comparison with "Delete", "More" depends on.
        QStringList names;
        if (QWidget *strip = table()->trailingActionsView()) {
            for (QPushButton *button : strip->findChildren<QPushButton *>())
                names << button->text();
        }
        return names;
    }

    // Declared in order of dependence, so that plain member destruction would also remove the list
    // first and the store last.
    std::unique_ptr<SampleStore> store;
    std::unique_ptr<SampleSortController> sort;
    std::unique_ptr<SampleListViewController> list;
};

TEST_F(RowActionsTest, DraggingLeftShowsTheActionsAtTheRowsTrailingEdge)
{
    dragRow(1, -120);
    EXPECT_EQ(table()->trailingActionsIndexPath(), OVIndexPath(0, 1));
    EXPECT_EQ(actionButtons(), QStringList({QStringLiteral("Delete"), QStringLiteral("More")}));
    QWidget *strip = table()->trailingActionsView();
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->isVisible());
    // geometry() is relative to the parent widget, so comparing these edges makes sense because
    // strip and row are placed in the same coordinates.
    EXPECT_EQ(strip->geometry().right(), row(1)->geometry().right());
    EXPECT_EQ(strip->geometry().top(), row(1)->geometry().top());
    // The drag chose no row and started no long press.
    EXPECT_TRUE(table()->indexPathsForSelectedRows().isEmpty());
    // Waits 100 ms beyond the long press duration, so that a press timer left running by the drag
    // would have fired and opened the context menu by now.
    TestWait::processEventsFor(OVTableViewCell::longPressDuration + 100);
    EXPECT_EQ(list->contextMenu(), nullptr);

    // Dragging back closes them; so does a press elsewhere, without choosing that row.
    dragRow(1, 120);
    EXPECT_EQ(table()->trailingActionsView(), nullptr);
    dragRow(0, -120);
    ASSERT_NE(table()->trailingActionsView(), nullptr);
    // This tap is used up by closing the strip on row 0; row 2 must stay unselected.
    tapRow(table(), 0, 2);
    EXPECT_EQ(table()->trailingActionsView(), nullptr);
    EXPECT_TRUE(table()->indexPathsForSelectedRows().isEmpty());
    // A short or mostly vertical drag is no swipe.
    dragRow(0, -10);
    EXPECT_EQ(table()->trailingActionsView(), nullptr);
    OVTableCell *cell = row(0);
    // Moves 30 pixels left but 35 down, so the vertical part is the larger one.
    drag(cell, QPoint(200, 5), QPoint(170, 40));
    EXPECT_EQ(table()->trailingActionsView(), nullptr);
}

TEST_F(RowActionsTest, ChoosingAnActionRunsItForThatRow)
{
    dragRow(1, -120);
    // Found by object name, "DeleteAction", which differs from the "Delete" written on the button.
    auto *remove = table()->trailingActionsView()->findChild<QPushButton *>(QStringLiteral("DeleteAction"));
    ASSERT_NE(remove, nullptr);
    click(remove);
    // The deletion may reach the list after the click returns, so the test waits for the row count
    // to fall from 3 to 2 before it reads the titles.
    ASSERT_TRUE(waitFor([&]() { return list->shownTitles().size() == 2; }));
    EXPECT_EQ(list->shownTitles(), QStringList({QStringLiteral("Minimum Equipment List"), QStringLiteral("Quick Reference Handbook")}));
    EXPECT_EQ(store->itemNamed(QStringLiteral("Operations Manual")), nullptr);
    EXPECT_EQ(table()->trailingActionsView(), nullptr);

    // "More" opens the item's own menu.
    dragRow(0, -120);
    // Row 0 is still the equipment list, because the deleted row stood below it.
    click(table()->trailingActionsView()->findChild<QPushButton *>(QStringLiteral("MoreAction")));
    ASSERT_NE(list->contextMenu(), nullptr);
    EXPECT_EQ(list->contextMenu()->cell()->text(), QStringLiteral("Minimum Equipment List"));
}

TEST_F(RowActionsTest, TheSecondaryClickListsTheSameActions)
{
    OVTableCell *cell = row(2);
    // The event carries the cell's centre twice, in the cell's own and in global coordinates.
    // sendEvent delivers it before returning, so it can live on the stack and the menu can be read
    // right after.
    QContextMenuEvent event(QContextMenuEvent::Mouse, cell->rect().center(), cell->mapToGlobal(cell->rect().center()));
    QApplication::sendEvent(cell, &event);
    auto *menu = qobject_cast<QMenu *>(table()->rowActionsMenu());
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    for (QAction *action : menu->actions())
        titles << action->text();
    EXPECT_EQ(titles, QStringList({QStringLiteral("Delete"), QStringLiteral("More")}));
    // The first action is "Delete", as the list above has just shown. Triggering it runs the
    // action without a click on the open menu.
    menu->actions().first()->trigger();
    ASSERT_TRUE(waitFor([&]() { return list->shownTitles().size() == 2; }));
    EXPECT_EQ(store->itemNamed(QStringLiteral("Quick Reference Handbook")), nullptr);
}

// A list whose rows can only be deleted: the table offers "Delete" and hands it to the source.
struct DeletableRows : OVTableViewDataSource
{
    QStringList rows{QStringLiteral("Alpha"), QStringLiteral("Bravo")};
    // The styles handed to commitEditingStyle in order, so a test can tell a single deletion from
    // a repeated one.
    QList<int> committed;
    int numberOfRowsInSection(OVTableView *, int) override { return int(rows.size()); }
    OVTableCell *cellForRowAtIndexPath(OVTableView *, const OVIndexPath &indexPath) override
    {
        auto *cell = new OVTableCell;
        cell->setText(rows.value(indexPath.row));
        return cell;
    }
    bool canEditRowAtIndexPath(OVTableView *, const OVIndexPath &indexPath) override
    {
        // An index past the end gives an empty string, which is not "Bravo" and so counts as
        // editable; just the rows with that text are refused.
        return rows.value(indexPath.row) != QLatin1String("Bravo");
    }
    void commitEditingStyle(OVTableView *table, int style, const OVIndexPath &indexPath) override
    {
        // The row leaves the data before the table reloads, because the reload asks this source
        // for its row count and cells again. The index must be valid, as removeAt does not accept
        // one out of range.
        committed << style;
        rows.removeAt(indexPath.row);
        table->reloadData();
    }
};

TEST_F(RowActionsTest, EditableRowsOfferDeleteAndOthersNothing)
{
    // Declared before the table, so it is destroyed after it and the table's pointer to its source
    // stays good.
    DeletableRows source;
    OVTableView plain;
    plain.setDataSource(&source);
    plain.resize(320, 200);
    plain.show();
    plain.reloadData();
    QApplication::processEvents();

    OVTableCell *second = plain.cellForRowAtIndexPath(OVIndexPath(0, 1));
    // Goes 130 pixels left and 2 down, the same movement that opens the strip on the first row
    // below. The lack of a strip is thus due to the row, not to the drag.
    drag(second, QPoint(250, 20), QPoint(120, 22));
    EXPECT_EQ(plain.trailingActionsView(), nullptr);
    // A row without actions keeps its plain secondary click: no actions menu.
    QContextMenuEvent event(QContextMenuEvent::Mouse, second->rect().center(), second->mapToGlobal(second->rect().center()));
    QApplication::sendEvent(second, &event);
    EXPECT_EQ(plain.rowActionsMenu(), nullptr);

    OVTableCell *first = plain.cellForRowAtIndexPath(OVIndexPath(0, 0));
    drag(first, QPoint(250, 20), QPoint(120, 22));
    ASSERT_NE(plain.trailingActionsView(), nullptr);
    // The table's own delete button is named "Delete", unlike the "DeleteAction" of the list
    // controller's strip.
    auto *remove = plain.trailingActionsView()->findChild<QPushButton *>(QStringLiteral("Delete"));
    ASSERT_NE(remove, nullptr);
    click(remove);
    // Checked without waiting: the source has to be called while the click is being handled.
    EXPECT_EQ(source.committed, QList<int>{OVTableView::editingStyleDelete});
    EXPECT_EQ(source.rows, QStringList{QStringLiteral("Bravo")});

    // Ending editing closes open actions; so does Escape.
    drag(plain.cellForRowAtIndexPath(OVIndexPath(0, 0)), QPoint(250, 20), QPoint(120, 22));
    EXPECT_EQ(plain.trailingActionsView(), nullptr) << "Bravo cannot be edited";
    // "Bravo" alone offers no actions, so an editable row is put in front of it. The rows become
    // "Charlie", "Bravo", and the reload tells the table about a change it cannot notice itself.
    source.rows.prepend(QStringLiteral("Charlie"));
    plain.reloadData();
    // Opens the strip by a direct call instead of a drag; the result tells whether the row had
    // actions to show.
    ASSERT_TRUE(plain.showTrailingActionsForRowAtIndexPath(OVIndexPath(0, 0)));
    // Editing was never turned on here, yet turning it off must still close the strip.
    plain.setEditing(false, true);
    EXPECT_EQ(plain.trailingActionsView(), nullptr);
    ASSERT_TRUE(plain.showTrailingActionsForRowAtIndexPath(OVIndexPath(0, 0)));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&plain, &escape);
    EXPECT_EQ(plain.trailingActionsView(), nullptr);
}

}
