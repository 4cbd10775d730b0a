#pragma once

#include "ui/OVFilterViewController.h"

#include <QList>
#include <QStringList>

class QVBoxLayout;

// A filter sheet of two sections: section 0 the sort controller's columns, a second tap on the
// marked one flipping its direction, reported to the sort observer; section 1 the view modes, a
// tap on one handed to the sheet (chooseViewMode). Each section marks one row; the sheet stays
// open after each choice. Main thread.
class OVSortModeFilterViewController : public OVFilterViewController
{
    Q_OBJECT
public:
    struct Section
    {
        QString name;
        QStringList items;
    };

    QList<int> selection() const { return m_selection; }
    const QList<Section> &sections() const { return m_sections; }

    void loadSortOptions() override;
    // The table fills the body below the bar.
    void layoutTableView() override;
    void updateColorScheme() override;
    OVTableCell *filterCell(OVTableView *tableView, const OVIndexPath &indexPath) override;
    void didSelectFilterRow(const OVIndexPath &indexPath) override;

    int numberOfSectionsInTableView(OVTableView *tableView) override;
    int numberOfRowsInSection(OVTableView *tableView, int section) override;
    QString titleForHeaderInSection(OVTableView *tableView, int section) override;
    void willDisplayHeaderView(OVTableView *tableView, QWidget *view, int section) override;

protected:
    OVSortModeFilterViewController(OVSortController *sortController, QWidget *parent);

    // The two sections under their titles, the sort rows all in the stored direction; then the
    // table is read again.
    void fillSections(const QString &sortTitle, const QString &modeTitle);
    // Puts the table into the body's layout; that layout when it did, null when the table was
    // there already or there is no body layout.
    QVBoxLayout *addTableToBody();
    void setSelection(int sortRow, int modeRow) { m_selection = {sortRow, modeRow}; }
    // A view-mode row was chosen (already marked).
    virtual void chooseViewMode(int row) = 0;
    // Whether the sort rows start ascending for the stored order (0 without a sort state), as
    // the module's list reads it; here only order 1 is.
    virtual bool sortOrderIsAscending(uint sortOrder) const { return sortOrder == 1; }

private:
    QList<int> m_selection{0, 0};
    QList<Section> m_sections;
    // The direction each sort row shows; all start with the stored order's.
    QList<bool> m_rowAscending;
};
