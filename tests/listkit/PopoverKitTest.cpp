// The grouped menu popover, the toggle popover of a multi-state bar item, the view-mode filter
// popover and the view-mode titles.
#include "ListKitFixtures.h"

#include "ui/OVPopoverFilterViewController.h"
#include "ui/OVPopoverMenuGroupViewController.h"
#include "ui/OVPopoverMenuGroupViewControllerDelegate.h"
#include "ui/OVTableCell.h"
#include "ui/OVTableView.h"
#include "ui/OVToggleBarButtonItem.h"
#include "ui/OVTogglePopUpViewController.h"
#include "ui/OVTogglePopUpViewControllerDelegate.h"
#include "ui/OVViewsMenuItem.h"

#include <QLabel>

using namespace ListKit;

namespace {

class PopoverKitTest : public ListKitTest
{
};

struct GroupLog : OVPopoverMenuGroupViewControllerDelegate
{
    QStringList chosen;
    void menuViewController(OVPopoverMenuGroupViewController *, const std::shared_ptr<OVMenuItem> &item) override { chosen << item->itemId(); }
};

struct ToggleLog : OVTogglePopUpViewControllerDelegate
{
    QList<OVBarButtonItem *> chosen;
    void changeSelectedTableEntry(OVBarButtonItem *item) override { chosen << item; }
};

QList<int> checkedRows(OVTableView *table)
{
    QList<int> rows;
    const QList<OVTableCell *> cells = table->visibleCells();
    for (int i = 0; i < cells.size(); ++i) {
        if (cells.at(i)->accessoryType() == OVTableCell::AccessoryCheckmark)
            rows << i;
    }
    return rows;
}

QStringList titlesOf(OVTableView *table)
{
    QStringList titles;
    for (OVTableCell *cell : table->visibleCells())
        titles << cell->text();
    return titles;
}

TEST_F(PopoverKitTest, GroupedMenuChoosesAndRepaintsWithoutLosingTheCheckMark)
{
    GroupLog log;
    OVPopoverMenuGroupViewController menu;
    EXPECT_EQ(menu.contentSizeForPopover(), QSize(310, 100));
    menu.setMenuItems({OVMenuItem::menuItemWithItemId(QStringLiteral("day"), QStringLiteral("Day")),
                       OVMenuItem::menuItemWithItemId(QStringLiteral("night"), QStringLiteral("Night"))});
    menu.setMenuItemIndex(0);
    menu.setDelegate(&log);
    EXPECT_EQ(menu.contentSizeForPopover(), QSize(310, 188));
    menu.presentFromAnchor(nullptr);
    OVTableView *table = menu.menuTable();
    // No title above the rows.
    EXPECT_EQ(table->tableHeaderView(), nullptr);
    EXPECT_EQ(titlesOf(table), QStringList({QStringLiteral("Day"), QStringLiteral("Night")}));
    EXPECT_EQ(checkedRows(table), QList<int>{0});

    tapRow(table, 0, 1);
    EXPECT_EQ(checkedRows(table), QList<int>{1});
    EXPECT_EQ(menu.menuItemIndex(), 1);
    tapRow(table, 0, 1);
    EXPECT_EQ(checkedRows(table), QList<int>{1});
    EXPECT_EQ(log.chosen, QStringList({QStringLiteral("night"), QStringLiteral("night")}));
    EXPECT_TRUE(menu.isVisible()) << "the delegate decides when the popover goes";

    // A theme switch re-paints the rows in place: the check mark the user moved stays.
    OVTableCell *night = table->cellForRowAtIndexPath(OVIndexPath(0, 1));
    const QColor before = night->backgroundColor();
    themes()->nextTheme();
    EXPECT_EQ(table->cellForRowAtIndexPath(OVIndexPath(0, 1)), night);
    EXPECT_EQ(checkedRows(table), QList<int>{1});
    EXPECT_NE(night->backgroundColor(), before);
    EXPECT_EQ(night->backgroundColor(), themes()->currentTheme()->colorForName(QStringLiteral("tableDocumentItemColor")));
}

TEST_F(PopoverKitTest, TogglePopoverListsTheStatesAndHandsOnTheChosenOne)
{
    OVToggleBarButtonItem toggle({{QStringLiteral("Single page"), QIcon()},
                                  {QStringLiteral("Two pages"), QIcon()},
                                  {QStringLiteral("Continuous"), QIcon()}});
    ASSERT_EQ(toggle.ovBarButtonItems().size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(toggle.ovBarButtonItems().at(i)->tag(), i);
        EXPECT_EQ(toggle.ovBarButtonItems().at(i)->barButtonItemDelegate(), &toggle);
    }
    toggle.selectState(1);
    EXPECT_EQ(toggle.text(), QStringLiteral("Two pages"));

    ToggleLog log;
    OVTogglePopUpViewController popover(&toggle);
    popover.setDelegate(&log);
    popover.presentFromAnchor(nullptr);
    // Headed by the state a tap on the item would switch to; the state in force is checked.
    EXPECT_EQ(popover.popUpTitle()->text(), QStringLiteral("Continuous"));
    OVTableView *table = popover.togglePopUptableView();
    EXPECT_EQ(titlesOf(table), QStringList({QStringLiteral("Single page"), QStringLiteral("Two pages"), QStringLiteral("Continuous")}));
    EXPECT_EQ(checkedRows(table), QList<int>{1});
    EXPECT_EQ(table->visibleCells().value(0)->reuseIdentifier(), QStringLiteral("Cell"));

    tapRow(table, 0, 0);
    EXPECT_EQ(checkedRows(table), QList<int>{0});
    ASSERT_EQ(log.chosen.size(), 1);
    EXPECT_EQ(log.chosen.first(), toggle.ovBarButtonItems().at(0));
    EXPECT_EQ(popover.selectedBarButtonItem(), toggle.ovBarButtonItems().at(0));

    // Triggering the item itself steps on, from the last state back to the first.
    toggle.selectState(2);
    toggle.trigger();
    EXPECT_EQ(toggle.tag(), 0);
    EXPECT_EQ(toggle.text(), QStringLiteral("Single page"));
    // A state chosen from the popover is put in force.
    toggle.ovBarButtonItems().at(2)->trigger();
    EXPECT_EQ(toggle.tag(), 2);

    // Without a delegate the check mark still moves and nothing is handed on.
    OVTogglePopUpViewController silent(&toggle);
    silent.presentFromAnchor(nullptr);
    tapRow(silent.togglePopUptableView(), 0, 1);
    EXPECT_EQ(checkedRows(silent.togglePopUptableView()), QList<int>{1});
    EXPECT_EQ(silent.selectedBarButtonItem(), nullptr);
}

TEST_F(PopoverKitTest, FilterPopoverListsTheConfiguredViewModes)
{
    OVPreferences::sharedInstance()->setObject(QVariantList{5, 6, 7}, QStringLiteral("confirmationViewFilter"));
    OVPreferences::sharedInstance()->setObject(QVariantList{0, 9, QStringLiteral("x"), 1}, QStringLiteral("documentationViewFilter"));

    OVPopoverFilterViewController confirmations;
    confirmations.setFilterType(OVPopoverFilterViewController::ConfirmationsFilter);
    confirmations.initMenuItems();
    QStringList titles;
    for (const auto &item : confirmations.menuItems())
        titles << item->title();
    EXPECT_EQ(titles, QStringList({OVViewsMenuItem::titleForViewMode(5), OVViewsMenuItem::titleForViewMode(6),
                                   OVViewsMenuItem::titleForViewMode(7)}));
    EXPECT_EQ(confirmations.menuItemIndexForViewMode(6), 1);
    EXPECT_EQ(confirmations.menuItemIndexForViewMode(2), -1);
    EXPECT_EQ(confirmations.titleText(), QStringLiteral("Filter View"));
    confirmations.setMenuItemIndex(confirmations.menuItemIndexForViewMode(7));
    confirmations.presentFromAnchor(nullptr);
    EXPECT_EQ(qobject_cast<QLabel *>(confirmations.menuTable()->tableHeaderView())->text(), QStringLiteral("Filter View"));
    EXPECT_EQ(checkedRows(confirmations.menuTable()), QList<int>{2});

    // A configured entry that is not a mode number is passed over.
    OVPopoverFilterViewController documentation;
    documentation.initMenuItems();
    ASSERT_EQ(documentation.menuItems().size(), 3);
    EXPECT_EQ(documentation.menuItemIndexForViewMode(9), 1);
    EXPECT_EQ(documentation.menuItemIndexForViewMode(1), 2);

    OVPopoverFilterViewController other;
    other.setFilterType(2);
    other.initMenuItems();
    EXPECT_TRUE(other.menuItems().isEmpty());
}

TEST_F(PopoverKitTest, ViewModeTitles)
{
    struct Case
    {
        quint64 mode;
        QVariantMap operatorTexts;
        QString title;
    };
    const QVariantMap ownTexts{{QStringLiteral("viewTitleConfirmation"), QStringLiteral("Read and sign")}};
    const QList<Case> cases = {
        {0, {}, QStringLiteral("folder view")},
        {7, {}, QStringLiteral("confirmed documents")},
        {11, {}, QStringLiteral("recent downloads")},
        {12, {}, QStringLiteral("Unknown")},
        {5, ownTexts, QStringLiteral("Read and sign")},
        // The operator's dictionary replaces all three: a mode it leaves out gets no title.
        {7, ownTexts, QString()},
        {9, ownTexts, QStringLiteral("favorites view")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        OVPreferences::sharedInstance()->setObject(c.operatorTexts, QStringLiteral("confirmationTextDictionary"));
        EXPECT_EQ(OVViewsMenuItem::titleForViewMode(c.mode), c.title);
    }
}

}
