#include "network/OVDownloadOperationDeprecated.h"

#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "model/Document.h"
#include "model/OVModelIdentifiers.h"
#include "network/OVConnection.h"
#include "network/OVConnectionSession_p.h"
#include "network/OVDownloadObject.h"
#include "network/OVRequestBuilder.h"
#include "network/OVSessionTaskOperation_p.h"
#include "network/OVURLError.h"
#include "network/OVURLSessionTask.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

OVDownloadOperationDeprecated::OVDownloadOperationDeprecated()
    : m_resourceData(QByteArray())
{
    m_uniqueTMPFileName = OVModelIdentifiers::newUUIDString();
}

OVDownloadOperationDeprecated::OVDownloadOperationDeprecated(const QUrl &url, const QString &folder,
                                                             const QString &fileName, const QString &fileExtension)
    : m_connectionURL(url), m_filePath(folder), m_fileName(fileName), m_fileExtension(fileExtension)
{
    m_uniqueTMPFileName = OVModelIdentifiers::newUUIDString();
    m_destination = QStringLiteral("%1/%2-%3.%4").arg(folder, fileName, m_uniqueTMPFileName, fileExtension);
}

OVDownloadOperationDeprecated::OVDownloadOperationDeprecated(const QUrl &url, const QString &filePath)
    : m_connectionURL(url), m_filePath(filePath)
{
    m_uniqueTMPFileName = OVModelIdentifiers::newUUIDString();
    m_destination = filePath;
}

OVDownloadOperationDeprecated::OVDownloadOperationDeprecated(const QUrl &url,
                                                             const std::shared_ptr<OVDownloadObject> &downloadObject,
                                                             int downloadType)
    : m_connectionURL(url), m_downloadObject(downloadObject),
      m_downLoadTypes{QStringLiteral("EReport"), QStringLiteral("MenuXML"), QStringLiteral("LinkList")}
{
    m_uniqueTMPFileName = OVModelIdentifiers::newUUIDString();
    if (downloadObject) {
        m_fileName = downloadObject->fileName();
        m_filePath = downloadObject->filePath();
        m_destination = m_filePath;
    }
    m_utype = m_downLoadTypes.value(downloadType);
}

OVDownloadOperationDeprecated::~OVDownloadOperationDeprecated()
{
    OVSessionTaskOperation::releaseTask(m_task);
}

Document *OVDownloadOperationDeprecated::document() const
{
    return m_document.get();
}

void OVDownloadOperationDeprecated::start()
{
    if (OVSessionTaskOperation::readyToStart(*this))
        OVAsynchronousOperation::start();
}

void OVDownloadOperationDeprecated::main()
{
    if (m_destination.isEmpty() || !m_document.context() || !document()) {
        setError(OVError(diskErrorDomain(), 1, OVLocalizedString(QStringLiteral("Error")),
                         OVLocalizedString(QStringLiteral("Nothing to download: no document or no file to write"))));
        done();
        return;
    }
    // The hash is read where the document lives, the transfer starts back on the main thread.
    std::weak_ptr<OVDownloadOperationDeprecated> weak =
        std::static_pointer_cast<OVDownloadOperationDeprecated>(shared_from_this());
    const OVStoredObjectRef<Document> held = m_document;
    held.context()->performBlock([weak, held] {
        const Document *document = held.get();
        const QString hash = document ? document->fileHashForLastVersion() : QString();
        OVDispatch::async([weak, hash] {
            if (std::shared_ptr<OVDownloadOperationDeprecated> self = weak.lock())
                self->startConnection(hash);
        });
    });
}

void OVDownloadOperationDeprecated::startConnection(const QString &fileHash)
{
    if (!isExecuting() || isCancelled())
        return;
    OVURLRequest request = m_sendsCredentials
        ? OVRequestBuilder().downloadRequestWithURL(m_connectionURL)
        : OVURLRequest(m_connectionURL, OVURLRequest::CachePolicy::ReloadIgnoringLocalCacheData, 180.0);
    if (!m_sendsCredentials)
        request.setHttpMethod(QStringLiteral("GET"));
    request.setValue(fileHash, QStringLiteral("filehash"));

    std::weak_ptr<OVDownloadOperationDeprecated> weak =
        std::static_pointer_cast<OVDownloadOperationDeprecated>(shared_from_this());
    const QString destination = m_destination;
    const std::shared_ptr<std::atomic<bool>> placed = m_placed;
    OVConnectionSession::Handlers handlers;
    handlers.written = [weak](qint64, qint64 total, qint64 expected) {
        OVDispatch::async([weak, total, expected] {
            if (std::shared_ptr<OVDownloadOperationDeprecated> self = weak.lock())
                self->bytesWritten(total, expected);
        });
    };
    handlers.downloaded = [destination, placed](const QString &location, const std::optional<OVURLResponse> &response) {
        if (response && response->statusCode() == 200)
            placed->store(OVUtilities::moveFile(location, destination, true));
    };
    handlers.completed = [weak](const std::optional<OVURLResponse> &response, const QByteArray &,
                                const std::optional<OVError> &error) {
        OVDispatch::async([weak, response, error] {
            if (std::shared_ptr<OVDownloadOperationDeprecated> self = weak.lock())
                self->handleCompletion(response, error);
        });
    };
    m_task = OVConnectionSession::shared()->downloadTask(request, QFileInfo(m_destination).absolutePath(),
                                                         std::move(handlers));
    m_task->resume();
}

void OVDownloadOperationDeprecated::bytesWritten(qint64 total, qint64 expected)
{
    if (!isExecuting())
        return;
    if (expected > 0)
        m_dataSize = expected;
    m_downloadedSize = total;
    if (m_dataSize > 0) {
        // More than announced must not take the progress past the end.
        m_dataSize = std::max(m_dataSize, m_downloadedSize);
        m_progress = double(m_downloadedSize) / double(m_dataSize);
    }
    willChangeValueForKey(QStringLiteral("progress"));
    didChangeValueForKey(QStringLiteral("progress"));
    Q_EMIT progressChanged(m_progress);
}

void OVDownloadOperationDeprecated::handleCompletion(const std::optional<OVURLResponse> &response,
                                                     const std::optional<OVError> &error)
{
    if (isFinished())
        return;
    if (isCancelled()) {
        cancelled();
        return;
    }
    if (error) {
        const bool disk = error->domain() == OVURLError::domain()
            && (error->code() == OVURLError::CannotWriteToFile || error->code() == OVURLError::CannotCreateFile);
        setError(disk ? OVError(diskErrorDomain(), 1, OVLocalizedString(QStringLiteral("Error writing to disk"))) : *error);
        done();
        return;
    }
    const int status = response ? response->statusCode() : 0;
    if (status != 200) {
        // 901, 902, 906 and 908 are the server refusing the file: failures like any other status.
        const OVError known = OVConnection::errorForStatus(status);
        setError(OVError(httpErrorDomain(), status,
                         OVLocalizedString(QStringLiteral("HTTP Error: %ld")).replace(QLatin1String("%ld"), QString::number(status)),
                         known.text()));
        OVLog::error(QStringLiteral("Download of %1 failed with status %2")
                         .arg(m_connectionURL.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery))
                         .arg(status));
        done();
        return;
    }
    if (!m_placed->load()) {
        setError(OVError(diskErrorDomain(), 1, OVLocalizedString(QStringLiteral("Error writing to disk"))));
        done();
        return;
    }
    if (m_resourceData) {
        QFile file(m_destination);
        if (file.open(QIODevice::ReadOnly))
            m_resourceData = file.readAll();
    }
    if (m_downloadObject)
        m_downloadObject->connectionDidFinishLoading();
    done();
}

void OVDownloadOperationDeprecated::done()
{
    if (!OVSessionTaskOperation::beginEnding(*this, m_task))
        return;
    if (error() && m_placed->exchange(false))
        QFile::remove(m_destination);
    if (error() && m_resourceData)
        m_resourceData = QByteArray();
    OVSessionTaskOperation::completeEnding(*this);
}

void OVDownloadOperationDeprecated::cancelled()
{
    setError(OVError(diskErrorDomain(), cancelledErrorCode, OVLocalizedString(QStringLiteral("Download cancelled"))));
    done();
}

void OVDownloadOperationDeprecated::cancel()
{
    OVOperation::cancel();
    OVSessionTaskOperation::endCancelledOnMainThread(*this);
}
