#pragma once

#include "store/OVPeerStoreCollectionManager.h"

// The collection through which one device hands a briefing to another. Made by the store manager
// with its instance, which then calls startObserving() and observePeers(); stopObserving() ends
// both before the manager is released. Keeps the remote peers it sees. Main thread only.
class OVPeerStoreBriefingTransferManager : public OVPeerStoreCollectionManager
{
    Q_OBJECT
public:
    static QString collectionNameConstant() { return QStringLiteral("OrvantaBriefingTransfers"); }
    explicit OVPeerStoreBriefingTransferManager(OVPeerStore *peerStore, QObject *parent = nullptr);
    ~OVPeerStoreBriefingTransferManager() override;

    // Subscription and live query over the collection (replacing earlier handles) and the
    // lost-connection notification.
    void startObserving();
    void stopObserving();
    void observePeers();

    const QList<OVPeerStorePeer> &peerStorePeers() const { return m_peers; }
    bool isObserving() const { return m_observing; }
    int lostConnectionCount() const { return m_lostConnections; }

private:
    std::shared_ptr<OVPeerStoreHandle> m_presenceObserver;
    QList<OVPeerStorePeer> m_peers;
    bool m_observing = false;
    int m_lostConnections = 0;
};
