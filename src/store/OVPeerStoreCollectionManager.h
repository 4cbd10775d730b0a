#pragma once

#include "platform/peerstore/OVPeerStore.h"
#include "platform/peerstore/OVPeerStoreHandle.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

// What every manager of one shared store collection does in its least form: it is made with the
// store instance, sets its collection up (the completion runs later on the main queue, never
// inside the call), keeps a sync subscription and a live query over the whole collection, and
// lets the store manager cancel (cancel, then release) or drop (release only) either handle.
// Main thread only. The rows the live query delivers are kept as they come; the later work on
// them (applying peers' changes, publishing local ones) belongs to the subclasses.
class OVPeerStoreCollectionManager : public QObject
{
    Q_OBJECT
public:
    using CompletionHandler = std::function<void()>;

    OVPeerStoreCollectionManager(OVPeerStore *peerStore, QString collectionName, QObject *parent = nullptr);
    ~OVPeerStoreCollectionManager() override;

    QString collectionName() const { return m_collectionName; }
    OVPeerStore *peerStoreStore() const { return m_peerStore.data(); }

    virtual void setupFetchedResultsController();
    // Queues the completion on the main queue once the collection is ready for queries.
    virtual void setupPeerStoreCollection(CompletionHandler completionHandler);
    // First set-up: subscription and live query. Reload: the live query alone.
    virtual void finishInitialCollectionSetup();
    virtual void finishCollectionReload();

    // Ends a running receive of a peer's package; only the briefings collection runs one.
    virtual void cancelActiveBriefingWorkflow() {}

    void cancelSubscription();
    void dropSubscription();
    void cancelLiveQuery();
    void dropLiveQuery();

    const std::shared_ptr<OVPeerStoreHandle> &subscription() const { return m_subscription; }
    const std::shared_ptr<OVPeerStoreHandle> &peerStoreLiveQuery() const { return m_liveQuery; }
    const QList<OVPeerStoreQueryResultItem> &lastDelivery() const { return m_lastDelivery; }
    int setupCount() const { return m_setupCount; }
    int liveQueryDeliveries() const { return m_deliveries; }

Q_SIGNALS:
    void liveQueryDelivered(int items);

protected:
    virtual void handleLiveQueryItems(const QList<OVPeerStoreQueryResultItem> &items);
    void startSubscription();
    void startLiveQuery();
    // Runs step(i, next) for i = 0 .. count - 1 on this manager's thread, each once the one before
    // has called next, then done. Nothing more runs once the manager is gone. The first step runs
    // from the event loop when queued, else at once.
    using OneAfterAnotherStep = std::function<void(qsizetype index, std::function<void()> next)>;
    void runOneAfterAnother(qsizetype count, OneAfterAnotherStep step, std::function<void()> done, bool queued);

private:
    QPointer<OVPeerStore> m_peerStore;
    QString m_collectionName;
    std::shared_ptr<OVPeerStoreHandle> m_subscription;
    std::shared_ptr<OVPeerStoreHandle> m_liveQuery;
    QList<OVPeerStoreQueryResultItem> m_lastDelivery;
    int m_setupCount = 0;
    int m_deliveries = 0;
};
