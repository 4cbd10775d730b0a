#include "store/screens/OVPeerStoreTransferHooks.h"

#include "briefings/screens/OVBriefingPageTransferMenu.h"
#include "core/OVAlertPresenter.h"
#include "core/OVLocalized.h"
#include "preferences/OVPreferences.h"
#include "store/screens/OVPeerStoreBriefingTransferMenuItems.h"
#include "transfer/devices/screens/OVDeviceConnectionViewController.h"
#include "platform/foundation/OVMainThread.h"
#include "store/OVPeerStoreManager.h"
#include "store/briefings/OVPeerStoreBriefingManager.h"
#include "store/documents/OVPeerStoreArincDocumentManager.h"
#include "store/documents/OVPeerStoreBriefingDocumentManager.h"
#include "store/forms/OVPeerStoreArincDocumentXMLManager.h"
#include "store/screens/OVPeerStoreBriefingTransferPeersTableViewController.h"
#include "store/transfers/OVPeerStoreBriefingTransferManager.h"
#include "transfer/devices/OVBriefingIOSDeviceCommunication.h"
#include "transfer/devices/OVDeviceConnectionManager.h"
#include "transfer/devices/OVDeviceTransferPresenter.h"
#include "transfer/devices/OVMultiPeerHandler.h"

void OVPeerStoreTransferHooks::install()
{
    OV_ASSERT_MAIN_THREAD();
    static OVPeerStoreTransferHooks hooks;
    hooks.makeBriefingManager = OVPeerStoreCollectionManager::factoryOf<OVPeerStoreBriefingManager>();
    OVPeerStoreArincDocumentXMLManager::installFactory(&hooks);
    OVPeerStoreBriefingDocumentManager::installFactory(&hooks);
    OVPeerStoreArincDocumentManager::installFactory(&hooks);
    hooks.makeBriefingTransferManager = [](OVPeerStore *peerStore) -> std::unique_ptr<OVPeerStoreBriefingTransfers> {
        return std::make_unique<OVPeerStoreBriefingTransferManager>(peerStore);
    };
    OVPeerStoreManager::setHooks(&hooks);
    // Until the home screen has its connection dot, the briefing page's menu leads to the
    // hand-over: the store's transfer when the store runs, else the connection to a device.
    OVBriefingPageTransferMenu::install(
        [] {
            OVMenuItemList items = OVPeerStoreBriefingTransferMenuItems::actionMenuItems();
            const OVPreferences *preferences = OVPreferences::sharedInstance();
            if (!preferences->peerStoreEnabled() && (preferences->tcpModeEnabled() || preferences->multiPeerModeEnabled()))
                items.append(OVMenuItem::menuItemWithItemId(OVPeerStoreTransferHooks::connectToOtherDeviceItemId(), OVLocalizedString("Connect to other device")));
            return items;
        },
        [](const QString &itemId, QWidget *from) {
            if (itemId == OVPeerStoreBriefingTransferMenuItems::transferActiveBriefingItemId()) {
                if (!OVPeerStoreBriefingTransferMenuItems::performAction(itemId, from))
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
        });
    OVPeerStoreBriefingTransferManager::setTargetPickerPresenter([](OVPeerStoreBriefingTransferManager *manager, QWidget *from) {
        auto *picker = new OVPeerStoreBriefingTransferPeersTableViewController;
        picker->setTransferManager(manager);
        if (!picker->showFrom(from))
            delete picker;
    });
}

void OVPeerStoreTransferHooks::startMultiPeerHandler()
{
    OVMultiPeerHandler::shared()->start();
}

void OVPeerStoreTransferHooks::startTCPMode()
{
    OVDeviceConnectionManager::shared()->startTCPMode();
}

void OVPeerStoreTransferHooks::ensureBriefingReceiveObserverRegistered()
{
    OVBriefingIOSDeviceCommunication::ensurePeerStoreBriefingReceiveObserverRegistered();
}

void OVPeerStoreTransferHooks::showSnackbar(const QString &text, const QString &imageName)
{
    OVDeviceTransferPresenter::presentSnackbar(text, imageName);
}

void OVPeerStoreTransferHooks::showAlertToSettings(const QString &title, const QString &message)
{
    OVAlertPresenter::presentAlert(title, message);
}
