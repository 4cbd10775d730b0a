#include "eforms/screens/OVEFormsFilterViewController.h"

#include "core/OVLocalized.h"
#include "eforms/screens/eReportingViewController.h"
#include "preferences/OVPreferences.h"
#include "ui/OVFilterCellView.h"
#include "ui/OVKitIcons.h"
#include "ui/OVSortController.h"
#include "ui/OVSortObserver.h"
#include "ui/OVSortState.h"
#include "ui/OVTableView.h"
#include "ui/OVTableViewHeaderFooterView.h"

#include <QLabel>
#include <QVBoxLayout>

OVEFormsFilterViewController::OVEFormsFilterViewController(OVSortController *sortController, QWidget *parent)
    : OVFilterViewController(sortController, parent)
{
    setObjectName(QStringLiteral("OVEFormsFilterViewController"));
    m_sortByTitle = OVLocalizedString("Sort eForms by");
    m_filterByTitle = OVLocalizedString("Filter eForms by");
    if (sortController && sortController->sortState()) {
        const qsizetype column = sortController->sortColums().indexOf(sortController->sortState()->sortColumn());
        m_selection[0] = column < 0 ? 0 : int(column);
    }
    m_selection[1] = viewIndexOfViewName(OVPreferences::sharedInstance()->eFormsCurrentView());
}

int OVEFormsFilterViewController::viewIndexOfViewName(const QString &viewName)
{
    if (viewName == eReportingViewController::cViewGrouped)
        return 1;
    if (viewName == eReportingViewController::cViewDraft)
        return 2;
    if (viewName == eReportingViewController::cViewOutbox)
        return 3;
    return 0;
}

QString OVEFormsFilterViewController::viewNameOfViewIndex(int index)
{
    switch (index) {
    case 3: return eReportingViewController::cViewOutbox;
    case 2: return eReportingViewController::cViewDraft;
    case 1: return eReportingViewController::cViewGrouped;
    default: return eReportingViewController::cViewAll;
    }
}

void OVEFormsFilterViewController::viewDidLoad()
{
    OVFilterViewController::viewDidLoad();
    m_sections = {{m_sortByTitle, sortArray()}, {m_filterByTitle, filterViewModeArray()}};
    const bool ascending = !sortController() || !sortController()->sortState() || sortController()->sortState()->sortOrder() != 2;
    m_rowAscending = QList<bool>(sortArray().size(), ascending);
    layoutTableView();
    tableView()->reloadData();
}

void OVEFormsFilterViewController::layoutTableView()
{
    if (bodyView() && bodyView()->layout() && bodyView()->layout()->indexOf(tableView()) < 0)
        bodyView()->layout()->addWidget(tableView());
}

void OVEFormsFilterViewController::loadSortOptions()
{
    setSortArray(sortController() ? sortController()->sortColumNames() : QStringList());
}

void OVEFormsFilterViewController::loadFilterViewModes()
{
    setFilterViewModeArray({OVLocalizedString("All eForms"), OVLocalizedString("Grouped eForms"), OVLocalizedString("Draft eForms"),
                            OVLocalizedString("Outbox eForms")});
}

int OVEFormsFilterViewController::numberOfSectionsInTableView(OVTableView *) { return int(m_sections.size()); }

int OVEFormsFilterViewController::numberOfRowsInSection(OVTableView *, int section)
{
    return section >= 0 && section < m_sections.size() ? int(m_sections.at(section).items.size()) : 0;
}

QString OVEFormsFilterViewController::titleForHeaderInSection(OVTableView *, int section)
{
    return section >= 0 && section < m_sections.size() ? m_sections.at(section).name : QString();
}

void OVEFormsFilterViewController::willDisplayHeaderView(OVTableView *, QWidget *view, int)
{
    OVTableViewHeaderFooterView::themeSectionHeaderView(view);
}

OVTableCell *OVEFormsFilterViewController::filterCell(OVTableView *, const OVIndexPath &indexPath)
{
    auto *cell = new OVFilterCellView(QStringLiteral("cell"));
    configureFilterCell(cell, indexPath, indexPath.row == m_selection.value(indexPath.section));
    return cell;
}

void OVEFormsFilterViewController::configureFilterCell(OVFilterCellView *cell, const OVIndexPath &indexPath, bool selected)
{
    cell->setSelected(selected, false);
    cell->setAscending(m_rowAscending.value(indexPath.row, true));
    cell->updateColorScheme();
    cell->titleLabel()->setText(m_sections.value(indexPath.section).items.value(indexPath.row));
    cell->setCheckmarkImage(OVKitIcons::iconImageWithName(selected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circlebadge")));
    cell->setProperty("ovCheckmarkName", selected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circlebadge"));
    QString sortImage;
    if (indexPath.section == 0 && selected)
        sortImage = cell->ascending() ? QStringLiteral("ascendingIcon") : QStringLiteral("descendingIcon");
    cell->setSortDirectionImage(sortImage.isEmpty() ? QIcon() : OVKitIcons::iconImageWithName(sortImage));
    cell->setProperty("ovSortImageName", sortImage);
}

void OVEFormsFilterViewController::didSelectFilterRow(const OVIndexPath &indexPath)
{
    const int section = indexPath.section;
    if (section < 0 || section > 1)
        return;
    if (section == 0) {
        if (indexPath.row == m_selection[0] && indexPath.row < m_rowAscending.size())
            m_rowAscending[indexPath.row] = !m_rowAscending[indexPath.row];
    }
    m_selection[section] = indexPath.row;
    tableView()->reloadData();
    if (section == 1) {
        OVPreferences::sharedInstance()->setEFormsCurrentView(viewNameOfViewIndex(indexPath.row));
        return;
    }
    const QStringList columns = sortController() ? sortController()->sortColums() : QStringList();
    const QString column = columns.value(indexPath.row);
    const uint order = m_rowAscending.value(indexPath.row, true) ? 1 : 2;
    if (sortObserver() && sortController() && sortController()->sortState())
        sortObserver()->sortDidChange(column, order, sortController()->sortState()->viewColumn());
}
