#pragma once

#include <QString>

class OVModule;

// What the floors below the shell ask of the window's tabs: the web-interface tab's title and a
// switch to it, the home tab's badge cleared, a module's own tab brought to the front, all on the
// first window the app made (nothing without one); and the app's quit. Main thread.
namespace OVSceneTabs {

QString webInterfaceTabTitle();
void switchToWebInterfaceTab();
void clearHomeTabBadge();
// A module's tab comes to the front (a favourite or a link it opens).
void switchToModuleTab(OVModule *module);
// Leaves the event loop as SIGTERM does; queued, so that the click or key that asked has been
// handled first.
void quitAfterThisEvent();

}
