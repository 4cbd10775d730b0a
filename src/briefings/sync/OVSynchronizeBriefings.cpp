#include "briefings/sync/OVSynchronizeBriefings.h"

#include "briefings/OVBriefingSyncHooks.h"
#include "briefings/sync/OVSynchronizeBriefingsDownload.h"
#include "briefings/sync/OVSynchronizeBriefingsUpload.h"
#include "core/OVLocalized.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"

OVSynchronizeBriefings::OVSynchronizeBriefings(QObject *parent)
    : OVSynchronizeModule(parent), m_alive(std::make_shared<bool>(true))
{
}

OVSynchronizeBriefings::~OVSynchronizeBriefings()
{
    *m_alive = false;
    if (m_upload)
        m_upload->setDelegate(nullptr);
    if (m_download)
        m_download->setDelegate(nullptr);
}

OVManagedObjectContext *OVSynchronizeBriefings::managedObjectContext() const
{
    return OVPersistency::sharedPersistency()->managedObjectContext();
}

OVSynchronizeBriefingsUpload *OVSynchronizeBriefings::synchronizeBriefingsUpload()
{
    if (!m_upload) {
        m_upload = std::make_unique<OVSynchronizeBriefingsUpload>();
        m_upload->setDelegate(this);
    }
    return m_upload.get();
}

OVSynchronizeBriefingsDownload *OVSynchronizeBriefings::synchronizeBriefingsDownload()
{
    if (!m_download) {
        m_download = std::make_unique<OVSynchronizeBriefingsDownload>();
        m_download->setDelegate(this);
    }
    return m_download.get();
}

bool OVSynchronizeBriefings::canSynchronize() const
{
    if (!OVSynchronizeModule::canSynchronize())
        return false;
    auto *self = const_cast<OVSynchronizeBriefings *>(this);
    return self->synchronizeBriefingsDownload()->canSynchronize() && self->synchronizeBriefingsUpload()->canSynchronize();
}

void OVSynchronizeBriefings::activate()
{
    OVSynchronizeModule::activate();
    if (m_running)
        return;
    if (m_upload)
        m_upload->setDelegate(nullptr);
    if (m_download)
        m_download->setDelegate(nullptr);
    m_upload.reset();
    m_download.reset();
    synchronizeBriefingsDownload()->activate();
    synchronizeBriefingsUpload()->activate();
}

void OVSynchronizeBriefings::synchronize()
{
    if (!canSynchronize()) {
        // A run that cannot start is a failed run.
        const OVError error(QStringLiteral("Orvanta"), -1, OVLocalizedString("failed to synch Briefings"));
        setError(error);
        setSyncState(OVSyncStateFailed);
        setProgress(1.0);
        if (OVSynchronizeModuleDelegate *owner = delegate())
            owner->synchronizeDidSynchWithError(this, error);
        return;
    }
    m_running = true;
    setError(std::nullopt);
    synchronizeBriefingsDownload()->setManagedObjectContext(managedObjectContext());
    synchronizeBriefingsUpload()->setManagedObjectContext(managedObjectContext());
    OVLog::info(QStringLiteral("Start briefings synchronization.."));
    setReport(OVLocalizedString("sync Briefings"));
    setProgress(0.0);
    setSyncState(OVSyncStateSynchronizing);
    synchronizeBriefingsUpload()->synchronize();
}

void OVSynchronizeBriefings::stop()
{
    setSyncState(OVSyncStateCancelled);
    if (m_download && m_download->syncState() == OVSyncStateSynchronizing)
        m_download->stop();
    if (m_upload)
        m_upload->stop();
    OVSynchronizeModule::stop();
    setSyncState(OVSyncStateCancelled);
}

void OVSynchronizeBriefings::synchronizeDidSynchWithError(OVSynchronizeModule *module, const std::optional<OVError> &error)
{
    if (error)
        setError(error);
    executeNextStepAfterSynchronize(module);
}

void OVSynchronizeBriefings::synchronizeDidStopWithError(OVSynchronizeModule *module, const std::optional<OVError> &error)
{
    synchronizeDidSynchWithError(module, error);
}

void OVSynchronizeBriefings::executeNextStepAfterSynchronize(OVSynchronizeModule *module)
{
    std::shared_ptr<bool> alive = m_alive;
    const bool fromUpload = module == m_upload.get();
    OVDispatch::async([this, alive, fromUpload] {
        if (!*alive || !m_running)
            return;
        if (syncState() == OVSyncStateCancelled) {
            finalizeSynchronization();
        } else if (fromUpload) {
            setProgress(0.4);
            synchronizeBriefingsDownload()->synchronize();
        } else {
            finalizeSynchronization();
        }
    });
}

void OVSynchronizeBriefings::synchronizeWillSynchItem(OVSynchronizeModule *, const QVariant &item)
{
    const qsizetype left = CoreDataHelper::unloadedBriefings(managedObjectContext()).size();
    setReport(OVLocalizedString("briefing packages left: %lu").replace(QLatin1String("%lu"), QString::number(left)));
    setSecondaryReport(item.toMap().value(QStringLiteral("serverPath")).toString());
}

void OVSynchronizeBriefings::synchronizeReportProgress(OVSynchronizeModule *, const QVariant &text)
{
    setReport(text.toString());
    setSecondaryReport(QString());
}

void OVSynchronizeBriefings::finalizeSynchronization()
{
    m_running = false;
    const auto &hooks = OVBriefingSyncHooks::shared();
    if (OVPreferences::sharedInstance()->checkServerStatusEnabled() && syncState() != OVSyncStateCancelled
        && hooks.resetNewContentBriefing)
        hooks.resetNewContentBriefing();
    setReport(OVLocalizedString("module %@ has been synchronized")
                  .replace(QLatin1String("%@"), OVLocalizedString("OVSynchronizeBriefings")));
    setProgress(1.0);
    updateLastSync();
    OVManagedObjectContext *context = managedObjectContext();
    if (context->hasChanges()) {
        context->save();
        OVPersistency::sharedPersistency()->saveContext();
    }
    if (OVSynchronizeModuleDelegate *owner = delegate())
        owner->synchronizeDidSynchWithError(this, error());
}

void OVSynchronizeBriefings::updateLastSync()
{
    // The module's date and outcome reach the settings file in one write.
    const OVUserDefaults::WriteBatch moduleEnd(OVUserDefaults::standardUserDefaults());
    OVPreferences *preferences = OVPreferences::sharedInstance();
    preferences->setObject(OVClock::now(), QStringLiteral("SynchronizeLastSyncDateForBriefingModule"));
    // A stopped run ends stopped, also when a step reported an error on its way out.
    if (syncState() == OVSyncStateCancelled) {
        OVLog::info(QStringLiteral("Briefings synchronization stopped"));
        preferences->setBriefingSyncLastSyncState(OVSyncStateCancelled);
    } else if (const std::optional<OVError> failure = error()) {
        setSyncState(OVSyncStateFailed);
        OVLog::error(QStringLiteral("Briefings synchronization failed with error: %1").arg(failure->description()));
        preferences->setBriefingSyncLastSyncState(OVSyncStateFailed);
    } else {
        setSyncState(OVSyncStateFinished);
        OVLog::info(QStringLiteral("Briefings synchronization successfully finished"));
        preferences->setBriefingSyncLastSyncState(OVSyncStateFinished);
    }
}

std::optional<OVURLRequest> OVSynchronizeBriefings::createCheckChangesRequest()
{
    return synchronizeBriefingsDownload()->createCheckChangesRequest();
}

std::optional<qint64> OVSynchronizeBriefings::handleCheckChangesResponseData(const std::optional<QByteArray> &data)
{
    return synchronizeBriefingsDownload()->handleCheckChangesResponseData(data);
}
