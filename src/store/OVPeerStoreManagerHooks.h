#pragma once

#include "store/OVPeerStoreCollectionManager.h"

#include <QString>
#include <functional>
#include <memory>

class OVPeerStore;
class OVPeerStoreBriefingTransfers;

// What the store manager asks of the layers above it: the other two device-to-device modes, the
// receiver of store packages and the on-screen messages. The transfer layer installs one at
// start-up; tests install their own. Without hooks these requests are only logged. Main thread.
class OVPeerStoreManagerHooks
{
public:
    virtual ~OVPeerStoreManagerHooks() = default;

    // Starts the radio session (its switch has just been written on).
    virtual void startMultiPeerHandler() = 0;
    // Follows the TCP switch again and, while it is on, restarts broadcasting and the server.
    virtual void startTCPMode() = 0;
    // Makes sure one receiver of store briefing packages exists before any collection delivers.
    virtual void ensureBriefingReceiveObserverRegistered() = 0;
    virtual void showSnackbar(const QString &text, const QString &imageName) = 0;
    // An alert whose action leads to the system's settings.
    virtual void showAlertToSettings(const QString &title, const QString &message) = 0;

    // Makes the manager of the briefings collection, whose full form needs the briefings; without
    // it the collection is kept in its least form.
    std::function<std::unique_ptr<OVPeerStoreCollectionManager>(OVPeerStore *peerStore)> makeBriefingManager;
    // Makes the manager of the ARINC form data collection for the store instance. Unset, that
    // collection is kept by a plain collection manager (subscription and live query only).
    std::function<std::unique_ptr<OVPeerStoreCollectionManager>(OVPeerStore *peerStore)> makeArincDocumentXMLManager;
    // Makes the manager of the briefing documents collection; unset, a plain collection manager.
    std::function<std::unique_ptr<OVPeerStoreCollectionManager>(OVPeerStore *peerStore)> makeBriefingDocumentManager;
    // Makes the manager of the ARINC documents collection; unset, a plain collection manager.
    std::function<std::unique_ptr<OVPeerStoreCollectionManager>(OVPeerStore *peerStore)> makeArincDocumentManager;

    // Makes the manager of the briefing-transfers collection for a new store instance; when
    // empty, the store manager makes the collection's least form.
    std::function<std::unique_ptr<OVPeerStoreBriefingTransfers>(OVPeerStore *peerStore)> makeBriefingTransferManager;
};

// Whether the app may use Bluetooth. The desktop has no such permission, so the default source
// answers Granted; tests set another.
enum class OVBluetoothAuthorization { NotDetermined, Denied, Granted };
