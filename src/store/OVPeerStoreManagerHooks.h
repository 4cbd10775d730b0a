#pragma once

#include "platform/foundation/OVSeams.h"
#include "store/OVPeerStoreCollectionManager.h"

#include <QString>
#include <functional>
#include <memory>

class OVPeerStore;
class OVPeerStoreBriefingTransfers;

// What the store manager asks of the layers above it: the other two device-to-device modes, the
// receiver of store packages and the on-screen messages. The app's root installs one; tests
// install their own. Without hooks these requests are only logged. Main thread.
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
};

// The makers of the store's full collection managers, each made for a new store instance, filled
// by the app's root (each a seam of the registry). A collection whose maker is unset is kept in
// its least form: a plain collection manager (subscription and live query only), or the
// briefing transfers' least form. Main thread.
struct OVPeerStoreCollectionMakers
{
    using Maker = std::function<std::unique_ptr<OVPeerStoreCollectionManager>(OVPeerStore *peerStore)>;
    // The briefings collection, whose full form needs the briefings.
    Maker makeBriefingManager;
    Maker makeBriefingDocumentManager;
    Maker makeArincDocumentManager;
    // The ARINC form data collection.
    Maker makeArincDocumentXMLManager;
    std::function<std::unique_ptr<OVPeerStoreBriefingTransfers>(OVPeerStore *peerStore)> makeBriefingTransferManager;

    static OVPeerStoreCollectionMakers &shared()
    {
        static OVPeerStoreCollectionMakers makers;
        return makers;
    }
};

OV_SEAM_TABLE(OVPeerStoreCollectionMakers, OVPeerStoreCollectionMakers::shared(), makeBriefingManager, makeBriefingDocumentManager,
              makeArincDocumentManager, makeArincDocumentXMLManager, makeBriefingTransferManager);

// Whether the app may use Bluetooth. The desktop has no such permission, so the default source
// answers Granted; tests set another.
enum class OVBluetoothAuthorization { NotDetermined, Denied, Granted };
