/*
 * Runs a module's indexing on a serial queue. startIndexing queues a prepare operation, which
 * lists the items on the context's queue; its completion block hands the list to prepareFinished,
 * which queues the operations and a final step. Subclasses supply the list through indexOperations
 * and may extend the callbacks. The run number m_run ties a completion block to its run, so that a
 * stopped run cannot queue work later. Removals have a queue of their own and are not cancelled
 * with a run.
 */
#include "documentation/search/OVQueuedModuleIndexer.h"

#include "documentation/search/OVIndexManager.h"
#include "model/OVPersistency.h"
#include "platform/application/OVMemoryWarning.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVBlockOperation.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVOperationQueue.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"

#include <QEventLoop>
#include <mutex>

namespace {
// Lists the run's operations on the indexer's context queue.
class OVQueuedIndexerPrepareOperation : public OVOperation
{
public:
    // The context is held as a plain pointer and must outlive the operation; the indexer's
    // destructor waits for the queue for this reason among others.
    OVQueuedIndexerPrepareOperation(OVManagedObjectContext *context,
                                    std::function<QList<OVOperation::Pointer>(const std::function<bool()> &)> listing)
        : m_context(context), m_listing(std::move(listing))
    {
    }
    void main() override
    {
        m_context->performBlockAndWait([this] {
            // Each run reads the items afresh: marks may have changed elsewhere since the last run
            // (a reset, an edited eForm), and objects kept from then would be stale.
            if (!m_context->hasChanges())
                m_context->reset();
            // The listing gets the cancel test as a function, so that a stop can end a long
            // listing between two items.
            m_operations = m_listing([this] { return isCancelled(); });
        });
    }
    // Complete only once main has returned; startIndexing reads it in the completion block.
    QList<OVOperation::Pointer> operations() const { return m_operations; }

private:
    OVManagedObjectContext *m_context;
    std::function<QList<OVOperation::Pointer>(const std::function<bool()> &)> m_listing;
    QList<OVOperation::Pointer> m_operations;
};
} // namespace

OVQueuedModuleIndexer::OVQueuedModuleIndexer(QObject *parent)
    : OVModuleIndexer(parent), m_indexQueue(std::make_unique<OVOperationQueue>()),
      m_removeIndexQueue(std::make_unique<OVOperationQueue>())
{
    // One operation at a time, so the items of a run are worked through one after another.
    m_indexQueue->setMaxConcurrentOperationCount(1);
    m_indexQueue->setName(QStringLiteral("IndexQueue"));
    m_removeIndexQueue->setMaxConcurrentOperationCount(1);
    m_removeIndexQueue->setName(QStringLiteral("RemoveIndexQueue"));
    OVNotificationCenter::defaultCenter()->addObserver(
        this, QString::fromLatin1(OVApplicationDidReceiveMemoryWarningNotification),
        [this](const OVNotification &) { didReceiveMemoryWarning(); });
}

OVQueuedModuleIndexer::~OVQueuedModuleIndexer()
{
    // Queued operations call back into this object, so both queues must be drained before it goes.
    // Indexing is cancelled, since a later run can repeat it; removals already asked for are
    // carried out.
    m_indexQueue->cancelAllOperations();
    m_indexQueue->waitUntilAllOperationsAreFinished();
    m_removeIndexQueue->waitUntilAllOperationsAreFinished();
}

OVManagedObjectContext *OVQueuedModuleIndexer::managedObjectContext()
{
    // Made on first use, and the lock keeps two threads from making two contexts. The static mutex
    // is shared by all indexers, but is held only for this short step.
    static std::mutex creation;
    std::lock_guard<std::mutex> lock(creation);
    if (!m_context)
        m_context = OVPersistency::sharedPersistency()->createChildManagedObjectContext();
    return m_context.get();
}

std::shared_ptr<OVIndexDatabase> OVQueuedModuleIndexer::indexDatabase()
{
    return OVIndexManager::sharedIndexManager()->indexDatabase();
}

void OVQueuedModuleIndexer::executeIndexOperations(const QList<OVOperation::Pointer> &operations)
{
    for (const OVOperation::Pointer &operation : operations)
        m_indexQueue->addOperation(operation);
}

void OVQueuedModuleIndexer::executeRemoveIndexOperation(const OVOperation::Pointer &operation)
{
    if (operation)
        m_removeIndexQueue->addOperation(operation);
}

void OVQueuedModuleIndexer::waitUntilIdle()
{
    // An operation's last step saves into the main context, which only the main thread serves: a
    // wait there keeps the main thread's loop turning, or the two would wait for each other.
    if (OVDispatch::isMainThread()) {
        const auto idle = [this] { return m_indexQueue->operationCount() == 0 && m_removeIndexQueue->operationCount() == 0; };
        QEventLoop loop;
        // Connected before the first idle test: if the last operation ends between that test and
        // exec, its signal is queued for this thread and still ends the loop.
        for (OVOperationQueue *queue : {m_indexQueue.get(), m_removeIndexQueue.get()})
            QObject::connect(queue, &OVOperationQueue::operationCountChanged, &loop, [&] {
                if (idle())
                    loop.quit();
            });
        if (!idle())
            loop.exec();
        return;
    }
    m_indexQueue->waitUntilAllOperationsAreFinished();
    m_removeIndexQueue->waitUntilAllOperationsAreFinished();
}

void OVQueuedModuleIndexer::didReceiveMemoryWarning()
{
    stopIndexing();
}

void OVQueuedModuleIndexer::startIndexing()
{
    if (indexState() == Indexing)
        return;
    setIndexState(Indexing);
    setIndexProgress(0.0);
    // A stop raises the number too. If run 1 is stopped, m_run becomes 2, and run 1's completion
    // block finds 1 != 2 and queues nothing, even when a new start has made it 3.
    const quint64 run = ++m_run;
    OVManagedObjectContext *context = managedObjectContext();
    auto prepare = std::make_shared<OVQueuedIndexerPrepareOperation>(
        context, [this](const std::function<bool()> &isCancelled) { return indexOperations(isCancelled); });
    // The operation owns its completion block, so a shared pointer in there would keep the
    // operation alive for good.
    std::weak_ptr<OVQueuedIndexerPrepareOperation> weakPrepare = prepare;
    prepare->setCompletionBlock([this, weakPrepare, run] {
        const auto done = weakPrepare.lock();
        if (done)
            prepareFinished(done->operations(), done->isCancelled() || run != m_run);
    });
    executeIndexOperations({prepare});
}

void OVQueuedModuleIndexer::prepareFinished(const QList<OVOperation::Pointer> &operations, bool cancelled)
{
    // A run stopped while it was listing queues nothing: the indexer already reports it finished.
    if (cancelled)
        return;
    // Both counts are set before anything is queued, so that the first finished operation is
    // counted against this run. The final step is left out: 6 operations give a count of 6, though
    // 7 are queued.
    m_initialOperationCount = int(operations.size());
    m_finishedOperationCount = 0;
    updateProgress();
    // With nothing to do, no operation would ever report the end, so the run is finalized
    // directly.
    if (operations.isEmpty()) {
        finalizeIndexing();
        return;
    }
    // Ends runs whose operations do not report to the delegate. Where they do, didFinishOperation
    // may have finalized already, so finalizeIndexing and its overrides must bear being called
    // twice.
    auto final = OVBlockOperation::blockOperationWithBlock([this] { finalizeIndexing(); });
    for (const OVOperation::Pointer &operation : operations)
        final->addDependency(operation);
    QList<OVOperation::Pointer> all = operations;
    all.append(final);
    executeIndexOperations(all);
}

void OVQueuedModuleIndexer::stopIndexing()
{
    // Raised before the cancellation, so that a listing that ends at this moment already counts as
    // outdated.
    ++m_run;
    m_indexQueue->cancelAllOperations();
    // The run is reported as finished without waiting for the queue; an operation may still be
    // winding down, and waitUntilIdle is there for callers who need it gone.
    finalizeIndexing();
}

void OVQueuedModuleIndexer::updateProgress()
{
    // The test avoids a division by zero in an empty run. Otherwise 3 of 12 operations give 0.25.
    if (m_initialOperationCount > 0)
        setIndexProgress(double(m_finishedOperationCount) / m_initialOperationCount);
}

void OVQueuedModuleIndexer::finalizeIndexing()
{
    // Progress is set first, so that whoever hears of the finished state finds it at 1.0.
    setIndexProgress(1.0);
    setIndexState(Finished);
}

void OVQueuedModuleIndexer::saveContext()
{
    // Without a context nothing was ever listed or marked, so there is nothing to save.
    if (!m_context)
        return;
    OVManagedObjectContext *context = m_context.get();
    context->performBlockAndWait([context] {
        OVError error;
        if (context->hasChanges() && !OVPersistency::sharedPersistency()->saveChildContext(context, &error))
            OVLog::error(QStringLiteral("The index marks could not be saved: %1").arg(error.description()));
    });
}

void OVQueuedModuleIndexer::markInFreshContext(const std::function<void(OVManagedObjectContext *)> &work)
{
    // A separate context keeps the bulk change apart from unsaved marks of a run in m_context. It
    // lives only for this call, so work must not keep objects from it.
    std::unique_ptr<OVManagedObjectContext> context = OVPersistency::sharedPersistency()->createChildManagedObjectContext();
    OVManagedObjectContext *raw = context.get();
    raw->performBlockAndWait([raw, &work] {
        work(raw);
        OVError error;
        if (raw->hasChanges() && !OVPersistency::sharedPersistency()->saveChildContext(raw, &error))
            OVLog::error(QStringLiteral("The index marks could not be reset: %1").arg(error.description()));
    });
}

void OVQueuedModuleIndexer::didStartOperation(OVIndexOperation *) {}

// Overrides must call this, or the operation is not counted and the progress stands still.
void OVQueuedModuleIndexer::didFinishOperation(OVIndexOperation *)
{
    ++m_finishedOperationCount;
    updateProgress();
    if (m_finishedOperationCount >= m_initialOperationCount)
        finalizeIndexing();
}

void OVQueuedModuleIndexer::didCancelOperation(OVIndexOperation *) {}
