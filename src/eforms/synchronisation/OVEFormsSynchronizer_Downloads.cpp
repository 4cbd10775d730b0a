// Template files: every record whose file is missing is downloaded into a temporary file, checked
// against its MD5 and only then put at its place; downloaded records are confirmed to the service.
#include "eforms/synchronisation/OVEFormsSynchronizer.h"

#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "eforms/synchronisation/OVEFormsDownloadDelegate.h"
#include "model/CoreDataHelper.h"
#include "model/EReport.h"
#include "model/OVPersistency.h"
#include "network/OVDataTransferManager.h"
#include "network/OVDownloadOperation.h"
#include "network/OVRequestBuilder.h"
#include "network/OVResponse.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/icu/OVICUDateFormat.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <cstdio>
#include <nlohmann/json.hpp>

// Turns each template record without a file into a download, checks and places the received file,
// and reports placed files back to the service. Transfer callbacks hand their work on through
// OVDispatch; finishDownload then works on the report's own context queue, and downloadFinished
// tells the delegate. m_mutex guards the table of open downloads and the confirmation manager, and
// is not held while the delegate is called. A record has to carry its download date before
// confirmDownloads can pick it up, so that round belongs after the downloads. Callbacks hold a
// guard instead of the bare synchronizer, because they can outlive it.
QString OVEFormsSynchronizer::temporaryFilePath(const EReport *report)
{
    const QString path = report ? report->localURL_() : QString();
    return path.isEmpty() ? QString() : path + QStringLiteral(".download");
}

// Collects one operation for each record that can be downloaded. A record for which
// downloadOperation gives null is left out and does not stop the others.
QList<std::shared_ptr<OVDownloadOperation>> OVEFormsSynchronizer::downloadOperations()
{
    QList<std::shared_ptr<OVDownloadOperation>> operations;
    for (EReport *report : CoreDataHelper::allEReportsWithoutFilesInManagedObjectContext(childManagedObjectContext())) {
        if (std::shared_ptr<OVDownloadOperation> operation = downloadOperation(report))
            operations.append(operation);
    }
    return operations;
}

// Builds the GET for definitions/<guid>/versions/<fileGuid>/download. Both ids are needed, since
// serviceURL refuses an empty segment; none is returned when either is empty or there is no usable
// address.
std::optional<OVURLRequest> OVEFormsSynchronizer::downloadRequest(EReport *report) const
{
    if (!report || report->guid().isEmpty() || report->fileGuid().isEmpty())
        return std::nullopt;
    const std::optional<QUrl> address =
        serviceURL({QStringLiteral("definitions"), report->guid(), QStringLiteral("versions"), report->fileGuid(), QStringLiteral("download")});
    if (!address)
        return std::nullopt;
    OVURLRequest request = OVRequestBuilder::getBaseRequestWithToken(OVPreferences::sharedInstance()->accessToken());
    request.setHttpMethod(QStringLiteral("GET"));
    request.setUrl(*address);
    return request;
}

// Prepares the transfer for one template and enters it in m_downloadsDictionary. Null means there
// is nothing to transfer, and no entry is made then, so the count of open downloads covers only
// real operations.
std::shared_ptr<OVDownloadOperation> OVEFormsSynchronizer::downloadOperation(EReport *report)
{
    if (!report)
        return nullptr;
    if (!report->fileHash().isEmpty() && !EReport::isUsableFileHash(report->fileHash())) {
        OVLog::error(QStringLiteral("The eForm template %1 has the file hash \"%2\", which names no file: it is not downloaded")
                         .arg(report->displayName(), report->fileHash()));
        return nullptr;
    }
    const std::optional<OVURLRequest> request = downloadRequest(report);
    const std::shared_ptr<OVDataTransferManager> manager = dataTransferManager();
    const QString temporary = temporaryFilePath(report);
    const QString id = report->ovUIID();
    // The id is the key in m_downloadsDictionary, so a record without one cannot be tracked and is
    // passed over like one without a request or a path.
    if (!request || temporary.isEmpty() || !manager || id.isEmpty())
        return nullptr;
    // mkpath also succeeds when the folder exists, so repeating it for every operation does no
    // harm.
    QDir().mkpath(OVPathUtilities::orvantaEReportsFolderPath());
    OVSynchronizerGuard<OVEFormsSynchronizer> guard(this);
    // The three callbacks report the start, the progress and the result, in that order. Each one
    // moves on through OVDispatch before it touches the delegate or the report.
    auto operation = manager->makeDownloadOperation(
        *request, QUrl::fromLocalFile(temporary),
        [guard, report] {
            OVDispatch::async([guard, report] {
                if (OVEFormsDownloadDelegate *delegate = guard ? guard->downloadDelegate() : nullptr)
                    delegate->didStartDownloadingItem(report);
            });
        },
        [guard, report](qint64, qint64 written, qint64 expected, double fraction) {
            OVDispatch::async([guard, report, written, expected, fraction] {
                // A negative expected size, the mark of an unknown length, is shown as 0. Without
                // the clamp -1 would become 18446744073709551615 when cast to quint64.
                if (OVEFormsDownloadDelegate *delegate = guard ? guard->downloadDelegate() : nullptr)
                    delegate->didChangeProgress(fraction, report, expected < 0 ? 0 : quint64(expected),
                                                quint64(qMax<qint64>(0, written)));
            });
        },
        [guard, report, id](const OVDownloadResult &result) {
            OVDispatch::async([guard, report, id, result] {
                if (!guard)
                    return;
                // The check runs on the report's context queue.
                guard->finishDownload(result, report, [guard, report, id](const std::optional<OVError> &error) {
                    // The pass is held for the whole of downloadFinished, so the synchronizer's
                    // destructor waits until the delegate has been told.
                    if (const Pass synchronizer = guard.lock())
                        synchronizer->downloadFinished(report, id, error);
                });
            });
        });
    {
        // Inserting an id that is already there replaces its operation, so the table counts
        // templates and not attempts.
        QMutexLocker locker(&m_mutex);
        m_downloadsDictionary.insert(id, operation);
    }
    return operation;
}

// Reports the result of one template first and the number still open after it. With three entries
// in the table the first call reports 2 and the last one 0.
void OVEFormsSynchronizer::downloadFinished(EReport *report, const QString &id, const std::optional<OVError> &error)
{
    // Read once: the owner may set none meanwhile, on the GUI thread.
    OVEFormsDownloadDelegate *delegate = downloadDelegate();
    if (delegate)
        delegate->didFinishDownloadingItem(report, error);
    qsizetype left = 0;
    {
        QMutexLocker locker(&m_mutex);
        m_downloadsDictionary.remove(id);
        // The size is read under the same lock as the removal, so two downloads ending together
        // cannot both see the same number left.
        left = m_downloadsDictionary.size();
    }
    if (delegate)
        delegate->didChangeNumberOfDownloads(quint64(left));
}

// Checks the received file and puts it in place, then records the download date. The completion is
// called exactly once on each path: directly when the report has no context, otherwise from the
// block on the report's context queue.
void OVEFormsSynchronizer::finishDownload(const OVDownloadResult &downloadResult, EReport *report, ErrorCompletion completion)
{
    OVManagedObjectContext *context = report ? report->managedObjectContext() : nullptr;
    const QString temporary = downloadResult.fileUrl() ? downloadResult.fileUrl()->toLocalFile() : QString();
    // Without a context there is no queue to work on and no record to update, so only the
    // temporary file is cleared away.
    if (!context) {
        if (!temporary.isEmpty())
            QFile::remove(temporary);
        completion(OVUtilities::errorWithText(QStringLiteral("The eForm of a finished download is gone")));
        return;
    }
    // The block may run after this method has returned, so everything it needs is captured by
    // value.
    context->performBlock([report, downloadResult, temporary, completion] {
        const QString name = report->displayName();
        // Common end of every failure: log, remove the temporary file, complete with the message.
        // It captures by reference, which holds only because it is called inside this same block;
        // the caller must return right after it.
        auto fail = [&](const QString &message) {
            OVLog::error(message);
            if (!temporary.isEmpty())
                QFile::remove(temporary);
            completion(OVUtilities::errorWithText(message));
        };
        // Asked before the file is hashed, so a broken transfer is reported with its own error and
        // not as a checksum mismatch.
        if (downloadResult.error()) {
            fail(QStringLiteral("Download of eForm %1 failed: %2").arg(name, downloadResult.error()->description()));
            return;
        }
        const QString target = report->localURL_();
        const QString received = EReport::md5OfFile(temporary);
        // An empty MD5 means the file could not be read. It has to be caught here, because an
        // empty result would equal an empty hash in the record and pass the comparison below.
        if (temporary.isEmpty() || target.isEmpty() || received.isEmpty()) {
            fail(QStringLiteral("Download of eForm %1 could not be read").arg(name));
            return;
        }
        // The record's hash may be written in either case: "a1b2" is compared as "A1B2".
        const QString expected = report->fileHash().toUpper();
        if (expected != received) {
            fail(QStringLiteral("MD5 checksumError. EForm name: %1. Expected hash %2, downloaded hash %3").arg(name, expected, received));
            return;
        }
        // On POSIX systems rename replaces an existing target in one step, where QFile::rename
        // would refuse. Both paths lie in the same folder, as the temporary one only adds a
        // suffix, so no copy between file systems is needed.
        if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
            fail(QStringLiteral("Download of eForm %1 could not be put in place").arg(name));
            return;
        }
        // Set only once the file is at its place. confirmationRequest later sends this date as
        // "confirmed_at".
        report->setDownloadedAt(OVClock::now());
        OVError saveError;
        // The child context is saved before the shared one. A failure here is logged but does not
        // fail the download, since the checked file is already in place.
        if (!OVPersistency::sharedPersistency()->saveChildContext(report->managedObjectContext(), &saveError))
            OVLog::error(QStringLiteral("Saving the download of eForm %1 failed: %2").arg(name, saveError.description()));
        OVPersistency::sharedPersistency()->saveContext();
        completion(std::nullopt);
    });
}

// Builds the POST that tells the service which version arrived and when. Unlike downloadRequest it
// gives none when there is no access token.
std::optional<OVURLRequest> OVEFormsSynchronizer::confirmationRequest(EReport *report) const
{
    const QString token = OVPreferences::sharedInstance()->accessToken();
    const std::optional<QUrl> address = serviceURL({QStringLiteral("confirmations")});
    if (!report || token.isEmpty() || !address)
        return std::nullopt;
    nlohmann::json body = nlohmann::json::object();
    // A null id leaves its key out of the body, while an empty but not null one is sent as "".
    if (!report->guid().isNull())
        body["definition_guid"] = report->guid().toStdString();
    if (!report->lastVersionId().isNull())
        body["version_guid"] = report->lastVersionId().toStdString();
    if (report->downloadedAt().isValid()) {
        // A formatter of this call's own: the shared ones belong to their threads.
        OVICUDateFormat formatter(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.SSS'Z'"), QStringLiteral("en_US_POSIX"), QStringLiteral("GMT"));
        // The Z in the pattern is quoted text and not a computed zone, so the time must really be
        // UTC: 14:30 at UTC+1 is sent as 13:30:00.000Z.
        body["confirmed_at"] = formatter.format(report->downloadedAt().toUTC()).toStdString();
    }
    const QByteArray bytes = QByteArray::fromStdString(body.dump());
    OVURLRequest request = OVRequestBuilder::getBaseRequestWithToken(token);
    request.setHttpMethod(QStringLiteral("POST"));
    request.setValue(QStringLiteral("application/json"), QStringLiteral("Content-Type"));
    // The length counts the bytes of the UTF-8 body and not its characters; an "é" counts as 2.
    request.setValue(QString::number(bytes.size()), QStringLiteral("Content-Length"));
    request.setHttpBody(bytes);
    request.setUrl(*address);
    return request;
}

// Sends one confirmation for each record that is downloaded but not confirmed, all in one manager
// whose end calls the completion. The records are fetched on the child context's queue, so this
// method returns before any request is made.
void OVEFormsSynchronizer::confirmDownloads(ErrorCompletion completion)
{
    OVSynchronizerGuard<OVEFormsSynchronizer> guard(this);
    auto manager = std::make_shared<OVDataTransferManager>([guard, completion](const std::optional<OVError> &error) {
        // A refusal recorded during the round stays; only a failed round replaces it.
        if (error) {
            if (const Pass synchronizer = guard.lock())
                synchronizer->setWarning(error);
        }
        // The shared context is saved before the completion runs, so the caller continues after
        // the dates set by the answers were handed to the store.
        OVDispatch::async([completion, error] {
            OVPersistency::sharedPersistency()->saveContext();
            if (completion)
                completion(error);
        });
    });
    {
        QMutexLocker locker(&m_mutex);
        m_downloadConfirmationManager = manager;
    }
    OVManagedObjectContext *context = childManagedObjectContext();
    context->performBlock([guard, manager, context, completion] {
        QList<QPair<EReport *, OVURLRequest>> requests;
        // If the synchronizer has gone by now the list stays empty, and the branch for nothing to
        // confirm still completes the call.
        if (const Pass synchronizer = guard.lock()) {
            for (OVManagedObject *object : CoreDataHelper::itemIsDownloadedNotConfirmedForEntity(EReport::entityName(), context)) {
                // The cast relies on the fetch above asking for the EReport entity only.
                auto *report = static_cast<EReport *>(object);
                if (const std::optional<OVURLRequest> request = synchronizer->confirmationRequest(report))
                    requests.append({report, *request});
            }
        }
        if (requests.isEmpty()) {
            // Nothing to confirm: no batch runs, the completion comes at once in place of the
            // manager's, which is given up first (the synchronizer's end would cancel it and
            // complete a second time); unless the manager has completed already.
            if (manager->takeCompletion() && completion)
                completion(std::nullopt);
            return;
        }
        // Held until the block ends, so that a quick answer to the first request cannot finish the
        // batch while later ones are still being added.
        const OVDataTransferManager::BatchHold hold = manager->holdBatchEnd();
        for (const auto &[report, request] : requests) {
            EReport *item = report;
            manager->addWithRequest(request, [guard, item](const OVResponse &response) {
                if (const Pass synchronizer = guard.lock())
                    synchronizer->handleConfirmationAnswer(item, response);
            });
        }
    });
}

// Reads the service's answer for one record and, when it is accepted, sets the confirmation date.
// Refusals become the synchronizer's warning and not its error, so they do not make the run fail.
void OVEFormsSynchronizer::handleConfirmationAnswer(EReport *report, const OVResponse &answer)
{
    OVManagedObjectContext *context = report ? report->managedObjectContext() : nullptr;
    if (!context)
        return;
    OVResponse response = answer;
    const std::optional<OVError> invalid = response.validate();
    const std::optional<QByteArray> body = response.data();
    OVSynchronizerGuard<OVEFormsSynchronizer> guard(this);
    // The block uses local variables by reference, so it has to finish before this method returns;
    // performBlock would leave it with dangling references.
    context->performBlockAndWait([&] {
        const QString name = report->displayName();
        if (invalid) {
            const QString message = QStringLiteral("Download of eForm ") + name + QStringLiteral(" could not be confirmed. Error: ") + invalid->description();
            OVLog::error(message);
            setWarning(OVUtilities::errorWithText(message));
            return;
        }
        // An empty body is only logged. The date stays unset, so the record is found again by the
        // next round.
        if (!body || body->isEmpty()) {
            OVLog::error(QStringLiteral("Download of eForm ") + name + QStringLiteral(" could not be confirmed. Did not find TRUE in body"));
            return;
        }
        // The last argument turns parse exceptions off; text that is no JSON gives a discarded
        // value instead.
        const nlohmann::json value = nlohmann::json::parse(body->constBegin(), body->constEnd(), nullptr, false);
        if (value.is_discarded()) {
            OVLog::error(QStringLiteral("Download of eForm ") + name + QStringLiteral(" could not be confirmed: the answer is no JSON"));
        } else if (value.is_boolean() && !value.get<bool>()) {
            // The service said no: the record is confirmed again next time.
            const QString message = QStringLiteral("Download of eForm ") + name + QStringLiteral(" was not confirmed by the server");
            OVLog::warning(message);
            setWarning(OVUtilities::errorWithText(message));
            return;
        } else {
            // Reached for each JSON value except false, so true and an object both confirm the
            // record.
            report->setDownloadConfirmed(OVClock::now());
        }
        CoreDataHelper::saveContext(context);
        OVPersistency::sharedPersistency()->saveContext();
    });
}
