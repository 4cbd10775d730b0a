#pragma once

#include "ui/OVNavigationController.h"

class OVMessageCenterView;

// The frame in which the home screen presents the message centre as a form sheet: it holds one
// message-centre view, whose own bar carries the title and the close button (so the frame's bar
// stays hidden). A new frame with a fresh view, and so a fresh message model, is made for every
// opening and goes when its sheet closes. Main thread only.
class OVMessageCenterViewHostingController : public OVNavigationController
{
    Q_OBJECT
public:
    explicit OVMessageCenterViewHostingController(OVMessageCenterView *rootView, QWidget *parent = nullptr);
    ~OVMessageCenterViewHostingController() override;

    OVMessageCenterView *rootView() const { return m_rootView; }
    // Closes the sheet that shows this frame.
    void dismissAnimated();

private:
    OVMessageCenterView *m_rootView;
};
