#pragma once

#include "network/OVAsynchronousOperation.h"
#include "network/OVConnectionSession_p.h"
#include "network/OVURLSessionTask.h"
#include "platform/foundation/OVDispatch.h"

#include <QDateTime>
#include <memory>

// The life of a first-generation file operation that runs one task of the shared connection
// session on the main thread: queued on any queue, it moves its start to the main thread, and
// its end drops the task so that none of the task's handlers reaches it afterwards.
// `Operation` has a public cancelled() that records the cancellation and ends the operation.
namespace OVSessionTaskOperation {

// Unregisters and cancels the task, if any, and forgets it.
inline void releaseTask(std::shared_ptr<OVURLSessionTask> &task)
{
    if (!task)
        return;
    OVConnectionSession::shared()->unregisterTask(task->taskIdentifier());
    task->cancel();
    task.reset();
}

// True when start() may go on to the work here and now (its start time stamped); false when the
// start was handed to the main thread, the operation has finished, or it was cancelled (then it
// ended as cancelled).
template <typename Operation>
bool readyToStart(Operation &operation)
{
    if (!OVDispatch::isMainThread()) {
        std::shared_ptr<OVOperation> self = operation.shared_from_this();
        OVDispatch::async([self] { self->start(); });
        return false;
    }
    if (operation.isFinished())
        return false;
    if (operation.isCancelled()) {
        operation.cancelled();
        return false;
    }
    operation.setStartTime(QDateTime::currentDateTimeUtc());
    return true;
}

// The first half of ending: false when the operation has ended already; otherwise stamps the end
// time and releases the task.
inline bool beginEnding(OVAsynchronousOperation &operation, std::shared_ptr<OVURLSessionTask> &task)
{
    if (operation.isFinished())
        return false;
    operation.setEndTime(QDateTime::currentDateTimeUtc());
    releaseTask(task);
    return true;
}

// The second half of ending: an executing operation finishes, one that never ran is marked finished.
inline void completeEnding(OVAsynchronousOperation &operation)
{
    if (operation.isExecuting()) {
        operation.finish();
    } else {
        operation.setFinished(true);
    }
}

// After the operation was marked cancelled: an executing one ends as cancelled on the main thread,
// unless it has been released by then.
template <typename Operation>
void endCancelledOnMainThread(Operation &operation)
{
    std::weak_ptr<Operation> weak = std::static_pointer_cast<Operation>(operation.weak_from_this().lock());
    OVDispatch::async([weak] {
        std::shared_ptr<Operation> self = weak.lock();
        if (self && self->isExecuting())
            self->cancelled();
    });
}

}
