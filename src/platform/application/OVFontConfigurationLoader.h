#pragma once

// Reading the system's font configuration (its settings files and font caches) is the largest
// part of laying out the first text, and nothing of it needs the GUI thread. Read on a worker
// from the start of the process, it is loaded by the time Qt's font database asks for it; the
// database then only lists what is already there. Where the platform does not go through
// fontconfig (it is not loaded into the process) it does nothing. Safe against a font database
// that asks at the same time: fontconfig hands every caller one configuration (a caller that
// comes while the worker reads reads it too, which only costs time).
namespace OVFontConfigurationLoader {

// Reads the configuration on the calling thread.
void load();

// The app's start: load() on a worker, started once per process. Main thread only.
void startLoading();

// Returns once the worker startLoading() started has read the configuration; at once where none
// was started (tests, tools) or it is done. Called before the first use of the font database, so
// that the GUI thread does not read the configuration a second time meanwhile. Main thread only.
void waitUntilLoaded();

}
