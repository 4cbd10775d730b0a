#include "store/screens/OVPeerStoreBriefingTransferMenuItems.h"

#include "core/OVAlertPresenter.h"
#include "core/OVLocalized.h"
#include "platform/foundation/OVMainThread.h"
#include "preferences/OVPreferences.h"
#include "store/OVPeerStoreManager.h"
#include "store/screens/OVPeerStoreBriefingTransferPeersTableViewController.h"
#include "store/screens/OVPeerStoreTransferHooks.h"
#include "transfer/devices/screens/OVDeviceConnectionViewController.h"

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

OVMenuItemList OVPeerStoreBriefingTransferMenuItems::briefingPageItems()
{
    OVMenuItemList items = actionMenuItems();
    const OVPreferences *preferences = OVPreferences::sharedInstance();
    if (!preferences->peerStoreEnabled() && (preferences->tcpModeEnabled() || preferences->multiPeerModeEnabled()))
        items.append(OVMenuItem::menuItemWithItemId(OVPeerStoreTransferHooks::connectToOtherDeviceItemId(), OVLocalizedString("Connect to other device")));
    return items;
}

bool OVPeerStoreBriefingTransferMenuItems::performBriefingPageItem(const QString &itemId, QWidget *from)
{
    if (itemId == transferActiveBriefingItemId()) {
        if (!performAction(itemId, from))
            OVAlertPresenter::presentAlert(OVLocalizedString("Transfer active briefing to other device"),
                                           OVLocalizedString("No other device is connected."));
        return true;
    }
    if (itemId != OVPeerStoreTransferHooks::connectToOtherDeviceItemId())
        return false;
    auto *screen = new OVDeviceConnectionViewController;
    if (!screen->showFrom(from))
        delete screen;
    return true;
}
