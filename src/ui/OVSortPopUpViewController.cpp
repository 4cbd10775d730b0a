/*
 * Offers a module's sort columns, its view columns if it has any, and a sort direction in one
 * popover. With view columns the table has two sections, views first; without them its one section
 * holds the sort columns. A tap on a row or segment first updates the controller's sort state and
 * then goes through informDelegate, which passes the whole state to the observer. Each section has
 * its own menu index and last index path, so its checkmark moves independently.
 */
#include "ui/OVSortPopUpViewController.h"

#include "preferences/OVPreferences.h"
#include "platform/logging/OVLog.h"
#include "ui/OVSegmentedControl.h"
#include "ui/OVSortControllerProtocol.h"
#include "ui/OVSortObserver.h"
#include "ui/OVSortState.h"
#include "ui/OVTableCell.h"
#include "ui/OVTableView.h"
#include "ui/OVThemeManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

OVSortPopUpViewController *OVSortPopUpViewController::sortPopUpViewControllerWithSortController(OVSortControllerProtocol *sortController)
{
    auto *popover = new OVSortPopUpViewController;
    popover->setSortController(sortController);
    return popover;
}

OVSortPopUpViewController::OVSortPopUpViewController(QWidget *parent)
    : OVPopoverMenuViewController(parent)
{
    // The order of the segments matters: configureSort and valueChanged take index 0 as ascending
    // and 1 as descending.
    m_sortOrderSegmentedControl = new OVSegmentedControl({tr("Ascending"), tr("Descending")}, this);
    m_sortOrderSegmentedControl->setObjectName(QStringLiteral("sortOrderSegmentedControl"));
    m_sortOrderSegmentedControl->setMinimumHeight(32);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(16, 8, 16, 12);
    row->addWidget(m_sortOrderSegmentedControl);
    // The cast relies on the base class having installed a vertical box layout by now.
    static_cast<QVBoxLayout *>(layout())->addLayout(row);
    connect(m_sortOrderSegmentedControl, &OVSegmentedControl::valueChanged, this, &OVSortPopUpViewController::valueChanged);
}

OVSortControllerProtocol *OVSortPopUpViewController::sortController() const
{
    // Decided when it was set: the pointer may no longer be safe to look at.
    return (m_sortControllerIsObject && !m_sortControllerObject) ? nullptr : m_sortController;
}

void OVSortPopUpViewController::setSortController(OVSortControllerProtocol *sortController)
{
    m_sortController = sortController;
    // The cast has to run now, while the controller is alive. One that is no QObject cannot be
    // watched, so sortController keeps returning it and it must outlive its use here.
    m_sortControllerObject = dynamic_cast<QObject *>(sortController);
    m_sortControllerIsObject = m_sortControllerObject != nullptr;
}

OVSortObserver *OVSortPopUpViewController::sortObserverDelegate() const
{
    // An observer that was a QObject when set counts as gone once its object pointer is null.
    return (m_sortObserverIsObject && !m_sortObserverObject) ? nullptr : m_sortObserverDelegate;
}

void OVSortPopUpViewController::setSortObserverDelegate(OVSortObserver *observer)
{
    m_sortObserverDelegate = observer;
    m_sortObserverObject = dynamic_cast<QObject *>(observer);
    m_sortObserverIsObject = m_sortObserverObject != nullptr;
}

bool OVSortPopUpViewController::hasViewColumns() const
{
    return sortController() && !sortController()->viewColumsAsMenuItems().isEmpty();
}

OVMenuItemList OVSortPopUpViewController::menuItems() const
{
    return sortController() ? sortController()->sortColumnsAsMenuItems() : OVMenuItemList();
}

OVMenuItemList OVSortPopUpViewController::viewMenuItems() const
{
    return sortController() ? sortController()->viewColumsAsMenuItems() : OVMenuItemList();
}

void OVSortPopUpViewController::viewDidLoad()
{
    // With view columns the title heads the sort section instead, so the popover's own title stays
    // empty.
    setTitleText(hasViewColumns() || !sortController() ? QString() : sortController()->title());
    // The indexes are set before the base class's step, so cells asked for from there on find
    // their checkmarks.
    configureSort();
    OVPopoverMenuViewController::viewDidLoad();
}

void OVSortPopUpViewController::configureSort()
{
    OVSortState *state = sortController() ? sortController()->sortState() : nullptr;
    // An index of -1, for an unknown column or no state, matches no row, so no sort row is
    // checked.
    m_menuItemIndex = (sortController() && state) ? sortController()->indexForSortColumn(state->sortColumn()) : -1;
    // The documentation list keeps its view in a preference of its own, which the popover shows.
    m_viewMenuItemIndex = OVPreferences::sharedInstance()->documentationViewColumn()
                                  == QLatin1String("Grid") ? 1 : 0;
    // Order 1 selects segment 0 and order 2 segment 1; another order selects neither here.
    if (state && state->sortOrder() == 1)
        m_sortOrderSegmentedControl->setSelectedSegmentIndex(0);
    else if (state && state->sortOrder() == 2)
        m_sortOrderSegmentedControl->setSelectedSegmentIndex(1);
}

void OVSortPopUpViewController::configureTableHeader()
{
    if (hasViewColumns())
        m_menuTable->setTableHeaderView(nullptr);
    else
        OVPopoverMenuViewController::configureTableHeader();
}

int OVSortPopUpViewController::numberOfSectionsInTableView(OVTableView *) { return hasViewColumns() ? 2 : 1; }

int OVSortPopUpViewController::numberOfRowsInSection(OVTableView *, int section)
{
    // With two views and five sort columns, section 0 has two rows and section 1 five; without
    // views, section 0 has the five.
    if (hasViewColumns() && section == 0)
        return int(viewMenuItems().size());
    return int(menuItems().size());
}

QString OVSortPopUpViewController::titleForHeaderInSection(OVTableView *, int section)
{
    if (!hasViewColumns() || !sortController())
        return {};
    return section == 0 ? tr("Show as") : sortController()->title();
}

OVTableCell *OVSortPopUpViewController::cellForRowAtIndexPath(OVTableView *, const OVIndexPath &indexPath)
{
    const bool viewSection = hasViewColumns() && indexPath.section == 0;
    const OVMenuItemList items = viewSection ? viewMenuItems() : menuItems();
    const auto item = items.value(indexPath.row);
    OVTableCell *cell = makeMenuCell(item ? item->title() : QString(), item ? item->image() : QIcon());
    // The path of the checked row is kept so that didSelectRowAtIndexPath can move the checkmark
    // away from it.
    if (indexPath.row == (viewSection ? m_viewMenuItemIndex : m_menuItemIndex)) {
        cell->setAccessoryType(OVTableCell::AccessoryCheckmark);
        (viewSection ? m_lastViewIndexPath : m_lastSortIndexPath) = indexPath;
    }
    return cell;
}

OVIndexPath OVSortPopUpViewController::willSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath)
{
    // View and sort column are chosen independently, so only a selection in the same section is
    // cleared.
    for (const OVIndexPath &selected : tableView->indexPathsForSelectedRows()) {
        if (selected.section == indexPath.section)
            tableView->deselectRowAtIndexPath(selected, false);
    }
    return indexPath;
}

void OVSortPopUpViewController::didSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    const bool viewSection = hasViewColumns() && indexPath.section == 0;
    moveCheckmark(tableView, viewSection ? m_lastViewIndexPath : m_lastSortIndexPath, indexPath);
    OVSortState *state = sortController() ? sortController()->sortState() : nullptr;
    const QStringList columns = !sortController() ? QStringList()
                                : viewSection     ? sortController()->viewColums()
                                                  : sortController()->sortColums();
    // A row past the column ids changes no state. With views, a tap on row 1 of section 0 sets the
    // second view column and leaves the sort index alone.
    if (state && indexPath.row < columns.size()) {
        if (viewSection) {
            state->setViewColumn(columns.at(indexPath.row));
            m_viewMenuItemIndex = indexPath.row;
        } else {
            state->setSortColumn(columns.at(indexPath.row));
            m_menuItemIndex = indexPath.row;
        }
    }
    informDelegate();
}

void OVSortPopUpViewController::willDisplayHeaderView(OVTableView *, QWidget *view, int)
{
    // A muted header, in the theme's muted colour, which reads on the popover in both themes
    // (a fixed light grey would all but vanish by day).
    if (auto *label = qobject_cast<QLabel *>(view)) {
        OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
        const QColor muted = theme ? theme->colorForName(QStringLiteral("tabBarItemColor")) : QColor(Qt::darkGray);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, muted);
        label->setPalette(palette);
    }
}

void OVSortPopUpViewController::valueChanged(int selectedSegmentIndex)
{
    OVSortState *state = sortController() ? sortController()->sortState() : nullptr;
    // The reverse of configureSort: segment 0 gives order 1, segment 1 order 2, and no segment
    // order 0. An unexpected index is logged and leaves the state as it was, yet the observer is
    // still told.
    switch (selectedSegmentIndex) {
    case 0:
        if (state)
            state->setSortOrder(1);
        break;
    case 1:
        if (state)
            state->setSortOrder(2);
        break;
    case OVSegmentedControl::noSegment:
        if (state)
            state->setSortOrder(0);
        break;
    default:
        OVLog::info(QStringLiteral("No option for: %1").arg(selectedSegmentIndex));
        break;
    }
    informDelegate();
}

void OVSortPopUpViewController::informDelegate()
{
    OVSortState *state = sortController() ? sortController()->sortState() : nullptr;
    if (sortObserverDelegate() && state)
        sortObserverDelegate()->sortDidChange(state->sortColumn(), state->sortOrder(), state->viewColumn());
}

QSize OVSortPopUpViewController::contentSizeForPopover() const
{
    // Five sort columns give 320, the direction control makes it 330, and view columns 515, a
    // fixed addition whatever their number.
    int height = int(44 * menuItems().size() + 100);
    // isHidden is false also for a control whose popover is not on screen yet, so the control
    // counts before the first show.
    if (!m_sortOrderSegmentedControl->isHidden())
        height += 10;
    if (hasViewColumns())
        height += 185;
    return QSize(310, height);
}

void OVSortPopUpViewController::updateColorScheme()
{
    if (!isViewLoaded())
        return;
    OVPopoverMenuViewController::updateColorScheme();
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
        theme->customizeSegmentedControl(m_sortOrderSegmentedControl);
    // Comes after the base class's step, so that a popover with view columns ends without a table
    // header whatever that step set.
    if (hasViewColumns())
        m_menuTable->setTableHeaderView(nullptr);
}
