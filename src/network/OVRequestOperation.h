#pragma once

#include "network/OVDataTransferOperation.h"
#include "network/OVResponse.h"

#include <functional>

class OVURLSession;

// Runs one data request and hands the reply, as a validated OVResponse, to its completion, on the
// session's thread; the completion runs before the operation reports finished.
class OVRequestOperation : public OVDataTransferOperation
{
    Q_OBJECT
public:
    using Completion = std::function<void(const OVResponse &response)>;

    // The session is the running manager's; the operation is only made with one.
    explicit OVRequestOperation(OVURLSession *session);

    virtual OVURLSession *session() const { return m_session; }
    virtual void setSession(OVURLSession *session) { m_session = session; }

    // Creates (does not resume) the task; the operation must already be held by a shared pointer.
    virtual std::shared_ptr<OVURLSessionTask> createDataTask(const OVURLRequest &request, Completion completion);

    // The task reports through its completion closure instead.
    void taskDidComplete(OVURLSession *session, OVURLSessionTask *task, const std::optional<OVError> &error) override;

private:
    OVURLSession *m_session;
};
