#pragma once

#include "store/OVPeerStoreBriefingTransfers.h"
#include "store/OVPeerStoreCollectionManager.h"

// The least form of the briefing-transfers collection, for a store manager without hooks: it
// follows the collection (subscription and live query) and the remote peers, and reacts to no row.
// The transfer layer installs the full manager in its place. Main thread only.
class OVPeerStoreBriefingTransferCollection : public OVPeerStoreCollectionManager, public OVPeerStoreBriefingTransfers
{
    Q_OBJECT
public:
    explicit OVPeerStoreBriefingTransferCollection(OVPeerStore *peerStore, QObject *parent = nullptr);
    ~OVPeerStoreBriefingTransferCollection() override;

    // Subscription and live query over the collection (replacing earlier handles) and the
    // lost-connection notification.
    void startObserving() override;
    void stopObserving() override;
    void observePeers() override;
    bool isObserving() const override { return m_observing; }

    const QList<OVPeerStorePeer> &peerStorePeers() const { return m_peers; }

private:
    std::shared_ptr<OVPeerStoreHandle> m_presenceObserver;
    QList<OVPeerStorePeer> m_peers;
    bool m_observing = false;
    int m_lostConnections = 0;
};
