#pragma once

#include "network/OVDataTransferOperation.h"
#include "network/OVResponse.h"

#include <QUrl>
#include <functional>

// Sends one request body (a file or bytes) and hands the server's reply, validated, to its
// completion on the session's thread.
class OVDataUploadOperation : public OVDataTransferOperation
{
    Q_OBJECT
public:
    using StartedBlock = std::function<void()>;
    // bytes sent now, total sent, total expected
    using ProgressBlock = std::function<void(qint64, qint64, qint64)>;
    using CompletionBlock = std::function<void(const OVResponse &response)>;

    OVDataUploadOperation(const OVURLRequest &request, const std::optional<QUrl> &sourceFileURL, StartedBlock started,
                          ProgressBlock progress, CompletionBlock completion);

    virtual std::optional<OVURLRequest> request() const { return m_request; }
    virtual void setRequest(const std::optional<OVURLRequest> &request) { m_request = request; }
    virtual std::optional<QUrl> sourceFileURL() const { return m_sourceFileURL; }
    virtual void setSourceFileURL(const std::optional<QUrl> &url) { m_sourceFileURL = url; }
    virtual StartedBlock uploadStartedBlock() const { return m_started; }
    virtual void setUploadStartedBlock(StartedBlock block) { m_started = std::move(block); }
    virtual ProgressBlock uploadProgressBlock() const { return m_progress; }
    virtual void setUploadProgressBlock(ProgressBlock block) { m_progress = std::move(block); }
    virtual CompletionBlock uploadCompletionBlock() const { return m_completion; }
    virtual void setUploadCompletionBlock(CompletionBlock block) { m_completion = std::move(block); }
    virtual std::optional<OVResponse> uploadResponse() const;
    virtual void setUploadResponse(const std::optional<OVResponse> &response);
    virtual std::optional<QByteArray> receivedData() const;
    virtual void setReceivedData(const std::optional<QByteArray> &data);

    void main() override;
    void taskDidComplete(OVURLSession *session, OVURLSessionTask *task, const std::optional<OVError> &error) override;
    void didReceiveData(OVURLSession *session, OVURLSessionTask *task, const QByteArray &data) override;
    void didSendBodyData(OVURLSession *session, OVURLSessionTask *task, qint64 bytesSent, qint64 totalBytesSent,
                         qint64 totalBytesExpectedToSend) override;

private:
    std::optional<OVURLRequest> m_request;
    std::optional<QUrl> m_sourceFileURL;
    StartedBlock m_started;
    ProgressBlock m_progress;
    CompletionBlock m_completion;
    mutable QMutex m_lock;
    std::optional<OVResponse> m_response;
    std::optional<QByteArray> m_received;
};
