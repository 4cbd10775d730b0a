#pragma once

#include "platform/foundation/OVSeams.h"

#include <QStringList>
#include <QUrl>
#include <QtGlobal>
#include <functional>
#include <optional>

class OVSynchronizeModule;

// What the applications module, its synchronisation and its screen need of the floors above them
// (the stored server status and the synchronisation run, the app's URL handling, the linked
// devices); installed by the app core. Unset hooks answer "none" and do nothing.
struct OVApplicationsHooks
{
    // The stored status's count of new catalogue content; none without a stored status.
    std::function<std::optional<qint64>()> newContentAppStore;
    // Sets that count to 0 and publishes the status ("serverStatusChanged"); nothing without a
    // stored status. Any thread.
    std::function<void()> resetNewContentAppStore;
    // The synchronisation run (its state and readiness) and how it is started for modules named by
    // class.
    std::function<OVSynchronizeModule *()> synchronization;
    std::function<void(const QStringList &)> synchronizeModulesByName;
    // Opens a link as the app opens any URL (its own links in the app, others outside); false when
    // nothing opened it.
    std::function<bool(const QUrl &)> openURL;
    // Whether a crew device is linked: radio session, TCP or the peer-to-peer store.
    std::function<bool()> isDeviceConnected;

    static OVApplicationsHooks &shared()
    {
        static OVApplicationsHooks hooks;
        return hooks;
    }
};

// Each member is a seam the app's root must fill (OVAppRoot::emptySeams()).
OV_SEAM_TABLE(OVApplicationsHooks, OVApplicationsHooks::shared(), newContentAppStore, resetNewContentAppStore, synchronization, synchronizeModulesByName, openURL, isDeviceConnected);
