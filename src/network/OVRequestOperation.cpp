/*
 * Wraps a session data task so that its callback closes the operation around the caller's
 * completion: transport error and end time first, then the validated response, then finish().
 */
#include "network/OVRequestOperation.h"

#include "network/OVURLSession.h"
#include "platform/foundation/OVClock.h"

OVRequestOperation::OVRequestOperation(OVURLSession *session)
    : m_session(session)
{
}

std::shared_ptr<OVURLSessionTask> OVRequestOperation::createDataTask(const OVURLRequest &request, Completion completion)
{
    // The closure holds the operation weakly, so a pending task does not keep it alive. If it is
    // gone, the completion still receives the response.
    std::weak_ptr<OVOperation> weakSelf = weak_from_this();
    std::shared_ptr<OVURLSessionTask> created = m_session->dataTask(
        request, [weakSelf, request, completion](const std::optional<QByteArray> &data,
                                                 const std::optional<OVURLResponse> &urlResponse,
                                                 const std::optional<OVError> &error) {
            auto operation = std::static_pointer_cast<OVRequestOperation>(weakSelf.lock());
            // Only the transport error is stored here; one found by validate() travels in the
            // response alone.
            if (operation && error)
                operation->setError(error);
            if (operation)
                operation->setEndTime(OVClock::now());
            OVResponse response(request, urlResponse, data, error);
            response.validate();
            if (completion)
                completion(response);
            if (operation)
                operation->finish();
        });
    setTask(created);
    return created;
}

void OVRequestOperation::taskDidComplete(OVURLSession *, OVURLSessionTask *, const std::optional<OVError> &)
{
}
