/*
 * Reads a whole file into memory, sends it with one session task and decides from the status and
 * the reply whether the upload succeeded. main() digests the bytes and starts the task, whose
 * callbacks go through OVDispatch::async before they touch the operation, and the endings meet in
 * done(). The outcome travels in error(): a failing step records it before done(), which derives
 * the upload object's success flag from it. setUploadObject() has to come before main(), which
 * works from the name, path and type copied there.
 */
#include "network/OVUploadOperation.h"

#include "core/OVDataExtensions.h"
#include "core/OVUtilities.h"
#include "network/OVConnection.h"
#include "network/OVConnectionSession_p.h"
#include "network/OVRequestBuilder.h"
#include "network/OVSessionTaskOperation_p.h"
#include "network/OVURLSessionTask.h"
#include "network/OVUploadObject.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/logging/OVLog.h"
#include "core/OVLocalized.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>

namespace {

// Gives nullopt when the file cannot be opened, but an empty array for an empty file, so the
// caller has to test for both.
std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

}

// The order follows OVUploadObject::Type, whose value is the index into this list:
// BriefingFinalized is 2 and gives "briefingfinalized".
OVUploadOperation::OVUploadOperation()
    : m_upLoadTypes{QStringLiteral("EReport"), QStringLiteral("Log"), QStringLiteral("briefingfinalized"),
                    QStringLiteral("bug")}
{
}

// Delegating first fills the type list, which setUploadObject() reads.
OVUploadOperation::OVUploadOperation(const QUrl &url, const std::shared_ptr<OVUploadObject> &uploadObject)
    : OVUploadOperation()
{
    m_connectionURL = url;
    setUploadObject(uploadObject);
}

OVUploadOperation::~OVUploadOperation()
{
    OVSessionTaskOperation::releaseTask(m_task);
}

// Takes a snapshot: a later change to the object's name, path or type is not seen here. A null
// object leaves the earlier name, path and type in place, and a type outside the list gives an
// empty string.
void OVUploadOperation::setUploadObject(const std::shared_ptr<OVUploadObject> &uploadObject)
{
    m_uploadObject = uploadObject;
    if (!uploadObject)
        return;
    m_fileName = uploadObject->fileName();
    m_filePath = uploadObject->filePath();
    m_utype = m_upLoadTypes.value(uploadObject->type());
}

void OVUploadOperation::start()
{
    if (OVSessionTaskOperation::readyToStart(*this))
        OVAsynchronousOperation::start();
}

void OVUploadOperation::main()
{
    const std::optional<QByteArray> content = readFile(m_filePath);
    if (!checkFileSize(m_filePath) || !content || content->isEmpty()) {
        setError(OVUtilities::errorWithTitle(OVLocalizedString(QStringLiteral("Cannot upload file")),
                                             OVLocalizedString(QStringLiteral("Cannot upload file"))));
        done();
        return;
    }
    // The server's digest names these bytes: a file that grows meanwhile (the day's log) is not
    // read again for the check.
    m_sentDigest = OVDataExtensions::md5HexString(*content);
    OVURLRequest request = OVRequestBuilder().uploadOperationRequestForFile(m_fileName, *content, m_utype);
    request.setUrl(m_connectionURL);

    // The session's callbacks come back to the main thread; a weak reference lets an operation
    // that was released end without them.
    std::weak_ptr<OVUploadOperation> weak = std::static_pointer_cast<OVUploadOperation>(shared_from_this());
    OVConnectionSession::Handlers handlers;
    handlers.bodySent = [weak](qint64 sent, qint64 total, qint64 expected) {
        OVDispatch::async([weak, sent, total, expected] {
            std::shared_ptr<OVUploadOperation> self = weak.lock();
            if (self && self->isExecuting() && self->m_progressHandler)
                self->m_progressHandler(sent, total, expected);
        });
    };
    handlers.completed = [weak](const std::optional<OVURLResponse> &response, const QByteArray &data,
                                const std::optional<OVError> &error) {
        OVDispatch::async([weak, response, data, error] {
            if (std::shared_ptr<OVUploadOperation> self = weak.lock())
                self->handleCompletion(response, data, error);
        });
    };
    m_task = OVConnectionSession::shared()->uploadTask(request, request.httpBody(), std::move(handlers));
    m_task->resume();
}

void OVUploadOperation::handleCompletion(const std::optional<OVURLResponse> &response, const QByteArray &data,
                                         const std::optional<OVError> &error)
{
    // A completion queued before the operation ended may still arrive afterwards and must not end
    // it again.
    if (isFinished())
        return;
    // Tested before the error, so that a cancelled operation reports its own cancellation code
    // whatever the transport says.
    if (isCancelled()) {
        cancelled();
        return;
    }
    if (error) {
        setError(error);
        done();
        return;
    }
    // Without a response the status is 0, which neither rule accepts. A 204 fails by default; when
    // the digest is required it passes here, but its empty body then fails in checkReceivedHash().
    const int status = response ? response->statusCode() : 0;
    const bool accepted = m_requiresDigestReply ? status >= 200 && status <= 299 : status == 200;
    if (!accepted) {
        // The server's refusals (901, 902, 905, 906, 908) are failures like any other status.
        const OVError known = OVConnection::errorForStatus(status);
        // These codes show the text that errorForStatus() supplies; another status, such as 404,
        // reads "Upload HTTP Error: 404" before translation. The title comes from errorForStatus()
        // either way.
        const bool serverCode = status == 905 || status == 906 || status == 908 || status == 928 || status == 951;
        const QString text = serverCode ? known.text()
                                        : OVLocalizedString(QStringLiteral("Upload HTTP Error: %ld"))
                                              .replace(QLatin1String("%ld"), QString::number(status));
        setError(OVError(QStringLiteral("DownloadUrlToDiskOperationDomain"), status, known.title(), text));
        OVLog::error(QStringLiteral("Upload of %1 failed with status %2").arg(m_fileName).arg(status));
        done();
        return;
    }
    // Stored first because checkReceivedHash() reads it. The object's delegate is told before the
    // check, so it hears uploadDidStart even if the digest turns out wrong.
    m_receivedData = data;
    if (m_uploadObject)
        m_uploadObject->connectionDidFinishLoading();
    // The result can be ignored: a mismatch has set the error, from which done() takes the
    // outcome.
    checkReceivedHash();
    done();
}

bool OVUploadOperation::checkFileSize(const QString &path)
{
    return QFile::exists(path) && OVUtilities::fileSizeAtPath(path) != 0;
}

bool OVUploadOperation::checkReceivedHash()
{
    const QString &digest = m_sentDigest;
    QString reply = QString::fromUtf8(m_receivedData).trimmed();
    // The digest may come as a quoted string: 34 characters become the 32 of the hex digest. The
    // size test keeps a lone quote from counting as both ends.
    if (reply.size() >= 2 && reply.startsWith(QLatin1Char('"')) && reply.endsWith(QLatin1Char('"')))
        reply = reply.mid(1, reply.size() - 2);
    // Only a reply long enough to be a digest is compared: a first-generation server may answer
    // with an empty or short body, which confirms nothing but is no failure either.
    if (reply.size() <= maxUncheckedReplyLength && !m_requiresDigestReply) {
        OVLog::info(QStringLiteral("Upload of %1 not verified: the server sent no check sum").arg(m_fileName));
        return true;
    }
    if (reply.compare(digest, Qt::CaseInsensitive) != 0) {
        setError(OVError(uploadErrorDomain(), checksumErrorCode, OVLocalizedString(QStringLiteral("Error")),
                         OVLocalizedString(QStringLiteral("Check sum error during upload, expected: %1, received: %2, fileName: %3, filePath: %4"))
                             .arg(digest, reply, m_fileName, m_filePath)));
        return false;
    }
    return true;
}

void OVUploadOperation::done()
{
    if (!OVSessionTaskOperation::beginEnding(*this, m_task))
        return;
    // Set ahead of completeEnding(), so the flag is settled by the time the ending is completed.
    if (m_uploadObject)
        m_uploadObject->setUploadSucces(!error());
    OVSessionTaskOperation::completeEnding(*this);
}

// The error has to be in place before done(), which would otherwise mark the object as uploaded.
void OVUploadOperation::cancelled()
{
    setError(OVError(QStringLiteral("OVUploadOperation"), cancelledErrorCode, QString()));
    done();
}

void OVUploadOperation::cancel()
{
    OVOperation::cancel();
    OVSessionTaskOperation::endCancelledOnMainThread(*this);
}
