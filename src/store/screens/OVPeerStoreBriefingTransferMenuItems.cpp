#include "store/screens/OVPeerStoreBriefingTransferMenuItems.h"

#include "core/OVLocalized.h"
#include "platform/foundation/OVMainThread.h"
#include "preferences/OVPreferences.h"
#include "store/OVPeerStoreManager.h"
#include "store/screens/OVPeerStoreBriefingTransferPeersTableViewController.h"

OVMenuItemList OVPeerStoreBriefingTransferMenuItems::actionMenuItems()
{
    if (!OVPreferences::sharedInstance()->peerStoreEnabled())
        return {};
    return {OVMenuItem::menuItemWithItemId(transferActiveBriefingItemId(), OVLocalizedString("Transfer active briefing to other device"))};
}

OVPeerStoreBriefingTransferPeersTableViewController *OVPeerStoreBriefingTransferMenuItems::performAction(const QString &itemId, QWidget *from)
{
    OV_ASSERT_MAIN_THREAD();
    if (itemId != transferActiveBriefingItemId() || !OVPreferences::sharedInstance()->peerStoreEnabled()
        || !OVPeerStoreManager::shared()->peerStoreIsConnected())
        return nullptr;
    auto *picker = new OVPeerStoreBriefingTransferPeersTableViewController;
    if (!picker->showFrom(from)) {
        delete picker;
        return nullptr;
    }
    return picker;
}
