/*
 * Connects the store manager to the classes that do its work: it sets the transfer hooks, assigns
 * a maker for each collection manager and for the transfer manager, and registers the target
 * picker. Nothing is created here except the hooks object.
 */
#include "store/screens/OVPeerStoreSeams.h"

#include "platform/foundation/OVMainThread.h"
#include "store/OVPeerStoreManager.h"
#include "store/briefings/OVPeerStoreBriefingManager.h"
#include "store/documents/OVPeerStoreArincDocumentManager.h"
#include "store/documents/OVPeerStoreBriefingDocumentManager.h"
#include "store/forms/OVPeerStoreArincDocumentXMLManager.h"
#include "store/screens/OVPeerStoreBriefingTransferPeersTableViewController.h"
#include "store/screens/OVPeerStoreTransferHooks.h"
#include "store/transfers/OVPeerStoreBriefingTransferManager.h"

#include <memory>

void OVPeerStoreSeams::fill()
{
    OV_ASSERT_MAIN_THREAD();
    // The one instance, for the life of the process.
    static OVPeerStoreTransferHooks hooks;
    // Only the address is passed on, which is why the object is static: a local one would be gone
    // when the function returns.
    OVPeerStoreManager::setHooks(&hooks);
    OVPeerStoreCollectionMakers &makers = OVPeerStoreCollectionMakers::shared();
    makers.makeBriefingManager = OVPeerStoreCollectionManager::factoryOf<OVPeerStoreBriefingManager>();
    makers.makeBriefingDocumentManager = OVPeerStoreCollectionManager::factoryOf<OVPeerStoreBriefingDocumentManager>();
    makers.makeArincDocumentManager = OVPeerStoreCollectionManager::factoryOf<OVPeerStoreArincDocumentManager>();
    makers.makeArincDocumentXMLManager = OVPeerStoreCollectionManager::factoryOf<OVPeerStoreArincDocumentXMLManager>();
    // Written out as a lambda because the result is handed over as the interface
    // OVPeerStoreBriefingTransfers, while the object made is the full transfer manager.
    makers.makeBriefingTransferManager = [](OVPeerStore *peerStore) -> std::unique_ptr<OVPeerStoreBriefingTransfers> {
        return std::make_unique<OVPeerStoreBriefingTransferManager>(peerStore);
    };
    OVPeerStoreBriefingTransferManager::setTargetPickerPresenter(&OVPeerStoreBriefingTransferPeersTableViewController::presentForTransfer);
}
