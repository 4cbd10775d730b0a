#pragma once

class OVCustomSplitViewControllerProtocol;

// A controller that can stand in the contents (left) pane of a two-pane screen.
class OVCustomContentsViewControllerProtocol
{
public:
    virtual ~OVCustomContentsViewControllerProtocol() = default;
    virtual OVCustomSplitViewControllerProtocol *splitViewControllerDelegate() const = 0;
    virtual void setSplitViewControllerDelegate(OVCustomSplitViewControllerProtocol *delegate) = 0;
};
