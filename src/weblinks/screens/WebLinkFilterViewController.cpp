#include "weblinks/screens/WebLinkFilterViewController.h"

#include "core/OVLocalized.h"
#include "preferences/OVPreferences.h"
#include "ui/OVFilterCellView.h"
#include "ui/OVSortObserver.h"
#include "ui/OVSortState.h"
#include "ui/OVTableView.h"
#include "ui/OVTableViewHeaderFooterView.h"
#include "weblinks/screens/WebLinksSortController.h"

#include <QVBoxLayout>

WebLinkFilterViewController::WebLinkFilterViewController(WebLinksSortController *sortController, QWidget *parent)
    : OVFilterViewController(sortController, parent)
{
    setObjectName(QStringLiteral("WebLinkFilterViewController"));
    // The marks start from the stored sort column and view mode.
    if (sortController && !OVPreferences::sharedInstance()->weblinksCurrentView().isNull()) {
        const int sortRow = int(qMax<qsizetype>(0, sortController->sortColums().indexOf(sortController->sortState()->sortColumn())));
        const int modeRow = OVPreferences::sharedInstance()->weblinksCurrentView() == QLatin1String(cViewGrouped) ? 1 : 0;
        m_selection = {sortRow, modeRow};
    }
}

void WebLinkFilterViewController::viewDidLoad()
{
    OVFilterViewController::viewDidLoad();
    m_sections = {{OVLocalizedString("Sort weblinks by"), sortArray()}, {OVLocalizedString("Filter weblinks by"), filterViewModeArray()}};
    const bool ascending = sortController() && sortController()->sortState()->sortOrder() == 1;
    m_rowAscending = QList<bool>(sortArray().size(), ascending);
    tableView()->reloadData();
}

void WebLinkFilterViewController::loadSortOptions()
{
    setSortArray(sortController() ? sortController()->sortColumNames() : QStringList());
}

void WebLinkFilterViewController::loadFilterViewModes()
{
    setFilterViewModeArray({OVLocalizedString(cViewAll), OVLocalizedString(cViewGrouped)});
}

void WebLinkFilterViewController::layoutTableView()
{
    QWidget *body = bodyView();
    auto *layout = body ? qobject_cast<QVBoxLayout *>(body->layout()) : nullptr;
    if (layout && layout->indexOf(tableView()) < 0)
        layout->addWidget(tableView(), 1);
}

void WebLinkFilterViewController::updateColorScheme()
{
    OVFilterViewController::updateColorScheme();
    if (tableView())
        tableView()->reloadData();
}

int WebLinkFilterViewController::numberOfSectionsInTableView(OVTableView *) { return int(m_sections.size()); }

int WebLinkFilterViewController::numberOfRowsInSection(OVTableView *, int section)
{
    return section >= 0 && section < m_sections.size() ? int(m_sections.at(section).items.size()) : 0;
}

QString WebLinkFilterViewController::titleForHeaderInSection(OVTableView *, int section)
{
    return section >= 0 && section < m_sections.size() ? m_sections.at(section).name : QString();
}

void WebLinkFilterViewController::willDisplayHeaderView(OVTableView *, QWidget *view, int)
{
    OVTableViewHeaderFooterView::themeSectionHeaderView(view);
}

OVTableCell *WebLinkFilterViewController::filterCell(OVTableView *, const OVIndexPath &indexPath)
{
    auto *cell = new OVFilterCellView(QStringLiteral("cell"));
    const bool selected = indexPath.row == m_selection.value(indexPath.section, -1);
    configureOptionCell(cell, m_sections.value(indexPath.section).items.value(indexPath.row), selected,
                        m_rowAscending.value(indexPath.row, false), indexPath.section == 0 && selected);
    return cell;
}

void WebLinkFilterViewController::didSelectFilterRow(const OVIndexPath &indexPath)
{
    const int section = indexPath.section;
    if (section < 0 || section > 1 || indexPath.row < 0 || indexPath.row >= numberOfRowsInSection(tableView(), section))
        return;
    if (section == 0 && indexPath.row == m_selection[0] && indexPath.row < m_rowAscending.size())
        m_rowAscending[indexPath.row] = !m_rowAscending[indexPath.row];
    m_selection[section] = indexPath.row;
    tableView()->reloadData();
    if (section == 1) {
        OVPreferences::sharedInstance()->setWeblinksCurrentView(QString::fromLatin1(indexPath.row == 0 ? cViewAll : cViewGrouped));
        return;
    }
    if (!sortObserver() || !sortController())
        return;
    const QString column = sortController()->sortColums().value(indexPath.row, sortController()->sortState()->sortColumn());
    sortObserver()->sortDidChange(column, m_rowAscending.value(indexPath.row, false) ? 1 : 2, sortController()->sortState()->viewColumn());
}
