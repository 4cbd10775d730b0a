/*
 * Keeps a subscription, a live query, a lost-connection counter and a presence observer for the
 * transfers collection. The first three begin in startObserving(), the last in observePeers(), and
 * stopObserving() ends the observation but leaves the counter's value.
 */
#include "store/OVPeerStoreBriefingTransferManager.h"

#include "platform/foundation/OVNotificationCenter.h"
#include "store/OVPeerStoreManager.h"

OVPeerStoreBriefingTransferManager::OVPeerStoreBriefingTransferManager(OVPeerStore *peerStore, QObject *parent)
    : OVPeerStoreCollectionManager(peerStore, collectionNameConstant(), parent)
{
}

OVPeerStoreBriefingTransferManager::~OVPeerStoreBriefingTransferManager()
{
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

void OVPeerStoreBriefingTransferManager::startObserving()
{
    startSubscription();
    startLiveQuery();
    m_observing = true;
    // The handler uses this without a guard, so both stopObserving() and the destructor remove it.
    OVNotificationCenter::defaultCenter()->addObserver(this, OVPeerStoreManager::peerStoreLostConnectionNotification(),
                                                       [this](const OVNotification &) { ++m_lostConnections; });
}

void OVPeerStoreBriefingTransferManager::observePeers()
{
    OVPeerStore *store = peerStoreStore();
    // Without a store there is no presence to follow, so an earlier handle is let go.
    if (!store) {
        m_presenceObserver.reset();
        return;
    }
    QPointer<OVPeerStoreBriefingTransferManager> self(this);
    // The returned handle is kept as a member so that stopObserving() can cancel the observation.
    m_presenceObserver = store->observePresence(this, [self](const OVPeerStorePresenceGraph &graph) {
        if (self)
            self->m_peers = graph.remotePeers;
    });
}

void OVPeerStoreBriefingTransferManager::stopObserving()
{
    dropSubscription();
    dropLiveQuery();
    if (m_presenceObserver)
        m_presenceObserver->cancel();
    m_presenceObserver.reset();
    // Cleared after the observer is cancelled, so no peers from the ended observation stay listed.
    m_peers.clear();
    m_observing = false;
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}
