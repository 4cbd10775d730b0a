#pragma once

#include <QString>
#include <QStringList>

// Reading the system's font configuration (its settings files and font caches) and filling Qt's
// font database from it (every installed font listed and registered) are the largest part of
// laying out the first text, and nothing of either needs the GUI thread. A worker does both from
// the start of the process: it reads the configuration at once, and fills the database as soon as
// the GUI application exists (the database asks the platform, which the application object
// makes). The GUI thread builds what lays out no text meanwhile, and waits for the worker before
// its first text. Safe against a font database that asks at the same time: fontconfig hands
// every caller one configuration (a caller that comes while the worker reads reads it too, which
// only costs time), and Qt fills its database once, under its own lock, for whichever thread asks
// first. Where the platform does not go through fontconfig, only the database is filled.
namespace OVFontConfigurationLoader {

// Reads the configuration on the calling thread.
void load();

// The app's start: load() on a worker, started once per process. Main thread only.
void startLoading();

// Says that the GUI application exists, for as long as it lives: the worker fills the font
// database from then on, and is done before the application object goes (the scope is made
// right after the application object and ends before it). Main thread only.
class ApplicationScope
{
public:
    ApplicationScope();
    ~ApplicationScope();
    ApplicationScope(const ApplicationScope &) = delete;
    ApplicationScope &operator=(const ApplicationScope &) = delete;
};

// Returns once the worker startLoading() started has read the configuration; at once where none
// was started (tests, tools) or it has. Called before the first font is looked up or text laid
// out, so that the GUI thread does not read the configuration a second time meanwhile; a text
// laid out while the worker still fills the font database waits for it there, under Qt's lock.
// Main thread only.
void waitUntilLoaded();

// Whether the font database is filled: no worker was started, or it is done. Main thread only.
bool databaseIsFilled();

// Whether a font of that family is installed. Asks the font configuration where Qt uses it (a
// look-up in what was read, which fills nothing: call it after waitUntilLoaded()), Qt's font
// database elsewhere.
bool isFamilyInstalled(const QString &family);

}
