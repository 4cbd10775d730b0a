#pragma once

#include "ui/OVCustomSplitViewController.h"

class BriefingListViewController;
class QLabel;

// The root screen of the briefings tab: the briefing list on the left, and on the right what the
// list shows of the briefing it last opened (title, flight, departure and state). Complete
// without further set-up.
class OVBriefingListSplitViewController : public OVCustomSplitViewController
{
    Q_OBJECT
public:
    explicit OVBriefingListSplitViewController(QWidget *parent = nullptr);

    BriefingListViewController *briefingListViewController() const { return m_list; }
    QLabel *summaryLabel() const { return m_summary; }

protected:
    void viewDidLoad() override;

private:
    void showSummary();

    BriefingListViewController *m_list = nullptr;
    QLabel *m_summary = nullptr;
};
