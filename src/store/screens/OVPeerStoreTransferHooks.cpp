/*
 * Forwards each request of the store manager to the shared object or static function that carries
 * it out: the radio session, the TCP connection, the receiver of store packages, the snackbar and
 * the alert. The class adds no state, no checks and no thread change of its own, so a caller has
 * to meet whatever the called function demands.
 */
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

// The title and the message are passed on as they come; no settings action is added at this point.
void OVPeerStoreTransferHooks::showAlertToSettings(const QString &title, const QString &message)
{
    OVAlertPresenter::presentAlert(title, message);
}
