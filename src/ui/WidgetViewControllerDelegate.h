#pragma once

class OVWidgetViewController;

// Who shows a home widget (the widget strip): a widget asks it to turn to its page.
class WidgetViewControllerDelegate
{
public:
    virtual ~WidgetViewControllerDelegate() = default;
    virtual void bringToFront(OVWidgetViewController *widget) = 0;
};
