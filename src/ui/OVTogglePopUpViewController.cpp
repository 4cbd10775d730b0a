/*
 * Builds the popover's title and table, and serves as the table's data source and delegate. The
 * constructor takes a copy of the toggle's state list, viewDidLoad() fills in the texts and loads
 * the rows, and a row number stands for the state whose tag has the same number, which is how the
 * check mark finds its row. Colours come from the current theme, applied to a cell when it is made
 * and to the visible cells again by updateColorScheme().
 */
#include "ui/OVTogglePopUpViewController.h"

#include "ui/OVPopoverMenuTable_p.h"
#include "ui/OVTableCell.h"
#include "ui/OVTableView.h"
#include "ui/OVThemeFonts.h"
#include "ui/OVThemeManager.h"
#include "ui/OVToggleBarButtonItem.h"
#include "ui/OVTogglePopUpViewControllerDelegate.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr int titleHeight = 50;
constexpr int rowHeight = 44;
}

OVTogglePopUpViewController::OVTogglePopUpViewController(OVToggleBarButtonItem *toggleBarButtonItem, QWidget *parent)
    : OVPopoverContentViewController(parent)
    , m_toggleItem(toggleBarButtonItem)
{
    if (toggleBarButtonItem)
        m_barButtonItems = toggleBarButtonItem->ovBarButtonItems();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_popUpTitle = new QLabel(this);
    m_popUpTitle->setObjectName(QStringLiteral("popUpTitle"));
    m_popUpTitle->setAlignment(Qt::AlignCenter);
    m_popUpTitle->setFixedHeight(titleHeight);
    m_popUpTitle->setFont(OVThemeFonts::fontWithName(QStringLiteral("HelveticaNeue-Bold"), 18));
    layout->addWidget(m_popUpTitle);
    m_tableView = new OVTableView(this);
    m_tableView->setObjectName(QStringLiteral("togglePopUptableView"));
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    layout->addWidget(m_tableView, 1);
}

QSize OVTogglePopUpViewController::contentSizeForPopover() const
{
    // With three states the height is 50 + 44 * 3 = 182.
    return QSize(310, titleHeight + rowHeight * int(m_barButtonItems.size()));
}

void OVTogglePopUpViewController::viewDidLoad()
{
    OVPopoverContentViewController::viewDidLoad();
    // The rows stand on the popover's own ground.
    m_tableView->setAutoFillBackground(false);
    m_tableView->viewport()->setAutoFillBackground(false);
    // The guarded pointer turns null if the toggle is deleted first, and the title is then left
    // empty, as it is for a toggle without states.
    OVBarButtonItem *next = m_toggleItem ? m_toggleItem->nextBarButtonItem() : nullptr;
    m_popUpTitle->setText(next ? next->text() : QString());
    m_tableView->reloadData();
    updateColorScheme();
}

void OVTogglePopUpViewController::styleCell(OVTableCell *cell) const
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return;
    theme->customizeLabel(cell->textLabel());
    cell->setTintColor(theme->colorForName(QStringLiteral("textColor")));
    cell->setSelectedBackgroundColor(theme->colorForName(QStringLiteral("tableDocumentSelectedItemColor")));
    cell->setSeparatorColor(theme->colorForName(QStringLiteral("tableDocumentSeperatorColor")));
}

void OVTogglePopUpViewController::updateColorScheme()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return;
    theme->customizeView(this);
    theme->customizeLabel(m_popUpTitle);
    // Cells made later need no pass here, since cellForRowAtIndexPath() styles each one with the
    // theme current at that time.
    for (OVTableCell *cell : m_tableView->visibleCells())
        styleCell(cell);
}

int OVTogglePopUpViewController::numberOfRowsInSection(OVTableView *, int) { return int(m_barButtonItems.size()); }

OVTableCell *OVTogglePopUpViewController::cellForRowAtIndexPath(OVTableView *, const OVIndexPath &indexPath)
{
    auto *cell = new OVTableCell(QString::fromLatin1(cellIdentifier));
    OVBarButtonItem *state = m_barButtonItems.value(indexPath.row);
    cell->setText(state ? state->text() : QString());
    styleCell(cell);
    // The marked row is remembered so that didSelectRowAtIndexPath() can hand it to
    // moveCheckmark() as the row that had the mark before.
    if (m_toggleItem && indexPath.row == m_toggleItem->tag()) {
        cell->setAccessoryType(OVTableCell::AccessoryCheckmark);
        m_lastIndexPath = indexPath;
    }
    return cell;
}

void OVTogglePopUpViewController::didSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath)
{
    OVPopoverMenuTable::moveCheckmark(tableView, m_lastIndexPath, indexPath);
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (m_delegate) {
        // Stored before the call, so the delegate can already read the choice from
        // selectedBarButtonItem(). Without a delegate the stored choice does not change.
        m_selectedBarButtonItem = m_barButtonItems.value(indexPath.row);
        m_delegate->changeSelectedTableEntry(m_selectedBarButtonItem);
    }
}
