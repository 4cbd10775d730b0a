#include "network/OVDownloadOperation.h"

#include "core/OVLocalized.h"
#include "network/OVResponse.h"
#include "network/OVURLSession.h"
#include "platform/foundation/OVClock.h"
#include "platform/logging/OVLog.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Renames over an existing file in one step, so the destination is never missing or half-written;
// across file systems the file is copied beside the target first and then renamed.
bool moveReplacing(const QString &from, const QString &to, QString *problem)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (errno != EXDEV) {
        *problem = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const QString staging = to + QStringLiteral(".moving");
    QFile::remove(staging);
    if (!QFile::copy(from, staging)) {
        *problem = QStringLiteral("copy failed");
        return false;
    }
    if (std::rename(QFile::encodeName(staging).constData(), QFile::encodeName(to).constData()) != 0) {
        *problem = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(staging);
        return false;
    }
    QFile::remove(from);
    return true;
}

}

OVDownloadOperation::OVDownloadOperation(const QUrl &destinationFileURL, const OVURLRequest &request,
                                         StartedBlock started, ProgressBlock progress, CompletionBlock completion)
    : m_request(request), m_started(std::move(started)), m_progress(std::move(progress)),
      m_completion(std::move(completion)), m_destination(destinationFileURL)
{
}

std::optional<OVDownloadResult> OVDownloadOperation::downloadResult() const
{
    return m_result.value();
}

void OVDownloadOperation::setDownloadResult(const std::optional<OVDownloadResult> &result)
{
    m_result.setValue(result);
}

QString OVDownloadOperation::temporaryFilePath() const
{
    return m_destination.toLocalFile() + QStringLiteral(".tmp");
}

double OVDownloadOperation::progressFraction(qint64 bytesWritten, qint64 totalBytesWritten, qint64 totalBytesExpected)
{
    if (totalBytesWritten < 1 || totalBytesExpected < 1 || bytesWritten < 1)
        return -1;
    return double(totalBytesWritten) / double(totalBytesExpected);
}

void OVDownloadOperation::main()
{
    if (m_started)
        m_started();
    OVDataTransferOperation::main();
}

void OVDownloadOperation::cancel()
{
    OVDataTransferOperation::cancel();
}

void OVDownloadOperation::didFinishDownloadingToURL(OVURLSession *, OVURLSessionTask *task, const QString &location)
{
    const QString temporary = temporaryFilePath();
    QString problem;
    if (QFileInfo::exists(temporary) && !QFile::remove(temporary)) {
        problem = QStringLiteral("cannot remove the earlier temporary file");
    } else if (moveReplacing(location, temporary, &problem)) {
        // The file keeps its identity through the renames, so its digest goes with it.
        if (const std::optional<OVFollowingFileDigest> digest = task ? task->followingDigest() : std::nullopt) {
            OVDownloadResult result = downloadResult().value_or(OVDownloadResult());
            result.setFollowingDigest(digest);
            setDownloadResult(result);
        }
        return;
    }
    OVLog::error(QStringLiteral("[DocSync] didFinishDownloadingTo move to temp failed destination=%1 error=%2")
                     .arg(temporary, problem));
}

void OVDownloadOperation::didWriteData(OVURLSession *session, OVURLSessionTask *, qint64 bytesWritten,
                                       qint64 totalBytesWritten, qint64 totalBytesExpectedToWrite)
{
    const double fraction = progressFraction(bytesWritten, totalBytesWritten, totalBytesExpectedToWrite);
    if (m_progress)
        m_progress(bytesWritten, totalBytesWritten, totalBytesExpectedToWrite, fraction);
    if (isCancelled() && session)
        session->invalidateAndCancel();
}

void OVDownloadOperation::taskDidComplete(OVURLSession *, OVURLSessionTask *task, const std::optional<OVError> &error)
{
    const QString temporary = temporaryFilePath();
    const QString destination = m_destination.toLocalFile();
    const bool haveFile = QFileInfo::exists(temporary);

    // The body stays in its file: validation streams it, and only when it is XML or small.
    OVResponse response = OVResponse::withBodyFile(m_request, task ? task->response() : std::nullopt,
                                                   haveFile ? temporary : QString(), error);
    if (const std::optional<OVError> invalid = response.validate()) {
        setError(invalid);
        OVLog::info(QStringLiteral("Download error %1").arg(invalid->text()));
        QFile::remove(temporary);
    } else {
        QString problem = QStringLiteral("no downloaded file");
        if (!haveFile || !moveReplacing(temporary, destination, &problem)) {
            const QString text = OVLocalizedString("Could not move downloaded file to destination");
            setError(OVError(OVError::appDomain(), -1, OVLocalizedString("Download error"), text));
            OVLog::error(QStringLiteral("%1. temp=%2 destination=%3 (%4)").arg(text, temporary, destination, problem));
        }
    }
    setEndTime(OVClock::now());

    OVDownloadResult result = downloadResult().value_or(OVDownloadResult());
    result.setError(this->error());
    result.setFileUrl(m_destination);
    result.setStartTime(startTime());
    result.setEndTime(endTime());
    setDownloadResult(result);
    if (m_completion)
        m_completion(result);
    finish();
}
