#pragma once

#include "module/OVSynchronizeModule.h"
#include "module/OVSynchronizeModuleDelegate.h"
#include "network/OVURLRequest.h"

#include <QPointer>
#include <memory>

class OVManagedObjectContext;
class OVSynchronizeBriefingsDownload;
class OVSynchronizeBriefingsUpload;

// The briefing module's synchronisation module: one run uploads the finalised briefings first
// (OVSynchronizeBriefingsUpload) and then brings definitions and briefings from the server
// (OVSynchronizeBriefingsDownload), whatever the upload's outcome. The run ends Failed with the
// last error a step reported, Cancelled after stop(), else Finished; the outcome and its date are
// stored for the briefing list ("SynchronizeLastSyncDateForBriefingModule", briefingSyncLastSyncState).
// Runs on the main thread; the steps' ends are moved there.
class OVSynchronizeBriefings : public OVSynchronizeModule, public OVSynchronizeModuleDelegate
{
    Q_OBJECT
public:
    explicit OVSynchronizeBriefings(QObject *parent = nullptr);
    ~OVSynchronizeBriefings() override;

    QString name() const override { return QStringLiteral("OVSynchronizeBriefings"); }
    QString recentModuleReleaseIDAttributeName() const override { return QStringLiteral("recentBriefingsReleaseID"); }
    bool canSynchronize() const override;
    void activate() override;
    void synchronize() override;
    void stop() override;

    OVSynchronizeBriefingsUpload *synchronizeBriefingsUpload();
    OVSynchronizeBriefingsDownload *synchronizeBriefingsDownload();
    OVManagedObjectContext *managedObjectContext() const;

    std::optional<OVURLRequest> createCheckChangesRequest();
    std::optional<qint64> handleCheckChangesResponseData(const std::optional<QByteArray> &data);
    std::optional<OVURLRequest> statusCheckRequest() override { return createCheckChangesRequest(); }
    void takeStatusCheckAnswer(const std::optional<QByteArray> &data, QHash<QString, qint64> &counts) override
    {
        if (const std::optional<qint64> count = handleCheckChangesResponseData(data))
            counts.insert(QStringLiteral("newContentBriefing"), *count);
    }

    // ---- Sub-module delegate
    void synchronizeDidSynchWithError(OVSynchronizeModule *module, const std::optional<OVError> &error) override;
    void synchronizeDidStopWithError(OVSynchronizeModule *module, const std::optional<OVError> &error) override;
    void synchronizeWillSynchItem(OVSynchronizeModule *module, const QVariant &item) override;
    void synchronizeDidSynchItem(OVSynchronizeModule *, const QVariant &, const std::optional<OVError> &) override {}
    void synchronizeReportProgress(OVSynchronizeModule *module, const QVariant &text) override;

private:
    void executeNextStepAfterSynchronize(OVSynchronizeModule *module);
    void finalizeSynchronization();
    void updateLastSync();

    std::unique_ptr<OVSynchronizeBriefingsUpload> m_upload;
    std::unique_ptr<OVSynchronizeBriefingsDownload> m_download;
    std::shared_ptr<bool> m_alive;
    bool m_running = false;
};
