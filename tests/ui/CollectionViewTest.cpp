// The kit's collection view: cells only for the items in view, reused per registration and kept
// with their items across scrolls and snapshots; snapshot differences; single and multiple
// selection by taps; reordering by a long press and a drag; a pull from the top.
#include "ui/OVCollectionView.h"
#include "ui/UiEvents.h"
#include "ui/UiTestHome.h"

#include <QLabel>
#include <QScrollBar>
#include <QScrollEvent>

namespace {

// A cell that counts how often it was configured and prepared for reuse.
class CountingCell : public OVCollectionViewCell
{
public:
    CountingCell() { label = new QLabel(this); }
    void prepareForReuse() override
    {
        ++reuses;
        label->clear();
    }
    QLabel *label = nullptr;
    int reuses = 0;
};

class CollectionViewTest : public UiTestHome
{
protected:
    void SetUp() override
    {
        UiTestHome::SetUp();
        view = std::make_unique<OVCollectionView>();
        view->resize(600, 400);
        // Rows of tiles 100 high, 4 to a row: 20 tiles in a 400-high view.
        view->setCollectionViewLayout(std::make_shared<OVCollectionViewGridLayout>(
            [](qreal width) { return OVCollectionViewGridLayout::Metrics{4, (width - 30) / 4, 90}; }, 0, 10));
        for (const char *kind : {"tile", "header"})
            view->registerCell(QString::fromLatin1(kind), [] { return new CountingCell; });
        view->setCellProvider([this](OVCollectionView *collection, int, const QString &item) {
            auto *cell = static_cast<CountingCell *>(
                collection->dequeueReusableCell(item.startsWith(QLatin1Char('h')) ? QStringLiteral("header") : QStringLiteral("tile")));
            cell->label->setText(item);
            ++configured;
            configuredItems << item;
            return cell;
        });
        view->show();
    }
    static QList<QString> names(int count, const QString &prefix = QStringLiteral("item-"))
    {
        QList<QString> items;
        for (int i = 0; i < count; ++i)
            items << prefix + QString::number(i);
        return items;
    }
    QPoint centreOf(int index) const
    {
        return view->frameForItem(index).translated(0, -view->verticalScrollBar()->value()).center();
    }
    QStringList shownTexts() const
    {
        QStringList texts;
        for (OVCollectionViewCell *cell : view->visibleCells())
            texts << static_cast<CountingCell *>(cell)->label->text();
        return texts;
    }

    std::unique_ptr<OVCollectionView> view;
    int configured = 0;
    QStringList configuredItems;
};

TEST_F(CollectionViewTest, TenThousandItemsMakeAScreenfulOfCellsThatScrollingReuses)
{
    view->applySnapshot(OVCollectionViewSnapshot(names(10000)));
    // Four rows of four fill the 400-high view.
    EXPECT_EQ(view->cellsMade(), 16);
    EXPECT_EQ(view->visibleCells().size(), 16);
    EXPECT_EQ(shownTexts().first(), QStringLiteral("item-0"));
    QScrollBar *bar = view->verticalScrollBar();
    EXPECT_EQ(bar->maximum(), 2500 * 100 - 400);
    for (int value = 0; value <= bar->maximum(); value += 397)
        bar->setValue(value);
    bar->setValue(bar->maximum());
    // A partly shown row at each edge at most: never more cells than five rows.
    EXPECT_LE(view->cellsMade(), 20);
    EXPECT_EQ(shownTexts().last(), QStringLiteral("item-9999"));
    // Every shown cell shows its own item, whatever it showed before.
    for (OVCollectionViewCell *cell : view->visibleCells())
        EXPECT_EQ(static_cast<CountingCell *>(cell)->label->text(), cell->itemIdentifier());

    // A small scroll keeps the cells that stay in view as they are.
    bar->setValue(0);
    configured = 0;
    bar->setValue(50);
    EXPECT_EQ(configured, 4) << "only the row that came into view";
    bar->setValue(0);
    bar->setValue(50);
    EXPECT_EQ(configured, 4) << "the row that left and came back kept its cells";
}

TEST_F(CollectionViewTest, CellsAreReusedOnlyWithinTheirRegistration)
{
    QList<QString> items = names(4, QStringLiteral("h"));
    items << names(4, QStringLiteral("t"));
    view->applySnapshot(OVCollectionViewSnapshot(items));
    EXPECT_EQ(view->cellsMade(), 8);
    // The headers go, more tiles come: the tiles' idle cells are not the headers'.
    view->applySnapshot(OVCollectionViewSnapshot(names(8, QStringLiteral("t"))));
    EXPECT_EQ(view->cellsMade(), 12);
    for (OVCollectionViewCell *cell : view->visibleCells())
        EXPECT_EQ(cell->reuseIdentifier(), QStringLiteral("tile"));
    view->applySnapshot(OVCollectionViewSnapshot(names(4, QStringLiteral("hb"))));
    EXPECT_EQ(view->cellsMade(), 12) << "the headers' idle cells came back";
    int reuses = 0;
    for (OVCollectionViewCell *cell : view->visibleCells())
        reuses += static_cast<CountingCell *>(cell)->reuses;
    EXPECT_EQ(reuses, 4);
}

TEST_F(CollectionViewTest, SnapshotDifferencesAndOnlyChangedCellsConfiguredAnew)
{
    const struct
    {
        const char *name;
        QList<QString> before;
        QList<QString> after;
        QList<QString> deleted, inserted, moved;
    } cases[] = {
        {"same", {"a", "b", "c"}, {"a", "b", "c"}, {}, {}, {}},
        {"insert and delete", {"a", "b", "c"}, {"a", "x", "c"}, {"b"}, {"x"}, {}},
        {"one moved to the front", {"a", "b", "c", "d"}, {"d", "a", "b", "c"}, {}, {}, {"d"}},
        {"reversed", {"a", "b", "c"}, {"c", "b", "a"}, {}, {}, {"c", "b"}},
        {"all new", {"a"}, {"b"}, {"a"}, {"b"}, {}},
    };
    for (const auto &c : cases) {
        const auto difference = OVCollectionViewSnapshot(c.before).differenceTo(OVCollectionViewSnapshot(c.after));
        EXPECT_EQ(difference.deleted, c.deleted) << c.name;
        EXPECT_EQ(difference.inserted, c.inserted) << c.name;
        EXPECT_EQ(difference.moved, c.moved) << c.name;
    }
    OVCollectionViewSnapshot repeated({"a", "b", "a"});
    EXPECT_EQ(repeated.numberOfItems(), 2);

    view->applySnapshot(OVCollectionViewSnapshot(names(12)));
    configuredItems.clear();
    // One item goes, one comes, one changed in place: only the new and the changed one are configured.
    QList<QString> next = names(12);
    next.removeAt(3);
    next.insert(5, QStringLiteral("fresh"));
    OVCollectionViewSnapshot snapshot(next);
    snapshot.reloadItems({QStringLiteral("item-7"), QStringLiteral("gone")});
    view->applySnapshot(snapshot);
    configuredItems.sort();
    EXPECT_EQ(configuredItems, QStringList({QStringLiteral("fresh"), QStringLiteral("item-7")}));
    EXPECT_EQ(view->lastDifference().deleted, QList<QString>{QStringLiteral("item-3")});
    EXPECT_EQ(shownTexts(), QStringList(next.begin(), next.end()));
    EXPECT_EQ(view->cellForItem(5)->itemIndex(), 5);
}

// A snapshot applied with every cell configured anew configures each cell in view once, in place,
// as applying it and reloading the data after would have done in two passes.
TEST_F(CollectionViewTest, ASnapshotCanConfigureEveryCellInViewInOnePass)
{
    view->applySnapshot(OVCollectionViewSnapshot(names(12)));
    const int made = view->cellsMade();
    configuredItems.clear();
    QList<QString> next = names(12);
    next.removeAt(0);
    next.append(QStringLiteral("fresh"));
    view->applySnapshot(OVCollectionViewSnapshot(next), OVCollectionView::CellsConfigured::All);
    configuredItems.sort();
    QStringList expected(next.begin(), next.end());
    expected.sort();
    EXPECT_EQ(configuredItems, expected) << "each item in view once";
    EXPECT_EQ(view->cellsMade(), made);
    EXPECT_EQ(shownTexts(), QStringList(next.begin(), next.end()));
    // Only the cells in view are shown: the one whose item left is hidden.
    int shownCells = 0;
    for (auto *cell : view->viewport()->findChildren<OVCollectionViewCell *>(Qt::FindDirectChildrenOnly))
        shownCells += cell->isHidden() ? 0 : 1;
    EXPECT_EQ(shownCells, int(next.size()));
}

// A cell dequeued only to measure a row and handed back is the one the first item takes; a cell
// handed back twice is idle once.
TEST_F(CollectionViewTest, ACellHandedBackIsTheNextOneDequeued)
{
    OVCollectionViewCell *probe = view->dequeueReusableCell(QStringLiteral("tile"));
    ASSERT_NE(probe, nullptr);
    view->enqueueReusableCell(probe);
    view->enqueueReusableCell(probe);
    view->applySnapshot(OVCollectionViewSnapshot(names(2)));
    EXPECT_EQ(view->cellsMade(), 2);
    EXPECT_EQ(view->cellForItem(0), probe);
    EXPECT_FALSE(probe->isHidden());
    // A cell that shows an item is not taken back.
    view->enqueueReusableCell(probe);
    view->applySnapshot(OVCollectionViewSnapshot(names(3)));
    EXPECT_EQ(view->cellsMade(), 3);
    EXPECT_EQ(shownTexts(), QStringList({QStringLiteral("item-0"), QStringLiteral("item-1"), QStringLiteral("item-2")}));
}

TEST_F(CollectionViewTest, TapsSelectOneItemOrToggleManyAndAGoneItemLeavesTheSelection)
{
    view->applySnapshot(OVCollectionViewSnapshot(names(8)));
    QList<int> selected, deselected;
    QObject::connect(view.get(), &OVCollectionView::didSelectItem, [&](int index) { selected << index; });
    QObject::connect(view.get(), &OVCollectionView::didDeselectItem, [&](int index) { deselected << index; });
    // A tap on the tile, on a label inside it as a finger lands.
    UiEvents::click(view->cellForItem(1), QPointF(5, 5));
    UiEvents::click(view->viewport(), centreOf(2));
    EXPECT_EQ(selected, QList<int>({1, 2}));
    EXPECT_EQ(deselected, QList<int>{1});
    EXPECT_EQ(view->indexesForSelectedItems(), QList<int>{2});
    EXPECT_TRUE(view->cellForItem(2)->isSelected());
    EXPECT_FALSE(view->cellForItem(1)->isSelected());

    view->setAllowsMultipleSelection(true);
    for (int index : {4, 6, 2})
        UiEvents::click(view->viewport(), centreOf(index));
    EXPECT_EQ(view->indexesForSelectedItems(), QList<int>({4, 6}));
    EXPECT_EQ(deselected.last(), 2);
    // A press that wanders is no tap.
    UiEvents::press(view->viewport(), centreOf(5));
    UiEvents::move(view->viewport(), centreOf(5) + QPoint(40, 0));
    UiEvents::release(view->viewport(), centreOf(5) + QPoint(40, 0));
    EXPECT_EQ(view->indexesForSelectedItems(), QList<int>({4, 6}));

    QList<QString> next = names(8);
    next.removeAt(4);
    view->applySnapshot(OVCollectionViewSnapshot(next));
    EXPECT_EQ(view->indexesForSelectedItems(), QList<int>{5}) << "item-6 is now the sixth";
    view->setAllowsMultipleSelection(false);
    EXPECT_EQ(view->indexesForSelectedItems().size(), 1);
}

TEST_F(CollectionViewTest, ALongPressReportsOrLiftsTheItemToBeDraggedElsewhere)
{
    view->applySnapshot(OVCollectionViewSnapshot(names(8)));
    int longPressed = -1;
    QObject::connect(view.get(), &OVCollectionView::didLongPressItem, [&](int index) { longPressed = index; });
    QList<int> selected;
    QObject::connect(view.get(), &OVCollectionView::didSelectItem, [&](int index) { selected << index; });
    UiEvents::press(view->viewport(), centreOf(3));
    ASSERT_TRUE(UiEvents::waitFor([&] { return longPressed == 3; }));
    UiEvents::release(view->viewport(), centreOf(3));
    EXPECT_TRUE(selected.isEmpty()) << "a long press is no tap";

    view->setReorderingEnabled(true);
    QList<std::pair<int, int>> moves;
    QObject::connect(view.get(), &OVCollectionView::didMoveItem, [&](int from, int to) { moves.append({from, to}); });
    UiEvents::press(view->viewport(), centreOf(0));
    ASSERT_TRUE(UiEvents::waitFor([&] { return view->draggedItem() == 0; }));
    // Dragged past the third tile of the second row and dropped there.
    const QPoint target = view->frameForItem(6).center() + QPoint(view->frameForItem(6).width() / 2 - 2, 0);
    for (int step = 1; step <= 4; ++step)
        UiEvents::move(view->viewport(), centreOf(0) + (target - centreOf(0)) * step / 4);
    UiEvents::release(view->viewport(), target);
    EXPECT_EQ(view->draggedItem(), -1);
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(moves.first(), std::make_pair(0, 6));
    EXPECT_EQ(view->snapshot().itemIdentifiers().at(6), QStringLiteral("item-0"));
    EXPECT_EQ(shownTexts().at(6), QStringLiteral("item-0"));
    EXPECT_EQ(view->cellForItem(6)->geometry(), view->frameForItem(6));
}

TEST_F(CollectionViewTest, APullFromTheTopAsksForOneRefreshAndNotWhenScrolledDown)
{
    view->applySnapshot(OVCollectionViewSnapshot(names(100)));
    int refreshes = 0;
    QObject::connect(view.get(), &OVCollectionView::refreshRequested, [&] { ++refreshes; });
    auto pull = [&](int distance) {
        const QPointF start(300, 20);
        UiEvents::press(view->viewport(), start);
        for (int step = 1; step <= 5; ++step)
            UiEvents::move(view->viewport(), start + QPointF(0, distance * step / 5.0));
        UiEvents::release(view->viewport(), start + QPointF(0, distance));
    };
    pull(30);
    EXPECT_EQ(refreshes, 0) << "not far enough";
    pull(OVCollectionView::pullDistance + 40);
    EXPECT_EQ(refreshes, 0) << "refresh is off";
    view->setRefreshEnabled(true);
    pull(OVCollectionView::pullDistance + 40);
    EXPECT_EQ(refreshes, 1);
    view->verticalScrollBar()->setValue(500);
    pull(OVCollectionView::pullDistance + 40);
    EXPECT_EQ(refreshes, 1) << "only from the top";
    EXPECT_TRUE(view->indexesForSelectedItems().isEmpty()) << "a pull is no tap";

    // A finger's kinetic scroll pulled past the top: the scroller's overshoot is the pull, once
    // per gesture.
    view->verticalScrollBar()->setValue(0);
    auto scroll = [&](QScrollEvent::ScrollState state, qreal overshoot) {
        QScrollEvent event(QPointF(0, 0), QPointF(0, overshoot), state);
        QApplication::sendEvent(view->viewport(), &event);
    };
    scroll(QScrollEvent::ScrollStarted, 0);
    scroll(QScrollEvent::ScrollUpdated, -20);
    EXPECT_EQ(refreshes, 1);
    scroll(QScrollEvent::ScrollUpdated, -(OVCollectionView::pullDistance + 10));
    scroll(QScrollEvent::ScrollUpdated, -(OVCollectionView::pullDistance + 30));
    scroll(QScrollEvent::ScrollFinished, 0);
    EXPECT_EQ(refreshes, 2);
}

TEST_F(CollectionViewTest, TheListLayoutGivesFullWidthRowsAndFollowsResizes)
{
    view->setCollectionViewLayout(std::make_shared<OVCollectionViewListLayout>(50));
    view->applySnapshot(OVCollectionViewSnapshot(names(30)));
    EXPECT_EQ(view->visibleCells().size(), 8);
    EXPECT_EQ(view->cellForItem(2)->geometry(), QRect(0, 100, view->viewport()->width(), 50));
    view->resize(300, 200);
    EXPECT_EQ(view->visibleCells().size(), 4);
    EXPECT_EQ(view->cellForItem(1)->width(), view->viewport()->width());
    EXPECT_EQ(view->indexForItemAtPoint(QPoint(10, 120)), 2);
    view->applySnapshot(OVCollectionViewSnapshot());
    EXPECT_TRUE(view->visibleCells().isEmpty());
    EXPECT_EQ(view->indexForItemAtPoint(QPoint(10, 10)), -1);
}

} // namespace
