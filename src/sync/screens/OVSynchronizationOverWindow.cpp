#include "sync/screens/OVSynchronizationOverWindow.h"

#include "authentication/screens/OVLoginViewController.h"
#include "authentication/screens/OVSignInScreenServices.h"
#include "sync/OVSynchronization.h"
#include "sync/OVSynchronizationManager.h"
#include "ui/OVUIUtilities.h"

#include <QPointer>
#include <QWidget>

namespace OVSynchronizationOverWindow {

void attach(QWidget *window)
{
    // Owned by the screens' services: the forwarding ends when either side goes.
    OVSignInScreenServices *services = OVSignInScreenServices::shared();
    QObject::connect(OVSynchronizationManager::shared(), &OVSynchronizationManager::syncStateChanged, services,
                     &OVSignInScreenServices::syncStateChanged, Qt::UniqueConnection);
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

}
