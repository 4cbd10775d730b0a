/*
 * Fetches the list of eForm definitions over SOAP, brings the stored definitions into line with it
 * and downloads the files that are missing. The reply is handled on the context's queue:
 * handleData updates, inserts and deletes records, then startDownloadFilesForEReports queues the
 * transfers. A file arrives under a temporary path, and downloadFinished checks its MD5 before
 * renaming it into place. The last transfer to finish, or a list that needs none, leads to
 * finilizeSynchronization, which tells the delegate. The owner must set m_context before each run;
 * m_downloadsInProgress, guarded by m_mutex, shows when the last transfer is done.
 */
#include "eforms/synchronisation/OVSynchronizeEReportsDownload.h"

#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "model/CoreDataHelper.h"
#include "model/EReport.h"
#include "model/OVPersistency.h"
#include "model/arinc/ArincXMLCodec.h"
#include "module/OVSynchronizeModuleDelegate.h"
#include "network/OVDataTransferManager.h"
#include "network/OVDownloadOperation.h"
#include "network/OVDownloadResult.h"
#include "network/OVLogger.h"
#include "network/OVRequestBuilder.h"
#include "network/OVSOAPConnection.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVOperationQueue.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/xml/OVXMLDocument.h"
#include "platform/xml/OVXMLElement.h"
#include "platform/xml/OVXMLNode.h"
#include "preferences/OVPreferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <cerrno>
#include <cstdio>
#include <cstring>

OVSynchronizeEReportsDownload::OVSynchronizeEReportsDownload(QObject *parent) : OVSynchronizeModule(parent) {}

OVSynchronizeEReportsDownload::~OVSynchronizeEReportsDownload()
{
    // Detached before it is cancelled, so that cancelling cannot call back into this object.
    if (m_connection) {
        m_connection->setOvConnectionDelegate(nullptr);
        m_connection->cancel();
    }
}

OVError OVSynchronizeEReportsDownload::downloadErrorObject()
{
    return OVError(OVPreferences::sharedInstance()->errorDomain(), -1, OVLocalizedString("Error"),
                   OVLocalizedString("Failed to download eForms"));
}

QUrl OVSynchronizeEReportsDownload::downloadURL(const EReport *report)
{
    const QString base = OVPreferences::sharedInstance()->lastValidServerUrl();
    // The percent sign is among the characters kept, so a base that is already escaped is not
    // escaped twice: "x%20y" stays as it is, while a server path "a/b c" becomes "a%2Fb%20c"
    // below.
    const QString encodedBase = QString::fromLatin1(QUrl::toPercentEncoding(base, "!$&'()*+,;=:@/?-._~%"));
    // The server path is one segment: "/" and every other reserved character is escaped.
    const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(report ? report->serverPath() : QString()));
    // Strict mode yields an invalid URL for malformed text instead of a silently repaired one.
    return QUrl(encodedBase + QLatin1String(downloadPath) + segment, QUrl::StrictMode);
}

qsizetype OVSynchronizeEReportsDownload::downloadsInProgress() const
{
    QMutexLocker locker(&m_mutex);
    return m_downloadsInProgress.size();
}

void OVSynchronizeEReportsDownload::synchronize()
{
    setReport(OVLocalizedString("downloading eForms"));
    // The context is borrowed from the owner and cleared at the end of each run, so a second start
    // without a new one is refused here.
    if (!canSynchronize() || !m_context) {
        setError(downloadErrorObject());
        finilizeSynchronization();
        return;
    }
    // error() is what finilizeSynchronization hands to the delegate, so one left from an earlier
    // run must go.
    setError(std::nullopt);
    setProgress(0);
    setSyncState(OVSyncStateSynchronizing);
    const SOAPRequest request = OVRequestBuilder().getDefinitionsAndReportsXMLRequest();
    m_connection = OVSOAPConnection::connectionWithRequest(request, this);
    // Without a connection no reply will ever come to end the run, so it ends here.
    if (!m_connection)
        failWithError(downloadErrorObject());
}

void OVSynchronizeEReportsDownload::failWithError(const OVError &error)
{
    // Error and end state are set before the delegate is told, because the owner looks at the
    // state to decide whether its own run is over.
    setError(error);
    setSyncState(OVSyncStateFailed);
    setProgress(1.0);
    setReport(OVLocalizedString("error sync at eReports"));
    // The owner may drop the context as soon as it is told, so the borrowed pointer is given up
    // first.
    m_context = nullptr;
    if (OVSynchronizeModuleDelegate *owner = delegate())
        owner->synchronizeDidSynchWithError(this, error);
}

void OVSynchronizeEReportsDownload::ovConnectionDidFinished(OVConnection *connection)
{
    // A report from a connection that is no longer the current one is ignored.
    if (!m_connection || connection != m_connection.get())
        return;
    const OVConnection::Outcome outcome = OVConnection::releaseFinished(std::move(m_connection));
    const std::optional<OVError> &connectionError = outcome.error;
    const QByteArray &data = outcome.data;
    if (connectionError) {
        failWithError(*connectionError);
        return;
    }
    OVManagedObjectContext *context = m_context;
    QPointer<OVSynchronizeEReportsDownload> guard(this);
    // Records may be touched only on their context's queue, so reading the list moves there. The
    // module may be gone before the block starts, hence the guard.
    context->performBlock([guard, data] {
        if (!guard)
            return;
        QList<EReport *> handled;
        std::optional<OVError> error;
        const bool accepted = guard->handleData(data, &handled, &error);
        // A failed deletion gives an error although the list was accepted: it is remembered and
        // the downloads still start.
        if (error)
            guard->setError(error);
        // Comes after the child saves in handleData, so that what they passed up is saved too.
        OVPersistency::sharedPersistency()->saveContext();
        if (!accepted) {
            // Nothing was changed: the list could not be read.
            OVDispatch::async([guard, error] {
                if (guard)
                    guard->failWithError(error.value_or(downloadErrorObject()));
            });
            return;
        }
        if (OVSynchronizeModuleDelegate *owner = guard->delegate()) {
            // Copied now, because a download started below may set another error before the posted
            // call runs.
            const std::optional<OVError> preflight = guard->error();
            OVSynchronizeEReportsDownload *self = guard.data();
            OVDispatch::async([guard, owner, self, preflight] {
                if (guard)
                    owner->synchronizeDidSynchPreFlightWithError(self, preflight);
            });
        }
        guard->startDownloadFilesForEReports(handled);
        // With no transfer queued, no downloadFinished will come to end the run. The two endings
        // cannot both happen: downloadFinished runs on this same queue, so it cannot empty the
        // table before this check.
        if (guard->downloadsInProgress() == 0) {
            // No transfer took place, so there are no times to pass on.
            guard->recordDefinitionsOnDevice(std::nullopt, std::nullopt);
            OVDispatch::async([guard] {
                if (guard)
                    guard->finilizeSynchronization();
            });
        }
    });
}

bool OVSynchronizeEReportsDownload::handleData(const QByteArray &data, QList<EReport *> *handled, std::optional<OVError> *error)
{
    // False means the list could not be read or saved, and then no record is deleted. True with an
    // error set means that a deletion failed.
    OVError parseError;
    const OVXMLDocument document(data, 0, &parseError);
    if (document.isNull()) {
        OVLog::error(QStringLiteral("The eForm definitions list is not XML: %1").arg(parseError.description()));
        *error = parseError.text().isEmpty() ? downloadErrorObject() : parseError;
        return false;
    }
    // A well-formed reply without this element, such as a SOAP fault, must not pass for an empty
    // list, or the loop at the end would delete every stored definition. An empty Definitions
    // element does pass and does remove them all.
    if (document.nodesForXPath(QStringLiteral("//Definitions")).isEmpty()) {
        OVLog::error(QStringLiteral("The eForm definitions reply holds no definitions list"));
        *error = downloadErrorObject();
        return false;
    }
    OVError selectError;
    const QList<OVXMLNode> nodes = document.nodesForXPath(QStringLiteral("//Definitions/Definition"), &selectError);
    for (const OVXMLNode &node : nodes) {
        if (EReport *report = handleDefinitionElement(node.toElement()))
            handled->append(report);
    }
    OVError saveError;
    // Updates and inserts are saved before anything is deleted. If that fails, the rollback takes
    // them back, and the list is emptied because it may point to records that were inserted just
    // now.
    if (m_context->hasChanges() && !OVPersistency::sharedPersistency()->saveChildContext(m_context, &saveError)) {
        OVLog::error(QStringLiteral("Saving the eForm definitions failed: %1").arg(saveError.description()));
        m_context->rollback();
        handled->clear();
        *error = saveError;
        return false;
    }
    // Comparing pointers relies on the context giving the same object for the same record. A
    // definition listed twice simply falls together in the set.
    const QSet<EReport *> named(handled->begin(), handled->end());
    for (EReport *report : getEReportDefinitions()) {
        if (named.contains(report))
            continue;
        // Each deletion is saved by itself, so one failure does not hold up the others; the last
        // error is the one returned.
        if (const std::optional<OVError> deleteError = deleteEReport(report))
            *error = deleteError;
    }
    return true;
}

EReport *OVSynchronizeEReportsDownload::handleDefinitionElement(const OVXMLElement &element)
{
    const QString guid = ArincXMLCodec::stringElementOrNilForName(element, QStringLiteral("GUID"));
    const QString hash = ArincXMLCodec::stringElementOrNilForName(element, QStringLiteral("FileHash"));
    // The search is limited to definitions, so a report with the same GUID in another state is
    // left alone.
    const QList<EReport *> found = CoreDataHelper::eReportWithGUID(guid, EReport::stateDefinition(), m_context);
    if (!found.isEmpty()) {
        EReport *report = found.first();
        // Compared while the record still holds its stored values, before the update below. If the
        // stored hash is "AA" and the list says "BB", the old file goes, and
        // startDownloadFilesForEReports then finds it missing and fetches the new one. With equal
        // hashes the file stays and is not fetched again.
        if (hash != report->fileHash()) {
            report->removeArchive();
            report->removeWorkingFolder();
            // The new file is marked when it has arrived.
            report->setSubmittedDate(QDateTime());
        }
        report->updateEntityWithXMLElement(element);
        return report;
    }
    return EReport::insertNewObjectWithXMLElement(element, m_context);
}

QList<EReport *> OVSynchronizeEReportsDownload::getEReportDefinitions() const
{
    return CoreDataHelper::eReportsWithState(EReport::stateDefinition(), m_context);
}

std::optional<OVError> OVSynchronizeEReportsDownload::deleteEReport(EReport *report)
{
    // A null report, or one that belongs to no context, counts as nothing to delete and not as an
    // error.
    OVManagedObjectContext *context = report ? report->managedObjectContext() : nullptr;
    if (!context)
        return std::nullopt;
    OVError error;
    if (!context->deleteObject(report, &error) || !OVPersistency::sharedPersistency()->saveChildContext(context, &error)) {
        OVLog::error(QStringLiteral("Deleting an eForm definition failed: %1").arg(error.description()));
        // Earlier changes were saved before this call, so the rollback takes back this deletion
        // alone.
        context->rollback();
        return error;
    }
    return std::nullopt;
}

void OVSynchronizeEReportsDownload::startDownloadFilesForEReports(const QList<EReport *> &reports)
{
    QDir().mkpath(OVPathUtilities::orvantaEReportsFolderPath());
    // Lives until the method returns, so the manager does not take its batch for ended while the
    // loop is still adding transfers.
    OVDataTransferManager::BatchHold hold;
    for (EReport *report : reports) {
        if (!EReport::isUsableFileHash(report->fileHash())) {
            OVLog::error(QStringLiteral("The eForm definition %1 has the file hash \"%2\", which names no file: it is not downloaded")
                             .arg(report->displayName(), report->fileHash()));
            continue;
        }
        const QString target = report->localURL_();
        // A file that exists counts as current, since handleDefinitionElement has removed those
        // whose hash changed.
        if (target.isEmpty() || QFileInfo::exists(target))
            continue;
        {
            QMutexLocker locker(&m_mutex);
            // Two definitions with the same target would write to the same temporary file, so the
            // second is skipped.
            if (m_downloadsInProgress.contains(target))
                continue;
            // Entered before the operation is created, so that its result finds the entry however
            // quickly it comes.
            m_downloadsInProgress.insert(target, Download{report, target});
            // Made for the first file that is needed; a run with nothing to fetch has no manager.
            if (!m_manager) {
                m_manager = std::make_shared<OVDataTransferManager>();
                m_manager->queue()->setMaxConcurrentOperationCount(maxConcurrentDownloads);
                hold = m_manager->holdBatchEnd();
            }
        }
        // Clears what an interrupted transfer may have left behind.
        QFile::remove(temporaryFilePath(target));
        const OVURLRequest request = OVRequestBuilder().downloadRequestWithURL(downloadURL(report));
        OVManagedObjectContext *context = m_context;
        QPointer<OVSynchronizeEReportsDownload> guard(this);
        // The result is passed to the context's queue because downloadFinished reads and changes
        // the report. The context is captured by value, so the callback need not read m_context.
        m_manager->createDownloadOperation(request, QUrl::fromLocalFile(temporaryFilePath(target)), {},
                                           [guard, context, target](const OVDownloadResult &result) {
                                               context->performBlock([guard, target, result] {
                                                   if (guard)
                                                       guard->downloadFinished(target, result);
                                               });
                                           });
    }
}

void OVSynchronizeEReportsDownload::downloadFinished(const QString &target, const OVDownloadResult &result)
{
    Download download;
    {
        QMutexLocker locker(&m_mutex);
        // Only looked up here: the entry stays in the table until the file is dealt with, so the
        // count cannot reach zero too early. An unknown target gives a null report, and just its
        // temporary file is removed.
        download = m_downloadsInProgress.value(target);
    }
    const QString temporary = temporaryFilePath(target);
    EReport *report = download.report;
    if (!report) {
        QFile::remove(temporary);
        return;
    }
    OVLogger *logger = OVLogger::sharedLogger();
    std::optional<OVError> itemError;
    if (result.error()) {
        QFile::remove(temporary);
        // A transfer error concerns this one file; the others go on.
        report->removeArchive();
        itemError = OVError(OVPreferences::sharedInstance()->errorDomain(), -1, OVLocalizedString("Download Error"),
                            OVLocalizedString("The report: %@ could not be downloaded\nTry again later or inform your admin.")
                                .replace(QLatin1String("%@"), report->displayName()));
    } else if (report->fileHash().isEmpty()) {
        QFile::remove(temporary);
        logger->logEReportDownLoad(report, QStringLiteral("Error:empty MD5 Hash for eForm definition"), result.startTime(), result.endTime());
        itemError = downloadErrorObject();
    } else if (EReport::md5OfFile(temporary) != report->fileHash().toUpper()) {
        // The list's hash is put in upper case before the comparison, so "ab12" in the list
        // matches a digest of "AB12".
        QFile::remove(temporary);
        logger->logEReportDownLoad(report, QStringLiteral("Error:eForm's file is damaged, will be removed."), result.startTime(), result.endTime());
        itemError = downloadErrorObject();
    } else if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(temporary);
        itemError = OVError(OVPreferences::sharedInstance()->errorDomain(), -1, OVLocalizedString("Download Error"),
                            QStringLiteral("Write returned error:%1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    } else {
        // Reached after the rename, so a report is marked only once its checked file is at the
        // target path.
        markEReportAsDownloaded(report, result.startTime(), result.endTime());
    }
    if (itemError)
        setError(itemError);

    qsizetype left = 0;
    {
        // Removing and counting happen in one locked step. With three transfers the count left is
        // 2, 1 and then 0, and only the call that sees 0 goes on to end the run.
        QMutexLocker locker(&m_mutex);
        m_downloadsInProgress.remove(target);
        left = m_downloadsInProgress.size();
    }
    if (OVSynchronizeModuleDelegate *owner = delegate())
        owner->synchronizeDidSynchItem(this, QVariant::fromValue(static_cast<void *>(report)), itemError);
    if (left > 0)
        return;
    // Must happen here, on the context's queue and before finilizeSynchronization clears
    // m_context. The last file's times stand in for definitions that were not transferred.
    recordDefinitionsOnDevice(result.startTime(), result.endTime());
    QPointer<OVSynchronizeEReportsDownload> guard(this);
    OVDispatch::async([guard] {
        if (guard)
            guard->finilizeSynchronization();
    });
}

void OVSynchronizeEReportsDownload::markEReportAsDownloaded(EReport *report, const std::optional<QDateTime> &start,
                                                            const std::optional<QDateTime> &end)
{
    OVLogger *logger = OVLogger::sharedLogger();
    // A valid date marks the file as accounted for, so recordDefinitionsOnDevice passes over this
    // report afterwards.
    report->setSubmittedDate(OVClock::now());
    // Lets generateLogFilesForEFormsInThePast skip this report for as long as the connection stays
    // the same.
    report->setConnectionID(logger->connectionID());
    report->setFileSize(QVariant(qulonglong(report->realFileSize())));
    // The change is noted for saving; recordDefinitionsOnDevice flushes what is still open at the
    // end.
    m_downloadSaves.recorded(report->managedObjectContext());
    logger->logEReportDownLoad(report, QStringLiteral("success"), start, end);
}

void OVSynchronizeEReportsDownload::recordDefinitionsOnDevice(const std::optional<QDateTime> &start, const std::optional<QDateTime> &end)
{
    for (EReport *other : CoreDataHelper::allEReportsInManagedObjectContext(m_context)) {
        // Catches definitions whose file was already on the device, which therefore got no
        // transfer, and which have no date yet.
        if (!other->submittedDate().isValid() && other->state() == EReport::stateDefinition() && other->isDownloaded())
            markEReportAsDownloaded(other, start, end);
    }
    // No context means that no change was recorded, so there is nothing to save.
    if (!m_downloadSaves.context())
        return;
    // The recorded changes are flushed first, so that the save after it includes them.
    m_downloadSaves.flush();
    OVPersistency::sharedPersistency()->saveContext();
}

void OVSynchronizeEReportsDownload::finilizeSynchronization()
{
    // The next run that needs a file makes a new manager.
    m_manager.reset();
    m_context = nullptr;
    // The state is Finished even when single files failed. If one of three was damaged, the owner
    // learns of it from the error passed below.
    setSyncState(OVSyncStateFinished);
    setProgress(1.0);
    if (OVSynchronizeModuleDelegate *owner = delegate())
        owner->synchronizeDidSynchWithError(this, error());
}
