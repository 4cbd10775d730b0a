/*
 * Runs one eForms synchronization by one of two routes and folds the results into a single end
 * report. On the first-generation route the download and upload sub-modules share one child
 * context and report through the delegate methods. On the other, an OVEFormsSynchronizer fetches
 * metadata, then transfers forms, and its closing report marks both sub-modules as finished. Both
 * routes meet in finalizeSynchronization, which posts endRun to the main thread. endRun waits
 * until both sub-module states are terminal, and m_runOpen, guarded by m_mutex, lets it close a
 * run once.
 */
#include "eforms/synchronisation/OVSynchronizeEReports.h"

#include "core/OVLocalized.h"
#include "eforms/OVEFormsSyncHooks.h"
#include "eforms/synchronisation/OVEFormsSynchronizer.h"
#include "eforms/synchronisation/OVSynchronizeEReportsDownload.h"
#include "eforms/synchronisation/OVSynchronizeEReportsUpload.h"
#include "model/CoreDataHelper.h"
#include "model/EReport.h"
#include "model/OVPersistency.h"
#include "network/OVLogger.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVSeams.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"

#include <QFileInfo>
#include <QPointer>

OVSynchronizeEReports::OVSynchronizeEReports(QObject *parent)
    : OVSynchronizeModule(parent)
    , m_download(std::make_unique<OVSynchronizeEReportsDownload>())
    , m_upload(std::make_unique<OVSynchronizeEReportsUpload>())
{
    m_download->setDelegate(this);
    m_upload->setDelegate(this);
}

OVSynchronizeEReports::~OVSynchronizeEReports()
{
    // Detached first, so that the sub-modules do not report to an object that is being torn down.
    m_download->setDelegate(nullptr);
    m_upload->setDelegate(nullptr);
    if (m_synchronizer) {
        m_synchronizer->setDownloadDelegate(nullptr);
        // Gone while this module is whole: its destructor waits for the callbacks still running,
        // which may be in this module's delegate methods.
        m_synchronizer.reset();
    }
    // The first-generation downloads and uploads read their records in this context, on its
    // queue: what is on its way there ends while they are whole.
    OVManagedObjectContext *context = nullptr;
    {
        // The lock covers the pointer read alone. The wait below blocks, and holding m_mutex
        // meanwhile would deadlock with queued work that calls managedObjectContext().
        QMutexLocker locker(&m_mutex);
        context = m_context.get();
    }
    if (context)
        context->performBlockAndWait([] {});
    dropContext();
}

OVManagedObjectContext *OVSynchronizeEReports::managedObjectContext()
{
    // Two threads asking at once get the same context. The caller only borrows the pointer:
    // dropContext() takes the context away at the end of the run.
    QMutexLocker locker(&m_mutex);
    if (!m_context)
        m_context = OVPersistency::sharedPersistency()->createChildManagedObjectContext();
    return m_context.get();
}

void OVSynchronizeEReports::dropContext()
{
    QMutexLocker locker(&m_mutex);
    // Work already queued on the old context keeps it alive until it has run.
    if (m_context) {
        // Ownership passes to the block, so the next managedObjectContext() call makes a fresh
        // context. The delete is posted onwards because the context must not be destroyed by a
        // block still running on its own queue.
        OVManagedObjectContext *old = m_context.release();
        old->performBlock([old] { OVDispatch::async([old] { delete old; }); });
    }
}

bool OVSynchronizeEReports::canSynchronize() const
{
    // The sub-modules are asked for either server generation, so one that cannot run also refuses
    // a second-generation run.
    return OVSynchronizeModule::canSynchronize() && m_download->canSynchronize() && m_upload->canSynchronize();
}

void OVSynchronizeEReports::activate()
{
    OVSynchronizeModule::activate();
    // Waiting is not among the states endRun counts as ended, so a run cannot close while a
    // sub-module is still in it.
    setSyncState(OVSyncStateWaiting);
    m_download->activate();
    m_download->setSyncState(OVSyncStateWaiting);
    m_upload->activate();
    m_upload->setSyncState(OVSyncStateWaiting);
}

void OVSynchronizeEReports::synchronize()
{
    // A refused start never opens a run: the delegate is told right here, and endRun with its
    // runFinished signal is not involved.
    if (!canSynchronize()) {
        setError(OVError(QStringLiteral("Orvanta"), -1, QStringLiteral("failed to synch eForms")));
        setSyncState(OVSyncStateFailed);
        setProgress(1.0);
        if (OVSynchronizeModuleDelegate *owner = delegate())
            owner->synchronizeDidSynchWithError(this, error());
        return;
    }
    OVLog::info(QStringLiteral("Start eForms synchronization.."));
    {
        // Set before either route starts, because endRun ignores reports while no run is open.
        // Clearing m_stopped keeps an earlier stop() from turning this run into a cancelled one.
        QMutexLocker locker(&m_mutex);
        m_runOpen = true;
        m_stopped = false;
    }
    setReport(OVLocalizedString("sync eForms"));
    setProgress(0);
    setSyncState(OVSyncStateSynchronizing);
    if (OVPreferences::sharedInstance()->isOrvanta20())
        synchronizeOrvanta20();
    else
        synchronizeOldBackend();
}

void OVSynchronizeEReports::synchronizeOldBackend()
{
    // The context must be handed over before each start: the download refuses to run without one
    // and forgets its pointer whenever it ends.
    OVManagedObjectContext *context = managedObjectContext();
    m_download->setManagedObjectContext(context);
    m_upload->setManagedObjectContext(context);
    m_download->synchronize();
    m_upload->synchronize();
}

void OVSynchronizeEReports::synchronizeOrvanta20()
{
    // Without this, a late report of the old synchronizer could end the run that is starting now.
    if (m_synchronizer)
        m_synchronizer->setDownloadDelegate(nullptr);
    // The last run's synchronizer may still be reporting: it goes once the current events are done.
    if (OVEFormsSynchronizer *old = m_synchronizer.release())
        old->deleteLater();
    m_synchronizer = std::make_unique<OVEFormsSynchronizer>();
    m_synchronizer->setDownloadDelegate(this);
    // Both pointers are weak because the completion can outlive either object. Once a replaced
    // synchronizer is deleted, its late completion starts no transfer.
    QPointer<OVSynchronizeEReports> guard(this);
    QPointer<OVEFormsSynchronizer> synchronizer(m_synchronizer.get());
    m_synchronizer->fetchMetadataWithProgressHandler([](const QString &) {}, [guard, synchronizer](const std::optional<OVError> &error) {
        // The completion may come on a transfer thread: this module and its synchronizer are
        // reached on the GUI thread only, where they go.
        OVDispatch::async([guard, synchronizer, error] {
            if (guard && error)
                guard->setError(error);
            // The transfer runs after a failed template list too: the outbox still goes out.
            if (synchronizer)
                synchronizer->transferEForms();
        });
    });
}

void OVSynchronizeEReports::stop()
{
    m_download->stop();
    m_upload->stop();
    if (m_synchronizer)
        m_synchronizer->stop();
    {
        // Reports caused by the stop calls above reach endRun through a posted call, so when
        // stop() runs on the main thread the flag is set before endRun reads it.
        QMutexLocker locker(&m_mutex);
        m_stopped = true;
    }
    setSyncState(OVSyncStateCancelled);
    OVSynchronizeModule::stop();
}

std::optional<OVURLRequest> OVSynchronizeEReports::createCheckChangesRequest()
{
    // A status check can come before the first run. The synchronizer made here gets no delegate,
    // and synchronizeOrvanta20 replaces it when a run starts.
    if (!m_synchronizer)
        m_synchronizer = std::make_unique<OVEFormsSynchronizer>();
    return m_synchronizer->createCheckChangesRequest();
}

void OVSynchronizeEReports::handleCheckChangesResponseData(const std::optional<QByteArray> &data, qint64 *newContentEForms)
{
    OVEFormsSynchronizer::handleCheckChangesResponseData(data, newContentEForms);
}

std::optional<OVURLRequest> OVSynchronizeEReports::statusCheckRequest()
{
    if (!OVPreferences::sharedInstance()->isOrvanta20())
        return std::nullopt;
    return createCheckChangesRequest();
}

void OVSynchronizeEReports::takeStatusCheckAnswer(const std::optional<QByteArray> &data, QHash<QString, qint64> &counts)
{
    // A count the answer does not tell stays out of the record.
    qint64 count = -1;
    handleCheckChangesResponseData(data, &count);
    // Zero is a real answer and is stored; a count still at -1 is left out.
    if (count >= 0)
        counts.insert(QStringLiteral("newContentEForms"), count);
}

void OVSynchronizeEReports::synchronizeDidSynchWithError(OVSynchronizeModule *, const std::optional<OVError> &error)
{
    // A report without error does not clear an earlier one: if the download fails and the upload
    // then succeeds, the run still ends as failed.
    if (error)
        setError(error);
    finalizeSynchronization();
}

void OVSynchronizeEReports::synchronizeDidStopWithError(OVSynchronizeModule *, const std::optional<OVError> &error)
{
    if (error)
        setError(error);
    finalizeSynchronization();
}

void OVSynchronizeEReports::didFinishDownloadingItem(EReport *, const std::optional<OVError> &error)
{
    // An item's error is only remembered; the run goes on until didFinishDownload.
    if (error)
        setError(error);
}

void OVSynchronizeEReports::didFinishDownload()
{
    // The sub-modules do no work in a second-generation run. Without these end states endRun would
    // find them waiting and return.
    m_download->setSyncState(OVSyncStateFinished);
    m_upload->setSyncState(OVSyncStateFinished);
    finalizeSynchronization();
}

void OVSynchronizeEReports::finalizeSynchronization()
{
    // The sub-modules report from their own threads; the run ends on the main thread.
    QPointer<OVSynchronizeEReports> guard(this);
    OVDispatch::async([guard] {
        if (guard)
            guard->endRun();
    });
}

void OVSynchronizeEReports::endRun()
{
    // Each report posts one call, so a sub-module must set its end state before it reports. With
    // the download finished and the upload still synchronizing, the first call returns here and
    // the upload's report closes the run. If both had ended before the first call, that call
    // closes it and the second stops at m_runOpen.
    auto ended = [](int state) {
        return state == OVSyncStateCancelled || state == OVSyncStateFinished || state == OVSyncStateFailed;
    };
    if (!ended(m_download->syncState()) || !ended(m_upload->syncState()))
        return;
    bool stopped = false;
    {
        QMutexLocker locker(&m_mutex);
        if (!m_runOpen)
            return;
        m_runOpen = false;
        stopped = m_stopped;
    }
    // Dropped before the delegate is told, so a run started from there gets a new context.
    dropContext();
    const OVPreferences *preferences = OVPreferences::sharedInstance();
    const auto &hooks = OVEFormsSyncHooks::shared();
    const std::optional<OVEFormsSyncHooks::ServerStatusCounts> status =
        hooks.lastServerStatus ? hooks.lastServerStatus() : std::nullopt;
    if (preferences->checkServerStatusEnabled() && status) {
        if (status->uploadLogs > 0) {
            // The log entries get their own context, since the run's is already gone. The block
            // owns it and posts its deletion; the end report does not wait for it.
            OVManagedObjectContext *context = OVPersistency::sharedPersistency()->createChildManagedObjectContext().release();
            context->performBlock([context] {
                generateLogFilesForEFormsInThePast(context);
                OVDispatch::async([context] { delete context; });
            });
        }
        resetNewContentServerStatus();
    }
    setReport(OVLocalizedString("module %@ has been synchronized").replace(QLatin1String("%@"), OVLocalizedString("OVSynchronizeEForms")));
    // Stopping outranks an error: a stopped run with an error ends as Cancelled, though the
    // delegate still receives the error.
    setSyncState(stopped ? OVSyncStateCancelled : (error() ? OVSyncStateFailed : OVSyncStateFinished));
    setProgress(1.0);
    if (OVSynchronizeModuleDelegate *owner = delegate())
        owner->synchronizeDidSynchWithError(this, error());
    OVLog::info(QStringLiteral("eForms synchronization is finished"));
    Q_EMIT runFinished();
}

int OVSynchronizeEReports::generateLogFilesForEFormsInThePast(OVManagedObjectContext *context)
{
    OVLogger *logger = OVLogger::sharedLogger();
    const QString current = logger->connectionID();
    int written = 0;
    for (EReport *report : CoreDataHelper::allEReportsInManagedObjectContext(context)) {
        const QString archive = report->localURL_();
        if (archive.isEmpty() || !QFileInfo::exists(archive) || report->state() != EReport::stateDefinition())
            continue;
        // Templates fetched under the current connection were logged when their download finished.
        if (report->connectionID() == current)
            continue;
        // The submitted date holds the moment the file was marked as downloaded, the one time
        // known here, so it serves as both start and end.
        logger->logEReportDownLoad(report, QStringLiteral("success"), report->submittedDate(), report->submittedDate());
        ++written;
    }
    return written;
}

void OVSynchronizeEReports::resetNewContentServerStatus()
{
    if (const auto &reset = OVEFormsSyncHooks::shared().resetNewContentEForms; OVSeams::filled(reset, "OVEFormsSyncHooks::resetNewContentEForms"))
        reset();
}
