#pragma once

#include "ui/OVSortModeFilterViewController.h"

class WebLinksSortController;

// The filter sheet of the web-link list: section 0 ("Sort weblinks by") the sort controller's
// columns, a second tap on the marked one flipping its direction, reported to the sort observer
// (the list, which stores it); section 1 ("Filter weblinks by") "All Weblinks" and "Grouped
// Weblinks", the chosen one stored as that raw text in "weblinksCurrentView", which the split
// view, the list and the folder pane follow. The sheet stays open until closed. Made for one
// showing, from the list's sort controller. Main thread.
class WebLinkFilterViewController : public OVSortModeFilterViewController
{
    Q_OBJECT
public:
    static constexpr const char *cViewAll = "All Weblinks";
    static constexpr const char *cViewGrouped = "Grouped Weblinks";

    explicit WebLinkFilterViewController(WebLinksSortController *sortController, QWidget *parent = nullptr);

    void loadFilterViewModes() override;

protected:
    void viewDidLoad() override;
    void chooseViewMode(int row) override;
};
