#pragma once

#include <QString>

// Keeps the app's data the user's alone: folders 0700, files 0600. The settings, the store, the
// logs, the secret store's files and every download live in one app home; another account of the
// machine must not read any of it.
//
// restrictToUser() is called at the very start of the process, before anything is written: it
// sets the process's file-creation mask so that whatever the app (or a library it uses: SQLite,
// the log, Qt's settings) creates from then on is the user's alone, and makes and closes the app
// home itself (a folder of 0700 keeps others out of everything below it); with no home it sets the
// mask alone, so that a worker can make the home meanwhile. tightenTree() brings what an
// earlier version left readable to the same modes; it walks the whole home, so the app runs it on
// a worker. Both may be called from any thread; neither follows a symbolic link.
class OVPrivateFiles
{
public:
    // The mask of the process before the call (for tests, which put it back).
    static unsigned restrictToUser(const QString &homePath);
    // Folders below the home become 0700 and files 0600; the number of entries changed.
    static int tightenTree(const QString &homePath);
    // mode without the bits the process's file-creation mask takes away: what a chmod after a
    // rename or an extraction may set, so that nothing is wider than a file the app creates.
    static unsigned withinCreationMask(unsigned mode);
    // Takes from the file at path (not following a link) the bits the mask would have kept off
    // a new file: for a copy, which takes its source's mode (QFile::copy does).
    static bool keepWithinCreationMask(const QString &path);
};
