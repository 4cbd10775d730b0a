#pragma once

class OVBarButtonItem;

// Told when an OVBarButtonItem is triggered.
class OVBarButtonItemDelegate
{
public:
    virtual ~OVBarButtonItemDelegate() = default;
    virtual void performAction(OVBarButtonItem *item) = 0;
};
