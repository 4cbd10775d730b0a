#pragma once

#include "ui/OVFilterViewController.h"

class OVFilterCellView;

// The transfer list's sort sheet (opened by its filter button): one row per sort column of the
// sort controller. Tapping another column keeps the direction, tapping the current one flips
// it; each choice is stored and told to the sort observer at once, and the sheet stays open
// until it is closed. Main thread.
class OVTransferFilterViewController : public OVFilterViewController
{
    Q_OBJECT
public:
    explicit OVTransferFilterViewController(OVSortController *sortController, QWidget *parent = nullptr);

    // The row that shows the current sort column.
    int selection() const { return m_selection; }

    void layoutTableView() override;
    void loadSortOptions() override;
    OVTableCell *filterCell(OVTableView *tableView, const OVIndexPath &indexPath) override;
    void didSelectFilterRow(const OVIndexPath &indexPath) override;
    int numberOfRowsInSection(OVTableView *tableView, int section) override;

protected:
    void viewDidLoad() override;

private:
    void configureCell(OVFilterCellView *cell, int row, bool selected, bool ascending);

    int m_selection = 0;
    // The direction the selected row shows.
    bool m_ascending = true;
};
