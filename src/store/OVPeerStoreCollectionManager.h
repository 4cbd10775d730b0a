#pragma once

#include "platform/peerstore/OVPeerStore.h"
#include "platform/peerstore/OVPeerStoreDiffer.h"
#include "platform/peerstore/OVPeerStoreHandle.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class OVFetchedResultsController;
class OVFetchedResultsControllerDelegate;
class OVManagedObjectContext;
class OVSortDescriptor;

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

    // The store manager's factory of a manager of the class (made with the store alone).
    using Factory = std::function<std::unique_ptr<OVPeerStoreCollectionManager>(OVPeerStore *peerStore)>;
    template<typename Manager>
    static Factory factoryOf()
    {
        return [](OVPeerStore *peerStore) -> std::unique_ptr<OVPeerStoreCollectionManager> { return std::make_unique<Manager>(peerStore); };
    }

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
    int setupCount() const { return m_setupCount; }
    int liveQueryDeliveries() const { return m_deliveries; }

    // The two states of a synchronisation state change ("old" and "new"); none unless both are
    // there and are numbers.
    struct SyncStateChange
    {
        int oldState = 0;
        int newState = 0;
    };
    static std::optional<SyncStateChange> syncStateChange(const QVariantMap &change);
    // Whether the change ends a synchronisation run: from synchronising to any other state.
    static bool endsSynchronization(const QVariantMap &change);
    static constexpr int synchronizingSyncState = 2;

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
    // A call that queues the completion on this manager's thread (so it never runs inside the
    // caller), and drops it once the manager is gone.
    std::function<void()> completionLater(CompletionHandler completionHandler);

    // What a delivery of the live query changed against the one before it: positions in the new
    // delivery of rows new, changed or moved, positions in the previous one of rows gone.
    struct LiveQueryChanges
    {
        QList<qint64> changed;
        QList<qint64> deleted;
        QList<OVPeerStoreQueryResultItem> previous;
    };
    // Compares the delivery with the one before it since the live query started; false when
    // nothing changed.
    bool readLiveQueryChanges(const QList<OVPeerStoreQueryResultItem> &items, LiveQueryChanges *changes);
    // The rows at the positions (those outside the delivery left out), in the order of the positions.
    static QList<QVariantMap> rowsAt(const QList<qint64> &indices, const QList<OVPeerStoreQueryResultItem> &items);
    // The "_id" texts of the rows gone ("?" for one without a text id), for the log.
    static QStringList removedRowIDs(const QList<qint64> &deleted, const QList<OVPeerStoreQueryResultItem> &previous);

    // Watches every object of the entity in the context, sorted by one key, for the delegate.
    // A failed fetch is logged under this manager's class and leaves no controller.
    void setupFetchedResultsController(OVManagedObjectContext *context, const QString &entityName, const OVSortDescriptor &sort,
                                       OVFetchedResultsControllerDelegate *delegate);
    // "[class function] text" in the log.
    void log(const char *function, const QString &text) const;
    QString logTag(const char *function) const;

private:
    QPointer<OVPeerStore> m_peerStore;
    QString m_collectionName;
    std::shared_ptr<OVPeerStoreHandle> m_subscription;
    std::shared_ptr<OVPeerStoreHandle> m_liveQuery;
    QList<OVPeerStoreQueryResultItem> m_lastDelivery;
    OVPeerStoreDiffer m_liveQueryDiffer;
    std::unique_ptr<OVFetchedResultsController> m_fetchedResultsController;
    int m_setupCount = 0;
    int m_deliveries = 0;
};
