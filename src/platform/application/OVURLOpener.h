#pragma once

#include <QUrl>

#include <functional>

// The one way a link leaves the app for the desktop. It can open http, https and mailto, and a
// scheme the desktop names a default handler for (x-scheme-handler/<scheme>); it never opens a
// file URL, whatever the file is (a .desktop file would run a program). Tests replace the
// opener so nothing reaches the desktop. Main thread only.
//
// A link or file handed over goes to the desktop's opener (xdg-open), whose answer is awaited
// without blocking: when it says no program took the link or file, the refusal reporter hears of
// it, so that the user learns why nothing opened. An opener still running after a while has found
// a program (some wait until that program ends) and counts as opened.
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
// Hears, on the main thread, each link or file the desktop refused after openURL or openFile had
// handed it over; what names it for the user (the link as text, the file's name). Installed by the
// app's start-up; null drops refusals into the log only.
void setRefusalReporter(std::function<void(const QString &what)> reporter);
// Tests: the program given the link or file as its one argument (empty restores "xdg-open"), and
// how long its answer is awaited before it counts as opened.
void setDesktopOpener(const QString &program, int answerMilliseconds = 10000);

}
