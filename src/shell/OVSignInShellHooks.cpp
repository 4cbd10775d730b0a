#include "shell/OVSignInShellHooks.h"

#include "appcore/OVAppURLHandler.h"
#include "appcore/OVOrvantaAppCore.h"
#include "briefings/OVModuleBriefing.h"
#include "core/OVPathUtilities.h"
#include "model/OVPersistency.h"
#include "network/OVLogger.h"
#include "network/OVSessionCredentials.h"
#include "pdf/Cache/PVCache.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "authentication/screens/OVSignInScreenServices.h"
#include "authentication/screens/OVLoginViewController.h"
#include "authentication/screens/OVSignInScreens.h"
#include "authentication/screens/OVUserInfoViewController.h"
#include "platform/foundation/OVMainThread.h"
#include "sync/OVSynchronizationManager.h"
#include "ui/OVUIUtilities.h"

#include <QDir>
#include <QPointer>

void OVSignInShellHooks::install(QWidget *window)
{
    OV_ASSERT_MAIN_THREAD();
    OVSignInScreens::install(window);
    OVSignInScreenServices *services = OVSignInScreenServices::shared();
    services->canSynchronize = [] { return OVSynchronizationManager::shared()->canSynchronize(); };
    services->moduleDataWarningBeforeSignOut = [] { return OVOrvantaAppCore::shared()->moduleDataWarningBeforeSignOut(); };
    // Owned by the screens' services: the forwarding ends when either side goes.
    QObject::connect(OVSynchronizationManager::shared(), &OVSynchronizationManager::syncStateChanged, services,
                     &OVSignInScreenServices::syncStateChanged, Qt::UniqueConnection);
    // A run that ended as an authentication failure (905, 906, 908, a token refused after its
    // renewal) asks for the login screen, for the same user with the password to type again;
    // the run's end is told in the snackbar. The window owns the connections, so they go with it.
    QObject::connect(OVSynchronizationManager::shared(), &OVSynchronization::loginScreenRequested, window, [] {
        OVLoginViewController::displayLoginForRefusedCredentials(OVSynchronizationManager::shared()->error(), {});
    });
    // Sign-out clean-up: what the modules' own clean-up leaves of the user goes too: the usage
    // logs and the signing certificates at once; once the modules have emptied the store (queued
    // behind their saves) the rendered pages, the expanded briefing folders and the store's
    // backup, which is made again from the emptied store.
    OVNotificationCenter::defaultCenter()->addObserver(window, OVSessionCredentials::userDidLogoutNotification(), [](const OVNotification &) {
        // Not sent yet, the usage log would reach the server under the next user's name.
        OVLogger::sharedLogger()->dropUnsentLogs();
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
    // A configuration link that moves a signed-in session signs out as the Logout does.
    OVAppURLHandler::setSignOut([](std::function<void(bool)> done) { OVUserInfoViewController::signOut(std::move(done)); });
    QPointer<QWidget> snackbarWindow(window);
    QObject::connect(OVSynchronizationManager::shared(), &OVSynchronization::snackbarRequested, window,
                     [snackbarWindow](const QString &text) {
                         if (snackbarWindow)
                             OVUIUtilities::showSnackbarOnViewController(snackbarWindow, text);
                     });
}
