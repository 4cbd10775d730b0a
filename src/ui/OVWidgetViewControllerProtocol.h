#pragma once

#include <QtGlobal>

class WidgetViewControllerDelegate;

// A module's home widget as the widget strip sees it: who shows it, and its place in the strip
// (ascending sort ids from the left).
class OVWidgetViewControllerProtocol
{
public:
    virtual ~OVWidgetViewControllerProtocol() = default;
    virtual WidgetViewControllerDelegate *delegate() const = 0;
    virtual void setDelegate(WidgetViewControllerDelegate *delegate) = 0;
    virtual qint64 sortID() const = 0;
    virtual void setSortID(qint64 sortID) = 0;
};
