#pragma once

class OVBarButtonItem;

// The screen told which state of a toggle bar item was chosen in the toggle popover.
class OVTogglePopUpViewControllerDelegate
{
public:
    virtual ~OVTogglePopUpViewControllerDelegate() = default;
    virtual void changeSelectedTableEntry(OVBarButtonItem *barButtonItem) = 0;
};
