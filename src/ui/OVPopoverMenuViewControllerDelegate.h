#pragma once

#include "ui/OVMenuItem.h"

class OVPopoverMenuViewController;

// The screen told which entry of a menu popover was chosen; it decides whether to dismiss it.
class OVPopoverMenuViewControllerDelegate
{
public:
    virtual ~OVPopoverMenuViewControllerDelegate() = default;
    virtual void menuViewController(OVPopoverMenuViewController *menuViewController,
                                    const std::shared_ptr<OVMenuItem> &menuItem) = 0;
};
