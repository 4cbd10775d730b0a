#pragma once

#include <functional>

class OVNavigationController;

// Makes the new-content sheet for the widget strip: a navigation controller (not yet shown)
// around the sheet's root view, over the store's main context. The block runs once per tap on
// the sheet's close button; the opener dismisses the sheet. Main thread only.
class OVSwiftUIBridge
{
public:
    static OVNavigationController *createNewContentViewControllerWithDismiss(std::function<void()> dismiss);
    static OVNavigationController *createNewContentViewControllerOnDismiss(std::function<void()> dismiss);
};
