#pragma once

#include "documentation/sync/OVContextSaveBatch.h"
#include "module/OVSynchronizeModule.h"
#include "network/OVConnectionDelegate.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <memory>

class EReport;
class OVDataTransferManager;
class OVDownloadResult;
class OVManagedObjectContext;
class OVSOAPConnection;
class OVXMLElement;

// The first-generation definitions download of the eForms synchronisation: asks the eReporting
// service ("GetDefinitionsAndReportsXML") for the list of definitions, brings the "0 definition"
// records in line with it (new ones inserted, changed ones updated and their old files removed,
// vanished ones deleted with their files) and downloads every definition archive missing on the
// device, at most four at a time. Each file is received into a temporary file beside its place,
// checked against the MD5 from the list (in any letter case) and only then renamed to
// "<hash>.zip"; every success and failure goes to the usage log.
//
// A reply that is a fault, is not XML or has no "Definitions" element changes no record. A
// definition whose hash is not 32 hexadecimal digits is kept in the list but not downloaded.
// Errors never stop the other downloads; the module ends in Finished with the last error, or in
// Failed when the list could not be fetched.
class OVSynchronizeEReportsDownload : public OVSynchronizeModule, public OVConnectionDelegate
{
    Q_OBJECT
public:
    static constexpr int maxConcurrentDownloads = 4;
    static constexpr const char *downloadPath = "/OrvantaDownload/GetReportDefinitions/";

    explicit OVSynchronizeEReportsDownload(QObject *parent = nullptr);
    ~OVSynchronizeEReportsDownload() override;

    QString name() const override { return QStringLiteral("OVSynchronizeEReportsDownload"); }
    // The private context of the eForms synchronisation, given before each run (not owned).
    OVManagedObjectContext *managedObjectContext() const { return m_context; }
    void setManagedObjectContext(OVManagedObjectContext *context) { m_context = context; }

    void synchronize() override;
    void stop() override {}

    void ovConnectionDidFinished(OVConnection *connection) override;

    // ---- On the queue of managedObjectContext()
    // Brings the records in line with the reply; false (and nothing changed) for a reply that is
    // no definitions list. The records named in the reply.
    bool handleData(const QByteArray &data, QList<EReport *> *handled, std::optional<OVError> *error);
    EReport *handleDefinitionElement(const OVXMLElement &element);
    QList<EReport *> getEReportDefinitions() const;
    // Deletes the record (its files go with it) and saves its context; a failed save is rolled
    // back and answered.
    static std::optional<OVError> deleteEReport(EReport *report);
    // Records the definition's file as arrived; saved with the run's batch of records.
    void markEReportAsDownloaded(EReport *report, const std::optional<QDateTime> &start, const std::optional<QDateTime> &end);

    // The download address of a record: the server path as one percent-encoded segment.
    static QUrl downloadURL(const EReport *report);
    // Where a definition's file is received before its check.
    static QString temporaryFilePath(const QString &target) { return target + QStringLiteral(".part"); }
    static OVError downloadErrorObject();
    qsizetype downloadsInProgress() const;

private:
    struct Download
    {
        EReport *report = nullptr;
        QString target;
    };
    void startDownloadFilesForEReports(const QList<EReport *> &reports);
    void downloadFinished(const QString &target, const OVDownloadResult &result);
    void finilizeSynchronization();
    void failWithError(const OVError &error);
    // Marks the definitions whose file is in place but not recorded (sharing a file with another
    // one, or arrived in a run killed before its records were saved), then saves the records.
    void recordDefinitionsOnDevice(const std::optional<QDateTime> &start, const std::optional<QDateTime> &end);

    OVManagedObjectContext *m_context = nullptr;
    std::unique_ptr<OVSOAPConnection> m_connection;
    mutable QMutex m_mutex;
    QHash<QString, Download> m_downloadsInProgress;
    std::shared_ptr<OVDataTransferManager> m_manager;
    // The downloads' records, saved in batches instead of one store transaction per file: a file
    // whose record a kill lost is in place and is recorded by the next run.
    OVContextSaveBatch m_downloadSaves;
};
