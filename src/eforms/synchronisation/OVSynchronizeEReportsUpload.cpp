/*
 * Sends the submitted forms by passing the work between two threads: the context's queue touches
 * the records, the main thread drives the uploads. synchronize() gathers the forms on the
 * context's queue, then uploadWithObjects() builds the operations on the main thread. The observer
 * reports each result back, and the record change is queued on the context again. The end of the
 * run takes the same way through that queue, so it comes behind those changes. Finishing drops the
 * context, so it must be set again before another run.
 */
#include "eforms/synchronisation/OVSynchronizeEReportsUpload.h"

#include "core/OVLocalized.h"
#include "eforms/record/EReportUploadObject.h"
#include "model/CoreDataHelper.h"
#include "model/EReport.h"
#include "model/OVPersistency.h"
#include "module/OVSynchronizeModuleDelegate.h"
#include "network/OVLogger.h"
#include "network/OVUploadOperation.h"
#include "network/OVUploadOperationObserver.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVOperationQueue.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"

#include <QPointer>

OVSynchronizeEReportsUpload::OVSynchronizeEReportsUpload(QObject *parent) : OVSynchronizeModule(parent) {}

OVSynchronizeEReportsUpload::~OVSynchronizeEReportsUpload()
{
    // The observer exists only once a run had forms to upload. Clearing its delegate keeps it from
    // calling into this object while the members are destroyed.
    if (m_ovUploadObserver)
        m_ovUploadObserver->setUploadOperationObserverDelegate(nullptr);
}

OVError OVSynchronizeEReportsUpload::uploadErrorObject()
{
    return OVError(OVPreferences::sharedInstance()->errorDomain(), -1, OVLocalizedString("Error"),
                   OVLocalizedString("Failed to upload eForms"));
}

QUrl OVSynchronizeEReportsUpload::uploadURL()
{
    const OVPreferences *preferences = OVPreferences::sharedInstance();
    const QString text = preferences->lastValidServerUrl() + preferences->putDataRelativeUrl();
    // The two settings are joined as they are, so a slash between them must come from one of them.
    // Characters in the list stay, which keeps "://" and the path intact, while a space becomes
    // "%20" and "é" becomes "%C3%A9".
    return QUrl(QString::fromLatin1(QUrl::toPercentEncoding(text, "!$&'()*+,;=:@/?-._~%")));
}

void OVSynchronizeEReportsUpload::synchronize()
{
    setReport(OVLocalizedString("uploading eForms"));
    // An error left from an earlier run would otherwise count as this run's first one.
    setError(std::nullopt);
    // A run that cannot start still ends in Finished, and the delegate hears of it before
    // synchronize() returns.
    if (!canSynchronize() || !m_context) {
        setError(uploadErrorObject());
        finilizeSynchronization();
        return;
    }
    setProgress(0);
    setSyncState(OVSyncStateSynchronizing);
    QPointer<OVSynchronizeEReportsUpload> guard(this);
    m_context->performBlock([guard] {
        if (guard)
            guard->synchronizePutReports();
    });
}

void OVSynchronizeEReportsUpload::synchronizePutReports()
{
    QList<std::shared_ptr<OVUploadObject>> objects;
    for (EReport *report : CoreDataHelper::eReportsWithState(EReport::stateSubmitted(), m_context)) {
        auto object = std::make_shared<EReportUploadObject>(report);
        object->setDelegate(object.get());
        objects.append(object);
    }
    // Without an operation no result would ever arrive to end the run, so it is ended here.
    if (objects.isEmpty()) {
        QPointer<OVSynchronizeEReportsUpload> guard(this);
        OVDispatch::async([guard] {
            if (guard)
                guard->finilizeSynchronization();
        });
        return;
    }
    // The operations do their work on the main thread.
    QPointer<OVSynchronizeEReportsUpload> guard(this);
    OVDispatch::async([guard, objects] {
        if (guard)
            guard->uploadWithObjects(objects);
    });
}

void OVSynchronizeEReportsUpload::uploadWithObjects(const QList<std::shared_ptr<OVUploadObject>> &objects)
{
    const QUrl url = uploadURL();
    m_ovUploadObserver = std::make_unique<OVUploadOperationObserver>();
    m_uploadQueue = std::make_shared<OVOperationQueue>();
    m_uploadQueue->setName(QStringLiteral("OVSynchronizeEReportsUpload"));
    m_uploadQueue->setMaxConcurrentOperationCount(maxConcurrentUploads);
    m_ovUploadObserver->setUploadOperationObserverDelegate(this);
    m_ovUploadObserver->setUploadOperationQueue(m_uploadQueue);
    m_operations.clear();
    for (const std::shared_ptr<OVUploadObject> &object : objects) {
        auto operation = std::make_shared<OVUploadOperation>(url, object);
        // A form counts as sent only when the server names the digest of what it received; any
        // other answer leaves it in the outbox for the next run.
        operation->setRequiresDigestReply(true);
        m_operations.append(operation);
        m_ovUploadObserver->addObserverForOperation(operation);
    }
    // Started only after every operation is observed, so a quick upload cannot finish unnoticed.
    // With five forms, two run and three wait in the queue.
    for (const auto &operation : std::as_const(m_operations))
        m_uploadQueue->addOperation(operation);
}

void OVSynchronizeEReportsUpload::didFinishOperation(OVUploadOperation *operation, const std::optional<OVError> &error)
{
    // The first failure of the run is the one reported.
    if (error && !this->error())
        setError(error);
    const std::shared_ptr<OVUploadObject> object = operation ? operation->uploadObject() : nullptr;
    auto *upload = dynamic_cast<EReportUploadObject *>(object.get());
    EReport *report = upload ? upload->eReport() : nullptr;
    OVManagedObjectContext *context = report ? report->managedObjectContext() : nullptr;
    if (!context)
        return;
    // Copied now because the block runs later, when the operation may be gone.
    const QString fileName = operation->fileName();
    const QString filePath = operation->filePath();
    const bool failed = error.has_value();
    context->performBlock([report, context, fileName, filePath, failed] {
        OVLogger *logger = OVLogger::sharedLogger();
        // The state is left alone, so the next run's search for submitted forms finds this one
        // again.
        if (failed) {
            logger->logEReportUpload(report, fileName, filePath, QStringLiteral("Error: failed to upload eForm"));
            return;
        }
        report->setState(EReport::stateSent());
        OVError saveError;
        // The child context goes first; the shared save follows only if that succeeded.
        if (OVPersistency::sharedPersistency()->saveChildContext(context, &saveError))
            OVPersistency::sharedPersistency()->saveContext();
        else
            OVLog::error(QStringLiteral("Saving the sent eForm %1 failed: %2").arg(report->displayName(), saveError.description()));
        logger->logEReportUpload(report, fileName, filePath, QStringLiteral("success"));
    });
}

void OVSynchronizeEReportsUpload::didFinishLastOperation()
{
    OVManagedObjectContext *context = m_context;
    QPointer<OVSynchronizeEReportsUpload> guard(this);
    auto finish = [guard] {
        OVDispatch::async([guard] {
            if (guard)
                guard->finilizeSynchronization();
        });
    };
    // After the record changes queued by the results.
    if (context)
        context->performBlock(finish);
    else
        finish();
}

void OVSynchronizeEReportsUpload::finilizeSynchronization()
{
    // A later synchronize() without a new context stops at its first check.
    m_context = nullptr;
    setSyncState(OVSyncStateFinished);
    setProgress(1.0);
    // Told last, so the delegate already sees the final state and progress.
    if (OVSynchronizeModuleDelegate *owner = delegate())
        owner->synchronizeDidSynchWithError(this, error());
}
