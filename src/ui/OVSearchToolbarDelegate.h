#pragma once

#include <QString>

class OVSearchToolbarController;

// The page screen that searches its page: told of every tap and every text change of the toolbar.
class OVSearchToolbarDelegate
{
public:
    virtual ~OVSearchToolbarDelegate() = default;
    virtual void searchToolbarPreviousTapped(OVSearchToolbarController *toolbar) = 0;
    virtual void searchToolbarNextTapped(OVSearchToolbarController *toolbar) = 0;
    virtual void searchToolbarCancelTapped(OVSearchToolbarController *toolbar) = 0;
    virtual void searchToolbarDidBeginEditing(OVSearchToolbarController *toolbar) = 0;
    virtual void searchToolbarDidEndEditing(OVSearchToolbarController *toolbar) = 0;
    virtual void searchToolbarTextDidChange(OVSearchToolbarController *toolbar, const QString &text) = 0;
};
