#pragma once

#include "documentation/sync/OVTempSynchronizerDownloadDelegate.h"
#include "module/OVSynchronizer.h"
#include "network/OVDownloadResult.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <atomic>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>

class Document;
class DocumentVersion;
class Folder;
class OVDocumentDownloadsSync;
class OVDocumentReadConfirmationsSync;
class OVDownloadManager;

// The documentation's synchronizer for the second-generation server ("document" service). One
// instance serves one run: it reads the folder tree with its documents and versions into its
// child context, brings in the crew's read confirmations, downloads the chosen versions (each
// checked against its MD5 before it replaces the stored file) and confirms the downloads.
//
// The lists of what the run parsed only grow: the obsolete-item sweep deletes whatever is not in
// them, so an instance is never reused for a second metadata parse.
//
// The metadata is this class's own; the downloads with their confirmations
// (OVDocumentDownloadsSync) and the read confirmations (OVDocumentReadConfirmationsSync) are parts
// it owns, each with the state of its own work. The operations below hand on to them, and the
// parts call the overridable steps back here, so a subclass still takes a step over in one place.
class OVDocumentSynchronizer : public OVSynchronizer
{
    Q_OBJECT
public:
    using ErrorCompletion = std::function<void(const std::optional<OVError> &error)>;

    explicit OVDocumentSynchronizer(QObject *parent = nullptr);
    ~OVDocumentSynchronizer() override;

    QString name() const override { return QStringLiteral("OVDocumentSynchronizer"); }
    QString recentModuleReleaseIDAttributeName() const override;

    // ---- Metadata
    std::optional<OVURLRequest> baseRequest() const override;
    QUrl metadataFileURL() const override;
    std::optional<QUrl> serverURL() const override;
    // The folders document into childManagedObjectContext(), on its queue. A document that is no
    // JSON, or whose "folders" is missing or no list, is an error and changes nothing.
    std::optional<OVError> parseMetadata(const QByteArray &data, const ProgressHandler &progress) override;

    // The body of the document service's change check: "true" / "false" set the flag, any other
    // text leaves it, no body clears it.
    static void handleCheckChangesResponseData(const std::optional<QByteArray> &data, bool *newContentLibrary);

    void stop() override;
    virtual void cancelSynchronization();

    QList<Folder *> folderArray() const { return m_folderArray; }
    QList<Document *> documentArray() const { return m_documentArray; }
    QList<DocumentVersion *> versionArray() const { return m_versionArray; }
    Folder *memoFolder() const { return m_memoFolder; }
    Folder *noticesFolder() const { return m_noticesFolder; }

    // ---- Downloads and download confirmations
    // The delegate is read on the queues of the downloads and confirmations too: each callback
    // reads it once. After it is set to none, a callback that read it before may still be in it
    // until the synchronizer has gone (its destructor waits for them).
    OVTempSynchronizerDownloadDelegate *downloadDelegate() const { return m_downloadDelegate.load(std::memory_order_acquire); }
    void setDownloadDelegate(OVTempSynchronizerDownloadDelegate *delegate) { m_downloadDelegate.store(delegate, std::memory_order_release); }
    std::shared_ptr<OVDownloadManager> downloadManager() const;
    void setDownloadManager(const std::shared_ptr<OVDownloadManager> &manager);

    // Per document its newest version and, when that is not valid yet, the valid one missing on
    // the device; then the older of the newest versionCountToStore versions missing on the
    // device, newest first.
    static QList<DocumentVersion *> versionsToDownloadFromDocuments(const QList<Document *> &documents);
    void downloadWithVersions(const QList<DocumentVersion *> &versions) { download(versions); }
    void confirmDownloadsWithCompletionHandler(ErrorCompletion completion) { confirmDownloads(std::move(completion)); }
    // Why the last confirmation batch left a downloaded document unconfirmed; none when every
    // document it sent was taken.
    std::optional<OVError> confirmationError() const;
    // Where a version's file is received before it is checked and put in place: a name of the
    // version's own beside the stored file, so that versions with the same file (documents with
    // the same content) never take each other's bytes.
    static QString temporaryFilePath(const DocumentVersion *version);
    // The same beside the version's stored file path (its filePath()), already at hand.
    static QString temporaryFilePath(const DocumentVersion *version, const QString &storedPath);
    // A file hash names a stored file only when it is 32 hexadecimal digits.
    static bool isUsableFileHash(const QString &hash);

    // The documents whose newest version the server published again with other bytes (same id,
    // another hash) in this run's metadata; their stored file serves until the new one is in
    // place. On the queue of childManagedObjectContext().
    QList<Document *> documentsWithRepublishedFiles();
    // The hash and stored path a version's download must bring (the new ones of a version
    // published again).
    QString expectedFileHash(const DocumentVersion *version) const;
    QString expectedFilePath(const DocumentVersion *version) const;
    bool hasRepublishedVersions() const;

    // ---- Read confirmations
    void updateDocumentConfirmationsWithCompletion(ErrorCompletion completion)
    {
        updateDocumentConfirmations(std::move(completion));
    }
    // Sends every read confirmation made on the device that the server has not yet listed; they
    // stay pending (and are sent again next time) until its confirmations answer names them.
    void sendPendingReadConfirmations(ErrorCompletion completion);
    // The document service's "confirmations" address; none without a usable server address.
    static std::optional<QUrl> readConfirmationsURL();
    // The post of one version's read confirmation to that address: "type" "read", the document's
    // "document_guid" (when it has a file id), "version_guid" (when the version has an id) and
    // "confirmed_at" (when it was confirmed here). None without an access token, a document or an
    // address. On the queue of the version's context.
    static std::optional<OVURLRequest> readConfirmationRequest(DocumentVersion *version, const std::optional<QUrl> &address);

protected:
    virtual QList<Folder *> parseFolders(const nlohmann::json &folders, int depth = 0);
    virtual QList<Document *> parseDocuments(const nlohmann::json &documents);
    virtual QList<DocumentVersion *> parseVersions(const nlohmann::json &versions, Document *document);
    virtual DocumentVersion *findOrInsertVersion(const QJsonObject &dictionary, Document *document);
    virtual Document *findOrInsertDocument(const QJsonObject &dictionary);
    virtual Folder *findOrInsertFolder(const QJsonObject &dictionary);
    virtual void removeObsoleteItems();
    virtual void updateMemos();
    virtual void updateNotices();
    virtual void download(const QList<DocumentVersion *> &versions);
    virtual std::optional<OVURLRequest> downloadRequest(DocumentVersion *version) const;
    virtual void finishDownload(const OVDownloadResult &downloadResult, DocumentVersion *version, ErrorCompletion completion);
    virtual void confirmDownloads(ErrorCompletion completion);
    virtual void logConfirmationError(Document *document);
    virtual std::optional<OVURLRequest> downloadConfirmationRequest(Document *document) const;
    virtual void updateDocumentConfirmations(ErrorCompletion completion);
    // The "read" records of a confirmations answer; none (and the parse error in error()) for a
    // body that is no JSON, none without a "confirmations" key.
    virtual std::optional<QList<QJsonObject>> readConfirmations(const QByteArray &body, bool *notJSON = nullptr);
    virtual void applyConfirmations(const QList<QJsonObject> &confirmations, ErrorCompletion completion);

    // The document service, or none without a usable server address.
    std::optional<QUrl> documentServiceURL() const;
    // The counts parsed so far, at most every progressInterval (and always with force, for the
    // exact final count): one message per document would cost more than the document's parse.
    void reportMetadataProgress(bool force = false) const;
    static constexpr qint64 progressIntervalMs = 100;

private:
    friend class OVDocumentDownloadsSync;
    friend class OVDocumentReadConfirmationsSync;

    // After the parse: versions published again that are not their document's newest take their
    // new hash and count as not downloaded.
    void settleRepublishedVersions();
    // A version whose new file is in place takes its new hash.
    void takeRepublishedHash(DocumentVersion *version);

    QList<Folder *> m_folderArray;
    QList<DocumentVersion *> m_versionArray;
    QList<Document *> m_documentArray;
    Folder *m_memoFolder = nullptr;
    Folder *m_noticesFolder = nullptr;
    ProgressHandler m_metadataProgressHandler;
    mutable QElapsedTimer m_lastProgressReport;
    // The documents and folders of the store by id, read once per parse (one fetch each instead
    // of one per record); objects the parse inserts are added.
    std::optional<QHash<QString, Document *>> m_documentsByID;
    std::optional<QHash<QString, Folder *>> m_foldersByID;
    std::atomic<OVTempSynchronizerDownloadDelegate *> m_downloadDelegate{nullptr};
    // Versions published again in this run, by id, with the hash of their new file; read by the
    // downloads on their threads.
    mutable QMutex m_republishedMutex;
    QHash<QString, QString> m_republishedHashes; // under m_republishedMutex
    const std::unique_ptr<OVDocumentDownloadsSync> m_downloads;
    const std::unique_ptr<OVDocumentReadConfirmationsSync> m_readConfirmations;
};
