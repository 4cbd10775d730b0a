#include "network/OVDataUploadOperation.h"

#include "platform/foundation/OVClock.h"
#include "platform/logging/OVLog.h"

OVDataUploadOperation::OVDataUploadOperation(const OVURLRequest &request, const std::optional<QUrl> &sourceFileURL,
                                             StartedBlock started, ProgressBlock progress, CompletionBlock completion)
    : m_request(request), m_sourceFileURL(sourceFileURL), m_started(std::move(started)),
      m_progress(std::move(progress)), m_completion(std::move(completion))
{
}

std::optional<OVResponse> OVDataUploadOperation::uploadResponse() const
{
    QMutexLocker locker(&m_lock);
    return m_response;
}

void OVDataUploadOperation::setUploadResponse(const std::optional<OVResponse> &response)
{
    QMutexLocker locker(&m_lock);
    m_response = response;
}

std::optional<QByteArray> OVDataUploadOperation::receivedData() const
{
    QMutexLocker locker(&m_lock);
    return m_received;
}

void OVDataUploadOperation::setReceivedData(const std::optional<QByteArray> &data)
{
    QMutexLocker locker(&m_lock);
    m_received = data;
}

void OVDataUploadOperation::main()
{
    if (m_started)
        m_started();
    OVDataTransferOperation::main();
}

void OVDataUploadOperation::didReceiveData(OVURLSession *, OVURLSessionTask *, const QByteArray &data)
{
    QMutexLocker locker(&m_lock);
    if (!m_received)
        m_received = data;
    else
        m_received->append(data);
}

void OVDataUploadOperation::didSendBodyData(OVURLSession *, OVURLSessionTask *, qint64 bytesSent,
                                            qint64 totalBytesSent, qint64 totalBytesExpectedToSend)
{
    if (m_progress)
        m_progress(bytesSent, totalBytesSent, totalBytesExpectedToSend);
}

void OVDataUploadOperation::taskDidComplete(OVURLSession *, OVURLSessionTask *task, const std::optional<OVError> &error)
{
    // A reply that did not arrive whole is no reply: none of it reaches validation or the caller.
    if (error)
        setReceivedData(std::nullopt);
    OVResponse response(m_request, task ? task->response() : std::nullopt, receivedData(), error);
    if (const std::optional<OVError> invalid = response.validate()) {
        setError(invalid);
        OVLog::info(QStringLiteral("Upload error %1").arg(invalid->title()));
    }
    setUploadResponse(response);
    setEndTime(OVClock::now());
    if (m_completion)
        m_completion(response);
    finish();
}
