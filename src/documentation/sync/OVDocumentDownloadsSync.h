#pragma once

#include "documentation/sync/OVContextSaveBatch.h"
#include "network/OVDataTransferManager.h"
#include "network/OVDownloadResult.h"
#include "network/OVURLRequest.h"
#include "platform/foundation/OVError.h"
#include "platform/store/OVManagedObjectContext.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <future>
#include <memory>
#include <optional>

class Document;
class DocumentVersion;
class OVDocumentSynchronizer;
class OVDownloadManager;
class OVDownloadOperation;
class OVResponse;

// The file downloads of the document synchronizer and the download confirmations that follow
// them. Each chosen version's file comes from the document service to a temporary place beside
// its stored file, is checked against the metadata's MD5 and only then put in place and
// recorded; once the batch's records are saved, every downloaded document is confirmed to the
// service, one confirmation after the other. Versions with the same file share one transfer.
// The part keeps the state of the running batch: its managers, the running downloads, the
// versions waiting for another one's file, the batched saves and the confirmations' outcome.
//
// The synchronizer makes and owns one; its operations of the same names call these, and these
// call back into its own steps that a subclass may take over (downloadConfirmationRequest,
// logConfirmationError, confirmDownloads). The delegate it reports to is the synchronizer's.
//
// Start a batch on the main thread. Transfers report on the network's threads; checks and
// records run on the queue of the versions' context, the confirmations' fetch and records on
// that of the synchronizer's child context. Every callback holds the synchronizer through its
// guard while it runs; this part lives exactly as long as the synchronizer, so a callback that
// holds the synchronizer may use the part too.
class OVDocumentDownloadsSync
{
public:
    using ErrorCompletion = std::function<void(const std::optional<OVError> &error)>;

    explicit OVDocumentDownloadsSync(OVDocumentSynchronizer &synchronizer);
    ~OVDocumentDownloadsSync();
    OVDocumentDownloadsSync(const OVDocumentDownloadsSync &) = delete;
    OVDocumentDownloadsSync &operator=(const OVDocumentDownloadsSync &) = delete;

    std::shared_ptr<OVDownloadManager> downloadManager() const;
    void setDownloadManager(const std::shared_ptr<OVDownloadManager> &manager);

    // See OVDocumentSynchronizer for these.
    static QList<DocumentVersion *> versionsToDownloadFromDocuments(const QList<Document *> &documents);
    static QString temporaryFilePath(const DocumentVersion *version, const QString &storedPath);
    static bool isUsableFileHash(const QString &hash);
    // The version's download from the server's document service with the token; none without
    // a document or a server address with a host.
    static std::optional<OVURLRequest> downloadRequest(DocumentVersion *version, const QUrl &server, const QString &token);

    void download(const QList<DocumentVersion *> &versions);
    void finishDownload(const OVDownloadResult &downloadResult, DocumentVersion *version, ErrorCompletion completion);
    void confirmDownloads(ErrorCompletion completion);
    std::optional<OVURLRequest> downloadConfirmationRequest(Document *document) const;
    void logConfirmationError(Document *document);
    std::optional<OVError> confirmationError() const;

    // Cancels the downloads and the download confirmations on their way. Any thread.
    void cancel();
    // Lets the checks and records queued on the running batch's versions' context end. That
    // context may be another than the child context and may wait for the GUI thread's, which
    // this serves: the synchronizer's destructor calls it on the main thread before it waits
    // for its callbacks.
    void settle();

private:
    // A file's MD5 and the file it was made of (which must still be the one at its path).
    struct FileDigest
    {
        QByteArray md5;
        QByteArray identity;
    };
    // The documents of one confirmation batch, in fetch order, with their requests (none for a
    // document that has none), and the manager that sends them.
    struct ConfirmationBatch
    {
        std::weak_ptr<OVDataTransferManager> manager;
        OVManagedObjectContext *context = nullptr; // the documents' own
        QList<Document *> documents;
        QList<std::optional<OVURLRequest>> requests;
    };

    void batchFinished(const std::optional<OVError> &error);
    // finishDownload for the version of that id in context, found when its check runs; with the
    // MD5 of the downloaded file when it is being made already (see fileDigestOf).
    void finishDownloadOf(const OVDownloadResult &downloadResult, const QPointer<OVManagedObjectContext> &context,
                          const QString &versionID, ErrorCompletion completion,
                          const std::shared_future<FileDigest> &digest = {});
    // The MD5 of a transfer's complete file, made on a thread of its own from now on, while the
    // next files arrive and the earlier ones are checked; none for a transfer that failed.
    static std::shared_future<FileDigest> fileDigestOf(const OVDownloadResult &downloadResult);
    // The MD5 of a downloaded file in upper-case hex, and its length; empty when it cannot be read.
    static QString fileMD5(const QString &path, const std::shared_future<FileDigest> &early, qint64 *bytes);
    // The end of a version's download (after its check), and of those that wait for its file;
    // version is null when it was gone by then.
    void versionDownloadFinished(DocumentVersion *version, const QString &id, const std::optional<OVError> &error);
    void reportItemFinished(Document *document, const QString &id, const std::optional<OVError> &error);
    // A version whose file another version of the batch brought: recorded from the file in place.
    std::optional<OVError> takeSharedFile(DocumentVersion *version, const std::optional<OVError> &bringerError);
    // Records a verified file in place (at path, the version's filePath()) as the version's
    // download (inside its context).
    void recordDownloadedFile(DocumentVersion *version, const QString &path, qint64 bytes);
    // Saves the recorded downloads on their context's queue, then calls next there (at once
    // when nothing waits).
    void saveRecordedDownloads(std::function<void()> next);
    // Sends the download confirmation of the batch's first document from index on that has one,
    // with the access token of now; false, and the batch's hold let go, when none is left or the
    // run was cancelled. Any thread.
    bool sendDownloadConfirmation(const std::shared_ptr<ConfirmationBatch> &batch, qsizetype index);
    // The answer for the document at index (recorded on the context's queue), then the next
    // confirmation.
    void handleConfirmationAnswer(const std::shared_ptr<ConfirmationBatch> &batch, qsizetype index, const OVResponse &response);
    void releaseConfirmationHold();
    void setConfirmationError(const std::optional<OVError> &error);

    OVDocumentSynchronizer &m_synchronizer;
    mutable QMutex m_mutex;
    // The managers, the hold, the running downloads, the waiters and the confirmation error are
    // under m_mutex.
    std::shared_ptr<OVDownloadManager> m_downloadManager;
    std::shared_ptr<OVDataTransferManager> m_downloadConfirmationManager;
    // Keeps the confirmation batch open while its requests are made one after the other.
    OVDataTransferManager::BatchHold m_confirmationHold;
    QHash<QString, std::shared_ptr<OVDownloadOperation>> m_downloadsDictionary;
    // Versions of the running batch that take the file another version brings (the same hash and
    // extension name the same stored file): the ids of the versions waiting for another one's
    // file, by the bringer's id, found again by identity when the file is there.
    QHash<QString, QStringList> m_sharedFileWaiters;
    // The context of the running batch's versions, where their checks and records are queued.
    QPointer<OVManagedObjectContext> m_downloadContext;
    OVContextSaveBatch m_downloadSaves;
    OVContextSaveBatch m_confirmationSaves;
    std::optional<OVError> m_confirmationError;
};
