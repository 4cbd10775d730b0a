#include "briefings/OVSignOutCleanUp.h"

#include "briefings/OVModuleBriefing.h"
#include "core/OVPathUtilities.h"
#include "model/OVPersistency.h"
#include "network/OVLogger.h"
#include "network/OVSessionCredentials.h"
#include "pdf/Cache/PVCache.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVNotificationCenter.h"

#include <QDir>

void OVSignOutCleanUp::observe(QObject *context)
{
    OVNotificationCenter::defaultCenter()->addObserver(context, OVSessionCredentials::userDidLogoutNotification(), [](const OVNotification &) {
        // Not sent yet, the usage log would reach the server under the next user's name.
        OVLogger::sharedLogger()->dropUnsentLogs();
        OVLogger::dropDiagnosticLogs();
        // The signing certificates hold the user's private key: the next user's finalisation
        // would sign with it.
        const QString certificates = OVPathUtilities::orvantaCertificatesFolderPath();
        QDir(certificates).removeRecursively();
        QDir().mkpath(certificates);
        OVDispatch::async([] {
            PVCache::sharedCache()->clearCache();
            OVModuleBriefing::removeExtractedFoldersOfNoBriefing();
            OVPersistency::sharedPersistency()->replaceBackupAfterSignOut();
        });
    });
}
