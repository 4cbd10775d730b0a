#include "sync/screens/OVSynchronizePanelServices.h"

#include "network/OVSSID.h"
#include "platform/foundation/OVSharedInstance.h"
#include "platform/foundation/OVSeams.h"

OVSynchronizePanelServices &OVSynchronizePanelServices::shared()
{
    static OVSynchronizePanelServices services = [] {
        OVSynchronizePanelServices fresh;
        fresh.currentSSID = [] { return OVSSID::fetchSSIDInfo(); };
        return fresh;
    }();
    // Operations a test installed go with the shared instances.
    static const int resetToken = OVSharedInstances::addResetHook(&OVSynchronizePanelServices::reset);
    Q_UNUSED(resetToken);
    return services;
}

void OVSynchronizePanelServices::reset()
{
    OVSynchronizePanelServices &services = shared();
    services = OVSynchronizePanelServices();
    services.currentSSID = [] { return OVSSID::fetchSSIDInfo(); };
}

// Each member is a seam the app's root must fill (OVAppRoot::emptySeams()).
OV_SEAM_TABLE(OVSynchronizePanelServices, OVSynchronizePanelServices::shared(), synchronizeModuleNameOfModule, webInterfaceTabTitle, switchToWebInterfaceTab, clearHomeTabBadge, currentSSID);
