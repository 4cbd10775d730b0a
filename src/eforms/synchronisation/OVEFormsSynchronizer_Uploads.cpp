// The outbox: each "2 submitted" eForm's archive goes to "file-upload", then the stored file is
// linked as a sent eForm ("eforms/linked-file"); only that second answer makes it "3 sent".
// Between the two, the stored file's guid is kept beside the archive (with the archive's digest):
// a run that stopped there (the app quit, the second call failed) links that file next time
// instead of sending the archive again.
#include "eforms/synchronisation/OVEFormsSynchronizer.h"

#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "eforms/synchronisation/OVEFormsDownloadDelegate.h"
#include "model/CoreDataHelper.h"
#include "model/EReport.h"
#include "model/OVPersistency.h"
#include "network/OVDataTransferManager.h"
#include "network/OVRequestBuilder.h"
#include "network/OVResponse.h"
#include "platform/icu/OVICUDateFormat.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QPointer>
#include <nlohmann/json.hpp>

namespace {

// Moves each eForm of the outbox through its two calls and keeps the run informed of what is still
// open. uploadOperations chooses the entry point: a fresh archive gets an upload operation, an
// archive already stored goes straight to linkStoredFile, where both ways meet. Answers arrive on
// transfer threads and hop to the child context's queue before a record is changed. An id enters
// m_currentEFormUploadQueue under m_mutex before its call goes out and leaves through
// dequeueUpload, which then asks whether the run is done; a path that skipped that step would keep
// the run open.
OVError eFormsUploadError(const QString &text)
{
    return OVUtilities::errorWithTitle(OVLocalizedString("eForm Upload Error"), text, -1);
}

// The note lies beside the archive: "form.zip" gets "form.zip.uploaded". An empty path stays
// empty, so nobody opens or removes a file named only ".uploaded".
QString eFormsUploadedMarkerPath(const QString &archive)
{
    return archive.isEmpty() ? QString() : archive + QStringLiteral(".uploaded");
}

// SHA-256 of the archive as 64 hex digits, or an empty string when it cannot be opened or read.
// Callers must treat empty as no digest and not compare it.
std::string eFormsArchiveDigest(const QString &archive)
{
    QFile file(archive);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result().toHex().toStdString();
}

// The guid of the stored file of this very archive, when its upload was answered earlier.
std::optional<QString> eFormsUploadedGuid(const QString &archive)
{
    QFile marker(eFormsUploadedMarkerPath(archive));
    // A missing note has size 0 and fails at open. The size limit keeps a foreign large file from
    // being loaded; a real note with a 36-character guid takes 123 bytes.
    if (archive.isEmpty() || marker.size() > 4096 || !marker.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = marker.readAll();
    const nlohmann::json stored = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    // Each key is checked for presence and type before it is read, because get<std::string>()
    // throws on another type and a const object must not be indexed with a missing key.
    if (!stored.is_object() || !stored.contains("guid") || !stored["guid"].is_string() || !stored.contains("sha256")
        || !stored["sha256"].is_string())
        return std::nullopt;
    const std::string digest = eFormsArchiveDigest(archive);
    // The note counts only for the very bytes that were sent. If the archive was rebuilt under the
    // same name, its digest differs, the note is ignored and the new archive is uploaded.
    if (digest.empty() || stored["sha256"].get<std::string>() != digest || stored["guid"].get<std::string>().empty())
        return std::nullopt;
    return QString::fromStdString(stored["guid"].get<std::string>());
}

// Writes the note that eFormsUploadedGuid reads. False means there is no valid new note; the link
// can still be made in this run, but a later run would have to send the archive again.
bool eFormsRememberUpload(const QString &archive, const QString &guid)
{
    const std::string digest = eFormsArchiveDigest(archive);
    if (digest.empty())
        return false;
    nlohmann::json stored = nlohmann::json::object();
    stored["guid"] = guid.toStdString();
    stored["sha256"] = digest;
    // QSaveFile writes to a temporary file and replaces the note only on commit, so an
    // interruption leaves the old note or none, not half a one.
    QSaveFile marker(eFormsUploadedMarkerPath(archive));
    const QByteArray bytes = QByteArray::fromStdString(stored.dump());
    // The chain stops at the first failure, so a short write is not committed.
    return marker.open(QIODevice::WriteOnly) && marker.write(bytes) == bytes.size() && marker.commit();
}

} // namespace

// Returns the operations for the first call only. eForms whose archive is already stored are
// linked from inside the loop and have no operation in the list, so an empty list does not mean an
// empty outbox.
QList<std::shared_ptr<OVDataUploadOperation>> OVEFormsSynchronizer::uploadOperations()
{
    QList<std::shared_ptr<OVDataUploadOperation>> operations;
    const QList<EReport *> outbox = CoreDataHelper::eReportsWithState(EReport::stateSubmitted(), childManagedObjectContext());
    if (outbox.isEmpty())
        return operations;
    {
        QMutexLocker locker(&m_mutex);
        // Ids left from an earlier pass would keep the queue from becoming empty, so it starts
        // afresh.
        m_currentEFormUploadQueue.clear();
    }
    for (EReport *report : outbox) {
        // Its archive reached the server before: only the link is still to be made.
        if (const std::optional<QString> stored = eFormsUploadedGuid(report->zipFilePath()); stored && !report->ovUIID().isEmpty()) {
            {
                QMutexLocker locker(&m_mutex);
                // Queued before linkStoredFile, which may take the id out again at once. The first
                // call counts as answered, since the earlier upload stands in for it.
                m_currentEFormUploadQueue.append(report->ovUIID());
                m_firstCallsAnswered.insert(report->ovUIID());
            }
            OVLog::info(QStringLiteral("eForm %1 was stored on the server before; it is linked, not sent again").arg(report->displayName()));
            // linkedFileRequest takes the guid from the record, so it must be set before the link
            // is made.
            report->setFileGuid(*stored);
            CoreDataHelper::saveContext(report->managedObjectContext());
            linkStoredFile(report);
            continue;
        }
        if (std::shared_ptr<OVDataUploadOperation> operation = uploadOperation(report))
            operations.append(operation);
    }
    return operations;
}

// Prepares the archive upload of one eForm and queues its id. Null means nothing was queued; the
// record keeps its state and stays in the outbox.
std::shared_ptr<OVDataUploadOperation> OVEFormsSynchronizer::uploadOperation(EReport *report)
{
    const QString id = report ? report->ovUIID() : QString();
    if (id.isEmpty())
        return nullptr;
    const std::shared_ptr<OVDataTransferManager> manager = dataTransferManager();
    // This reads the whole archive into memory, so an unreadable archive shows up here and not
    // during the transfer.
    const std::optional<OVURLRequest> request = fileUploadRequest(report);
    if (!request || !manager) {
        // Not queued, so it cannot hold up the end of the run; it stays in the outbox.
        const OVError error = eFormsUploadError(OVLocalizedString("The eForm %1 could not be prepared for sending.").arg(report->displayName()));
        OVLog::error(error.description());
        // The first error of the run is kept; later ones reach only the log and the delegate.
        if (!this->error())
            setError(error);
        if (OVEFormsDownloadDelegate *delegate = downloadDelegate())
            delegate->didFinishDownloadingItem(report, error);
        return nullptr;
    }
    {
        QMutexLocker locker(&m_mutex);
        // Queued before the operation exists, so no answer can try to remove an id that has not
        // been added yet.
        m_currentEFormUploadQueue.append(id);
    }
    OVSynchronizerGuard<OVEFormsSynchronizer> guard(this);
    return manager->createUploadOperationWithRequest(*request, request->httpBody(), {}, {}, [guard, report, id](const OVResponse &answer) {
        // On the transfer's thread: taken once, and the synchronizer's destructor waits for it.
        const Pass synchronizer = guard.lock();
        if (!synchronizer)
            return;
        {
            QMutexLocker locker(&synchronizer->m_mutex);
            // Noted for failed answers too: the set tells that the first call is over, not that it
            // succeeded.
            synchronizer->m_firstCallsAnswered.insert(id);
        }
        OVResponse response = answer;
        if (const std::optional<OVError> error = response.validate()) {
            if (!synchronizer->error())
                synchronizer->setError(error);
            synchronizer->finishItem(report, error);
            // The dequeuing reads the record's id and may end the run, so it is done on the
            // context's queue and not on the transfer's thread. The pass is taken anew there,
            // because this callback's own has ended by then.
            synchronizer->childManagedObjectContext()->performBlock([guard, report] {
                if (const Pass dequeuing = guard.lock())
                    dequeuing->dequeueUpload(report);
            });
            return;
        }
        // The block gets the validated copy of the response; the reference passed to the callback
        // need not outlive it.
        synchronizer->childManagedObjectContext()->performBlock([guard, report, response] {
            if (const Pass answered = guard.lock())
                answered->handleFileUploadResponse(response, report);
        });
    });
}

// Builds the POST with the archive as multipart form data. None is returned when the archive has
// no path or cannot be read in full, or when there is no address.
std::optional<OVURLRequest> OVEFormsSynchronizer::fileUploadRequest(EReport *report) const
{
    const QString archive = report ? report->zipFilePath() : QString();
    const std::optional<QUrl> address = serviceURL({QStringLiteral("file-upload")});
    if (archive.isEmpty() || !address)
        return std::nullopt;
    QFile file(archive);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // readAll returns what it got before a failure, so only the error state tells a complete
    // archive from a cut one.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    // Only the last suffix is replaced: "visit.2.zip" is sent as "visit.2.erp".
    const QString uploadName = QFileInfo(archive).completeBaseName() + QStringLiteral(".erp");
    // This manager transfers nothing; it only lends its multipart builder.
    auto builder = std::make_shared<OVDataTransferManager>();
    const std::optional<OVURLRequest> multipart =
        builder->createMultiPartFormDataRequestWithUrl(*address, bytes, QStringLiteral("application/zip"), uploadName, {});
    if (!multipart)
        return std::nullopt;
    // The token request, carrying the multipart body.
    OVURLRequest request = OVRequestBuilder::getBaseRequestWithToken(OVPreferences::sharedInstance()->accessToken());
    request.setUrl(*address);
    request.setHttpMethod(QStringLiteral("POST"));
    // The Content-Type names the boundary that separates the parts, so it has to come from the
    // same multipart request as the body.
    for (const QString &header : {QStringLiteral("Content-Type"), QStringLiteral("Content-Length")})
        request.setValue(multipart->valueForHTTPHeaderField(header), header);
    request.setHttpBody(multipart->httpBody());
    return request;
}

// {"guid":"ab"} gives "ab"; a missing body, text that is no JSON, [] and {"guid":7} all give an
// empty string. Nothing here throws.
QString OVEFormsSynchronizer::storedFileGuid(const std::optional<QByteArray> &body)
{
    const nlohmann::json answer = body ? nlohmann::json::parse(body->constBegin(), body->constEnd(), nullptr, false) : nlohmann::json();
    // Only an object can be searched by key. For other values the iterator is just a placeholder,
    // and the test below ends on the type before using it.
    const auto guidIt = answer.is_object() ? answer.find("guid") : answer.end();
    if (!answer.is_object() || guidIt == answer.end() || !guidIt->is_string())
        return QString();
    return QString::fromStdString(guidIt->get<std::string>());
}

// Takes the guid from a validated first answer, keeps it in the record and on disk, and starts the
// second call. Runs on the child context's queue, as it changes the record.
void OVEFormsSynchronizer::handleFileUploadResponse(const OVResponse &response, EReport *report)
{
    const QString fileGuid = storedFileGuid(response.data());
    // Without the guid there is nothing to link, so the eForm ends here with an error. Its state
    // is untouched and no note is written, so the next run uploads the archive again.
    if (fileGuid.isEmpty()) {
        const OVError error = eFormsUploadError(OVLocalizedString("The server did not name the stored file of eForm %1.").arg(report->displayName()));
        OVLog::error(error.description());
        if (!this->error())
            setError(error);
        finishItem(report, error);
        dequeueUpload(report);
        return;
    }
    report->setFileGuid(fileGuid);
    CoreDataHelper::saveContext(report->managedObjectContext());
    // On disk before the second call goes out: a stop from here on never sends the file twice.
    if (!eFormsRememberUpload(report->zipFilePath(), report->fileGuid()))
        OVLog::warning(QStringLiteral("The stored file of eForm %1 could not be noted beside its archive").arg(report->displayName()));
    linkStoredFile(report);
}

// Sends the second call, for a fresh upload as well as for one remembered from an earlier run. The
// record's fileGuid must be set before.
void OVEFormsSynchronizer::linkStoredFile(EReport *report)
{
    const std::optional<OVURLRequest> request = linkedFileRequest(report);
    // No call goes out, so no answer would ever take the id from the queue; it is removed here to
    // let the run end.
    if (!request) {
        dequeueUpload(report);
        return;
    }
    // The second call runs in a manager of its own; only a cancellation ends it with an error.
    OVSynchronizerGuard<OVEFormsSynchronizer> guard(this);
    auto manager = std::make_shared<OVDataTransferManager>([guard, report](const std::optional<OVError> &error) {
        if (!error)
            return;
        if (const Pass synchronizer = guard.lock()) {
            synchronizer->setError(error);
            synchronizer->finishItem(report, error);
        }
    });
    manager->addWithRequest(*request, [guard, report](const OVResponse &answer) {
        if (const Pass synchronizer = guard.lock())
            synchronizer->handleLinkedFileResponse(answer, report);
    });
}

// Builds the POST that turns the stored file into a sent eForm. It needs a valid submission date
// and the guid from the first call.
std::optional<OVURLRequest> OVEFormsSynchronizer::linkedFileRequest(EReport *report) const
{
    if (!report || !report->submittedDate().isValid() || report->fileGuid().isEmpty())
        return std::nullopt;
    const std::optional<QUrl> address = serviceURL({QStringLiteral("eforms"), QStringLiteral("linked-file")});
    if (!address)
        return std::nullopt;
    // A formatter of this call's own: the shared ones belong to their threads.
    OVICUDateFormat formatter(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.SSSSSSS'Z'"), QStringLiteral("en_US_POSIX"), QStringLiteral("GMT"));
    // The pattern asks for seven fraction digits while the date holds milliseconds, so 250 ms is
    // written as 2500000. The Z is quoted text, which is why the date is converted to UTC.
    const QString sentAt = formatter.format(report->submittedDate().toUTC());
    if (sentAt.isEmpty())
        return std::nullopt;
    OVURLRequest request = OVRequestBuilder::getBaseRequestWithToken(OVPreferences::sharedInstance()->accessToken());
    request.setUrl(*address);
    request.setHttpMethod(QStringLiteral("POST"));
    request.setValue(QStringLiteral("application/json"), QStringLiteral("Content-Type"));
    nlohmann::json body = nlohmann::json::object();
    body["file_guid"] = report->fileGuid().toStdString();
    body["is_draft"] = false;
    body["send_at"] = sentAt.toStdString();
    body["state"] = OVPreferences::sharedInstance()->isTesting() ? "test" : "prod";
    request.setHttpBody(QByteArray::fromStdString(body.dump()));
    return request;
}

std::optional<OVError> OVEFormsSynchronizer::linkedFileAnswerError(const OVResponse &answer, const QString &formName)
{
    OVResponse response = answer;
    if (const std::optional<OVError> error = response.validate())
        return error;
    const std::optional<QByteArray> body = response.data();
    if (!body || body->isEmpty()) {
        // Without an answer the link is not known to have been made: the eForm is sent again.
        const OVError error = eFormsUploadError(OVLocalizedString("The server did not confirm eForm %1.").arg(formName));
        OVLog::error(error.description());
        return error;
    }
    return std::nullopt;
}

// Closes the second call. A failure leaves the record submitted with its note on disk, so the next
// run repeats only the link; success marks it sent.
void OVEFormsSynchronizer::handleLinkedFileResponse(const OVResponse &answer, EReport *report)
{
    OVSynchronizerGuard<OVEFormsSynchronizer> guard(this);
    if (const std::optional<OVError> error = linkedFileAnswerError(answer, report->displayName())) {
        setError(error);
        finishItem(report, error);
        // Dequeued on the context's queue, because the record's id is read there and the run may
        // end with it.
        childManagedObjectContext()->performBlock([guard, report] {
            if (const Pass synchronizer = guard.lock())
                synchronizer->dequeueUpload(report);
        });
        return;
    }
    childManagedObjectContext()->performBlock([guard, report] {
        const Pass synchronizer = guard.lock();
        if (!synchronizer)
            return;
        report->setState(EReport::stateSent());
        CoreDataHelper::saveContext(report->managedObjectContext());
        // The note of the stored file goes once "sent" is in the store file itself.
        const QString marker = eFormsUploadedMarkerPath(report->zipFilePath());
        OVPersistency::sharedPersistency()->saveContext([marker](const std::optional<OVError> &error) {
            // After a failed save the note stays: the store may still hold the eForm as submitted,
            // and the next run then links the stored file without a new upload.
            if (!error && !marker.isEmpty())
                QFile::remove(marker);
        });
        // Last step, after the new state has been saved in the child context, as it may end the
        // run.
        synchronizer->dequeueUpload(report);
    });
}

// Uploads are reported through the same delegate method as downloads, so the delegate has to tell
// them apart by the report. The pointer is read once, as it may be set to none meanwhile.
void OVEFormsSynchronizer::finishItem(EReport *report, const std::optional<OVError> &error)
{
    if (OVEFormsDownloadDelegate *delegate = downloadDelegate())
        delegate->didFinishDownloadingItem(report, error);
}

// Takes one eForm out of the queue, whether it was sent or failed, and checks for the end of the
// run. Calling it twice for the same eForm is harmless to the queue.
void OVEFormsSynchronizer::dequeueUpload(EReport *report)
{
    const QString id = report ? report->ovUIID() : QString();
    {
        QMutexLocker locker(&m_mutex);
        // A null report gives an empty id, which matches nothing, since empty ids are not queued.
        m_currentEFormUploadQueue.removeAll(id);
    }
    // Called after the lock is released: QMutex is not recursive, so taking m_mutex again further
    // down would deadlock.
    finishRunIfDone();
}
