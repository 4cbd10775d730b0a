#pragma once

#include "documentation/search/OVIndexOperationDelegate.h"
#include "module/OVModuleIndexer.h"
#include "platform/foundation/OVOperation.h"

#include <QList>
#include <atomic>
#include <memory>

class OVIndexDatabase;
class OVManagedObjectContext;
class OVOperationQueue;

// The run of one module's indexing: a start lets the prepare operation list the items that still
// need indexing (on the indexer's own object-store context) and build their operations, which
// then run one at a time on the indexer's serial queue, followed by a final operation that
// finishes the run. Progress is the share of finished operations unless a subclass knows better.
//
// A memory warning (OVApplicationDidReceiveMemoryWarningNotification) stops the run.
//
// start, stop and reset come from the GUI thread. Operations report on the context's queue; the
// counters are not locked because the queue runs one operation at a time.
class OVQueuedModuleIndexer : public OVModuleIndexer, public OVIndexOperationDelegate
{
    Q_OBJECT
public:
    explicit OVQueuedModuleIndexer(QObject *parent = nullptr);
    ~OVQueuedModuleIndexer() override;

    void startIndexing() override;
    // Cancels every queued operation (a running one ends at its next check), then finishes.
    void stopIndexing() override;

    // The indexer's private-queue child context of the main context, made on first use.
    OVManagedObjectContext *managedObjectContext();
    OVOperationQueue *indexQueue() const { return m_indexQueue.get(); }
    void executeIndexOperations(const QList<OVOperation::Pointer> &operations);
    // Row deletions run on a queue of their own, one at a time, beside the indexing.
    OVOperationQueue *removeIndexQueue() const { return m_removeIndexQueue.get(); }
    void executeRemoveIndexOperation(const OVOperation::Pointer &operation);
    // Blocks until the queue is empty (tools and tests; never from an operation).
    void waitUntilIdle();

    void didStartOperation(OVIndexOperation *operation) override;
    void didFinishOperation(OVIndexOperation *operation) override;
    void didCancelOperation(OVIndexOperation *operation) override;

protected:
    // The operations of one run, built on the context's queue from the items that need indexing.
    // isCancelled tells whether the run was stopped meanwhile.
    virtual QList<OVOperation::Pointer> indexOperations(const std::function<bool()> &isCancelled) = 0;
    virtual void updateProgress();
    virtual void finalizeIndexing();
    // Memory runs short: indexing stops and resumes at the next start.
    virtual void didReceiveMemoryWarning();
    // Saves the context into the main context (on the context's queue).
    void saveContext();
    static std::shared_ptr<OVIndexDatabase> indexDatabase();
    // Marks items not indexed on a fresh child context, saved into the main context.
    static void markInFreshContext(const std::function<void(OVManagedObjectContext *)> &work);

    int initialOperationCount() const { return m_initialOperationCount; }
    int finishedOperationCount() const { return m_finishedOperationCount; }

private:
    void prepareFinished(const QList<OVOperation::Pointer> &operations, bool cancelled);

    std::unique_ptr<OVOperationQueue> m_indexQueue;
    std::unique_ptr<OVOperationQueue> m_removeIndexQueue;
    std::unique_ptr<OVManagedObjectContext> m_context;
    std::atomic<int> m_initialOperationCount{0};
    std::atomic<int> m_finishedOperationCount{0};
    std::atomic<quint64> m_run{0};
};
