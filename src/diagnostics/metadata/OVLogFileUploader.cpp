/*
 * Uploads redacted copies of the log files, then links each stored file to the signed-in user with
 * a second request. The public entry checks server and user and moves to the child context, where
 * uploadLogFiles queues all files on one transfer manager. Each successful response yields a guid
 * that linkDebugFile sends through a manager of its own. All callbacks share one Run, which counts
 * open work, keeps the first error and calls the completion when the count reaches zero, so each
 * begin() needs exactly one end() on whichever path is taken.
 */
#include "diagnostics/metadata/OVLogFileUploader.h"

#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "network/OVDataTransferManager.h"
#include "network/OVRequestBuilder.h"
#include "network/OVResponse.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVLogRedaction.h"
#include "preferences/OVLoggerProvider.h"
#include "preferences/OVPreferences.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeDatabase>
#include <QMutex>
#include <QPointer>

namespace {

// The service URL with path components appended.
QUrl ovLogFileUploaderServiceURL(QUrl service, const QString &components)
{
    QString path = service.path();
    // Both "/systemfile" and "/systemfile/" become "/systemfile/file-upload".
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    service.setPath(path + components);
    return service;
}

// Failures raised in this code share one title and the code -1; only the text tells them apart.
OVError ovLogFileUploaderError(const QString &text)
{
    return OVUtilities::errorWithTitle(OVLocalizedString("Uploading Log files"), text, -1);
}

}

// What one run shares between its uploads, its link requests and the caller: the first error and
// the number of pieces of work still open. Every member is guarded by the lock, since the transfer
// managers report from their own threads.
struct OVLogFileUploader::Run
{
    QMutex lock;
    std::optional<OVError> firstError;
    // Pieces of work begun and not yet ended.
    int open = 0;
    bool reported = false;
    UploadCompletion completion;
    // Filled before the run is handed to other threads and only read afterwards.
    QStringList secrets;

    // Keeps the first error and drops later ones. It has to be called before the end() of the same
    // piece of work, because the last end() reads the error for the report.
    void record(const std::optional<OVError> &error)
    {
        if (!error)
            return;
        QMutexLocker locker(&lock);
        if (!firstError)
            firstError = error;
    }
    // Must be called while another piece is still open; otherwise the count may already have
    // reached zero and the completion been called.
    void begin()
    {
        QMutexLocker locker(&lock);
        ++open;
    }
    // Ends one piece of work; the last one reports.
    void end()
    {
        // Both are taken out under the lock and used after it is released, so a completion that is
        // slow or calls into the run again does not meet a held mutex.
        UploadCompletion report;
        std::optional<OVError> error;
        {
            QMutexLocker locker(&lock);
            // With two files the count may go 1 for the run, 2 with the batch, 1 once all files
            // are queued, 3 with both links, 2 when the batch ends, then 1 and 0 as the links
            // finish. Only the step to 0 reports.
            if (--open > 0 || reported)
                return;
            reported = true;
            report = std::move(completion);
            error = firstError;
        }
        if (report)
            report(error);
    }
};

OVLogFileUploader::OVLogFileUploader(QObject *parent) : OVSynchronizer(parent) {}

OVLogFileUploader::~OVLogFileUploader() = default;

// One clock for all uploaders; while none is set, linkedFileRequest uses the current UTC time.
OVLogFileUploader::Clock &OVLogFileUploader::clockFunction()
{
    static Clock clock;
    return clock;
}

void OVLogFileUploader::setClock(Clock clock)
{
    clockFunction() = std::move(clock);
}

std::optional<QUrl> OVLogFileUploader::serviceURL()
{
    const QUrl server(OVPreferences::sharedInstance()->lastValidServerUrl());
    // The host test catches an address typed without a scheme: "myserver" parses as a valid URL
    // that consists of a path only.
    if (server.isEmpty() || !server.isValid() || server.host().isEmpty())
        return std::nullopt;
    return OVRequestBuilder().prependServiceName(QStringLiteral("systemfile"), server);
}

// Goes by the name alone and does not open the file: "report.erp" gives application/zip, a name
// without a suffix the generic binary type, and other names what the MIME database has for their
// extension.
QString OVLogFileUploader::mimeTypeForFileName(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    if (suffix == QLatin1String("erp"))
        return QStringLiteral("application/zip");
    if (suffix.isEmpty())
        return QStringLiteral("application/octet-stream");
    const QMimeType type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    return type.isValid() && !type.isDefault() ? type.name() : QStringLiteral("application/octet-stream");
}

// For user u1 and /logs/app.log the name is "u1_", twelve digits of time, then "_app.log".
// Converting to UTC keeps it independent of the device's time zone.
QString OVLogFileUploader::linkedFileName(const QString &user, const QDateTime &time, const QString &filePath)
{
    return user + QLatin1Char('_') + time.toUTC().toString(QStringLiteral("yyMMddHHmmss")) + QLatin1Char('_')
        + QFileInfo(filePath).fileName();
}

std::optional<OVURLRequest> OVLogFileUploader::baseRequest() const
{
    return OVSynchronizer::baseRequest();
}

// Starts from the synchroniser's base request and replaces URL, method and body. Gives nothing if
// the server address or the base request is missing, which linkDebugFile reports as an error.
std::optional<OVURLRequest> OVLogFileUploader::linkedFileRequest(const QString &filePath, const QString &fileGuid) const
{
    const std::optional<QUrl> service = serviceURL();
    std::optional<OVURLRequest> request = OVSynchronizer::baseRequest();
    if (!service || !request)
        return std::nullopt;
    request->setUrl(ovLogFileUploaderServiceURL(*service, QStringLiteral("debug-files/linked-file")));
    request->setHttpMethod(QStringLiteral("POST"));
    request->setValue(QStringLiteral("application/json"), QStringLiteral("Content-Type"));
    QJsonObject body;
    body.insert(QStringLiteral("name"),
                linkedFileName(OVPreferences::sharedInstance()->signedInUser(), (clockFunction() ? clockFunction()() : QDateTime::currentDateTimeUtc()), filePath));
    body.insert(QStringLiteral("type"), QStringLiteral("IOSDebug"));
    body.insert(QStringLiteral("file_guid"), fileGuid);
    request->setHttpBody(QJsonDocument(body).toJson(QJsonDocument::Compact));
    return request;
}

// The two checks below call the completion on the caller's thread before this method returns.
// Otherwise it comes from the thread that ends the last piece of work.
void OVLogFileUploader::transferLogFilesWithCompletionHandler(UploadCompletion completion)
{
    auto run = std::make_shared<Run>();
    run->completion = std::move(completion);
    run->secrets = OVLogRedaction::currentSecrets();
    // The run itself is one piece of work, ended once every file is queued, so that the report
    // cannot come while files are still being added.
    run->begin();
    if (!serviceURL()) {
        run->record(ovLogFileUploaderError(OVLocalizedString("No server address is known; sign in first.")));
        run->end();
        return;
    }
    if (OVPreferences::sharedInstance()->signedInUser().isEmpty()) {
        run->record(ovLogFileUploaderError(OVLocalizedString("No user is signed in.")));
        run->end();
        return;
    }
    OVSynchronizerGuard<OVLogFileUploader> self(this);
    childManagedObjectContext()->performBlock([self, run] {
        // An empty pass means the uploader can no longer be used. The run lives on in the shared
        // pointer and is still ended, so that the caller gets an answer.
        const OVSynchronizerPass<OVLogFileUploader> uploader = self.lock();
        if (!uploader) {
            run->record(ovLogFileUploaderError(OVLocalizedString("The upload was cancelled.")));
            run->end();
            return;
        }
        uploader->uploadLogFiles(run);
    });
}

void OVLogFileUploader::uploadLogFiles(const std::shared_ptr<Run> &run)
{
    const std::optional<QUrl> service = serviceURL();
    const QUrl uploadURL = ovLogFileUploaderServiceURL(service.value_or(QUrl()), QStringLiteral("file-upload"));

    // The upload batch is one piece of work: it ends when its manager reports.
    run->begin();
    auto manager = std::make_shared<OVDataTransferManager>([run](const std::optional<OVError> &error) {
        run->record(error);
        run->end();
    });
    OVSynchronizerGuard<OVLogFileUploader> self(this);
    int queued = 0;
    // Keeps the batch open while files are being added; a quick first upload could otherwise end
    // it before the second is queued.
    OVDataTransferManager::BatchHold hold = manager->holdBatchEnd();
    for (const QString &path : OVLoggerProvider::sortedLogFilePaths()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue; // gone since it was listed (rolled over)
        // The redacted text and not the file's own bytes goes into the request. The secrets were
        // collected once at the start, so all files are treated against the same set.
        const QByteArray contents = OVLogRedaction::redactedUtf8(file.readAll(), run->secrets);
        const QString fileName = QFileInfo(path).fileName();
        std::optional<OVURLRequest> request = manager->createMultiPartFormDataRequestWithUrl(
            uploadURL, contents, mimeTypeForFileName(fileName), fileName, {});
        if (!request)
            continue;
        auto operation = manager->createUploadOperationWithRequest(
            *request, request->httpBody(), [] {}, nullptr, [self, run, path](const OVResponse &response) {
                if (response.error()) {
                    run->record(response.error());
                    return;
                }
                // A response without a guid counts as a failure even if the transfer succeeded,
                // since the link request has nothing to refer to.
                const QString fileGuid = storedFileGuid(response.data());
                if (fileGuid.isEmpty()) {
                    run->record(ovLogFileUploaderError(
                        OVLocalizedString("The server did not confirm the upload of ") + QFileInfo(path).fileName()));
                    return;
                }
                // Counted now, before the batch can report, so the run waits for the link.
                run->begin();
                // The piece of work just begun must be ended on every path from here: both
                // cancelled branches do it themselves, and linkDebugFile takes it over otherwise.
                const OVSynchronizerPass<OVLogFileUploader> uploader = self.lock();
                if (!uploader) {
                    run->record(ovLogFileUploaderError(OVLocalizedString("The upload was cancelled.")));
                    run->end();
                    return;
                }
                uploader->childManagedObjectContext()->performBlock([self, run, path, fileGuid] {
                    // Locked again, because the uploader may go away between the response and the
                    // moment this block runs.
                    const OVSynchronizerPass<OVLogFileUploader> linking = self.lock();
                    if (!linking) {
                        run->record(ovLogFileUploaderError(OVLocalizedString("The upload was cancelled.")));
                        run->end();
                        return;
                    }
                    linking->linkDebugFile(run, path, fileGuid);
                });
            });
        manager->appendOperation(operation);
        ++queued;
    }
    hold.release();
    OVLog::info(QStringLiteral("Log upload: %1 file(s) queued").arg(queued));
    // With no file queued the count stands at 2, for the run and the batch. It drops to 1 here and
    // to 0 below, so a run without log files completes without an error.
    if (queued == 0) {
        // No batch runs: its report will not come.
        run->end();
    }
    run->end();
}

// A missing body, text that is not JSON, an array or a guid that is not a string, such as {"guid":
// 7}, all give an empty string.
QString OVLogFileUploader::storedFileGuid(const std::optional<QByteArray> &body)
{
    const QJsonValue guid = QJsonDocument::fromJson(body.value_or(QByteArray())).object().value(QStringLiteral("guid"));
    return guid.isString() ? guid.toString() : QString();
}

// Takes over the piece of work begun in the upload's response handler and ends it once, either at
// a missing request or when the manager reports.
void OVLogFileUploader::linkDebugFile(const std::shared_ptr<Run> &run, const QString &filePath, const QString &fileGuid)
{
    const std::optional<OVURLRequest> request = linkedFileRequest(filePath, fileGuid);
    if (!request) {
        run->record(ovLogFileUploaderError(OVLocalizedString("Cannot create request")));
        run->end();
        return;
    }
    auto manager = std::make_shared<OVDataTransferManager>([run](const std::optional<OVError> &error) {
        run->record(error);
        run->end();
    });
    // A failure may arrive both here and in the manager's report; record() keeps only the first,
    // so it is not counted twice.
    auto operation = manager->createUploadOperationWithRequest(*request, request->httpBody(), [] {}, nullptr,
                                                               [run](const OVResponse &response) { run->record(response.error()); });
    manager->appendOperation(operation);
}
