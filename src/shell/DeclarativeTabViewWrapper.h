#pragma once

class QWidget;

// Chooses the window's root between the two shells: the sidebar shell (OVTabView) where it is
// available, otherwise nothing, and the scene keeps the classic tab bar. The sidebar shell is
// chosen by the environment variable ORVANTA_TAB_SHELL=sidebar (a tablet in landscape with a
// wide screen) or by setSidebarShellAvailable; the classic tab bar is the default.
class DeclarativeTabViewWrapper
{
public:
    // A new sidebar shell each call, or null when the classic shell is in use.
    static QWidget *createTabViewController();
    static bool isIOS18Available();
    // Overrides the environment (tests); reset with clearSidebarShellOverride.
    static void setSidebarShellAvailable(bool available);
    static void clearSidebarShellOverride();
};
