#pragma once

// Reading the system's font configuration (its settings files and font caches) is the largest
// part of laying out the first text, and nothing of it needs the GUI thread. Called on a worker
// while the GUI thread builds the application object, it has the configuration loaded by the time
// Qt's font database asks for it; the database then only lists what is already there. Where the
// platform does not go through fontconfig (it is not loaded into the process) it does nothing.
// Safe against a font database that asks at the same time: fontconfig loads its configuration
// once and hands every caller the same one.
namespace OVFontConfigurationLoader {
void load();
}
