/*
 * Runs one batch of network transfers in turn and reports its end at most once. A create method
 * gives an operation its session task, appendOperations files it under the task's identifier and
 * queues it, and session callbacks find it again by that identifier. The finish step depends on
 * the appended operations; it closes the session and completes the batch, unless cancelAll
 * completes it earlier. m_lock guards the operation map, the batch flags and the handler, and is
 * released before the handler or an operation's callback runs. m_completed is never set back, so a
 * manager serves a single batch.
 */
#include "network/OVDataTransferManager.h"

#include "core/OVLocalized.h"
#include "network/OVSessionCredentials.h"
#include "network/OVURLSession.h"
#include "platform/foundation/OVBlockOperation.h"
#include "platform/foundation/OVOperationQueue.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QThread>
#include <QThreadPool>

OVDataTransferManager::OVDataTransferManager()
    : m_queue(std::make_unique<OVOperationQueue>())
{
    m_queue->setName(QStringLiteral("OVDataTransfer"));
    m_queue->setMaxConcurrentOperationCount(1);
    // Made once per manager. After it has been reset, operations appended later are still queued,
    // but no step waits for them.
    m_finishOperation = std::make_shared<OVBlockOperation>();
    // The block holds the manager only weakly; the keep-alive reference holds it during a batch.
    OVDataTransferManager *self = this;
    m_finishOperation->addExecutionBlock([self] { self->runFinishStep(); });
}

OVDataTransferManager::OVDataTransferManager(CompletionHandler completionHandler)
    : OVDataTransferManager()
{
    m_completionHandler = std::move(completionHandler);
}

// The order matters here: the starter holds a pointer to the session's thread, so it is cleared
// before the session is destroyed, and the queue goes last because the leftover operations are
// read from it.
OVDataTransferManager::~OVDataTransferManager()
{
    // No callback reaches a manager that is going away; operations still waiting for their task
    // end here so that the queue can let them go.
    m_queue->setAsynchronousStarter({});
    m_session.reset();
    m_queue->cancelAllOperations();
    const QList<OVOperation::Pointer> left = m_queue->operations();
    for (const OVOperation::Pointer &operation : left) {
        // Only transfers already executing are finished by hand; those that have not started are
        // left to the cancellation above.
        if (auto transfer = std::dynamic_pointer_cast<OVAsynchronousOperation>(operation); transfer && transfer->isExecuting())
            transfer->finish();
    }
    m_queue.reset();
}

// Returns a snapshot taken under the lock, so a caller can walk it while callbacks remove entries
// from the live map.
QHash<qint64, std::shared_ptr<OVDataTransferOperation>> OVDataTransferManager::operations() const
{
    QMutexLocker locker(&m_lock);
    return m_operations;
}

// Counts transfers still waiting as well as the running one, because entries are made on append:
// three appended together give 3 until the first reports its end.
int OVDataTransferManager::operationsInProgress() const
{
    QMutexLocker locker(&m_lock);
    return int(m_operations.size());
}

// The session is created on first use. The lock keeps two threads from each making one, and the
// starter is installed in the same step because it needs the new session's thread.
OVURLSession *OVDataTransferManager::session()
{
    QMutexLocker locker(&m_lock);
    if (!m_session) {
        m_session = std::make_unique<OVURLSession>(this, QStringLiteral("OVDataTransfer delegate"));
        // A transfer that ends on the session's thread makes room for the next, whose start only
        // hands its task back to that thread: it starts there and then, not on a pool thread.
        QThread *sessionThread = m_session->delegateThread();
        m_queue->setAsynchronousStarter([sessionThread](const OVOperation::Pointer &operation, const std::function<void()> &start) {
            // Returning false declines the inline start. That covers calls from other threads,
            // cancelled operations, and operations that are not transfers, such as the finish
            // step, which would otherwise close the session from the session's own thread.
            if (QThread::currentThread() != sessionThread || operation->isCancelled()
                || !std::dynamic_pointer_cast<OVDataTransferOperation>(operation))
                return false;
            start();
            return true;
        });
    }
    return m_session.get();
}

OVDataTransferManager::CompletionHandler OVDataTransferManager::completionHandler() const
{
    QMutexLocker locker(&m_lock);
    return m_completionHandler;
}

// The handler is read when the batch completes, so one set during the batch still counts; one set
// after completion is not called.
void OVDataTransferManager::setCompletionHandler(CompletionHandler handler)
{
    QMutexLocker locker(&m_lock);
    m_completionHandler = std::move(handler);
}

OVError OVDataTransferManager::cancellationErrorWithText(const char *text)
{
    const QString localized = OVLocalizedString(text);
    return OVError(OVError::appDomain(), -1, localized, localized);
}

// Virtual, so a derived manager can supply its own text; cancelAll and the finish step both report
// through it.
OVError OVDataTransferManager::cancellationError() const
{
    return cancellationErrorWithText("Data transfer cancelled");
}

void OVDataTransferManager::appendOperation(const std::shared_ptr<OVDataTransferOperation> &operation)
{
    appendOperations({operation});
}

// Registers the operations before queueing them, so that a callback from a task that starts at
// once already finds its operation. The queue is used only after the lock is released, since an
// operation can end quickly and bring a callback that needs the same lock.
void OVDataTransferManager::appendOperations(const QList<std::shared_ptr<OVDataTransferOperation>> &operations)
{
    std::shared_ptr<OVBlockOperation> finish;
    bool queueFinish = false;
    {
        QMutexLocker locker(&m_lock);
        if (!m_keepAlive && !m_completed) {
            // A manager made without a shared owner cannot keep itself alive; its owner must.
            m_keepAlive = weak_from_this().lock();
        }
        for (const std::shared_ptr<OVDataTransferOperation> &operation : operations) {
            // An operation without a task gets no map entry and so receives no session callbacks,
            // but it is still queued and waited for.
            if (const std::shared_ptr<OVURLSessionTask> task = operation->task())
                m_operations.insert(task->taskIdentifier(), operation);
        }
        finish = m_finishOperation;
        // The finish step is queued by the first append only. A later append, made while the step
        // is still waiting, adds its operations as further dependencies of that same step.
        queueFinish = finish && !m_finishQueued;
        if (queueFinish)
            m_finishQueued = true;
    }
    for (const std::shared_ptr<OVDataTransferOperation> &operation : operations) {
        // The dependency is added before the operation is queued, so the operation cannot finish
        // before the finish step knows of it.
        if (finish)
            finish->addDependency(operation);
        m_queue->addOperation(operation);
    }
    // Queued after the whole list, so that it waits for every operation appended in one go.
    if (queueFinish)
        m_queue->addOperation(finish);
}

// Marks the batch as cancelled first, then cancels the queue, drops the finish step and completes
// with the cancellation error. If the finish step runs in between, it sees the mark and reports
// the same error, and the second completion call does nothing.
void OVDataTransferManager::cancelAll()
{
    {
        QMutexLocker locker(&m_lock);
        m_cancelled = true;
    }
    m_queue->cancelAllOperations();
    {
        QMutexLocker locker(&m_lock);
        // Dropping the step also meets one of the conditions didCompleteWithError tests before it
        // releases the manager after the last cancelled transfer.
        m_finishOperation.reset();
    }
    callCompletionOnce(cancellationError());
    QMutexLocker locker(&m_lock);
    // Cancelled operations still report their end; the manager stays until they have.
    if (m_operations.isEmpty()) {
        // releaseKeepAlive takes the same mutex, which is not recursive, so keeping it locked here
        // would deadlock.
        locker.unlock();
        releaseKeepAlive();
    }
}

// Setting m_completed under the lock decides the race with cancelAll and the finish step:
// whichever sets it first owns the completion. Clearing the handler also frees whatever it
// captured.
bool OVDataTransferManager::takeCompletion()
{
    QMutexLocker locker(&m_lock);
    if (m_completed)
        return false;
    m_completed = true;
    m_finishOperation.reset();
    m_completionHandler = {};
    return true;
}

OVDataTransferManager::BatchHold::BatchHold(std::shared_ptr<OVDataTransferManager> manager,
                                           std::shared_ptr<OVBlockOperation> gate)
    : m_manager(std::move(manager))
    , m_gate(std::move(gate))
{
}

// The hold being replaced is released first; otherwise its gate would never be queued and its
// batch could not end.
OVDataTransferManager::BatchHold &OVDataTransferManager::BatchHold::operator=(BatchHold &&other) noexcept
{
    if (this != &other) {
        release();
        m_manager = std::move(other.m_manager);
        m_gate = std::move(other.m_gate);
    }
    return *this;
}

OVDataTransferManager::BatchHold::~BatchHold()
{
    release();
}

// Moving both members out first makes a second call, or the destructor after an explicit release,
// do nothing. The local manager reference keeps the queue alive until the gate has been added.
void OVDataTransferManager::BatchHold::release()
{
    const std::shared_ptr<OVDataTransferManager> manager = std::move(m_manager);
    const std::shared_ptr<OVBlockOperation> gate = std::move(m_gate);
    m_manager.reset();
    m_gate.reset();
    if (manager && gate && manager->m_queue)
        manager->m_queue->addOperation(gate);
}

// The gate is an empty operation that the finish step depends on but that stays out of the queue
// until release. Take a hold, append A, let A finish, append B, release: the finish step still
// waits for B and the gate. The manager must be owned by a shared_ptr, since shared_from_this
// throws otherwise.
OVDataTransferManager::BatchHold OVDataTransferManager::holdBatchEnd()
{
    std::shared_ptr<OVBlockOperation> finish;
    {
        QMutexLocker locker(&m_lock);
        // Once the finish step is queued it may start at any moment, so a new dependency would
        // come too late; the caller gets an empty hold whose release does nothing.
        if (m_finishQueued || m_completed || !m_finishOperation)
            return {};
        finish = m_finishOperation;
    }
    auto gate = OVBlockOperation::blockOperationWithBlock([] {});
    finish->addDependency(gate);
    return BatchHold(shared_from_this(), gate);
}

void OVDataTransferManager::runFinishStep()
{
    // A batch that never needed a session has none to close.
    if (m_session)
        m_session->finishTasksAndInvalidate();
    bool cancelled = false;
    {
        QMutexLocker locker(&m_lock);
        m_finishOperation.reset();
        cancelled = m_cancelled;
    }
    // A finished batch ends without an error: failures stay on their operations, and callers
    // tell a cancelled batch by the error here. An operation cancelled by cancelAll can end the
    // batch before cancelAll reaches the finish step; the batch was cancelled all the same.
    callCompletionOnce(cancelled ? std::optional<OVError>(cancellationError()) : std::nullopt);
    releaseKeepAlive();
}

// The flag is set and the handler copied under the lock, but the handler runs outside it, so it
// may call back into the manager without deadlock.
void OVDataTransferManager::callCompletionOnce(const std::optional<OVError> &error)
{
    CompletionHandler handler;
    {
        QMutexLocker locker(&m_lock);
        if (m_completed)
            return;
        m_completed = true;
        handler = m_completionHandler;
    }
    if (handler)
        handler(error);
}

void OVDataTransferManager::releaseKeepAlive()
{
    std::shared_ptr<OVDataTransferManager> keepAlive;
    {
        QMutexLocker locker(&m_lock);
        // The finish step and the last task callback can both arrive here; the first takes the
        // reference, and the second finds none and does nothing.
        keepAlive = std::move(m_keepAlive);
        m_keepAlive.reset();
    }
    // The last reference may be this one: the manager then ends on a pool thread, never on the
    // queue's or the session's own thread, which it would have to wait for. The pool holds the
    // only reference: with a copy left here, a pool thread quicker than this one would leave the
    // last release to this thread after all (a session's shutdown inside its own socket's signal).
    if (keepAlive) {
        auto *last = new std::shared_ptr<OVDataTransferManager>(std::move(keepAlive));
        QThreadPool::globalInstance()->start([last] { delete last; });
    }
}

std::shared_ptr<OVRequestOperation> OVDataTransferManager::addWithRequest(const OVURLRequest &request,
                                                                          OVRequestOperation::Completion completion)
{
    auto operation = std::make_shared<OVRequestOperation>(session());
    // The task must exist before the append, because appendOperations files the operation under
    // the task's identifier.
    operation->createDataTask(request, std::move(completion));
    appendOperation(operation);
    return operation;
}

std::shared_ptr<OVDownloadOperation> OVDataTransferManager::createDownloadOperation(
    const QUrl &url, const QUrl &destinationFileURL, OVDownloadOperation::ProgressBlock progress,
    OVDownloadOperation::CompletionBlock completion)
{
    OVURLRequest request(url, OVURLRequest::CachePolicy::UseProtocolCachePolicy, 60.0);
    return createDownloadOperation(request, destinationFileURL, nullptr, std::move(progress), std::move(completion));
}

std::shared_ptr<OVDownloadOperation> OVDataTransferManager::createDownloadOperation(
    const OVURLRequest &request, const QUrl &destinationFileURL, OVDownloadOperation::ProgressBlock progress,
    OVDownloadOperation::CompletionBlock completion)
{
    return createDownloadOperation(request, destinationFileURL, nullptr, std::move(progress), std::move(completion));
}

std::shared_ptr<OVDownloadOperation> OVDataTransferManager::createDownloadOperation(
    const OVURLRequest &request, const QUrl &destinationFileURL, OVDownloadOperation::StartedBlock started,
    OVDownloadOperation::ProgressBlock progress, OVDownloadOperation::CompletionBlock completion)
{
    auto operation = makeDownloadOperation(request, destinationFileURL, std::move(started), std::move(progress),
                                           std::move(completion));
    appendOperation(operation);
    return operation;
}

std::shared_ptr<OVDownloadOperation> OVDataTransferManager::makeDownloadOperation(
    const OVURLRequest &request, const QUrl &destinationFileURL, OVDownloadOperation::StartedBlock started,
    OVDownloadOperation::ProgressBlock progress, OVDownloadOperation::CompletionBlock completion)
{
    auto operation = std::make_shared<OVDownloadOperation>(destinationFileURL, request, std::move(started),
                                                           std::move(progress), std::move(completion));
    // The reply streams into a file beside the destination, so that placing it is a rename; a
    // destination folder that does not exist is not made (the download then fails to be placed).
    const QString folder = QFileInfo(destinationFileURL.toLocalFile()).absolutePath();
    // The task gets the folder only if it exists: for "/data/in/a.pdf" that is "/data/in", or an
    // empty string when that folder is missing.
    operation->setTask(session()->downloadTask(request, QFileInfo(folder).isDir() ? folder : QString()));
    operation->setDownloadResult(OVDownloadResult());
    return operation;
}

std::shared_ptr<OVDataUploadOperation> OVDataTransferManager::createUploadOperation(
    const OVURLRequest &request, const QUrl &sourceFileURL, OVDataUploadOperation::StartedBlock started,
    OVDataUploadOperation::ProgressBlock progress, OVDataUploadOperation::CompletionBlock completion)
{
    auto operation = std::make_shared<OVDataUploadOperation>(request, sourceFileURL, std::move(started),
                                                             std::move(progress), std::move(completion));
    operation->setTask(session()->uploadTaskFromFile(request, sourceFileURL.toLocalFile()));
    appendOperation(operation);
    return operation;
}

std::shared_ptr<OVDataUploadOperation> OVDataTransferManager::createUploadOperation(
    const OVURLRequest &request, const QByteArray &data, OVDataUploadOperation::StartedBlock started,
    OVDataUploadOperation::ProgressBlock progress, OVDataUploadOperation::CompletionBlock completion)
{
    auto operation = createUploadOperationWithRequest(request, data, std::move(started), std::move(progress),
                                                      std::move(completion));
    appendOperation(operation);
    return operation;
}

// The operation already has its task but is not in the map, so callbacks reach it only after the
// caller appends it.
std::shared_ptr<OVDataUploadOperation> OVDataTransferManager::createUploadOperationWithRequest(
    const OVURLRequest &request, const QByteArray &data, OVDataUploadOperation::StartedBlock started,
    OVDataUploadOperation::ProgressBlock progress, OVDataUploadOperation::CompletionBlock completion)
{
    auto operation = std::make_shared<OVDataUploadOperation>(request, std::nullopt, std::move(started),
                                                             std::move(progress), std::move(completion));
    operation->setTask(session()->uploadTask(request, data));
    return operation;
}

std::optional<OVURLRequest> OVDataTransferManager::createMultiPartFormDataRequestWithUrl(
    const QUrl &url, const QUrl &fileURL, const QString &uploadFileName, const QList<FormField> &fields, OVError *error)
{
    const QString path = fileURL.toLocalFile();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        OVError::fail(error, OVError(OVError::appDomain(), -1, OVLocalizedString("Error"),
                                     QStringLiteral("The file %1 cannot be read: %2").arg(path, file.errorString())));
        return std::nullopt;
    }
    // The MIME type follows the upload name rather than the path: "/tmp/x.tmp" uploaded as
    // "scan.pdf" is typed as a PDF. The whole file is read into memory.
    const QString name = uploadFileName.isEmpty() ? QFileInfo(path).fileName() : uploadFileName;
    return createMultiPartFormDataRequestWithUrl(url, file.readAll(), mimeType(name), name, fields, error);
}

std::optional<OVURLRequest> OVDataTransferManager::createMultiPartFormDataRequestWithUrl(
    const QUrl &url, const QByteArray &data, const QString &mimeType, const QString &uploadFileName,
    const QList<FormField> &fields, OVError *error)
{
    // The same boundary goes into the body and the Content-Type header; the receiver needs them to
    // match to split the parts.
    const QString boundary = OVMultipartFormData::makeBoundary();
    const std::optional<QByteArray> body =
        OVMultipartFormData::body(boundary, fields, mimeType, uploadFileName, data, error);
    if (!body)
        return std::nullopt;
    OVURLRequest request(url, OVURLRequest::CachePolicy::UseProtocolCachePolicy, 60.0);
    request.setHttpMethod(QStringLiteral("POST"));
    // The token is read when the request is built, so a request kept for later carries the token
    // of that moment.
    request.setValue(QStringLiteral("Bearer ") + OVSessionCredentials::current()->token(),
                     QStringLiteral("Authorization"));
    request.setValue(QStringLiteral("multipart/form-data; boundary=") + boundary, QStringLiteral("Content-Type"));
    // The length is that of the finished body, with boundaries and form fields, not of the file
    // data alone.
    request.setValue(QString::number(body->size()), QStringLiteral("Content-Length"));
    request.setHttpBody(*body);
    return request;
}

// Works from the name alone, so the file need not exist: "plan.erp" gives application/zip,
// "photo.png" gives image/png, and a name with no extension or an unknown one gives
// application/octet-stream.
QString OVDataTransferManager::mimeType(const QString &filePath)
{
    const QString extension = QFileInfo(filePath).suffix();
    if (extension == QLatin1String("erp"))
        return QStringLiteral("application/zip");
    if (extension.isEmpty())
        return QStringLiteral("application/octet-stream");
    static const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(QFileInfo(filePath).fileName(), QMimeDatabase::MatchExtension);
    return type.isValid() && !type.isDefault() ? type.name() : QStringLiteral("application/octet-stream");
}

// An unknown identifier gives a null pointer, which the callbacks ignore. The shared pointer
// returned keeps the operation alive after the lock is released, even if its entry is removed
// meanwhile.
std::shared_ptr<OVDataTransferOperation> OVDataTransferManager::operationForTask(const OVURLSessionTask *task) const
{
    QMutexLocker locker(&m_lock);
    return m_operations.value(task->taskIdentifier());
}

void OVDataTransferManager::didReceiveData(OVURLSession *session, OVURLSessionTask *task, const QByteArray &data)
{
    if (const auto operation = operationForTask(task))
        operation->didReceiveData(session, task, data);
}

void OVDataTransferManager::didSendBodyData(OVURLSession *session, OVURLSessionTask *task, qint64 bytesSent,
                                            qint64 totalBytesSent, qint64 totalBytesExpectedToSend)
{
    if (const auto operation = operationForTask(task))
        operation->didSendBodyData(session, task, bytesSent, totalBytesSent, totalBytesExpectedToSend);
}

void OVDataTransferManager::didWriteData(OVURLSession *session, OVURLSessionTask *task, qint64 bytesWritten,
                                         qint64 totalBytesWritten, qint64 totalBytesExpectedToWrite)
{
    // The cast gives null for an unknown task as well as for an operation that is not a download,
    // so one test covers both.
    if (const auto download = std::dynamic_pointer_cast<OVDownloadOperation>(operationForTask(task)))
        download->didWriteData(session, task, bytesWritten, totalBytesWritten, totalBytesExpectedToWrite);
}

void OVDataTransferManager::didFinishDownloadingToURL(OVURLSession *session, OVURLSessionTask *task,
                                                      const QString &location)
{
    if (const auto download = std::dynamic_pointer_cast<OVDownloadOperation>(operationForTask(task)))
        download->didFinishDownloadingToURL(session, task, location);
}

void OVDataTransferManager::didCompleteWithError(OVURLSession *session, OVURLSessionTask *task,
                                                 const std::optional<OVError> &error)
{
    const auto operation = operationForTask(task);
    if (!operation)
        return;
    // The operation handles its end before its entry is removed, so until then operations() still
    // lists it and cancelAll leaves the release to this method.
    operation->taskDidComplete(session, task, error);
    bool release = false;
    {
        QMutexLocker locker(&m_lock);
        m_operations.remove(task->taskIdentifier());
        // True for the last transfer of a batch that has completed and dropped its finish step, as
        // after cancelAll. In a normal batch the finish step itself releases the manager.
        release = m_completed && m_operations.isEmpty() && !m_finishOperation;
    }
    if (release)
        releaseKeepAlive();
}
