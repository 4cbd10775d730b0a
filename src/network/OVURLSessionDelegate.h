#pragma once

#include "platform/foundation/OVError.h"

#include <QByteArray>
#include <QString>
#include <optional>

class OVURLSession;
class OVURLSessionTask;

// What a URL session tells its delegate, always on the session's own delegate thread, one
// callback at a time. Every method has an empty default.
class OVURLSessionDelegate
{
public:
    virtual ~OVURLSessionDelegate() = default;

    // A piece of the reply body of a data or upload task that has no completion closure.
    virtual void didReceiveData(OVURLSession *session, OVURLSessionTask *task, const QByteArray &data) {}
    virtual void didSendBodyData(OVURLSession *session, OVURLSessionTask *task, qint64 bytesSent,
                                 qint64 totalBytesSent, qint64 totalBytesExpectedToSend) {}
    // A piece of a download written to its temporary file; the expected total is -1 when unknown.
    virtual void didWriteData(OVURLSession *session, OVURLSessionTask *task, qint64 bytesWritten,
                              qint64 totalBytesWritten, qint64 totalBytesExpectedToWrite) {}
    // The whole reply of a download is in the file at location; the session removes that file when
    // this returns, so the delegate moves it away if it wants it.
    virtual void didFinishDownloadingToURL(OVURLSession *session, OVURLSessionTask *task, const QString &location) {}
    // The task has ended; error is a transport error (never an HTTP status).
    virtual void didCompleteWithError(OVURLSession *session, OVURLSessionTask *task,
                                      const std::optional<OVError> &error) {}
};
