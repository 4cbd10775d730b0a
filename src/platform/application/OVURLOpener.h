#pragma once

#include <QUrl>

#include <functional>

// The one way a link leaves the app for the desktop. It can open http, https and mailto, and a
// scheme the desktop names a default handler for (x-scheme-handler/<scheme>); it never opens a
// file URL, whatever the file is (a .desktop file would run a program). Tests replace the
// opener so nothing reaches the desktop. Main thread only.
namespace OVURLOpener {

bool canOpenURL(const QUrl &url);
// False without opening for a URL it cannot open.
bool openURL(const QUrl &url);
// Hands a document file of the app to the desktop's application for its kind. Only a regular
// file (no link) that nothing would run is handed over: a desktop entry, a program, a library, a
// script, an installer or a file marked executable is refused, whatever its name says.
bool canOpenFile(const QString &path);
// False without opening for a file it cannot open; the open handler of tests gets its file URL.
bool openFile(const QString &path);
// Tests: every URL that would reach the desktop goes to the handler instead (null restores it).
void setOpenHandler(std::function<bool(const QUrl &)> handler);
// Tests: whether a scheme has a desktop handler (null restores the desktop's answer).
void setSchemeHandlerQuery(std::function<bool(const QString &scheme)> query);

}
