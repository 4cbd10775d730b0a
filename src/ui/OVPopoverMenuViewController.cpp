/*
 * Shows a titled list with one checked entry and reports a choice to the delegate. Loading and
 * scheme changes both build a new header, recolour the footer and reload the rows. The reload
 * makes new cells through makeMenuCell, and the check mark returns to the row in m_menuItemIndex.
 * A choice must therefore update that index as well as the visible mark, or the next theme change
 * would move the mark back.
 */
#include "ui/OVPopoverMenuViewController.h"

#include "ui/OVPopoverMenuTable_p.h"
#include "ui/OVPopoverMenuViewControllerDelegate.h"
#include "ui/OVTableCell.h"
#include "ui/OVTableView.h"
#include "ui/OVThemeFonts.h"
#include "ui/OVThemeManager.h"

#include <QLabel>

OVPopoverMenuViewController::OVPopoverMenuViewController(QWidget *parent)
    : OVPopoverContentViewController(parent)
    , m_menuTable(OVPopoverMenuTable::addMenuTable(this, this, this))
{
}

// Subclasses call this first in their own version and then append, so that a second run starts
// from an empty list.
void OVPopoverMenuViewController::initMenuItems() { m_menuItems.clear(); }

QSize OVPopoverMenuViewController::contentSizeForPopover() const
{
    // Five entries ask for 44 * 5 + 100 = 320; the title header takes 50 of the extra 100.
    return QSize(310, int(44 * menuItems().size() + 100));
}

void OVPopoverMenuViewController::viewDidLoad()
{
    // Registers for scheme changes and calls updateColorScheme, which runs in full here because
    // the loaded flag is already set.
    OVPopoverContentViewController::viewDidLoad();
    configureTableHeader();
    configureTableFooter();
    updateColorScheme();
}

void OVPopoverMenuViewController::configureTableFooter()
{
    OVPopoverMenuTable::paintFooter(m_menuTable);
}

void OVPopoverMenuViewController::configureTableHeader()
{
    // A new label is made on each call, so the title and the colours are read afresh. titleText is
    // virtual, which is how a subclass such as the filter popover puts its own words here.
    auto *label = new QLabel(titleText());
    label->setObjectName(QStringLiteral("titleHeader"));
    label->setFixedHeight(50);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(OVThemeFonts::fontWithName(QStringLiteral("HelveticaNeue-Bold"), 18));
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, theme->colorForName(QStringLiteral("popoverMenuTextColor")));
        palette.setColor(QPalette::Window, theme->colorForName(QStringLiteral("popoverMenuColor")));
        label->setPalette(palette);
    }
    // A label does not paint its own background by default; without this the Window colour set
    // above would not show.
    label->setAutoFillBackground(true);
    // Inside the table a widget takes the list's roles (base and text); the header is painted
    // in its own colours.
    label->setBackgroundRole(QPalette::Window);
    label->setForegroundRole(QPalette::WindowText);
    m_menuTable->setTableHeaderView(label);
}

void OVPopoverMenuViewController::informDelegate(const std::shared_ptr<OVMenuItem> &menuItem)
{
    if (m_delegate)
        m_delegate->menuViewController(this, menuItem);
}

void OVPopoverMenuViewController::updateColorScheme()
{
    // A request before loading is dropped, since viewDidLoad does the same work once the view is
    // needed.
    if (!isViewLoaded())
        return;
    configureTableHeader();
    configureTableFooter();
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme()) {
        theme->customizeMenuView(this);
        theme->customizeCellAccessoryCheckmarkColor(this);
        theme->customizeTableView(m_menuTable, OVUITheme::TableStyleDocument);
    }
    // Cell colours are read when a cell is made, so the rows are rebuilt to take up the new theme.
    // The grouped menu recolours its visible cells instead.
    m_menuTable->reloadData();
}

int OVPopoverMenuViewController::numberOfSectionsInTableView(OVTableView *) { return 1; }

int OVPopoverMenuViewController::numberOfRowsInSection(OVTableView *, int) { return int(menuItems().size()); }

// No section title, as the popover's title is the table header.
QString OVPopoverMenuViewController::titleForHeaderInSection(OVTableView *, int) { return {}; }

// Builds the common look of a row and leaves the check mark to the caller. Without a theme the
// cell keeps its own colours and still gets its text and image. m_cell is overwritten each time,
// so it refers to the cell made last, not to the chosen one.
OVTableCell *OVPopoverMenuViewController::makeMenuCell(const QString &title, const QIcon &image)
{
    auto *cell = new OVTableCell(QString::fromLatin1(menuItemCellIdentifier));
    cell->setText(title);
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme()) {
        theme->customizeLabel(cell->textLabel());
        cell->setBackgroundColor(theme->colorForName(QStringLiteral("tableDocumentItemColor")));
        cell->setSelectedBackgroundColor(theme->colorForName(QStringLiteral("tableDocumentSelectedItemColor")));
        cell->setSeparatorColor(theme->colorForName(QStringLiteral("tableDocumentSeperatorColor")));
        const QColor checkmark = theme->colorForName(QStringLiteral("cellAccessoryCheckmarkColor"));
        // Falls back to the text colour when the theme names no check mark colour.
        cell->setTintColor(checkmark.isValid() ? checkmark : theme->colorForName(QStringLiteral("textColor")));
    }
    cell->setImage(image);
    m_cell = cell;
    return cell;
}

OVTableCell *OVPopoverMenuViewController::cellForRowAtIndexPath(OVTableView *, const OVIndexPath &indexPath)
{
    const OVMenuItemList items = menuItems();
    // A row outside the list gives a null item, hence the empty title and icon below.
    const auto &item = items.value(indexPath.row);
    OVTableCell *cell = makeMenuCell(item ? item->title() : QString(), item ? item->image() : QIcon());
    if (indexPath.row == m_menuItemIndex) {
        cell->setAccessoryType(OVTableCell::AccessoryCheckmark);
        // Remembers where the mark was drawn, so that the next choice knows which row to clear.
        m_lastIndexPath = indexPath;
    }
    return cell;
}

void OVPopoverMenuViewController::moveCheckmark(OVTableView *tableView, OVIndexPath &lastIndexPath, const OVIndexPath &chosen)
{
    // lastIndexPath is read and then overwritten. With no earlier row it becomes the chosen one
    // and nothing is cleared; choosing the marked row again keeps its mark.
    OVPopoverMenuTable::moveCheckmark(tableView, lastIndexPath, chosen);
}

void OVPopoverMenuViewController::didSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    moveCheckmark(tableView, m_lastIndexPath, indexPath);
    // Stored before the delegate is told, so a reload started from the delegate already marks the
    // new row.
    m_menuItemIndex = indexPath.row;
    const OVMenuItemList items = menuItems();
    // The list is fetched again and the row checked against it, so a row with no entry behind it
    // is not reported.
    if (indexPath.row >= 0 && indexPath.row < items.size())
        informDelegate(items.at(indexPath.row));
}
