#include "network/OVDataTransferOperation.h"

#include "platform/foundation/OVClock.h"

std::shared_ptr<OVURLSessionTask> OVDataTransferOperation::task() const
{
    return m_task.value();
}

void OVDataTransferOperation::setTask(const std::shared_ptr<OVURLSessionTask> &task)
{
    m_task.setValue(task);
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
