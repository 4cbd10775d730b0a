#pragma once

#include "module/OVSynchronizeModule.h"
#include "network/OVUploadOperationObserverDelegate.h"

#include <QList>
#include <QMutex>
#include <QUrl>
#include <memory>

class EReport;
class OVManagedObjectContext;
class OVOperationQueue;
class OVUploadObject;
class OVUploadOperation;
class OVUploadOperationObserver;

// The first-generation outbox upload of the eForms synchronisation: every form in state
// "2 submitted" goes to the server's upload path ("PutData") as an "EReport" PUT, two at a time.
// An upload counts only when the server answers HTTP 200 with the MD5 of the archive
// (OVUploadOperation); the form then becomes "3 sent", otherwise it stays in the outbox for the
// next synchronisation. Every upload is written to the usage log. The module ends in Finished
// with the first error of the run.
class OVSynchronizeEReportsUpload : public OVSynchronizeModule, public OVUploadOperationObserverDelegate
{
    Q_OBJECT
public:
    static constexpr int maxConcurrentUploads = 2;

    explicit OVSynchronizeEReportsUpload(QObject *parent = nullptr);
    ~OVSynchronizeEReportsUpload() override;

    QString name() const override { return QStringLiteral("OVSynchronizeEReportsUpload"); }
    // The private context of the eForms synchronisation, given before each run (not owned).
    OVManagedObjectContext *managedObjectContext() const { return m_context; }
    void setManagedObjectContext(OVManagedObjectContext *context) { m_context = context; }

    void synchronize() override;
    void stop() override {}

    // "%@%@" of the last valid server address and the upload path.
    static QUrl uploadURL();
    static OVError uploadErrorObject();

    void didFinishOperation(OVUploadOperation *operation, const std::optional<OVError> &error) override;
    void didFinishLastOperation() override;

private:
    void synchronizePutReports();
    void uploadWithObjects(const QList<std::shared_ptr<OVUploadObject>> &objects);
    void finilizeSynchronization();

    OVManagedObjectContext *m_context = nullptr;
    std::shared_ptr<OVOperationQueue> m_uploadQueue;
    std::unique_ptr<OVUploadOperationObserver> m_ovUploadObserver;
    QList<std::shared_ptr<OVUploadOperation>> m_operations;
    QMutex m_mutex;
    bool m_finishing = false;
};
