#pragma once

#include "network/OVDataUploadOperation.h"
#include "network/OVDownloadOperation.h"
#include "network/OVMultipartFormData.h"
#include "network/OVRequestOperation.h"
#include "network/OVURLSessionDelegate.h"

#include <QHash>
#include <QMutex>
#include <functional>
#include <memory>

class OVBlockOperation;
class OVOperationQueue;
class OVURLSession;

// Runs one batch of transfers against the server: one URL session (its own thread is the delegate
// queue) and one operation queue "OVDataTransfer" of width 1, so transfers run strictly one after
// another in the order added. Session callbacks go to the operation that owns each task. The
// completion handler is called once: after every queued operation has finished, with the first
// error any of them ended with (none when all succeeded), or at once with the cancellation error
// when the batch is cancelled.
//
// Make managers with std::make_shared: a manager with a batch in progress keeps itself alive until
// the batch has ended, so the caller need not hold it.
class OVDataTransferManager : public OVURLSessionDelegate, public std::enable_shared_from_this<OVDataTransferManager>
{
public:
    using CompletionHandler = std::function<void(const std::optional<OVError> &error)>;
    using FormField = OVMultipartFormData::FormField;

    OVDataTransferManager();
    explicit OVDataTransferManager(CompletionHandler completionHandler);
    ~OVDataTransferManager() override;

    QHash<qint64, std::shared_ptr<OVDataTransferOperation>> operations() const;
    int operationsInProgress() const;
    OVURLSession *session();
    OVOperationQueue *queue() const { return m_queue.get(); }
    CompletionHandler completionHandler() const;
    void setCompletionHandler(CompletionHandler handler);
    virtual OVError cancellationError() const;

    virtual void appendOperation(const std::shared_ptr<OVDataTransferOperation> &operation);
    virtual void appendOperations(const QList<std::shared_ptr<OVDataTransferOperation>> &operations);
    virtual void cancelAll();
    // Ends a batch that gets no operations without calling the completion handler. True when the
    // batch had not ended yet: the caller then completes in the handler's place. A batch that
    // ended before (cancelAll from another thread, say) has called its handler: false, and the
    // caller completes nothing, so that whoever ends a batch, its completion comes once.
    [[nodiscard]] bool takeCompletion();

    // Keeps the batch from ending while it lives. Operations appended one by one could otherwise
    // all finish before the next is appended: the batch would end and the session close under the
    // operations still to come. Take it before the first append; it does nothing once the batch
    // has started ending.
    class BatchHold
    {
    public:
        BatchHold() = default;
        BatchHold(std::shared_ptr<OVDataTransferManager> manager, std::shared_ptr<OVBlockOperation> gate);
        BatchHold(BatchHold &&other) noexcept = default;
        BatchHold &operator=(BatchHold &&other) noexcept;
        BatchHold(const BatchHold &) = delete;
        BatchHold &operator=(const BatchHold &) = delete;
        ~BatchHold();
        void release();

    private:
        std::shared_ptr<OVDataTransferManager> m_manager;
        std::shared_ptr<OVBlockOperation> m_gate;
    };
    [[nodiscard]] BatchHold holdBatchEnd();

    virtual std::shared_ptr<OVRequestOperation> addWithRequest(const OVURLRequest &request,
                                                               OVRequestOperation::Completion completion);

    virtual std::shared_ptr<OVDownloadOperation> createDownloadOperation(const QUrl &url, const QUrl &destinationFileURL,
                                                                         OVDownloadOperation::ProgressBlock progress,
                                                                         OVDownloadOperation::CompletionBlock completion);
    virtual std::shared_ptr<OVDownloadOperation> createDownloadOperation(const OVURLRequest &request,
                                                                         const QUrl &destinationFileURL,
                                                                         OVDownloadOperation::ProgressBlock progress,
                                                                         OVDownloadOperation::CompletionBlock completion);
    virtual std::shared_ptr<OVDownloadOperation> createDownloadOperation(const OVURLRequest &request,
                                                                         const QUrl &destinationFileURL,
                                                                         OVDownloadOperation::StartedBlock started,
                                                                         OVDownloadOperation::ProgressBlock progress,
                                                                         OVDownloadOperation::CompletionBlock completion);
    // The same download operation, not queued.
    virtual std::shared_ptr<OVDownloadOperation> makeDownloadOperation(const OVURLRequest &request,
                                                                       const QUrl &destinationFileURL,
                                                                       OVDownloadOperation::StartedBlock started,
                                                                       OVDownloadOperation::ProgressBlock progress,
                                                                       OVDownloadOperation::CompletionBlock completion);

    virtual std::shared_ptr<OVDataUploadOperation> createUploadOperation(const OVURLRequest &request,
                                                                         const QUrl &sourceFileURL,
                                                                         OVDataUploadOperation::StartedBlock started,
                                                                         OVDataUploadOperation::ProgressBlock progress,
                                                                         OVDataUploadOperation::CompletionBlock completion);
    virtual std::shared_ptr<OVDataUploadOperation> createUploadOperation(const OVURLRequest &request,
                                                                         const QByteArray &data,
                                                                         OVDataUploadOperation::StartedBlock started,
                                                                         OVDataUploadOperation::ProgressBlock progress,
                                                                         OVDataUploadOperation::CompletionBlock completion);
    // The same upload operation, not queued (the caller queues it with appendOperation).
    virtual std::shared_ptr<OVDataUploadOperation> createUploadOperationWithRequest(
        const OVURLRequest &request, const QByteArray &data, OVDataUploadOperation::StartedBlock started,
        OVDataUploadOperation::ProgressBlock progress, OVDataUploadOperation::CompletionBlock completion);

    // A multipart/form-data POST of a local file; nothing (and the error) when the file cannot be
    // read or a name cannot be written into the body. The upload name defaults to the file's name.
    virtual std::optional<OVURLRequest> createMultiPartFormDataRequestWithUrl(const QUrl &url, const QUrl &fileURL,
                                                                             const QString &uploadFileName,
                                                                             const QList<FormField> &fields,
                                                                             OVError *error = nullptr);
    // A multipart/form-data POST of bytes in memory; no Content-Type line for the file part when
    // the MIME type is empty.
    virtual std::optional<OVURLRequest> createMultiPartFormDataRequestWithUrl(const QUrl &url, const QByteArray &data,
                                                                             const QString &mimeType,
                                                                             const QString &uploadFileName,
                                                                             const QList<FormField> &fields,
                                                                             OVError *error = nullptr);
    static QString mimeType(const QString &filePath);

    // Session callbacks, on the session's thread.
    void didReceiveData(OVURLSession *session, OVURLSessionTask *task, const QByteArray &data) override;
    void didSendBodyData(OVURLSession *session, OVURLSessionTask *task, qint64 bytesSent, qint64 totalBytesSent,
                         qint64 totalBytesExpectedToSend) override;
    void didWriteData(OVURLSession *session, OVURLSessionTask *task, qint64 bytesWritten, qint64 totalBytesWritten,
                      qint64 totalBytesExpectedToWrite) override;
    void didFinishDownloadingToURL(OVURLSession *session, OVURLSessionTask *task, const QString &location) override;
    void didCompleteWithError(OVURLSession *session, OVURLSessionTask *task,
                              const std::optional<OVError> &error) override;

protected:
    // The cancellation error of a manager class: the text as title and text, code -1.
    static OVError cancellationErrorWithText(const char *text);

private:
    std::shared_ptr<OVDataTransferOperation> operationForTask(const OVURLSessionTask *task) const;
    void runFinishStep();
    void callCompletionOnce(const std::optional<OVError> &error);
    void releaseKeepAlive();

    mutable QMutex m_lock;
    QHash<qint64, std::shared_ptr<OVDataTransferOperation>> m_operations;
    std::shared_ptr<OVBlockOperation> m_finishOperation;
    bool m_finishQueued = false;
    bool m_completed = false;
    // Set before the operations are cancelled: a finish step that slips in still reports the cancel.
    bool m_cancelled = false;
    std::shared_ptr<OVDataTransferManager> m_keepAlive;
    CompletionHandler m_completionHandler;
    std::unique_ptr<OVOperationQueue> m_queue;
    std::unique_ptr<OVURLSession> m_session;
};
