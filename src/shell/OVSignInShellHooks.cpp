#include "shell/OVSignInShellHooks.h"

#include "appcore/OVOrvantaAppCore.h"
#include "authentication/screens/OVSignInScreenServices.h"
#include "authentication/screens/OVLoginViewController.h"
#include "authentication/screens/OVSignInScreens.h"
#include "platform/foundation/OVMainThread.h"
#include "sync/OVSynchronizationManager.h"
#include "ui/OVUIUtilities.h"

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
    QPointer<QWidget> snackbarWindow(window);
    QObject::connect(OVSynchronizationManager::shared(), &OVSynchronization::snackbarRequested, window,
                     [snackbarWindow](const QString &text) {
                         if (snackbarWindow)
                             OVUIUtilities::showSnackbarOnViewController(snackbarWindow, text);
                     });
}
