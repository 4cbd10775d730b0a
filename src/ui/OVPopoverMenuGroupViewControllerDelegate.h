#pragma once

#include "ui/OVMenuItem.h"

class OVPopoverMenuGroupViewController;

// The screen told which entry of a grouped menu popover was chosen; it decides whether to
// dismiss it.
class OVPopoverMenuGroupViewControllerDelegate
{
public:
    virtual ~OVPopoverMenuGroupViewControllerDelegate() = default;
    virtual void menuViewController(OVPopoverMenuGroupViewController *menuViewController,
                                    const std::shared_ptr<OVMenuItem> &menuItem) = 0;
};
