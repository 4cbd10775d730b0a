#pragma once

#include "diagnostics/metadata/OVMenuXMLParserDelegate.h"
#include "documentation/sync/OVDocumentDownloadManagerDeprecated.h"
#include "documentation/sync/OVTempSynchronizerDownloadDelegate.h"
#include "module/OVSynchronizeModule.h"

#include <QList>
#include <QMutex>
#include <QPointer>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>
#include <memory>

class Document;
class DocumentVersion;
class OVDocumentSynchronizer;
class OVInternetReachability;
class OVManagedObjectContext;
class OVMenuXMLParser;

// The documentation's synchronisation module. It runs in one of four modes (docSyncMode), set by
// a caller for one run and back to full (0) when the run ends:
//   0 full: metadata, read confirmations, the documents that still need a file, their downloads
//     (and, against a second-generation server, the download confirmations);
//   1 confirmations only: first generation: only the confirmations of the menu; second: as 0;
//   2 chosen documents: downloads the caller's documentsToDownload (first generation after the
//     menu parse, second generation without metadata), then confirms them;
//   3 metadata only: first generation: the menu only; second: as 0.
// Against a first-generation server the menu stored by the run ("menu.xml") is parsed into the
// store when it changed since the last full parse, and files come through the legacy download
// queue; against a second-generation server OVDocumentSynchronizer does metadata, downloads and
// confirmations. Both end alike: the documents folder is cleaned up (OVDocumentManager), the
// outcome goes to the delegate and the mode goes back to 0. Failed downloads make the run's error
// "Synchronization error" with the number of documents still missing.
class OVSynchronizeDocuments : public OVSynchronizeModule,
                               public OVTempSynchronizerDownloadDelegate,
                               public OVMenuXMLParserDelegate,
                               public DocumentDownloadManagerDelegate
{
    Q_OBJECT
public:
    enum DocSyncMode { DocSyncModeFull = 0, DocSyncModeConfirmations = 1, DocSyncModeChosen = 2, DocSyncModeMetadata = 3 };
    // A download outside a run asked for with nobody signed in (or no stored credentials).
    static constexpr int downloadNotSignedInErrorCode = 2201;
    static constexpr const char *menuXmlHashKey = "SynchronizeDocumentsMenuXmlHashForLastSuccessfulDBSetup";

    explicit OVSynchronizeDocuments(QObject *parent = nullptr);
    ~OVSynchronizeDocuments() override;

    QString name() const override { return QStringLiteral("OVSynchronizeDocuments"); }
    QString recentModuleReleaseIDAttributeName() const override;
    void activate() override;
    void synchronize() override;
    void stop() override;
    // The document service's change check, and whether its answer tells of new documents.
    std::optional<OVURLRequest> statusCheckRequest() override;
    void takeStatusCheckAnswer(const std::optional<QByteArray> &data, QHash<QString, qint64> &counts) override;
    // Clears the per-run state (also when the user logs out).
    void resetSynchronize();

    int docSyncMode() const { return m_docSyncMode; }
    void setDocSyncMode(int mode) { m_docSyncMode = mode; }
    bool isStopping() const { return m_isStopping; }
    quint64 filesToDownload() const { return m_filesToDownload; }
    quint64 uiDocumentsToProceed() const { return m_uiDocumentsToProceed; }
    quint64 uiDocumentsFinished() const { return m_uiDocumentsFinished; }
    QList<OVError> downloadErrors() const;
    quint64 parsedDocumentCount() const { return m_parsedDocumentCount; }
    quint64 parsedFolderCount() const { return m_parsedFolderCount; }

    OVDocumentSynchronizer *documentSynchronizer() const { return m_documentSynchronizer.get(); }
    OVDocumentDownloadManagerDeprecated *documentDownloadManager() const { return m_documentDownloadManager.get(); }

    // The module's private-queue context (a fresh one after each reset and each first-generation
    // start; the synchronizer's own during a second-generation run). Tests may set one.
    OVManagedObjectContext *managedObjectContext();
    void setManagedObjectContext(OVManagedObjectContext *context) { m_context = context; }

    // Downloads these documents now, outside a synchronisation run. The completion, when given,
    // hears on the main queue once the downloads have started (no error), or why they could not
    // start: no signed-in user or stored credentials, a refused token or login.
    using DownloadStartCompletion = std::function<void(const std::optional<OVError> &error)>;
    void downloadDocumentsWithoutSync(const QList<Document *> &documents, DownloadStartCompletion completion = {});

    // ---- Choosing what to download; called on the queue of managedObjectContext().
    // Every path below the documents folder, relative to it, except those starting ".DS_Store".
    static QStringList documentsOnDevice();
    QList<Document *> calculateDocumentsToDownload();
    // Records the version as downloaded from the file at the path; a missing file records nothing.
    bool markVersionAsDownloaded(DocumentVersion *version, const QString &filePath, bool logEntry);
    void filterWiFiOnlyDocuments();
    QStringList filesStoredOnDevice() const { return m_filesStoredOnDevice; }
    void setFilesStoredOnDevice(const QStringList &files) { m_filesStoredOnDevice = files; }
    QList<Document *> documentsToDownload() const { return m_documentsToDownload; }
    void setDocumentsToDownload(const QList<Document *> &documents) { m_documentsToDownload = documents; }

    // ---- Events of the downloads (both generations)
    void didStartDownloadingItem(Document *item) override;
    void didChangeProgress(double progress, Document *item, quint64 totalDataSize, quint64 downloadedDataSize) override;
    void didFinishDownloadingItem(Document *item, const std::optional<OVError> &error) override;
    void didChangeNumberOfDownloads(quint64 count) override;
    void didChangeNumberOfConfirmDownloads(quint64 count, quint64 currentIndex) override;
    void didFinishDownload() override;

    // ---- The legacy queue's reports, turned into the events above
    void didStartOperation(OVDownloadOperationDeprecated *operation) override;
    void operationDidChangeProgress(OVDownloadOperationDeprecated *operation, double progress) override;
    void didFinishOperation(OVDownloadOperationDeprecated *operation, const std::optional<OVError> &error) override;
    void didChangeOperationsInQueue(quint64 count) override;
    void didFinishLastOperation() override;

    // ---- The menu parser's reports
    void parserDidParseFolders(OVXMLParser *parser, const QList<Folder *> &folders) override;
    void parserDidParseDocuments(OVXMLParser *parser, const QList<Document *> &documents) override;
    void parserReportsProgress(OVXMLParser *parser, const QString &text) override;
    void parserDidFailWithError(OVXMLParser *parser, const OVError &error) override;
    void parserDidEndParsingData(OVXMLParser *parser) override;

    // Tidies the documents folder after a download phase, in a block on the given context
    // (installed by the document manager).
    static void setCleanUpHandler(std::function<void(OVManagedObjectContext *)> handler);

    // The last server status as the post-synchronisation actions need it; installed by the app
    // (the server status belongs to the synchronisation run). Missing entries: no status.
    struct ServerStatusHooks
    {
        struct Counts
        {
            qint64 uploadLogs = 0;
            // newContentLibrary + newContentNotices + newContentCrewMemo
            qint64 newContent = 0;
            // The library's part of newContent (the documentation tab's badge).
            qint64 newContentLibrary = 0;
        };
        std::function<std::optional<Counts>()> lastServerStatus;
        // Sets the new-content counts of the last status to 0 and publishes it.
        std::function<void()> resetNewContent;
    };
    static void setServerStatusHooks(const ServerStatusHooks &hooks);
    static ServerStatusHooks serverStatusHooks();
    // Usage-log entries for the documents on the device recorded under an earlier connection.
    // On the queue of managedObjectContext(); the number of entries written.
    int generateLogFilesForDocumentsInThePast();

    // The run's error text for n documents still not downloaded.
    static QString downloadFailureText(qint64 missing);

private:
    void synchronizeOrvanta20();
    void synchronizeOldBackend();
    void rebuildDatabase();
    void prepareDocumentsForDownload();
    void synchronizeDocumentSubset();
    void startDownloadOperationsForDocuments(const QList<Document *> &documents);
    void cancelDownloads();
    void startDownloadsWithoutSync(const QList<Document *> &documents, bool orvanta20);
    void executePostSyncActions();
    void generateAdditionalLogsIfNeededWithCompletionHandler(std::function<void()> completion);
    void cleanUpDocuments();
    void finalizeSynchronization();
    // Finalises the run, then sets its end state (finished, failed or cancelled).
    void finalizeSynchronizationWithState(int state);
    void dropContext();

    std::unique_ptr<OVDocumentSynchronizer> m_documentSynchronizer;
    std::unique_ptr<OVInternetReachability> m_internetReachability;
    std::unique_ptr<OVDocumentDownloadManagerDeprecated> m_documentDownloadManager;
    std::unique_ptr<OVMenuXMLParser> m_ovMenuXMLParser;
    std::unique_ptr<OVManagedObjectContext> m_ownContext;
    OVManagedObjectContext *m_context = nullptr;
    QStringList m_filesStoredOnDevice;
    QList<Document *> m_documentsToDownload;
    mutable QMutex m_errorsMutex;
    QList<OVError> m_downloadErrors;
    std::atomic<int> m_docSyncMode{0};
    std::atomic<bool> m_isStopping{false};
    std::atomic<quint64> m_filesToDownload{0};
    std::atomic<quint64> m_uiDocumentsToProceed{0};
    std::atomic<quint64> m_uiDocumentsFinished{0};
    std::atomic<quint64> m_parsedDocumentCount{0};
    std::atomic<quint64> m_parsedFolderCount{0};
    bool m_isOrvanta20Run = false;
    bool m_finalized = true;
    bool m_inDownloadPhase = false;
};
