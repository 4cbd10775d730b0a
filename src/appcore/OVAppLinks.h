#pragma once

#include <QUrl>

// The app's ways to open a link it was handed, for the floors below that cannot reach them: the
// app delegate (its own schemes first, then the desktop) and the app's URL handler (its own
// schemes only). Each is false when the way is not there yet or refused the link. Main thread.
namespace OVAppLinks {

bool openThroughDelegate(const QUrl &url);
// Through the delegate, or straight on the desktop before there is one.
bool openThroughDelegateOrDesktop(const QUrl &url);
bool openThroughHandler(const QUrl &url);

}
