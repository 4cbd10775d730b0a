/*
 * Turns the base queue into a stack by means of dependencies: an added operation becomes a
 * prerequisite of one that is already waiting. Linking and adding happen under m_linkMutex with
 * the queue suspended, so the list of operations does not start moving between being read and
 * being linked; the former suspended state is then restored. Operations that are already running
 * are left alone.
 */
#include "pdf/Cache/PVOperationStack.h"

#include "platform/foundation/OVBlockOperation.h"

#include <climits>

PVOperationStack::PVOperationStack(QObject *parent) : OVOperationQueue(parent) {}

// With width 2 and A, B waiting, adding C finds n = 2 and makes A (index 0) depend on C; adding D
// finds n = 3 and makes B (index 1) depend on D. Fewer queued operations than the width need no
// link, and a width below 1 counts as unlimited.
void PVOperationStack::linkLocked(const OVOperation::Pointer &operation, const QList<OVOperation::Pointer> &queued)
{
    int width = maxConcurrentOperationCount();
    if (width < 1)
        width = INT_MAX;
    const qsizetype n = queued.size();
    if (n < width)
        return;
    const OVOperation::Pointer &target = queued.at(n - width);
    if (target && target != operation && !target->isExecuting() && !target->isFinished())
        target->addDependency(operation);
}

// Links without adding: the waiting operation now depends on this one, so the caller must see to
// it that this one gets queued and finishes.
void PVOperationStack::setLIFODependenciesForOperation(const OVOperation::Pointer &operation)
{
    std::lock_guard lock(m_linkMutex);
    const bool wasSuspended = isSuspended();
    setSuspended(true);
    linkLocked(operation, operations());
    setSuspended(wasSuspended);
}

bool PVOperationStack::addOperation(const OVOperation::Pointer &operation)
{
    if (!operation)
        return OVOperationQueue::addOperation(operation);
    std::lock_guard lock(m_linkMutex);
    const bool wasSuspended = isSuspended();
    setSuspended(true);
    linkLocked(operation, operations());
    const bool added = OVOperationQueue::addOperation(operation);
    setSuspended(wasSuspended);
    return added;
}

bool PVOperationStack::addOperationAtFrontOfQueue(const OVOperation::Pointer &operation)
{
    // An ordinary add already puts the operation ahead of the waiting ones.
    return addOperation(operation);
}

std::shared_ptr<OVOperation> PVOperationStack::addOperationWithBlock(std::function<void()> block)
{
    std::shared_ptr<OVOperation> operation = OVBlockOperation::blockOperationWithBlock(std::move(block));
    addOperation(operation);
    return operation;
}

std::shared_ptr<OVOperation> PVOperationStack::addOperationAtFrontOfQueueWithBlock(std::function<void()> block)
{
    return addOperationWithBlock(std::move(block));
}

void PVOperationStack::addOperations(const QList<OVOperation::Pointer> &list, bool waitUntilFinished)
{
    {
        std::lock_guard lock(m_linkMutex);
        const bool wasSuspended = isSuspended();
        setSuspended(true);
        // One snapshot serves the whole batch: with width 1, A waiting and B, C added, A depends
        // on both while B and C get no link to each other.
        const QList<OVOperation::Pointer> before = operations();
        for (const auto &operation : list)
            if (operation)
                linkLocked(operation, before);
        for (const auto &operation : list)
            OVOperationQueue::addOperation(operation);
        setSuspended(wasSuspended);
    }
    // Waiting happens after the mutex is released, so other threads, and the operations
    // themselves, can go on using the stack.
    if (waitUntilFinished)
        for (const auto &operation : list)
            if (operation)
                operation->waitUntilFinished();
}

void PVOperationStack::addOperationsAtFrontOfQueue(const QList<OVOperation::Pointer> &list, bool waitUntilFinished)
{
    addOperations(list, waitUntilFinished);
}

void PVOperationStack::cancelOperation(const OVOperation::Pointer &operation)
{
    if (!operation)
        return;
    {
        std::lock_guard lock(m_linkMutex);
        const bool wasSuspended = isSuspended();
        setSuspended(true);
        // The links go before the cancel so that nobody waits for the cancelled operation to
        // finish. If B waits for C and C for D, cancelling C frees B at once, and B no longer
        // waits for D either.
        for (const auto &queued : operations())
            if (queued && queued->dependencies().contains(operation))
                queued->removeDependency(operation);
        setSuspended(wasSuspended);
    }
    operation->cancel();
}
