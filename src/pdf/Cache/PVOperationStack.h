#pragma once

#include "platform/foundation/OVOperationQueue.h"

#include <mutex>

// An operation queue that starts the most recently added operation first. With a width of m the
// waiting operations form m chains in reverse order of arrival (each add makes the operation m
// places back depend on the new one), so the m newest are the next to become ready. Without a
// width limit it behaves as the base queue.
class PVOperationStack : public OVOperationQueue
{
    Q_OBJECT
public:
    explicit PVOperationStack(QObject *parent = nullptr);

    void setLIFODependenciesForOperation(const OVOperation::Pointer &operation);

    bool addOperation(const OVOperation::Pointer &operation) override;
    bool addOperationAtFrontOfQueue(const OVOperation::Pointer &operation);
    std::shared_ptr<OVOperation> addOperationWithBlock(std::function<void()> block) override;
    std::shared_ptr<OVOperation> addOperationAtFrontOfQueueWithBlock(std::function<void()> block);
    // Each operation is linked against the stack as it was before the call.
    void addOperations(const QList<OVOperation::Pointer> &operations, bool waitUntilFinished = false) override;
    void addOperationsAtFrontOfQueue(const QList<OVOperation::Pointer> &operations, bool waitUntilFinished = false);

    // Cancels the operation and lets the operations that waited for it become ready at once.
    void cancelOperation(const OVOperation::Pointer &operation);

private:
    void linkLocked(const OVOperation::Pointer &operation, const QList<OVOperation::Pointer> &queued);

    std::recursive_mutex m_linkMutex;
};
