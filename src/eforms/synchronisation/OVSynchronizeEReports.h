#pragma once

#include "eforms/synchronisation/OVEFormsDownloadDelegate.h"
#include "module/OVSynchronizeModule.h"
#include "module/OVSynchronizeModuleDelegate.h"
#include "network/OVURLRequest.h"

#include <QByteArray>
#include <QMutex>
#include <memory>
#include <optional>

class OVEFormsSynchronizer;
class OVManagedObjectContext;
class OVSynchronizeEReportsDownload;
class OVSynchronizeEReportsUpload;

// The eForms tab's synchronisation module. Against a first-generation server it runs the
// definitions download and the outbox upload side by side and ends when both have reported;
// against a second-generation server it drives OVEFormsSynchronizer. At the end it lists in the
// usage log the templates downloaded under an earlier connection (when the server asks for logs),
// clears the stored count of new eForms content and reports once.
//
// The end state tells the outcome: Finished without error, Failed with one (the last error a
// sub-module or the synchronizer reported; a refused start too), Cancelled after stop(). Reports
// of the sub-modules arriving after stop() still end the run, once.
class OVSynchronizeEReports : public OVSynchronizeModule,
                              public OVSynchronizeModuleDelegate,
                              public OVEFormsDownloadDelegate
{
    Q_OBJECT
public:
    explicit OVSynchronizeEReports(QObject *parent = nullptr);
    ~OVSynchronizeEReports() override;

    QString name() const override { return QStringLiteral("OVSynchronizeEReports"); }
    QString recentModuleReleaseIDAttributeName() const override { return QStringLiteral("recentEFormsReleaseID"); }
    bool canSynchronize() const override;
    void activate() override;
    void synchronize() override;
    void stop() override;

    OVSynchronizeEReportsDownload *synchronizeEReportsDownload() const { return m_download.get(); }
    OVSynchronizeEReportsUpload *synchronizeEReportsUpload() const { return m_upload.get(); }
    OVEFormsSynchronizer *eReportSynchronizer() const { return m_synchronizer.get(); }
    // Made on first use in a run: a private-queue child of the main context; dropped at the end.
    OVManagedObjectContext *managedObjectContext();

    // The second-generation change check (the server-status check asks the module).
    std::optional<OVURLRequest> createCheckChangesRequest();
    // Stores the answer's flag in the status's count of new eForms content.
    static void handleCheckChangesResponseData(const std::optional<QByteArray> &data, qint64 *newContentEForms);
    std::optional<OVURLRequest> statusCheckRequest() override;
    void takeStatusCheckAnswer(const std::optional<QByteArray> &data, QHash<QString, qint64> &counts) override;

    // Usage-log entries for templates downloaded under an earlier connection; on the queue of the
    // context. The number written.
    static int generateLogFilesForEFormsInThePast(OVManagedObjectContext *context);

    // ---- Reports of the sub-modules
    void synchronizeDidSynchWithError(OVSynchronizeModule *module, const std::optional<OVError> &error) override;
    void synchronizeDidStopWithError(OVSynchronizeModule *module, const std::optional<OVError> &error) override;
    void synchronizeWillSynchItem(OVSynchronizeModule *, const QVariant &) override {}
    void synchronizeDidSynchItem(OVSynchronizeModule *, const QVariant &, const std::optional<OVError> &) override {}

    // ---- Reports of the second-generation synchronizer
    void didStartDownloadingItem(EReport *) override {}
    void didChangeProgress(double, EReport *, quint64, quint64) override {}
    void didFinishDownloadingItem(EReport *item, const std::optional<OVError> &error) override;
    void didChangeNumberOfDownloads(quint64) override {}
    void didChangeNumberOfConfirmDownloads(quint64, quint64) override {}
    void didFinishDownload() override;

Q_SIGNALS:
    // The run has ended (after the delegate was told).
    void runFinished();

private:
    void synchronizeOrvanta20();
    void synchronizeOldBackend();
    void finalizeSynchronization();
    void endRun();
    void dropContext();
    void resetNewContentServerStatus();

    std::unique_ptr<OVSynchronizeEReportsDownload> m_download;
    std::unique_ptr<OVSynchronizeEReportsUpload> m_upload;
    std::unique_ptr<OVEFormsSynchronizer> m_synchronizer;
    std::unique_ptr<OVManagedObjectContext> m_context;
    QMutex m_mutex;
    bool m_runOpen = false;
    bool m_stopped = false;
};
