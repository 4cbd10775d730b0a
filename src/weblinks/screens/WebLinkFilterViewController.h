#pragma once

#include "ui/OVFilterViewController.h"

#include <QList>
#include <QStringList>

class WebLinksSortController;

// The filter sheet of the web-link list: section 0 ("Sort weblinks by") the sort controller's
// columns, a second tap on the marked one flipping its direction, reported to the sort observer
// (the list, which stores it); section 1 ("Filter weblinks by") "All Weblinks" and "Grouped
// Weblinks", the chosen one stored as that raw text in "weblinksCurrentView", which the split
// view, the list and the folder pane follow. The sheet stays open until closed. Made for one
// showing, from the list's sort controller. Main thread.
class WebLinkFilterViewController : public OVFilterViewController
{
    Q_OBJECT
public:
    struct Section
    {
        QString name;
        QStringList items;
    };
    static constexpr const char *cViewAll = "All Weblinks";
    static constexpr const char *cViewGrouped = "Grouped Weblinks";

    explicit WebLinkFilterViewController(WebLinksSortController *sortController, QWidget *parent = nullptr);

    QList<int> selection() const { return m_selection; }
    const QList<Section> &sections() const { return m_sections; }

    void loadSortOptions() override;
    void loadFilterViewModes() override;
    void layoutTableView() override;
    OVTableCell *filterCell(OVTableView *tableView, const OVIndexPath &indexPath) override;
    void didSelectFilterRow(const OVIndexPath &indexPath) override;
    void updateColorScheme() override;

    int numberOfSectionsInTableView(OVTableView *tableView) override;
    int numberOfRowsInSection(OVTableView *tableView, int section) override;
    QString titleForHeaderInSection(OVTableView *tableView, int section) override;
    void willDisplayHeaderView(OVTableView *tableView, QWidget *view, int section) override;

protected:
    void viewDidLoad() override;

private:
    QList<int> m_selection{0, 0};
    QList<Section> m_sections;
    // The direction of the sort rows; all start with the stored order.
    QList<bool> m_rowAscending;
};
