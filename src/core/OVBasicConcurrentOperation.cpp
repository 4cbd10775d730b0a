/*
 * Takes an operation once from start to finish, announcing each state change to key observers and
 * the end to a delegate. start() claims the run and done() claims the finish, each by a flag set
 * under the mutex. The mutex is released before any observer, delegate or subclass code runs.
 */
#include "core/OVBasicConcurrentOperation.h"

#include <QMutexLocker>

void OVBasicConcurrentOperation::start()
{
    {
        QMutexLocker lock(&m_stateMutex);
        if (m_started)
            return;
        m_started = true;
    }
    // An operation cancelled before its start still has to become finished, so it goes through
    // done() without ever executing.
    if (finishedOperation() || isCancelled()) {
        done();
        return;
    }
    // Executing is raised before the work starts: work that ends at once, or on another thread
    // before executeOperationLogic() has returned, must not leave the operation executing after
    // it finished.
    willChangeValueForKey(executingKey);
    {
        QMutexLocker lock(&m_stateMutex);
        m_executingOperation = true;
    }
    didChangeValueForKey(executingKey);
    executeOperationLogic();
}

void OVBasicConcurrentOperation::executeOperationLogic()
{
}

void OVBasicConcurrentOperation::done()
{
    OVBasicConcurrentOperationDelegate *observer = nullptr;
    {
        QMutexLocker lock(&m_stateMutex);
        // A separate flag from m_finishedOperation, which is still false while
        // willFinishOperation() runs; a second done() in that span returns here.
        if (m_doneCalled)
            return;
        m_doneCalled = true;
        // One copy serves both calls, so a setDelegate() in between does not split them between
        // two delegates.
        observer = m_delegate;
    }
    if (observer)
        observer->willFinishOperation(this);
    willChangeValueForKey(executingKey);
    willChangeValueForKey(finishedKey);
    {
        // Both flags change under one lock, so no reader finds the operation neither executing nor
        // finished between them.
        QMutexLocker lock(&m_stateMutex);
        m_executingOperation = false;
        m_finishedOperation = true;
    }
    didChangeValueForKey(finishedKey);
    didChangeValueForKey(executingKey);
    // The error is read only now, so one set during willFinishOperation() is still delivered.
    if (observer)
        observer->operation(this, error());
}

void OVBasicConcurrentOperation::cancelled()
{
    done();
}

bool OVBasicConcurrentOperation::executingOperation() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_executingOperation;
}

bool OVBasicConcurrentOperation::finishedOperation() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_finishedOperation;
}

std::optional<OVError> OVBasicConcurrentOperation::error() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_error;
}

void OVBasicConcurrentOperation::setError(const std::optional<OVError> &error)
{
    QMutexLocker lock(&m_stateMutex);
    m_error = error;
}

OVBasicConcurrentOperationDelegate *OVBasicConcurrentOperation::delegate() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_delegate;
}

void OVBasicConcurrentOperation::setDelegate(OVBasicConcurrentOperationDelegate *delegate)
{
    QMutexLocker lock(&m_stateMutex);
    m_delegate = delegate;
}
