// Menu popovers, the help menu and the help button's looks.
#include "ListKitFixtures.h"

#include "ui/OVHelpButtonAppearance.h"
#include "ui/OVHelpManager.h"
#include "ui/OVPopoverMenuViewController.h"
#include "ui/OVPopoverMenuViewControllerDelegate.h"
#include "ui/OVTableCell.h"
#include "ui/OVTableView.h"

#include <QLabel>
#include <QToolButton>

using namespace ListKit;

namespace {

// Records the id of each chosen item in the order the calls arrive. Repeats are kept, so a test
// can see that a second tap on the same row was reported as well.
struct MenuLog : OVPopoverMenuViewControllerDelegate
{
    QStringList chosen;
    void menuViewController(OVPopoverMenuViewController *, const std::shared_ptr<OVMenuItem> &item) override { chosen << item->itemId(); }
};

// The ids differ from the titles on purpose of comparison: a tap on row 1 logs "b" while the table
// shows "Bravo", so a mix-up of the two would fail.
OVMenuItemList threeItems()
{
    return {OVMenuItem::menuItemWithItemId(QStringLiteral("a"), QStringLiteral("Alpha")),
            OVMenuItem::menuItemWithItemId(QStringLiteral("b"), QStringLiteral("Bravo")),
            OVMenuItem::menuItemWithItemId(QStringLiteral("c"), QStringLiteral("Charlie"))};
}

// Reads the texts from the cells the table reports as visible, not from the menu's item list, so
// it checks what was built for display and in which order.
QStringList menuTitles(OVTableView *table)
{
    QStringList titles;
    for (OVTableCell *cell : table->visibleCells())
        titles << cell->text();
    return titles;
}

// Adds nothing to the shared fixture but a suite name. GoogleTest makes a new fixture object for
// each test below.
class PopoverMenuTest : public ListKitTest
{
};

TEST_F(PopoverMenuTest, SizeChecksAndChoices)
{
    OVPopoverMenuViewController empty;
    // Without items just the fixed part of the height is left, 100. Each item adds 44, so the
    // three items further down give 100 + 3 * 44 = 232; the width stays 310.
    EXPECT_EQ(empty.contentSizeForPopover(), QSize(310, 100));

    MenuLog log;
    OVPopoverMenuViewController menu;
    menu.setTitleText(QStringLiteral("Views"));
    menu.setMenuItems(threeItems());
    // Index -1 stands for no choice, which is why the rows are expected to carry no check mark
    // before the first tap.
    menu.setMenuItemIndex(-1);
    menu.setDelegate(&log);
    EXPECT_EQ(menu.contentSizeForPopover(), QSize(310, 232));
    menu.presentFromAnchor(nullptr);
    OVTableView *table = menu.menuTable();
    // The title is the table's header view. The cast result is used at once, so this line needs
    // that header to be a QLabel.
    EXPECT_EQ(qobject_cast<QLabel *>(table->tableHeaderView())->text(), QStringLiteral("Views"));
    EXPECT_EQ(menuTitles(table), QStringList({QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Charlie")}));
    for (OVTableCell *cell : table->visibleCells())
        EXPECT_EQ(cell->accessoryType(), OVTableCell::AccessoryNone);

    // The first choice checks the row; choosing it again keeps the mark and tells again.
    tapRow(table, 0, 1);
    tapRow(table, 0, 1);
    tapRow(table, 0, 2);
    // Three taps give three entries: "b" twice, since a repeated choice is not filtered out, then
    // "c".
    EXPECT_EQ(log.chosen, QStringList({QStringLiteral("b"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(table->cellForRowAtIndexPath(OVIndexPath(0, 1))->accessoryType(), OVTableCell::AccessoryNone);
    EXPECT_EQ(table->cellForRowAtIndexPath(OVIndexPath(0, 2))->accessoryType(), OVTableCell::AccessoryCheckmark);
    EXPECT_EQ(menu.menuItemIndex(), 2);
    EXPECT_TRUE(menu.isVisible()) << "the delegate decides when the menu closes";

    // A theme switch repaints the open menu; the check mark stays where it was.
    themes()->switchToDefaultTheme();
    // The colour is copied before the switch, because the same row is repainted afterwards and the
    // old value could no longer be read from it.
    const QColor nightRow = table->cellForRowAtIndexPath(OVIndexPath(0, 0))->backgroundColor();
    themes()->nextTheme();
    // The cell is fetched again after the switch instead of being kept from before, so the check
    // also holds if the repaint replaced the cells.
    OVTableCell *row = table->cellForRowAtIndexPath(OVIndexPath(0, 0));
    EXPECT_EQ(row->backgroundColor(), themes()->dayTheme()->colorForName(QStringLiteral("tableDocumentItemColor")));
    EXPECT_NE(row->backgroundColor(), nightRow);
    EXPECT_EQ(table->cellForRowAtIndexPath(OVIndexPath(0, 2))->accessoryType(), OVTableCell::AccessoryCheckmark);
    EXPECT_EQ(menu.palette().color(QPalette::Window), themes()->dayTheme()->colorForName(QStringLiteral("popoverMenuColor")));
}

TEST_F(PopoverMenuTest, HelpMenuListsItsEntriesAndCarriesThemOut)
{
    QWidget screen;
    OVHelpManager manager;
    // Held by a unique_ptr because this popover is never presented and no choice is made in it, so
    // it cannot go away in the manner the later ones do.
    std::unique_ptr<OVPopoverMenuViewController> withoutDocs(manager.createHelpPopoverWithParentViewController(&screen));
    withoutDocs->loadViewIfNeeded();
    EXPECT_EQ(menuTitles(withoutDocs->menuTable()), QStringList({QStringLiteral("System Information"), QStringLiteral("Report a Bug")}));

    // With help content set, a third entry appears at the top and the others move down by one:
    // "System Information" goes from row 0 to row 1.
    OVPreferences::sharedInstance()->setObject(QStringLiteral("orvanta://documentation/help"), QStringLiteral("helpContent"));
    QList<QUrl> opened;
    int systemScreens = 0;
    int reports = 0;
    // The three hooks are static and outlive the manager. Their lambdas hold references to locals
    // of this test, so they must be replaced before it returns.
    OVHelpManager::setURLOpener([&](const QUrl &url) { opened << url; return true; });
    // The comparison adds 1 just when the parent is the screen given to the manager, so a wrong or
    // null parent leaves the count at 0.
    OVHelpManager::setSystemInformationPresenter([&](QWidget *parent) { systemScreens += parent == &screen; });
    OVHelpManager::setBugReporterFactory([&](QWidget *) { ++reports; return std::make_shared<QObject>(); });

    // Makes a new popover for each choice, checks its title and entries, taps the row and waits
    // until the popover is gone. The bare pointer must not be used after the tap.
    auto choose = [&](int row) {
        OVPopoverMenuViewController *popover = manager.createHelpPopoverWithParentViewController(&screen);
        popover->presentFromAnchor(nullptr);
        EXPECT_EQ(qobject_cast<QLabel *>(popover->menuTable()->tableHeaderView())->text(), QStringLiteral("Help"));
        EXPECT_EQ(menuTitles(popover->menuTable()),
                  QStringList({QStringLiteral("Help Documentation"), QStringLiteral("System Information"), QStringLiteral("Report a Bug")}));
        EXPECT_EQ(popover->menuItemIndex(), -1);
        // Set before the tap, because QPointer turns null when its object is deleted. The wait can
        // thus watch for the deletion without touching a freed popover.
        QPointer<OVPopoverMenuViewController> guard(popover);
        tapRow(popover->menuTable(), 0, row);
        EXPECT_TRUE(waitFor([&]() { return guard.isNull(); })) << "the help menu closes after a choice";
    };
    choose(0);
    choose(1);
    choose(2);
    // This shared pointer keeps the first reporter alive after the manager has moved on. A second
    // one therefore cannot get the same address, and the inequality at the end is a real proof.
    const std::shared_ptr<QObject> first = manager.bugReporter();
    choose(2);
    // Empty functions take the place of the lambdas while the locals they refer to still exist.
    OVHelpManager::setURLOpener({});
    OVHelpManager::setSystemInformationPresenter({});
    OVHelpManager::setBugReporterFactory({});

    EXPECT_EQ(opened, QList<QUrl>({QUrl(QStringLiteral("orvanta://documentation/help"))}));
    // Row 1 was chosen once and row 2 twice, hence one system screen and two reports.
    EXPECT_EQ(systemScreens, 1);
    EXPECT_EQ(reports, 2);
    EXPECT_NE(manager.bugReporter(), first) << "only the latest reporter is kept";
}

TEST_F(PopoverMenuTest, HelpButtonIsAnIconOrAFilledText)
{
    themes()->switchToDefaultTheme();
    OVHelpButtonAppearance appearance;
    QToolButton button;
    appearance.customizeHelpButtonWithHelpButton(&button);
    EXPECT_TRUE(appearance.displayAsIcon());
    EXPECT_FALSE(button.icon().isNull());
    // The colours are read from dynamic properties on the button, so no pixels have to be
    // compared.
    EXPECT_EQ(button.property("ovTintColor").value<QColor>(), themes()->currentTheme()->colorForName(QStringLiteral("helpButtonColor")));

    OVPreferences::sharedInstance()->setObject(QVariantMap{{QStringLiteral("displayAsIcon"), false}, {QStringLiteral("helpText"), QStringLiteral("Support")}},
                                               QStringLiteral("helpButtonAppearance"));
    // The same appearance and button are used again: the changed preference has to be picked up by
    // this call, and the icon left from the first call has to be cleared.
    appearance.customizeHelpButtonWithHelpButton(&button);
    EXPECT_TRUE(button.icon().isNull());
    EXPECT_EQ(button.text(), QStringLiteral("Support"));
    const QColor background = themes()->currentTheme()->colorForName(QStringLiteral("helpButtonBackgroundColor"));
    EXPECT_EQ(button.property("ovBackgroundColor").value<QColor>(), background);
    // Style sheet padding runs top, right, bottom, left, so this is 10px above and below and 12px
    // at the sides.
    EXPECT_TRUE(button.styleSheet().contains(QStringLiteral("padding: 10px 12px 10px 12px")));

    themes()->nextTheme();
    appearance.customizeHelpButtonWithHelpButton(&button);
    // The text style is still set in the preferences, so this shows that the tint follows the
    // theme in that style too.
    EXPECT_EQ(button.property("ovTintColor").value<QColor>(), themes()->dayTheme()->colorForName(QStringLiteral("helpButtonColor")));
}

}
