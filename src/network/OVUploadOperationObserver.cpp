/*
 * Turns the value changes of upload operations into delegate calls. Each observed operation gets
 * one connection, and operationChanged acts on a change only when the operation's state confirms
 * the key. The upload object's delegate hears of an end before the observer's own delegate, which
 * is then told if nothing is left in the queue.
 */
#include "network/OVUploadOperationObserver.h"

#include "network/OVUploadObject.h"
#include "network/OVUploadObjectDelegate.h"
#include "network/OVUploadOperation.h"
#include "network/OVUploadOperationObserverDelegate.h"
#include "platform/foundation/OVOperationQueue.h"

void OVUploadOperationObserver::addObserverForOperation(const std::shared_ptr<OVUploadOperation> &operation)
{
    if (!operation)
        return;
    // A shared pointer held by the connection would keep the operation alive as long as the
    // connection exists.
    std::weak_ptr<OVUploadOperation> weak = operation;
    connect(operation.get(), &OVOperation::didChangeValue, this,
            [this, weak](const QString &key) { operationChanged(weak, key); }, Qt::DirectConnection);
}

int OVUploadOperationObserver::unfinishedOperationCount() const
{
    return m_queue ? m_queue->unfinishedOperationCount() : 0;
}

void OVUploadOperationObserver::operationChanged(const std::weak_ptr<OVUploadOperation> &weak, const QString &key)
{
    // The lock keeps the operation alive through all the delegate calls below.
    std::shared_ptr<OVUploadOperation> operation = weak.lock();
    if (!operation)
        return;
    const std::shared_ptr<OVUploadObject> object = operation->uploadObject();
    if (key == QLatin1String("isExecuting") && operation->isExecuting()) {
        if (object && object->delegate())
            object->delegate()->uploadDidStart(object.get());
    } else if (key == QLatin1String("isFinished") && operation->isFinished()) {
        // Observing ends before anyone is told, so a delegate that drops the queue is safe.
        disconnect(operation.get(), nullptr, this, nullptr);
        if (object && object->delegate())
            object->delegate()->uploadDidFinsh(object.get(), operation->error());
        if (m_delegate)
            m_delegate->didFinishOperation(operation.get(), operation->error());
        // The delegate is tested again because didFinishOperation may have cleared it.
        if (m_delegate && unfinishedOperationCount() == 0)
            m_delegate->didFinishLastOperation();
    }
}
