#pragma once

#include <QString>
#include <functional>

// What the synchronise panel needs of the parts of the app above it (the module manager, the
// window's tabs) and of the machine (the Wi-Fi name). The shell installs them once; an operation
// nobody installed gives nothing, so the panel runs in a test with only what the test gives it.
// Main thread.
class OVSynchronizePanelServices
{
public:
    // The class name of the synchronisation module of the named module; empty when there is no
    // such module or it has no synchronisation module.
    std::function<QString(const QString &moduleName)> synchronizeModuleNameOfModule;
    // The title of the web-interface tab; empty when the window has no such tab.
    std::function<QString()> webInterfaceTabTitle;
    // Selects the web-interface tab.
    std::function<void()> switchToWebInterfaceTab;
    // Clears the badge of the home tab.
    std::function<void()> clearHomeTabBadge;
    // The name of the current Wi-Fi network (the system's unless replaced).
    std::function<QString()> currentSSID;

    static OVSynchronizePanelServices &shared();
    // Back to no operations and the system's Wi-Fi name (tests).
    static void reset();
};
