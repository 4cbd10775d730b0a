#pragma once

class QObject;

// What the modules' own clean-up at a sign-out leaves of the user goes too: the usage and text
// logs and the signing certificates at once; once the modules have emptied the store (queued
// behind their saves) the rendered pages, the expanded briefing folders and the store's backup,
// which is made again from the emptied store. It lives here, the lowest folder that sees the
// session's notification, the logs, the page cache, the store and the briefings' folders. Main
// thread.
namespace OVSignOutCleanUp {

// Cleans up after every sign-out while context lives.
void observe(QObject *context);

}
