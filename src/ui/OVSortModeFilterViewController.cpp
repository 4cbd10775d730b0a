/*
 * Fills a filter sheet with a sort section and a view-mode section and turns taps into a new sort
 * choice or view mode. fillSections copies the rows and sets each sort row's direction, so it has
 * to run again after loadSortOptions changes the names. The table callbacks read these copies, and
 * didSelectFilterRow updates marks and directions before it reports the choice.
 */
#include "ui/OVSortModeFilterViewController.h"

#include "ui/OVFilterCellView.h"
#include "ui/OVSortObserver.h"
#include "ui/OVSortState.h"
#include "ui/OVTableView.h"
#include "ui/OVTableViewHeaderFooterView.h"

#include <QVBoxLayout>

OVSortModeFilterViewController::OVSortModeFilterViewController(OVSortController *sortController, QWidget *parent)
    : OVFilterViewController(sortController, parent)
{
}

void OVSortModeFilterViewController::fillSections(const QString &sortTitle, const QString &modeTitle)
{
    m_sections = {{sortTitle, sortArray()}, {modeTitle, filterViewModeArray()}};
    const OVSortState *state = sortController() ? sortController()->sortState() : nullptr;
    // With three columns, stored order 1 gives three ascending rows and order 2 three descending
    // ones, unless a subclass reads the order differently.
    m_rowAscending = QList<bool>(sortArray().size(), sortOrderIsAscending(state ? state->sortOrder() : 0));
    tableView()->reloadData();
}

QVBoxLayout *OVSortModeFilterViewController::addTableToBody()
{
    QWidget *body = bodyView();
    auto *layout = body ? qobject_cast<QVBoxLayout *>(body->layout()) : nullptr;
    // A table already in the layout is left where it is, so a repeated call changes nothing.
    if (!layout || layout->indexOf(tableView()) >= 0)
        return nullptr;
    layout->addWidget(tableView(), 1);
    return layout;
}

void OVSortModeFilterViewController::layoutTableView()
{
    addTableToBody();
}

void OVSortModeFilterViewController::updateColorScheme()
{
    OVFilterViewController::updateColorScheme();
    if (tableView())
        tableView()->reloadData();
}

void OVSortModeFilterViewController::loadSortOptions()
{
    setSortArray(sortController() ? sortController()->sortColumNames() : QStringList());
}

int OVSortModeFilterViewController::numberOfSectionsInTableView(OVTableView *) { return int(m_sections.size()); }

int OVSortModeFilterViewController::numberOfRowsInSection(OVTableView *, int section)
{
    return section >= 0 && section < m_sections.size() ? int(m_sections.at(section).items.size()) : 0;
}

QString OVSortModeFilterViewController::titleForHeaderInSection(OVTableView *, int section)
{
    return section >= 0 && section < m_sections.size() ? m_sections.at(section).name : QString();
}

void OVSortModeFilterViewController::willDisplayHeaderView(OVTableView *, QWidget *view, int)
{
    OVTableViewHeaderFooterView::themeSectionHeaderView(view);
}

OVTableCell *OVSortModeFilterViewController::filterCell(OVTableView *, const OVIndexPath &indexPath)
{
    auto *cell = new OVFilterCellView(QStringLiteral("cell"));
    const bool selected = indexPath.row == m_selection.value(indexPath.section, -1);
    configureOptionCell(cell, m_sections.value(indexPath.section).items.value(indexPath.row), selected,
                        m_rowAscending.value(indexPath.row, false), indexPath.section == 0 && selected);
    return cell;
}

void OVSortModeFilterViewController::didSelectFilterRow(const OVIndexPath &indexPath)
{
    const int section = indexPath.section;
    if (section < 0 || section > 1 || indexPath.row < 0 || indexPath.row >= numberOfRowsInSection(tableView(), section))
        return;
    // The flip compares with the previous mark, so it must come before the update below. If row 1
    // is marked and ascending, a tap on it reports order 2; a tap on row 0 then marks that row in
    // its own direction, which the first tap did not touch.
    if (section == 0 && indexPath.row == m_selection[0] && indexPath.row < m_rowAscending.size())
        m_rowAscending[indexPath.row] = !m_rowAscending[indexPath.row];
    m_selection[section] = indexPath.row;
    tableView()->reloadData();
    if (section == 1) {
        chooseViewMode(indexPath.row);
        return;
    }
    const OVSortState *state = sortController() ? sortController()->sortState() : nullptr;
    if (!sortObserver() || !state)
        return;
    // The controller's state is not changed here: it supplies the column when the row has no id,
    // and the view column as it stands.
    const QString column = sortController()->sortColums().value(indexPath.row, state->sortColumn());
    sortObserver()->sortDidChange(column, m_rowAscending.value(indexPath.row, false) ? 1 : 2, state->viewColumn());
}
