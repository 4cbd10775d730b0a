#pragma once

class OVCustomSplitViewControllerProtocol;

// A controller that can stand in the details (right) pane of a two-pane screen.
class OVCustomDetailsViewControllerProtocol
{
public:
    virtual ~OVCustomDetailsViewControllerProtocol() = default;
    virtual OVCustomSplitViewControllerProtocol *splitViewControllerDelegate() const = 0;
    virtual void setSplitViewControllerDelegate(OVCustomSplitViewControllerProtocol *delegate) = 0;
};
