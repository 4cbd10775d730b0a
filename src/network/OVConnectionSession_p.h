#pragma once

#include "network/OVURLResponse.h"
#include "network/OVURLSessionDelegate.h"

#include <QHash>
#include <QMutex>
#include <functional>
#include <memory>
#include <optional>

class OVURLRequest;
class OVURLSession;
class OVURLSessionTask;

// The one URL session behind the first-generation connections and file operations. Its callbacks
// arrive on the session's own thread; each task's handlers are called there, under the router's
// lock, so a client that unregisters its task (from any thread) hears nothing afterwards. Handlers
// only hand work to their client's own thread; they never call back into the router.
class OVConnectionSession : public OVURLSessionDelegate
{
public:
    struct Handlers
    {
        // Body bytes sent so far: this piece, the total, the total expected.
        std::function<void(qint64, qint64, qint64)> bodySent;
        // Download bytes written to the temporary file: this piece, the total, the expected length
        // (-1 when unknown).
        std::function<void(qint64, qint64, qint64)> written;
        // A download is complete in the temporary file at this path; the file is removed when the
        // handler returns, so a handler that wants it moves it away at once.
        std::function<void(const QString &location, const std::optional<OVURLResponse> &response)> downloaded;
        // The task has ended: its response (when one arrived), the reply body of a data or upload
        // task and the transport error.
        std::function<void(const std::optional<OVURLResponse> &response, const QByteArray &data,
                           const std::optional<OVError> &error)> completed;
    };

    static OVConnectionSession *shared();

    // Task made here and registered before it is resumed.
    std::shared_ptr<OVURLSessionTask> dataTask(const OVURLRequest &request, Handlers handlers);
    std::shared_ptr<OVURLSessionTask> uploadTask(const OVURLRequest &request, const QByteArray &body, Handlers handlers);
    std::shared_ptr<OVURLSessionTask> downloadTask(const OVURLRequest &request, const QString &temporaryFolder,
                                                   Handlers handlers);
    // No handler of the task is called after this returns.
    void unregisterTask(qint64 identifier);

    void didReceiveData(OVURLSession *session, OVURLSessionTask *task, const QByteArray &data) override;
    void didSendBodyData(OVURLSession *session, OVURLSessionTask *task, qint64 bytesSent, qint64 totalBytesSent,
                         qint64 totalBytesExpectedToSend) override;
    void didWriteData(OVURLSession *session, OVURLSessionTask *task, qint64 bytesWritten, qint64 totalBytesWritten,
                      qint64 totalBytesExpectedToWrite) override;
    void didFinishDownloadingToURL(OVURLSession *session, OVURLSessionTask *task, const QString &location) override;
    void didCompleteWithError(OVURLSession *session, OVURLSessionTask *task,
                              const std::optional<OVError> &error) override;

private:
    OVConnectionSession();
    std::shared_ptr<OVURLSessionTask> track(std::shared_ptr<OVURLSessionTask> task, Handlers handlers);

    struct Entry
    {
        Handlers handlers;
        QByteArray data;
    };
    QMutex m_mutex;
    QHash<qint64, Entry> m_entries;
    std::unique_ptr<OVURLSession> m_session;
};
