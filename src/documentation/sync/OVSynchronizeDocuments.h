#pragma once

#include "core/module/OVSynchronizeModule.h"
#include "documentation/sync/OVTempSynchronizerDownloadDelegate.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <memory>

class Document;
class DocumentVersion;
class OVDocumentSynchronizer;
class OVInternetReachability;
class OVManagedObjectContext;

// The documentation's synchronisation module. Against a second-generation server one run reads
// the folder tree (OVDocumentSynchronizer), sends the read confirmations made on the device and
// merges the server's, works out which documents still need a file (a file already in the
// documents folder, or in its backup, is taken instead of being fetched again), downloads them
// and confirms the downloads. A first-generation server is left to the menu-based path; this
// module then finishes at once.
class OVSynchronizeDocuments : public OVSynchronizeModule, public OVTempSynchronizerDownloadDelegate
{
    Q_OBJECT
public:
    explicit OVSynchronizeDocuments(QObject *parent = nullptr);
    ~OVSynchronizeDocuments() override;

    QString name() const override { return QStringLiteral("OVSynchronizeDocuments"); }
    QString recentModuleReleaseIDAttributeName() const override;
    void synchronize() override;
    void stop() override;

    OVDocumentSynchronizer *documentSynchronizer() const { return m_documentSynchronizer.get(); }

    // The context the selection works in (the synchronizer's during a run); tests may set one.
    OVManagedObjectContext *managedObjectContext() const { return m_context; }
    void setManagedObjectContext(OVManagedObjectContext *context) { m_context = context; }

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

    // ---- Events of the synchronizer's downloads
    void didStartDownloadingItem(Document *item) override;
    void didChangeProgress(double progress, Document *item, quint64 totalDataSize, quint64 downloadedDataSize) override;
    void didFinishDownloadingItem(Document *item, const std::optional<OVError> &error) override;
    void didChangeNumberOfDownloads(quint64 count) override;
    void didChangeNumberOfConfirmDownloads(quint64 count, quint64 currentIndex) override;
    void didFinishDownload() override;

private:
    void runSecondGeneration();
    void readConfirmations();
    void chooseAndDownload();
    void finish(const std::optional<OVError> &error);

    std::unique_ptr<OVDocumentSynchronizer> m_documentSynchronizer;
    std::unique_ptr<OVInternetReachability> m_internetReachability;
    OVManagedObjectContext *m_context = nullptr;
    QStringList m_filesStoredOnDevice;
    QList<Document *> m_documentsToDownload;
    std::optional<OVError> m_firstItemError;
    quint64 m_downloadCount = 0;
    quint64 m_downloadsFinished = 0;
    bool m_running = false;
};
