// Context menus of list rows: entries after the item's state, the favourites action and its save.
#include "ListKitFixtures.h"

#include "ui/OVAlertController.h"
#include "ui/OVTableView.h"
#include "ui/OVTableViewCell.h"

#include <QLabel>
#include <QMenu>

using namespace ListKit;

namespace {

// Opens a list over a two-item sample store and follows a context menu from the long press to the
// saved favourite. The fixture owns store, sort controller and list, and its helpers read whatever
// menu the list has open at that moment. One test goes through the list with mouse events and
// checks each save with a newly opened store. The others build menus by hand to see how a failed
// save is reported and which close callbacks arrive.
class ContextMenuTest : public ListKitTest
{
protected:
    void SetUp() override
    {
        ListKitTest::SetUp();
        storePath = appHome().path(QStringLiteral("sample.sqlite"));
        store = std::make_unique<SampleStore>(storePath);
        store->addItem(QStringLiteral("Minimum Equipment List"), QStringLiteral("mel.pdf"));
        store->addItem(QStringLiteral("Operations Manual"), QStringLiteral("om-a.pdf"));
        ASSERT_TRUE(store->save());
        sort = std::make_unique<SampleSortController>();
        list = std::make_unique<SampleListViewController>(store->context(), sort.get());
        list->resize(400, 500);
        list->show();
    }
    void TearDown() override
    {
        // Reverse order of construction: the list was given the store's context and the sort
        // controller's bare pointer, so it has to go first.
        list.reset();
        sort.reset();
        store.reset();
        ListKitTest::TearDown();
    }
    // Null when the row has no cell or one of another class. The wait for the star relies on this
    // and tests the cell before using it.
    OVTableViewCell *row(int index) const
    {
        return qobject_cast<OVTableViewCell *>(list->tableView()->cellForRowAtIndexPath(OVIndexPath(0, index)));
    }
    // Needs an open menu, as list->contextMenu() is used unchecked. Titles keep the order of the
    // actions, so comparing the result checks the order too.
    QStringList entriesOfOpenMenu() const
    {
        QStringList titles;
        for (QAction *action : list->contextMenu()->alertController()->actions()) {
            // The heading that names the sheet is no entry.
            if (!action->isSeparator() && action->objectName() != QLatin1String("contextMenuTitle"))
                titles << action->text();
        }
        return titles;
    }
    // Gives the first action with exactly this text, or null. The tests trigger the result
    // directly, so they compare the list of entries beforehand.
    QAction *entry(const QString &title) const
    {
        for (QAction *action : list->contextMenu()->alertController()->actions()) {
            if (action->text() == title)
                return action;
        }
        return nullptr;
    }

    QString storePath;
    std::unique_ptr<SampleStore> store;
    std::unique_ptr<SampleSortController> sort;
    std::unique_ptr<SampleListViewController> list;
};

TEST_F(ContextMenuTest, AddToFavoritesFromALongPressIsSaved)
{
    // A fixed clock lets the stored lastChange be compared for equality instead of within a
    // tolerance.
    const QDateTime now(QDate(2026, 12, 17), QTime(9, 30), Qt::UTC);
    OVClock::setTimeSource([now]() { return now; });
    // Operations Manual is the second row, index 1: mel.pdf comes before om-a.pdf.
    OVTableViewCell *cell = row(1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(), QStringLiteral("Operations Manual"));
    EXPECT_FALSE(cell->imageViewFavorite()->isVisible());

    // Held down for half a second, as a finger would.
    send(cell, QEvent::MouseButtonPress, cell->rect().center());
    // The button is let go only once the menu exists, so it is the hold that opens it and not the
    // release.
    ASSERT_TRUE(waitFor([&]() { return list->contextMenu() != nullptr; }));
    send(cell, QEvent::MouseButtonRelease, cell->rect().center());
    QMenu *sheet = list->contextMenu()->alertController();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(entriesOfOpenMenu(), QStringList({QStringLiteral("Add to favorites"), QStringLiteral("Cancel")}));
    EXPECT_EQ(sheet->actions().last()->property("ovActionStyle").toString(), QStringLiteral("cancel"));
    auto *heading = sheet->findChild<QLabel *>(QStringLiteral("contextMenuTitle"));
    ASSERT_NE(heading, nullptr) << "the sheet's title is shown inside it";
    EXPECT_TRUE(heading->isVisible());
    EXPECT_EQ(heading->text(), QStringLiteral("Context Menu"));

    entry(QStringLiteral("Add to favorites"))->trigger();
    EXPECT_EQ(list->willCloseCount, 1);
    EXPECT_FALSE(list->menuHandler()->lastSaveError().has_value());

    // In the store file, read with a new stack.
    SampleStore reopened(storePath);
    OVManagedObject *item = reopened.itemNamed(QStringLiteral("Operations Manual"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->objectForKey(QStringLiteral("favorite"))->valueForKey(QStringLiteral("isFavorite")).toBool());
    EXPECT_EQ(item->valueForKey(QStringLiteral("lastChange")).toDateTime(), now);
    // The other item is the control: the action may change only the item whose row was held down.
    EXPECT_FALSE(reopened.itemNamed(QStringLiteral("Minimum Equipment List"))
                     ->objectForKey(QStringLiteral("favorite"))->valueForKey(QStringLiteral("isFavorite")).toBool());

    // The list shows the star, and the next menu offers the way back.
    ASSERT_TRUE(waitFor([&]() { return row(1) && row(1)->imageViewFavorite()->isVisibleTo(row(1)); }));
    // Calls the list's long-press handling directly, since the gesture itself was covered above.
    // The entry now reads "Remove" because the item's state is looked up for each new menu.
    list->executeLongPressForCell(row(1));
    EXPECT_EQ(entriesOfOpenMenu(), QStringList({QStringLiteral("Remove from favorites"), QStringLiteral("Cancel")}));
    entry(QStringLiteral("Remove from favorites"))->trigger();
    // A third store is opened because the earlier one was read before this second save.
    SampleStore again(storePath);
    EXPECT_FALSE(again.itemNamed(QStringLiteral("Operations Manual"))
                     ->objectForKey(QStringLiteral("favorite"))->valueForKey(QStringLiteral("isFavorite")).toBool());
}

TEST_F(ContextMenuTest, AFailedSaveIsReportedAndNotShownAsAFavorite)
{
    SampleStore unwritable{QString()};
    OVManagedObject *item = unwritable.addItem(QStringLiteral("Checklist"), QStringLiteral("qrh.pdf"));
    OVContextMenuDefaultHandler handler;
    // The item belongs to another store than the list's, so no row shows it. This overload takes
    // the item itself, with the list as the widget.
    auto menu = OVContextMenuController::contextMenuWithMenuHandler(&handler, item, list.get());
    menu->showContextMenuWithPresenter(list.get());
    EXPECT_EQ(handler.favoritesMenuItem()->itemId(), QStringLiteral("AddToFavoritesAction"));

    // Goes to the handler by id, without a QAction. After the failed save the item must read as no
    // favourite again, so memory and store agree.
    handler.handleAction(QStringLiteral("AddToFavoritesAction"));
    ASSERT_TRUE(handler.lastSaveError().has_value());
    EXPECT_FALSE(OVTableViewCell::isFavorite(item));
    QWidget *alert = nullptr;
    // The handler is not asked for its alert, so it is looked up by object name among the
    // top-level widgets, visible ones only.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("favoriteSaveErrorAlert") && widget->isVisible())
            alert = widget;
    }
    ASSERT_NE(alert, nullptr) << "the user is told";
    EXPECT_TRUE(static_cast<OVAlertController *>(alert)->message().contains(QStringLiteral("favorites")));
    // Closed here so that the alert does not stay open into later tests.
    alert->close();
}

TEST_F(ContextMenuTest, ClosingOnlyWhatWasShown)
{
    // Records the callbacks in order. The overrides do not call the base versions, so hiding the
    // sheet cannot depend on these.
    struct Counting : OVContextMenuDefaultHandler
    {
        QStringList calls;
        void willCloseMenu() override { calls << QStringLiteral("will"); }
        void didCloseMenu() override { calls << QStringLiteral("did"); }
    } handler;
    // A menu that was never shown has nothing to close, so neither callback may arrive.
    auto never = OVContextMenuController::contextMenuWithMenuHandler(&handler, row(0));
    never->closeContextMenu();
    EXPECT_TRUE(handler.calls.isEmpty());

    auto shown = OVContextMenuController::contextMenuWithMenuHandler(&handler, row(0));
    shown->showContextMenuWithPresenter(list.get());
    EXPECT_TRUE(shown->alertController()->isVisible());
    // "Close" is handled by the controller: the sheet is hidden, with "will" before "did" and each
    // exactly once.
    shown->handleAction(QStringLiteral("Close"));
    EXPECT_FALSE(shown->alertController()->isVisible());
    EXPECT_EQ(handler.calls, QStringList({QStringLiteral("will"), QStringLiteral("did")}));
    // Unknown ids change nothing.
    handler.handleAction(QStringLiteral("SomethingElse"));
    EXPECT_FALSE(OVTableViewCell::isFavorite(row(0)->cellEntityObject()));
}

}
