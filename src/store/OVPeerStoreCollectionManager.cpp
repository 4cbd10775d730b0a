/*
 * Keeps one store collection subscribed and observed and hands its deliveries to an overridable
 * handler. A set-up runs in two stages: setupPeerStoreCollection() queues its completion, and the
 * store manager's completion then calls finishInitialCollectionSetup() or
 * finishCollectionReload(), which register the handles. The store is held by a guarded pointer, so
 * a registration after the store has gone does nothing. The remaining helpers serve subclasses:
 * comparing deliveries, running steps in sequence, watching local entities and reading sync
 * states.
 */
#include "store/OVPeerStoreCollectionManager.h"

#include "platform/foundation/OVMainThread.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVFetchedResultsController.h"
#include "platform/store/OVSortDescriptor.h"

#include <QCoreApplication>
#include <QMetaObject>

OVPeerStoreCollectionManager::OVPeerStoreCollectionManager(OVPeerStore *peerStore, QString collectionName,
                                                           QObject *parent)
    : QObject(parent), m_peerStore(peerStore), m_collectionName(std::move(collectionName))
{
}

OVPeerStoreCollectionManager::~OVPeerStoreCollectionManager()
{
    // A subclass may be its own delegate, and its part is already destroyed here, so the
    // controller must lose the pointer before it is released itself.
    if (m_fetchedResultsController)
        m_fetchedResultsController->setDelegate(nullptr);
}

void OVPeerStoreCollectionManager::setupFetchedResultsController() {}

void OVPeerStoreCollectionManager::setupPeerStoreCollection(CompletionHandler completionHandler)
{
    ++m_setupCount;
    completionLater(std::move(completionHandler))();
}

// The manager is checked twice, when the returned call is made and again when the event loop runs
// the queued part, because it can be released in between. An empty handler is accepted and
// skipped.
std::function<void()> OVPeerStoreCollectionManager::completionLater(CompletionHandler completionHandler)
{
    QPointer<OVPeerStoreCollectionManager> self(this);
    return [self, completionHandler = std::move(completionHandler)] {
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(), [self, completionHandler] { if (self && completionHandler) completionHandler(); }, Qt::QueuedConnection);
    };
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

// The new handle replaces the one held before, so a repeated set-up leaves one subscription. After
// a failure the handle is null, which cancelSubscription() and dropSubscription() accept.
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
    // A new live query delivers its whole result first: nothing is compared with the old one.
    m_liveQueryDiffer = OVPeerStoreDiffer();
    if (!m_peerStore)
        return;
    QPointer<OVPeerStoreCollectionManager> self(this);
    OVError error;
    // The collection name becomes part of the statement text as it is, so it must be a plain name
    // the query language accepts.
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
    // Only the latest delivery is kept. The differ is not fed here; a handler that needs the
    // changes calls readLiveQueryChanges().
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

// Unlike cancelSubscription(), this gives up only this manager's share: whoever copied the pointer
// from subscription() still holds the handle.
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
    // With a count of 2 the order is step 0, step 1, then index 2 reaches the count and done runs.
    // A count of 0 runs done alone. Once the manager is gone the chain ends without done.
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
        // The function holds a share of itself through next, so it stays alive while a step works
        // asynchronously. The check of *next makes a call after the chain was cleared do nothing.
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

bool OVPeerStoreCollectionManager::readLiveQueryChanges(const QList<OVPeerStoreQueryResultItem> &items, LiveQueryChanges *changes)
{
    // The previous rows must be taken before diff(), which moves the differ on to the new
    // delivery. Deleted positions refer to these rows: if A, B, C becomes A, C, position 1 of the
    // previous rows is B. Call this once per delivery, or the second call compares the delivery
    // with itself.
    changes->previous = m_liveQueryDiffer.previousItems();
    const OVPeerStoreQueryItemsDiff diff = m_liveQueryDiffer.diff(items);
    changes->changed = diff.changedIndices();
    changes->deleted = diff.deletedIndices();
    return !changes->changed.isEmpty() || !changes->deleted.isEmpty();
}

QList<QVariantMap> OVPeerStoreCollectionManager::rowsAt(const QList<qint64> &indices, const QList<OVPeerStoreQueryResultItem> &items)
{
    QList<QVariantMap> rows;
    for (qint64 index : indices)
        if (index >= 0 && index < items.size())
            rows.append(items.at(index).value());
    return rows;
}

QStringList OVPeerStoreCollectionManager::removedRowIDs(const QList<qint64> &deleted, const QList<OVPeerStoreQueryResultItem> &previous)
{
    QStringList ids;
    for (qint64 index : deleted) {
        // Positions outside the previous delivery are skipped without a "?", so the list can be
        // shorter than the positions given.
        if (index < 0 || index >= previous.size())
            continue;
        const QVariant id = previous.at(index).value().value(QStringLiteral("_id"));
        ids.append(id.typeId() == QMetaType::QString ? id.toString() : QStringLiteral("?"));
    }
    return ids;
}

std::optional<OVPeerStoreCollectionManager::SyncStateChange> OVPeerStoreCollectionManager::syncStateChange(const QVariantMap &change)
{
    const QVariant oldValue = change.value(QStringLiteral("old"));
    const QVariant newValue = change.value(QStringLiteral("new"));
    bool oldOk = false;
    bool newOk = false;
    const int oldState = oldValue.toInt(&oldOk);
    const int newState = newValue.toInt(&newOk);
    // A missing key gives an invalid QVariant and so no result. Text that reads as a number, such
    // as "2", converts and is accepted.
    if (!oldValue.isValid() || !newValue.isValid() || !oldOk || !newOk)
        return std::nullopt;
    return SyncStateChange{oldState, newState};
}

bool OVPeerStoreCollectionManager::endsSynchronization(const QVariantMap &change)
{
    // Old 2 and new 0 gives true; 2 to 2 and 1 to 0 give false, as does a change with either state
    // missing.
    const std::optional<SyncStateChange> states = syncStateChange(change);
    return states && states->oldState == synchronizingSyncState && states->newState != synchronizingSyncState;
}

void OVPeerStoreCollectionManager::setupFetchedResultsController(OVManagedObjectContext *context, const QString &entityName,
                                                                 const OVSortDescriptor &sort, OVFetchedResultsControllerDelegate *delegate)
{
    if (!context)
        return;
    OVFetchRequest request(entityName);
    request.setSortDescriptors({sort});
    m_fetchedResultsController = std::make_unique<OVFetchedResultsController>(request, context);
    OVError error;
    // The delegate is attached only after a successful fetch, so it hears of later changes and not
    // of the first load.
    if (!m_fetchedResultsController->performFetch(&error)) {
        log("setupFetchedResultsController()", QStringLiteral("Failed to fetch entities: ") + error.description());
        m_fetchedResultsController.reset();
        return;
    }
    m_fetchedResultsController->setDelegate(delegate);
}

QString OVPeerStoreCollectionManager::logTag(const char *function) const
{
    // metaObject() is virtual, so a subclass with its own Q_OBJECT is logged under its own name.
    return QStringLiteral("[%1 %2] ").arg(QLatin1String(metaObject()->className()), QLatin1String(function));
}

void OVPeerStoreCollectionManager::log(const char *function, const QString &text) const
{
    OVLog::info(logTag(function) + text);
}
