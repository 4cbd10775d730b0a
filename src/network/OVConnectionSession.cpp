/*
 * Routes the callbacks of one shared URL session to the handlers of the task they belong to.
 * Creating a task enters its handlers in a table under the task's identifier; each callback looks
 * the task up there and ignores it when it has no entry. Reply bytes gather in the entry until the
 * task ends, which removes the entry and passes them on. One mutex guards the table and stays
 * locked while a handler runs.
 */
#include "network/OVConnectionSession_p.h"

#include "network/OVURLSession.h"
#include "platform/foundation/OVSharedInstance.h"

OVConnectionSession *OVConnectionSession::shared()
{
    // Never destroyed: its thread may still deliver a callback while the process ends.
    return OVSharedInstance<OVConnectionSession>::getForProcess([] { return new OVConnectionSession; });
}

// m_session is declared last in the class, so the mutex and the table exist before the session
// receives this pointer.
OVConnectionSession::OVConnectionSession()
    : m_session(std::make_unique<OVURLSession>(this, QStringLiteral("OVConnection")))
{
}

std::shared_ptr<OVURLSessionTask> OVConnectionSession::track(std::shared_ptr<OVURLSessionTask> task, Handlers handlers)
{
    QMutexLocker locker(&m_mutex);
    // The task must not have been resumed yet, otherwise early callbacks would find no entry and
    // be lost.
    m_entries.insert(task->taskIdentifier(), Entry{std::move(handlers), {}});
    return task;
}

std::shared_ptr<OVURLSessionTask> OVConnectionSession::dataTask(const OVURLRequest &request, Handlers handlers)
{
    return track(m_session->dataTask(request), std::move(handlers));
}

std::shared_ptr<OVURLSessionTask> OVConnectionSession::uploadTask(const OVURLRequest &request, const QByteArray &body,
                                                                  Handlers handlers)
{
    return track(m_session->uploadTask(request, body), std::move(handlers));
}

std::shared_ptr<OVURLSessionTask> OVConnectionSession::downloadTask(const OVURLRequest &request,
                                                                    const QString &temporaryFolder, Handlers handlers)
{
    return track(m_session->downloadTask(request, temporaryFolder), std::move(handlers));
}

void OVConnectionSession::unregisterTask(qint64 identifier)
{
    // Taking the lock waits for a handler in progress. The mutex is not recursive, so calling this
    // from within a handler would deadlock.
    QMutexLocker locker(&m_mutex);
    m_entries.remove(identifier);
}

void OVConnectionSession::didReceiveData(OVURLSession *, OVURLSessionTask *task, const QByteArray &data)
{
    QMutexLocker locker(&m_mutex);
    auto it = m_entries.find(task->taskIdentifier());
    // Data arrives in pieces and is joined in order of arrival.
    if (it != m_entries.end())
        it->data += data;
}

void OVConnectionSession::didSendBodyData(OVURLSession *, OVURLSessionTask *task, qint64 bytesSent,
                                          qint64 totalBytesSent, qint64 totalBytesExpectedToSend)
{
    QMutexLocker locker(&m_mutex);
    auto it = m_entries.find(task->taskIdentifier());
    if (it != m_entries.end() && it->handlers.bodySent)
        it->handlers.bodySent(bytesSent, totalBytesSent, totalBytesExpectedToSend);
}

void OVConnectionSession::didWriteData(OVURLSession *, OVURLSessionTask *task, qint64 bytesWritten,
                                       qint64 totalBytesWritten, qint64 totalBytesExpectedToWrite)
{
    QMutexLocker locker(&m_mutex);
    auto it = m_entries.find(task->taskIdentifier());
    if (it != m_entries.end() && it->handlers.written)
        it->handlers.written(bytesWritten, totalBytesWritten, totalBytesExpectedToWrite);
}

void OVConnectionSession::didFinishDownloadingToURL(OVURLSession *, OVURLSessionTask *task, const QString &location)
{
    QMutexLocker locker(&m_mutex);
    auto it = m_entries.find(task->taskIdentifier());
    // Called directly and not queued, since the file lasts only until the handler returns. Other
    // tasks' callbacks wait meanwhile, so the handler should be quick.
    if (it != m_entries.end() && it->handlers.downloaded)
        it->handlers.downloaded(location, task->response());
}

void OVConnectionSession::didCompleteWithError(OVURLSession *, OVURLSessionTask *task,
                                               const std::optional<OVError> &error)
{
    QMutexLocker locker(&m_mutex);
    auto it = m_entries.find(task->taskIdentifier());
    if (it == m_entries.end())
        return;
    // Moved out before erase() invalidates the iterator. With the entry gone, the end is reported
    // once and later callbacks for this task are ignored.
    const Entry entry = std::move(*it);
    m_entries.erase(it);
    // A transport error discards a partial body: if 300 bytes came before the break, the handler
    // gets an empty array, though still the response.
    if (entry.handlers.completed)
        entry.handlers.completed(task->response(), error ? QByteArray() : entry.data, error);
}
