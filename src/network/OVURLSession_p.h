#pragma once

#include "network/OVURLSessionDelegate.h"
#include "network/OVURLSessionTask.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <atomic>
#include <memory>

class OVHttpConnectionPool;
class OVURLSession;
struct OVHttpResponseHead;
enum class OVHttpError;
class QThread;
class QTimer;

// The shared state of a URL session, kept alive by its running tasks' callbacks.
class OVURLSessionCore : public std::enable_shared_from_this<OVURLSessionCore>
{
public:
    OVURLSessionCore(OVURLSession *session, OVURLSessionDelegate *delegate, const QString &name);
    ~OVURLSessionCore();

    std::shared_ptr<OVURLSessionTask> makeTask(OVURLSessionTask::Kind kind, const OVURLRequest &request);
    void post(std::function<void()> function);
    void resume(const std::shared_ptr<OVURLSessionTask> &task);
    void cancel(const std::shared_ptr<OVURLSessionTask> &task);
    void finishTasksAndInvalidate();
    void invalidateAndCancel();
    bool isInvalidated() const;
    void shutdown();
    void releaseThreadObjects();

    QThread *thread() const { return m_thread; }

private:
    void start(const std::shared_ptr<OVURLSessionTask> &task);
    void send(const std::shared_ptr<OVURLSessionTask> &task);
    friend class OVURLSessionHttpHandler;
    void receiveHeaders(const std::shared_ptr<OVURLSessionTask> &task, const OVHttpResponseHead &head);
    void receiveBody(const std::shared_ptr<OVURLSessionTask> &task, const QByteArray &piece);
    void receiveBodySent(const std::shared_ptr<OVURLSessionTask> &task, qint64 sent, qint64 total);
    // The exchange has ended (by itself, or stopped by the session: then httpError is None and the
    // task's own state says why).
    void handleFinished(const std::shared_ptr<OVURLSessionTask> &task, OVHttpError httpError, const QString &text);
    // Stops the task's exchange, if any, and ends the task as its state says.
    void stopExchange(const std::shared_ptr<OVURLSessionTask> &task);
    // Ends a running task with this error at once; what it has gathered is dropped.
    void fail(const std::shared_ptr<OVURLSessionTask> &task, const OVError &error);
    // Fails the running tasks past their deadline or below their rate floor.
    void checkTimeLimits();
    bool followRedirect(const std::shared_ptr<OVURLSessionTask> &task, int status, const QUrl &location,
                        std::optional<OVError> *error);
    // The answer has ended without a redirect: its body checks, then complete().
    void finishAnswer(const std::shared_ptr<OVURLSessionTask> &task, OVHttpError httpError, const QString &text);
    // A 401 to a request with a bearer token: asks the session for a renewed token, then
    // refusedTokenRenewed() on this thread repeats the request with it (once) or lets the held
    // refusal through.
    void renewRefusedToken(const std::shared_ptr<OVURLSessionTask> &task, const QString &text);
    void refusedTokenRenewed(const std::shared_ptr<OVURLSessionTask> &task, const QString &refused, const QString &token,
                             const QString &text);
    void complete(const std::shared_ptr<OVURLSessionTask> &task, const std::optional<OVError> &error);
    void releaseFiles(OVURLSessionTask *task, bool removeDownload);
    OVURLSessionDelegate *delegate() const;

    OVURLSession *m_session;
    OVURLSessionDelegate *m_delegate;
    QThread *m_thread;
    QObject *m_context;
    // The session's kept connections; lives on the session's thread.
    OVHttpConnectionPool *m_pool;
    // Ticks on the session's thread while a task with a time limit runs.
    QTimer *m_timeLimitTimer;
    mutable QMutex m_mutex;
    bool m_invalidated = false;
    bool m_shutDown = false;
    std::atomic<qint64> m_nextIdentifier{1};
    // Tasks that have been started and not yet completed; touched on the session's thread only.
    QHash<qint64, std::shared_ptr<OVURLSessionTask>> m_running;
};
