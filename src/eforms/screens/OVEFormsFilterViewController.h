#pragma once

#include "ui/OVSortModeFilterViewController.h"

// The eForms filter sheet: section 0 ("Sort eForms by") sorts by name or submission date (a
// second tap on the chosen column flips its direction, told to the sort observer), section 1
// ("Filter eForms by") chooses one of the four views, stored unlocalised in "eFormsCurrentView".
// Main thread.
class OVEFormsFilterViewController : public OVSortModeFilterViewController
{
    Q_OBJECT
public:
    explicit OVEFormsFilterViewController(OVSortController *sortController, QWidget *parent = nullptr);

    // The view index of a stored view name: 1 grouped, 2 drafts, 3 outbox, 0 anything else.
    static int viewIndexOfViewName(const QString &viewName);
    static QString viewNameOfViewIndex(int index);

    void loadFilterViewModes() override;

protected:
    void viewDidLoad() override;
    void chooseViewMode(int row) override;
    // As the eForms list sorts: every order but 2 (descending) is ascending, none chosen included.
    bool sortOrderIsAscending(uint sortOrder) const override { return sortOrder != 2; }
};
