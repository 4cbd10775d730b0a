#pragma once

#include "platform/foundation/OVError.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <memory>
#include <optional>

class Document;
class OVDownloadOperationDeprecated;
class OVLogger;
class OVOperationQueue;

// What the first-generation document download queue tells its owner. Start, progress, count and
// end reports arrive on the main thread; the end of one file arrives on the queue of the
// document's object context.
class DocumentDownloadManagerDelegate
{
public:
    virtual ~DocumentDownloadManagerDelegate() = default;
    virtual void didStartOperation(OVDownloadOperationDeprecated *) {}
    virtual void operationDidChangeProgress(OVDownloadOperationDeprecated *, double) {}
    // A file was stored (no error), or failed.
    virtual void didFinishOperation(OVDownloadOperationDeprecated *, const std::optional<OVError> &) {}
    // Operations still waiting or running after one ended.
    virtual void didChangeOperationsInQueue(quint64) {}
    virtual void didFinishLastOperation() {}
};

// Fetches the files of first-generation documents one at a time, from the server's document
// download path or from the content delivery network address that the menu gives a document
// (the effective "cdnSyncMode": 0 server, 1 network only, 2 network with a retry from the
// server). Each received file is checked against the expected MD5 (letter case does not matter),
// moved into the documents folder under its hash and recorded on the document's last version
// and on every other version with the same content.
//
// The user's credentials go only to the configured server: a request to any other host carries
// no credential headers.
//
// Create and use it on the main thread. The documents handed over are read on the queues of
// their object contexts.
class OVDocumentDownloadManagerDeprecated : public QObject
{
    Q_OBJECT
public:
    explicit OVDocumentDownloadManagerDeprecated(QObject *parent = nullptr);
    ~OVDocumentDownloadManagerDeprecated() override;

    DocumentDownloadManagerDelegate *delegate() const { return m_delegate; }
    void setDelegate(DocumentDownloadManagerDelegate *delegate) { m_delegate = delegate; }
    OVLogger *ovLogger() const { return m_ovLogger; }
    void setOvLogger(OVLogger *logger) { m_ovLogger = logger; }

    qint64 filesToDownload() const { return m_filesToDownload; }
    void setFilesToDownload(qint64 count) { m_filesToDownload = count; }
    qint64 documentsCount() const { return m_documentsCount; }
    qint64 countFilesFinished() const { return m_countFilesFinished; }
    qint64 countFilesStarted() const { return m_countFilesStarted; }
    // Operations the current queue still holds (0 without a queue).
    int operationCount() const;

    // Starts the downloads of these documents, in this order. Call it on the queue of the
    // documents' object context (or the main thread for documents of the main context).
    void startDownloadOperationsForDocuments(const QList<Document *> &documents);
    void cancelDownloads();

    // The operation that fetches the document's last version in the given mode, or none (already
    // downloaded, no address in this mode). Call it on the document's context queue.
    std::shared_ptr<OVDownloadOperationDeprecated> operationForDocument(Document *document, qint64 mode) const;
    // Spaces become "%20"; nothing else changes.
    static QString normalizedURLStringForString(const QString &text);
    // The server's download address of the document, or an invalid URL.
    static QUrl serverURLForDocument(Document *document);
    // True when the URL names the configured server (scheme, host and port).
    static bool isConfiguredServer(const QUrl &url);

private:
    void addOperation(const std::shared_ptr<OVDownloadOperationDeprecated> &operation);
    void operationChanged(OVDownloadOperationDeprecated *operation, const QString &key);
    void removeOperationObservers(OVDownloadOperationDeprecated *operation);
    void operationFailed(const std::shared_ptr<OVDownloadOperationDeprecated> &operation);
    void finishOperation(const std::shared_ptr<OVDownloadOperationDeprecated> &operation);
    void storeReceivedFile(const std::shared_ptr<OVDownloadOperationDeprecated> &operation);
    void markStored(Document *document);
    void finalizeOperation(const std::shared_ptr<OVDownloadOperationDeprecated> &operation);
    void allOperationsDidFinished();
    void resetFileCounters();

    DocumentDownloadManagerDelegate *m_delegate = nullptr;
    OVLogger *m_ovLogger = nullptr;
    std::unique_ptr<OVOperationQueue> m_queue;
    // The operations observed, kept alive until they are finalised or replaced.
    QHash<OVDownloadOperationDeprecated *, std::shared_ptr<OVDownloadOperationDeprecated>> m_operations;
    QSet<OVDownloadOperationDeprecated *> m_startReported;
    qint64 m_filesToDownload = 0;
    qint64 m_documentsCount = 0;
    qint64 m_countFilesFinished = 0;
    qint64 m_countFilesStarted = 0;
    quint64 m_generation = 0;
};
