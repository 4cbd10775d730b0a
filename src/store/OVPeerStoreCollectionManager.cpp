#include "store/OVPeerStoreCollectionManager.h"

#include "platform/foundation/OVMainThread.h"
#include "platform/logging/OVLog.h"

#include <QCoreApplication>
#include <QMetaObject>

OVPeerStoreCollectionManager::OVPeerStoreCollectionManager(OVPeerStore *peerStore, QString collectionName,
                                                           QObject *parent)
    : QObject(parent), m_peerStore(peerStore), m_collectionName(std::move(collectionName))
{
}

OVPeerStoreCollectionManager::~OVPeerStoreCollectionManager() = default;

void OVPeerStoreCollectionManager::setupFetchedResultsController() {}

void OVPeerStoreCollectionManager::setupPeerStoreCollection(CompletionHandler completionHandler)
{
    ++m_setupCount;
    QPointer<OVPeerStoreCollectionManager> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, completionHandler = std::move(completionHandler)] {
            if (self && completionHandler)
                completionHandler();
        },
        Qt::QueuedConnection);
}

void OVPeerStoreCollectionManager::finishInitialCollectionSetup()
{
    startSubscription();
    startLiveQuery();
}

void OVPeerStoreCollectionManager::finishCollectionReload()
{
    startLiveQuery();
}

void OVPeerStoreCollectionManager::startSubscription()
{
    if (!m_peerStore)
        return;
    OVError error;
    m_subscription = m_peerStore->registerSubscription(QStringLiteral("SELECT * FROM %1").arg(m_collectionName), {}, &error);
    if (!m_subscription)
        OVLog::info(QStringLiteral("Subscription of %1 failed: %2").arg(m_collectionName, error.description()));
}

void OVPeerStoreCollectionManager::startLiveQuery()
{
    if (!m_peerStore)
        return;
    QPointer<OVPeerStoreCollectionManager> self(this);
    OVError error;
    m_liveQuery = m_peerStore->registerObserver(QStringLiteral("SELECT * FROM %1").arg(m_collectionName), {}, this,
                                                [self](const QList<OVPeerStoreQueryResultItem> &items) {
                                                    if (self)
                                                        self->handleLiveQueryItems(items);
                                                },
                                                &error);
    if (!m_liveQuery)
        OVLog::info(QStringLiteral("Live query of %1 failed: %2").arg(m_collectionName, error.description()));
}

void OVPeerStoreCollectionManager::handleLiveQueryItems(const QList<OVPeerStoreQueryResultItem> &items)
{
    m_lastDelivery = items;
    ++m_deliveries;
    Q_EMIT liveQueryDelivered(int(items.size()));
}

void OVPeerStoreCollectionManager::cancelSubscription()
{
    if (m_subscription)
        m_subscription->cancel();
    m_subscription.reset();
}

void OVPeerStoreCollectionManager::dropSubscription()
{
    m_subscription.reset();
}

void OVPeerStoreCollectionManager::cancelLiveQuery()
{
    if (m_liveQuery)
        m_liveQuery->cancel();
    m_liveQuery.reset();
}

void OVPeerStoreCollectionManager::dropLiveQuery()
{
    m_liveQuery.reset();
}

void OVPeerStoreCollectionManager::runOneAfterAnother(qsizetype count, OneAfterAnotherStep step, std::function<void()> done,
                                                      bool queued)
{
    QPointer<OVPeerStoreCollectionManager> self(this);
    auto next = std::make_shared<std::function<void(qsizetype)>>();
    *next = [self, count, step = std::move(step), done = std::move(done), next](qsizetype index) {
        if (!self || index >= count) {
            if (self && done)
                done();
            // Ends the cycle of the shared function, once it has returned.
            QMetaObject::invokeMethod(qApp, [next] { *next = nullptr; }, Qt::QueuedConnection);
            return;
        }
        step(index, [next, index] {
            if (*next)
                (*next)(index + 1);
        });
    };
    if (queued)
        QMetaObject::invokeMethod(this, [next] { if (*next) (*next)(0); }, Qt::QueuedConnection);
    else
        (*next)(0);
}
