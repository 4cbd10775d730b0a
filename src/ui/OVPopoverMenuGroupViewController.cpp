/*
 * Runs a single-choice table as its own data source and delegate. Loading reloads the table, and
 * cellForRowAtIndexPath marks the row equal to m_menuItemIndex and remembers it in
 * m_lastIndexPath. A choice moves the mark, stores the new index and then tells the delegate. The
 * setters for items and index only store, so call them before the view loads or reload the table
 * afterwards.
 */
#include "ui/OVPopoverMenuGroupViewController.h"

#include "ui/OVPopoverMenuGroupViewControllerDelegate.h"
#include "ui/OVPopoverMenuTable_p.h"
#include "ui/OVTableCell.h"
#include "ui/OVTableView.h"
#include "ui/OVThemeManager.h"

#include <QLabel>

OVPopoverMenuGroupViewController::OVPopoverMenuGroupViewController(QWidget *parent)
    : OVPopoverContentViewController(parent)
    , m_menuTable(OVPopoverMenuTable::addMenuTable(this, this, this))
{
}

QSize OVPopoverMenuGroupViewController::contentSizeForPopover() const
{
    // Three entries ask for 44 * 3 + 100 = 232.
    return QSize(310, int(44 * m_menuItems.size() + 100));
}

void OVPopoverMenuGroupViewController::viewDidLoad()
{
    OVPopoverContentViewController::viewDidLoad();
    configureTableFooter();
    // A grouped table of the platform leaves a gap above its first group that the popover pulls
    // away; this table starts its rows at the top edge, so there is nothing to pull.
    m_menuTable->reloadData();
    // The base class already called this once, before the rows were loaded; the second call styles
    // the cells visible after the reload.
    updateColorScheme();
}

void OVPopoverMenuGroupViewController::configureTableFooter()
{
    OVPopoverMenuTable::paintFooter(m_menuTable);
}

void OVPopoverMenuGroupViewController::informDelegate(const std::shared_ptr<OVMenuItem> &menuItem)
{
    // The delegate is a plain pointer that is not owned here, so reset it to null before its
    // object is destroyed.
    if (m_delegate)
        m_delegate->menuViewController(this, menuItem);
}

void OVPopoverMenuGroupViewController::styleCell(OVTableCell *cell) const
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return;
    QPalette palette = cell->textLabel()->palette();
    palette.setColor(QPalette::WindowText, theme->colorForName(QStringLiteral("textColor")));
    cell->textLabel()->setPalette(palette);
    cell->setBackgroundColor(theme->colorForName(QStringLiteral("tableDocumentItemColor")));
    cell->setSelectedBackgroundColor(theme->colorForName(QStringLiteral("tableDocumentSelectedItemColor")));
    cell->setSeparatorColor(theme->colorForName(QStringLiteral("tableDocumentSeperatorColor")));
    const QColor checkmark = theme->colorForName(QStringLiteral("cellAccessoryCheckmarkColor"));
    // A theme without a check mark colour of its own gets the text colour.
    cell->setTintColor(checkmark.isValid() ? checkmark : theme->colorForName(QStringLiteral("textColor")));
}

void OVPopoverMenuGroupViewController::updateColorScheme()
{
    // Before loading there is nothing to repaint, and viewDidLoad will paint later. The flag is
    // already set when the base viewDidLoad calls this.
    if (!isViewLoaded())
        return;
    configureTableFooter();
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme()) {
        theme->customizeMenuView(this);
        theme->customizeCellAccessoryCheckmarkColor(this);
        theme->customizeTableView(m_menuTable, OVUITheme::TableStyleDocument);
    }
    // No reload, so the check mark the user moved stays where it is: the rows are re-painted
    // in place.
    for (OVTableCell *cell : m_menuTable->visibleCells())
        styleCell(cell);
}

int OVPopoverMenuGroupViewController::numberOfSectionsInTableView(OVTableView *) { return 1; }

int OVPopoverMenuGroupViewController::numberOfRowsInSection(OVTableView *, int) { return int(m_menuItems.size()); }

OVTableCell *OVPopoverMenuGroupViewController::cellForRowAtIndexPath(OVTableView *, const OVIndexPath &indexPath)
{
    // value gives a null item for a row outside the list, which then shows as an empty cell
    // instead of failing.
    const auto &item = m_menuItems.value(indexPath.row);
    auto *cell = new OVTableCell(QStringLiteral("MenuItemCell"));
    cell->setText(item ? item->title() : QString());
    cell->setImage(item ? item->image() : QIcon());
    styleCell(cell);
    // The initial index of -1 matches no row, so nothing is marked until an index is set or a row
    // is chosen.
    if (indexPath.row == m_menuItemIndex) {
        cell->setAccessoryType(OVTableCell::AccessoryCheckmark);
        m_lastIndexPath = indexPath;
    }
    m_cell = cell;
    return cell;
}

void OVPopoverMenuGroupViewController::didSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    // Needs the old m_lastIndexPath and updates it by reference: going from row 1 to row 3 marks
    // 3, clears 1 and leaves 3 stored.
    OVPopoverMenuTable::moveCheckmark(tableView, m_lastIndexPath, indexPath);
    // Stored before the delegate is told, so a delegate that reads menuItemIndex sees the new
    // choice, and cells built later mark the same row.
    m_menuItemIndex = indexPath.row;
    if (indexPath.row >= 0 && indexPath.row < m_menuItems.size())
        informDelegate(m_menuItems.at(indexPath.row));
}
