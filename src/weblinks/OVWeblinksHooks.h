#pragma once

#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtGlobal>
#include <functional>
#include <optional>

// What the web-links module and its synchronisation need of the floors above them (the stored
// server status, the app's URL handling, the tab shell's title); installed by the app core.
// Unset hooks answer "none" and do nothing.
struct OVWeblinksHooks
{
    // The stored status's count of new web-link content; none without a stored status.
    std::function<std::optional<qint64>()> newContentWebLinks;
    // Sets that count to 0 and publishes the status ("serverStatusChanged" when it changed);
    // nothing without a stored status. Any thread.
    std::function<void()> resetNewContentWebLinks;
    // Opens one of the app's own URLs as the app delegate does ("orvanta://weblinks/..."). Main
    // thread.
    std::function<bool(const QUrl &)> openURL;
    // Titles the Web-Interface tab. Main thread.
    std::function<void(const QString &)> setWebTabTitle;
    // The environment variable at a slash-separated path ("User/Name"); invalid for none.
    std::function<QVariant(const QString &)> environmentValueForDictionaryPath;
    // Opens an address in the desktop's browser; false when nothing opened it.
    std::function<bool(const QUrl &)> openExternalURL;

    static OVWeblinksHooks &shared()
    {
        static OVWeblinksHooks hooks;
        return hooks;
    }
};
