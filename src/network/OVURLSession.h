#pragma once

#include "network/OVURLSessionTask.h"

#include <QString>
#include <memory>

class OVURLSessionDelegate;
class OVURLSessionCore;
class QThread;

// A URL session over the platform's own HTTP/1.1 client (OVHttpConnectionPool), which runs
// entirely on the session's own thread, the delegate queue: every transfer runs there, its
// connections are kept there for reuse, and every delegate callback and task completion closure
// is called there, one at a time. Downloads stream to a temporary file (never the whole
// body in memory). TLS is verified against the platform's authorities and those that
// OVServerTrust adds; credential headers only go to the configured server (OVCredentialGuard),
// also across redirects, which the session follows itself.
class OVURLSession
{
public:
    // The delegate is not owned and must outlive the session (or the session's invalidation).
    explicit OVURLSession(OVURLSessionDelegate *delegate, const QString &delegateQueueName = QStringLiteral("OVURLSession"));
    ~OVURLSession();
    OVURLSession(const OVURLSession &) = delete;
    OVURLSession &operator=(const OVURLSession &) = delete;

    std::shared_ptr<OVURLSessionTask> dataTask(const OVURLRequest &request,
                                               OVURLSessionTask::DataCompletion completion = {});
    // The reply is written to a temporary file in temporaryFolder (the app's tmp folder when empty).
    std::shared_ptr<OVURLSessionTask> downloadTask(const OVURLRequest &request, const QString &temporaryFolder = {});
    std::shared_ptr<OVURLSessionTask> uploadTask(const OVURLRequest &request, const QByteArray &body);
    std::shared_ptr<OVURLSessionTask> uploadTaskFromFile(const OVURLRequest &request, const QString &filePath);

    // No new task is accepted; running tasks finish normally.
    void finishTasksAndInvalidate();
    // No new task is accepted and every running task is cancelled.
    void invalidateAndCancel();
    bool isInvalidated() const;

    QThread *delegateThread() const;

private:
    std::shared_ptr<OVURLSessionCore> m_core;
};
