/*
 * Shows the sort columns as a list with one marked row and writes each tap back to the sort state.
 * The marked row and its direction are held here and read from the sort controller once, when the
 * view loads; after that a tap changes them first, then the table, then the state, and the sort
 * observer hears last. Row numbers index the controller's column names and its columns alike, so
 * both lists must keep the same order.
 */
#include "transfer/area/screens/OVTransferFilterViewController.h"

#include "ui/OVFilterCellView.h"
#include "ui/OVKitIcons.h"
#include "ui/OVSortObserver.h"
#include "ui/OVSortState.h"
#include "ui/OVTableView.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QLabel>
#include <QLayout>

OVTransferFilterViewController::OVTransferFilterViewController(OVSortController *sortController, QWidget *parent)
    : OVFilterViewController(sortController, parent)
{
    setObjectName(QStringLiteral("OVTransferFilterViewController"));
}

void OVTransferFilterViewController::viewDidLoad()
{
    OVFilterViewController::viewDidLoad();
    m_selection = 0;
    m_ascending = true;
    if (sortController() && sortController()->sortState()) {
        const qsizetype column = sortController()->sortColums().indexOf(sortController()->sortState()->sortColumn());
        // The third column gives row 2; a stored column that is not in the list gives -1 and falls
        // back to row 0.
        m_selection = column < 0 ? 0 : int(column);
        // The state keeps the direction as a number: 1 is ascending, and any other value shows as
        // descending here.
        m_ascending = sortController()->sortState()->sortOrder() == 1;
    }
    layoutTableView();
    tableView()->reloadData();
}

void OVTransferFilterViewController::layoutTableView()
{
    // The index check keeps the table from being added to the layout twice when this runs again.
    if (bodyView() && bodyView()->layout() && bodyView()->layout()->indexOf(tableView()) < 0)
        bodyView()->layout()->addWidget(tableView());
}

void OVTransferFilterViewController::loadSortOptions()
{
    setSortArray(sortController() ? sortController()->sortColumNames() : QStringList());
}

int OVTransferFilterViewController::numberOfRowsInSection(OVTableView *, int section)
{
    // Only section 0 has rows.
    return section == 0 ? int(sortArray().size()) : 0;
}

OVTableCell *OVTransferFilterViewController::filterCell(OVTableView *, const OVIndexPath &indexPath)
{
    auto *cell = new OVFilterCellView(QStringLiteral("cell"));
    configureCell(cell, indexPath.row, indexPath.row == m_selection, m_ascending);
    return cell;
}

void OVTransferFilterViewController::configureCell(OVFilterCellView *cell, int row, bool selected, bool ascending)
{
    cell->setSelected(selected, false);
    cell->setAscending(ascending);
    cell->updateColorScheme();
    // value gives an empty title for a row beyond the list instead of failing.
    cell->titleLabel()->setText(sortArray().value(row));
    const QString checkmark = selected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circlebadge");
    cell->setCheckmarkImage(OVKitIcons::iconImageWithName(checkmark));
    cell->setProperty("ovCheckmarkName", checkmark);
    // Only the selected row carries a direction icon; the others get an empty name and with it an
    // empty icon.
    const QString direction = selected ? (ascending ? QStringLiteral("ascendingIcon") : QStringLiteral("descendingIcon")) : QString();
    cell->setSortDirectionImage(direction.isEmpty() ? QIcon() : OVKitIcons::iconImageWithName(direction));
    cell->setProperty("ovSortImageName", direction);
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
        cell->setBackgroundColor(theme->colorForName(QStringLiteral("tableDocumentCellColor")));
}

void OVTransferFilterViewController::didSelectFilterRow(const OVIndexPath &indexPath)
{
    const int row = indexPath.row;
    if (indexPath.section != 0 || row < 0 || row >= sortArray().size())
        return;
    // Compared before m_selection changes, or every tap would count as a repeat. With row 1
    // ascending, a tap on row 2 selects it, still ascending (order 1); a second tap there turns it
    // descending (order 2).
    if (row == m_selection)
        m_ascending = !m_ascending;
    m_selection = row;
    tableView()->reloadData();
    OVSortController *controller = sortController();
    // Without a sort state the tap still shows in the table, but nothing is stored or told.
    if (!controller || !controller->sortState())
        return;
    OVSortState *state = controller->sortState();
    state->setSortColumn(controller->sortColums().value(row));
    state->setSortOrder(m_ascending ? 1 : 2);
    // The state is complete by now, so an observer that reads it sees the same column and order as
    // it is told; the view column passes through unchanged.
    if (sortObserver())
        sortObserver()->sortDidChange(state->sortColumn(), state->sortOrder(), state->viewColumn());
}
