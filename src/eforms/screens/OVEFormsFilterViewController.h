#pragma once

#include "ui/OVFilterViewController.h"

#include <QList>
#include <QStringList>

// The eForms filter sheet: section 0 sorts by name or submission date (a second tap on the
// chosen column flips its direction, told to the sort observer), section 1 chooses one of the
// four views, stored unlocalised in "eFormsCurrentView". Main thread.
class OVEFormsFilterViewController : public OVFilterViewController
{
    Q_OBJECT
public:
    struct Section
    {
        QString name;
        QStringList items;
    };

    explicit OVEFormsFilterViewController(OVSortController *sortController, QWidget *parent = nullptr);

    QList<int> selection() const { return m_selection; }
    const QList<Section> &sections() const { return m_sections; }
    // The view index of a stored view name: 1 grouped, 2 drafts, 3 outbox, 0 anything else.
    static int viewIndexOfViewName(const QString &viewName);
    static QString viewNameOfViewIndex(int index);

    void layoutTableView() override;
    void loadSortOptions() override;
    void loadFilterViewModes() override;
    OVTableCell *filterCell(OVTableView *tableView, const OVIndexPath &indexPath) override;
    void didSelectFilterRow(const OVIndexPath &indexPath) override;

    int numberOfSectionsInTableView(OVTableView *tableView) override;
    int numberOfRowsInSection(OVTableView *tableView, int section) override;
    QString titleForHeaderInSection(OVTableView *tableView, int section) override;
    void willDisplayHeaderView(OVTableView *tableView, QWidget *view, int section) override;

protected:
    void viewDidLoad() override;

private:
    void configureFilterCell(class OVFilterCellView *cell, const OVIndexPath &indexPath, bool selected);

    QList<int> m_selection{0, 0};
    QList<Section> m_sections;
    // The direction each sort row showed when last drawn or tapped.
    QList<bool> m_rowAscending;
    QString m_sortByTitle;
    QString m_filterByTitle;
};
