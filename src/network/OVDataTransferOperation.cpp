#include "network/OVDataTransferOperation.h"

#include "platform/foundation/OVClock.h"

std::shared_ptr<OVURLSessionTask> OVDataTransferOperation::task() const
{
    QMutexLocker locker(&m_taskLock);
    return m_task;
}

void OVDataTransferOperation::setTask(const std::shared_ptr<OVURLSessionTask> &task)
{
    QMutexLocker locker(&m_taskLock);
    m_task = task;
}

void OVDataTransferOperation::taskDidComplete(OVURLSession *, OVURLSessionTask *, const std::optional<OVError> &)
{
    finish();
}

void OVDataTransferOperation::didReceiveData(OVURLSession *, OVURLSessionTask *, const QByteArray &)
{
}

void OVDataTransferOperation::didSendBodyData(OVURLSession *, OVURLSessionTask *, qint64, qint64, qint64)
{
}

void OVDataTransferOperation::main()
{
    setStartTime(OVClock::now());
    if (const std::shared_ptr<OVURLSessionTask> current = task())
        current->resume();
}

void OVDataTransferOperation::cancel()
{
    if (const std::shared_ptr<OVURLSessionTask> current = task())
        current->cancel();
    setEndTime(OVClock::now());
    OVAsynchronousOperation::cancel();
}
