#pragma once

#include "network/OVDataTransferOperation.h"
#include "network/OVDownloadResult.h"
#include "network/OVURLRequest.h"

#include <QUrl>
#include <functional>

// Brings one file from the server to its destination. The reply streams into a temporary sibling
// of the destination ("<destination>.tmp") and replaces the destination only once it is complete
// and valid; on any failure the destination keeps what it held and no partial file is left.
class OVDownloadOperation : public OVDataTransferOperation
{
    Q_OBJECT
public:
    using StartedBlock = std::function<void()>;
    // bytes written now, total written, total expected, fraction (-1 when the total is unknown)
    using ProgressBlock = std::function<void(qint64, qint64, qint64, double)>;
    using CompletionBlock = std::function<void(const OVDownloadResult &result)>;

    OVDownloadOperation(const QUrl &destinationFileURL, const OVURLRequest &request, StartedBlock started,
                        ProgressBlock progress, CompletionBlock completion);

    virtual std::optional<OVURLRequest> request() const { return m_request; }
    virtual void setRequest(const std::optional<OVURLRequest> &request) { m_request = request; }
    virtual StartedBlock downloadStartedBlock() const { return m_started; }
    virtual void setDownloadStartedBlock(StartedBlock block) { m_started = std::move(block); }
    virtual ProgressBlock progressBlock() const { return m_progress; }
    virtual void setProgressBlock(ProgressBlock block) { m_progress = std::move(block); }
    virtual CompletionBlock downloadCompletionBlock() const { return m_completion; }
    virtual void setDownloadCompletionBlock(CompletionBlock block) { m_completion = std::move(block); }
    virtual QUrl destinationFileURL() const { return m_destination; }
    virtual void setDestinationFileURL(const QUrl &url) { m_destination = url; }
    virtual std::optional<OVDownloadResult> downloadResult() const;
    virtual void setDownloadResult(const std::optional<OVDownloadResult> &result);

    // The temporary sibling of the destination.
    QString temporaryFilePath() const;
    static double progressFraction(qint64 bytesWritten, qint64 totalBytesWritten, qint64 totalBytesExpected);

    void main() override;
    void cancel() override;
    void taskDidComplete(OVURLSession *session, OVURLSessionTask *task, const std::optional<OVError> &error) override;
    virtual void didFinishDownloadingToURL(OVURLSession *session, OVURLSessionTask *task, const QString &location);
    virtual void didWriteData(OVURLSession *session, OVURLSessionTask *task, qint64 bytesWritten,
                              qint64 totalBytesWritten, qint64 totalBytesExpectedToWrite);

private:
    std::optional<OVURLRequest> m_request;
    StartedBlock m_started;
    ProgressBlock m_progress;
    CompletionBlock m_completion;
    QUrl m_destination;
    OVLocked<std::optional<OVDownloadResult>> m_result;
};
