#include "store/screens/OVPeerStoreTransferHooks.h"

#include "core/OVAlertPresenter.h"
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
