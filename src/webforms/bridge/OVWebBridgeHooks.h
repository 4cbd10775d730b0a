#pragma once

#include "platform/foundation/OVSeams.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// What the page bridge needs from the layers above it, installed by the app core: the
// environment variables, the app's URL handler and the address of the server. Unset hooks give
// nothing (no environment, links dropped, no server).
struct OVWebBridgeHooks
{
    // The JSON text of the environment variables at a path (all of them for an empty path).
    std::function<QString(const QString &path)> environmentJSON;
    // Stores a JSON text as a temporary environment value under the path; false when refused.
    std::function<bool(const QString &jsonText, const QString &path)> saveEnvironmentValue;
    // Hands an app link to the app's URL handler.
    std::function<void(const QUrl &url)> openAppURL;
    // Hands a mail, message or telephone link to the system; false when nothing can open it.
    std::function<bool(const QUrl &url)> openExternalURL;
    // The address of the server the user works with (its host may read the environment).
    std::function<QUrl()> serverURL;

    static OVWebBridgeHooks &shared()
    {
        static OVWebBridgeHooks hooks;
        return hooks;
    }
};

// Each member is a seam the app's root must fill (OVAppRoot::emptySeams()).
OV_SEAM_TABLE(OVWebBridgeHooks, OVWebBridgeHooks::shared(), environmentJSON, saveEnvironmentValue, openAppURL, openExternalURL, serverURL);
