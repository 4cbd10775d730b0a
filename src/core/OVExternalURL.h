#pragma once

#include <QString>
#include <QUrl>

// A link leaving the app for the desktop, for callers that have no alert of their own (a page, a
// link list): one the desktop cannot take is said at once in an alert, and one it refuses later
// is said in the same alert by the opener's refusal reporter. Main thread.
namespace OVExternalURL {

// "No application could open" what.
void alertUnopened(const QString &what);
// Opens the URL on the desktop; false, said in the alert, when the desktop cannot take it.
bool open(const QUrl &url);

}
