#include "shell/OVSignInShellHooks.h"

#include "appcore/OVOrvantaAppCore.h"
#include "authentication/screens/OVSignInScreenServices.h"
#include "authentication/screens/OVSignInScreens.h"
#include "platform/foundation/OVMainThread.h"
#include "sync/OVSynchronizationManager.h"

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
}
