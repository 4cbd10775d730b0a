#pragma once

#include "ui/OVCustomSplitViewController.h"

class OVBriefingActionManagerProtocol;

// The briefing module's two-pane screen: the briefing contents on the left, a section's page
// (or another briefing detail) on the right. Its delegate is the briefing list, which carries
// out activation and finalisation for the pages; it is not owned and must outlive the screen or
// be cleared first. Main thread only.
class OVBriefingSplitViewController : public OVCustomSplitViewController
{
    Q_OBJECT
public:
    explicit OVBriefingSplitViewController(QWidget *parent = nullptr);
    OVBriefingSplitViewController(QWidget *contentsViewController, QWidget *detailsViewController, QWidget *parent = nullptr);
    ~OVBriefingSplitViewController() override;

    OVBriefingActionManagerProtocol *briefingSplitViewControllerDelegate() const { return m_briefingDelegate; }
    void setBriefingSplitViewControllerDelegate(OVBriefingActionManagerProtocol *delegate) { m_briefingDelegate = delegate; }

private:
    OVBriefingActionManagerProtocol *m_briefingDelegate = nullptr;
};
