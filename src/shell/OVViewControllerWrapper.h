#pragma once

#include "shell/OVTab.h"

class QWidget;

// The content of one tab of the sidebar shell: the tab's root screen from the tab manager. The
// manager keeps one screen per tab, so however often the shell makes a wrapper it shows the very
// screen the module was bound to.
struct OVViewControllerWrapper
{
    OVTab tab;

    QWidget *makeViewController() const;
    // A changed descriptor (a new badge, say) leaves the screen alone.
    void updateViewController(QWidget *) const {}
};
