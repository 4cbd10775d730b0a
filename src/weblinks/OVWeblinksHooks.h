#pragma once

#include "platform/foundation/OVSeams.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QtGlobal>
#include <functional>
#include <optional>

class OVSynchronizeModule;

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
    // Titles the Web-Interface tab, and the title it has. Main thread.
    std::function<void(const QString &)> setWebTabTitle;
    std::function<QString()> webTabTitle;
    // The synchronisation run (its state and readiness) and how it is started for modules named by
    // class.
    std::function<OVSynchronizeModule *()> synchronization;
    std::function<void(const QStringList &)> synchronizeModulesByName;
    // Whether a crew device is linked: radio session, TCP or the peer-to-peer store.
    std::function<bool()> isDeviceConnected;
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

// Each member is a seam the app's root must fill (OVAppRoot::emptySeams()).
OV_SEAM_TABLE(OVWeblinksHooks, OVWeblinksHooks::shared(), newContentWebLinks, resetNewContentWebLinks, openURL, setWebTabTitle, webTabTitle, synchronization, synchronizeModulesByName, isDeviceConnected, environmentValueForDictionaryPath, openExternalURL);
