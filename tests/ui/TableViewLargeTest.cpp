// A table of thousands of rows opens with a screenful of cells and makes the others as they are
// scrolled to, tapped or selected.
#include "UiEvents.h"
#include "UiTestHome.h"

#include "ui/OVTableCell.h"
#include "ui/OVTableView.h"
#include "ui/OVTableViewDataSource.h"
#include "ui/OVTableViewDelegate.h"

#include <QApplication>
#include <QScrollBar>

namespace {

// Checks that a long table asks for cells only as rows come into use. One object serves as both
// data source and delegate, counting the cells it hands out and recording the rows chosen; open()
// connects it, shows a 400 by 600 table and reloads, and each test then scrolls, clicks or selects
// and compares that count with the rows. Cells are addressed by section and row, items by a flat
// index in which headers count too: with 4000 and 6000 rows, item 0 is the first header, item 1 is
// row 0.0, item 4001 the second header and item 10001 row 1.5999.
class TableViewLargeSource : public OVTableViewDataSource, public OVTableViewDelegate
{
public:
    explicit TableViewLargeSource(QList<int> sections, int rowHeight = 60)
        : sections(std::move(sections))
        , rowHeight(rowHeight)
    {
    }
    int numberOfSectionsInTableView(OVTableView *) override { return int(sections.size()); }
    int numberOfRowsInSection(OVTableView *, int section) override { return sections.at(section); }
    QString titleForHeaderInSection(OVTableView *, int section) override { return QStringLiteral("Section %1").arg(section); }
    OVTableCell *cellForRowAtIndexPath(OVTableView *, const OVIndexPath &indexPath) override
    {
        // Counts every request over the source's life and is not reset by a reload, so limits on
        // it cover all the scrolling a test has done so far.
        ++cellsAsked;
        auto *cell = new OVTableCell;
        // The text spells out the index, such as "1.19" for section 1, row 19, so a test can tell
        // which row a cell was made for.
        cell->setText(QStringLiteral("%1.%2").arg(indexPath.section).arg(indexPath.row));
        return cell;
    }
    int heightForRowAtIndexPath(OVTableView *, const OVIndexPath &) override { return rowHeight; }
    // Appended rather than overwritten, so a tap reported twice would give a longer list and fail
    // the comparison.
    void didSelectRowAtIndexPath(OVTableView *, const OVIndexPath &indexPath) override { chosen.append(indexPath); }

    QList<int> sections;
    int rowHeight;
    int cellsAsked = 0;
    QList<OVIndexPath> chosen;
};

class TableViewLargeTest : public UiTestHome
{
protected:
    // Source and delegate have to be set before reloadData(), which reads the section and row
    // counts; the events processed last let posted layout and paint work run before a test looks
    // at cells.
    void open(TableViewLargeSource &source)
    {
        table = std::make_unique<OVTableView>();
        table->setDataSource(&source);
        table->setDelegate(&source);
        table->resize(400, 600);
        table->show();
        table->reloadData();
        QApplication::processEvents();
    }
    QStringList visibleTexts() const
    {
        QStringList texts;
        for (OVTableCell *cell : table->visibleCells())
            texts << cell->text();
        return texts;
    }
    void scrollTo(int value)
    {
        table->verticalScrollBar()->setValue(value);
        QApplication::processEvents();
    }
    std::unique_ptr<OVTableView> table;
};

TEST_F(TableViewLargeTest, OpensTenThousandRowsWithAScreenfulOfCells)
{
    TableViewLargeSource source({4000, 6000});
    open(source);
    EXPECT_EQ(table->numberOfRowsInSection(0), 4000);
    EXPECT_EQ(table->numberOfRowsInSection(1), 6000);
    EXPECT_EQ(table->count(), 10002) << "a placeholder row for every row, with the two headers";
    // About ten rows of 60 fit in 600 pixels; 200 leaves room for rows made ahead while staying
    // far below 10000.
    EXPECT_LT(source.cellsAsked, 200);
    EXPECT_EQ(table->madeCellCount(), source.cellsAsked);
    // The rows take 600000 pixels and the two headers 44 each, 600088 in all, so the height is
    // right although most cells do not exist.
    EXPECT_EQ(table->contentHeight(), 10000 * 60 + 2 * 44);
    // The first rows have their cells where their rows are; a far row has none yet.
    OVTableCell *first = table->cellForRowAtIndexPath(OVIndexPath(0, 0));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->geometry(), table->visualItemRect(table->item(1)));
    EXPECT_EQ(table->cellForRowAtIndexPath(OVIndexPath(1, 5000)), nullptr);
    const QStringList texts = visibleTexts();
    // Below the 44 pixel header about 556 pixels remain: nine whole rows and part of a tenth.
    ASSERT_GE(texts.size(), 10);
    EXPECT_EQ(texts.mid(0, 3), QStringList({QStringLiteral("0.0"), QStringLiteral("0.1"), QStringLiteral("0.2")}));
}

TEST_F(TableViewLargeTest, ScrollingMakesTheCellsOfTheRowsThatShow)
{
    TableViewLargeSource source({4000, 6000});
    open(source);
    scrollTo(table->verticalScrollBar()->maximum());
    // The last row shows, in its place, and a tap on it chooses it.
    OVTableCell *last = table->cellForRowAtIndexPath(OVIndexPath(1, 5999));
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->isVisible());
    EXPECT_EQ(last->geometry(), table->visualItemRect(table->item(table->count() - 1)));
    EXPECT_TRUE(table->viewport()->rect().contains(last->geometry()));
    EXPECT_EQ(table->indexPathForCell(last), OVIndexPath(1, 5999));
    UiEvents::click(last);
    EXPECT_EQ(source.chosen, QList<OVIndexPath>({OVIndexPath(1, 5999)}));
    EXPECT_EQ(table->indexPathsForSelectedRows(), QList<OVIndexPath>({OVIndexPath(1, 5999)}));
    // The middle of the first section, reached by a jump, lines up with its rows too.
    scrollTo(2000 * 60);
    const OVIndexPath middle = table->indexPathForRowAtPoint(QPoint(10, 30));
    EXPECT_EQ(middle.section, 0);
    OVTableCell *cell = table->cellForRowAtIndexPath(middle);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(), QStringLiteral("0.%1").arg(middle.row));
    EXPECT_TRUE(cell->isVisible());
    EXPECT_LT(source.cellsAsked, 600) << "only the rows near the places scrolled to";
}

TEST_F(TableViewLargeTest, SelectingAFarRowKeepsTheSelectionUntilItShows)
{
    TableViewLargeSource source({10000});
    open(source);
    table->selectRowAtIndexPath(OVIndexPath(0, 9000));
    EXPECT_EQ(table->indexPathsForSelectedRows(), QList<OVIndexPath>({OVIndexPath(0, 9000)}));
    // Row 9000 starts some 540000 pixels down, so its cell exists because of the selection and
    // stays hidden until scrolled to.
    OVTableCell *far = table->cellForRowAtIndexPath(OVIndexPath(0, 9000));
    ASSERT_NE(far, nullptr);
    EXPECT_FALSE(far->isVisible());
    table->scrollToItem(table->item(1 + 9000));
    QApplication::processEvents();
    // The same pointer as before: showing the row must reuse the selected cell, as a new one would
    // have lost its state.
    EXPECT_EQ(table->cellForRowAtIndexPath(OVIndexPath(0, 9000)), far);
    EXPECT_TRUE(far->isVisible());
    EXPECT_TRUE(far->isSelected());
    // A reload starts afresh: no selection, a screenful of cells.
    table->reloadData();
    QApplication::processEvents();
    EXPECT_TRUE(table->indexPathsForSelectedRows().isEmpty());
    EXPECT_LT(table->madeCellCount(), 200);
}

TEST_F(TableViewLargeTest, ShortTablesAndRowsSizedByTheirCellsHaveEveryCell)
{
    // No height from the delegate: each cell tells its own, so every row has its cell.
    TableViewLargeSource source({30, 20}, -1);
    open(source);
    // 30 + 20 rows, all made by open() before any scrolling.
    EXPECT_EQ(source.cellsAsked, 50);
    OVTableCell *cell = table->cellForRowAtIndexPath(OVIndexPath(1, 19));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(table->visualItemRect(table->item(table->count() - 1)).height(), cell->sizeHint().height());
    scrollTo(table->verticalScrollBar()->maximum());
    EXPECT_TRUE(cell->isVisible());
    EXPECT_EQ(cell->geometry(), table->visualItemRect(table->item(table->count() - 1)));
    EXPECT_EQ(source.cellsAsked, 50) << "no cell made twice";
}

}
