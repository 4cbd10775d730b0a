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
// Tests: every URL that would reach the desktop goes to the handler instead (null restores it).
void setOpenHandler(std::function<bool(const QUrl &)> handler);
// Tests: whether a scheme has a desktop handler (null restores the desktop's answer).
void setSchemeHandlerQuery(std::function<bool(const QString &scheme)> query);

}
