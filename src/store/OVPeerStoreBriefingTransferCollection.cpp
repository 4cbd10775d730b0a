/*
 * Follows the transfers collection through the base class's subscription and live query, and
 * mirrors the remote peers from the store's presence. startObserving() and observePeers() set up
 * separate parts; stopObserving() ends both.
 */
#include "store/OVPeerStoreBriefingTransferCollection.h"

#include "platform/foundation/OVNotificationCenter.h"
#include "store/OVPeerStoreManager.h"

OVPeerStoreBriefingTransferCollection::OVPeerStoreBriefingTransferCollection(OVPeerStore *peerStore, QObject *parent)
    : OVPeerStoreCollectionManager(peerStore, collectionNameConstant(), parent)
{
}

OVPeerStoreBriefingTransferCollection::~OVPeerStoreBriefingTransferCollection()
{
    // The notification handler captures this bare, so it must be gone before the object is.
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

void OVPeerStoreBriefingTransferCollection::startObserving()
{
    startSubscription();
    startLiveQuery();
    m_observing = true;
    OVNotificationCenter::defaultCenter()->addObserver(this, OVPeerStoreManager::peerStoreLostConnectionNotification(),
                                                       [this](const OVNotification &) { ++m_lostConnections; });
}

void OVPeerStoreBriefingTransferCollection::observePeers()
{
    OVPeerStore *store = peerStoreStore();
    if (!store) {
        m_presenceObserver.reset();
        return;
    }
    // The guarded pointer turns a presence callback that arrives after destruction into a no-op.
    QPointer<OVPeerStoreBriefingTransferCollection> self(this);
    m_presenceObserver = store->observePresence(this, [self](const OVPeerStorePresenceGraph &graph) {
        // Each graph replaces the whole list: after peers A and B, a graph with only B leaves B.
        if (self)
            self->m_peers = graph.remotePeers;
    });
}

void OVPeerStoreBriefingTransferCollection::stopObserving()
{
    dropSubscription();
    dropLiveQuery();
    // The handle is null when observePeers() never ran or found no store.
    if (m_presenceObserver)
        m_presenceObserver->cancel();
    m_presenceObserver.reset();
    m_peers.clear();
    m_observing = false;
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}
