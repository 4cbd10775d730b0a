#pragma once

#include "core/OVLocked.h"
#include "network/OVAsynchronousOperation.h"
#include "network/OVURLSessionTask.h"

#include <memory>

class OVURLSession;

// An operation that wraps exactly one URL-session task: starting it resumes the task, cancelling
// it cancels the task, and the task's completion ends it. The transfer manager creates the task,
// registers the operation under the task's identifier and forwards the session's callbacks here.
class OVDataTransferOperation : public OVAsynchronousOperation
{
    Q_OBJECT
public:
    virtual std::shared_ptr<OVURLSessionTask> task() const;
    virtual void setTask(const std::shared_ptr<OVURLSessionTask> &task);

    // Called by the manager on the session's thread.
    virtual void taskDidComplete(OVURLSession *session, OVURLSessionTask *task, const std::optional<OVError> &error);
    virtual void didReceiveData(OVURLSession *session, OVURLSessionTask *task, const QByteArray &data);
    virtual void didSendBodyData(OVURLSession *session, OVURLSessionTask *task, qint64 bytesSent,
                                 qint64 totalBytesSent, qint64 totalBytesExpectedToSend);

    void main() override;
    // Cancels the task; the operation finishes when the cancelled task reports its completion.
    void cancel() override;

private:
    OVLocked<std::shared_ptr<OVURLSessionTask>> m_task;
};
