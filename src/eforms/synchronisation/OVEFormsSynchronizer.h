#pragma once

#include "eforms/synchronisation/OVEFormsDownloadDelegate.h"
#include "module/OVSynchronizer.h"
#include "network/OVDownloadResult.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QStringList>
#include <QJsonObject>
#include <atomic>
#include <memory>
#include <nlohmann/json_fwd.hpp>

class EReport;
class OVDataTransferManager;
class OVDataUploadOperation;
class OVDownloadOperation;
class OVResponse;

// The eForms module's synchronizer for the second-generation server ("eform" service). One
// instance serves one run: the template list becomes "0 definition" records in its child
// context (templates the server no longer lists go, but only after the whole list was read
// cleanly); then transferEForms() sends the outbox ("2 submitted": the archive to "file-upload",
// then "eforms/linked-file"), downloads the files of templates missing on the device (each checked
// against its MD5 before it is put in place), confirms the downloads, and tells the delegate
// didFinishDownload exactly once.
class OVEFormsSynchronizer : public OVSynchronizer
{
    Q_OBJECT
public:
    using ErrorCompletion = std::function<void(const std::optional<OVError> &error)>;

    explicit OVEFormsSynchronizer(QObject *parent = nullptr);
    ~OVEFormsSynchronizer() override;

    QString name() const override { return QStringLiteral("OVEFormsSynchronizer"); }
    QString recentModuleReleaseIDAttributeName() const override { return QStringLiteral("recentEFormsReleaseID"); }

    // ---- Template list
    std::optional<OVURLRequest> baseRequest() const override;
    QUrl metadataFileURL() const override;
    std::optional<QUrl> serverURL() const override;
    std::optional<OVError> parseMetadata(const QByteArray &data, const ProgressHandler &progress) override;
    std::optional<OVURLRequest> createCheckChangesRequest() const override;
    // The change check's body: exactly "true" sets 1, exactly "false" 0, no body 0; anything
    // else leaves the value.
    static void handleCheckChangesResponseData(const std::optional<QByteArray> &data, qint64 *newContentEForms);
    // The template dictionary of one element of "definitions" (the newest version's file).
    static QJsonObject definitionDictionary(const nlohmann::json &definition);

    QList<EReport *> updatedEForms() const { return m_updatedEForms; }

    // ---- Transfer run
    // The delegate is read on the queues of the downloads too: each callback reads it once. After
    // it is set to none, a callback that read it before may still be in it until the
    // synchronizer has gone (its destructor waits for them).
    OVEFormsDownloadDelegate *downloadDelegate() const { return m_downloadDelegate.load(std::memory_order_acquire); }
    void setDownloadDelegate(OVEFormsDownloadDelegate *delegate) { m_downloadDelegate.store(delegate, std::memory_order_release); }
    virtual void transferEForms();
    void confirmDownloadsWithCompletionHandler(ErrorCompletion completion) { confirmDownloads(std::move(completion)); }
    void stop() override;

    std::shared_ptr<OVDataTransferManager> dataTransferManager() const;
    std::shared_ptr<OVDataTransferManager> downloadConfirmationManager() const;
    QStringList currentEFormUploadQueue() const;
    qsizetype runningDownloads() const;
    // Where a template's file is received before its MD5 check puts it at localURL_().
    static QString temporaryFilePath(const EReport *report);

    // The answers to an outbox eForm's two calls, as the upload reads them. The "file-upload"
    // answer (already validated) names the stored archive: its "guid", empty when the body is no
    // JSON object with a non-empty string there. The "eforms/linked-file" answer confirms the link
    // only when it validates and has a body; otherwise its error, which names the form.
    static QString storedFileGuid(const std::optional<QByteArray> &body);
    static std::optional<OVError> linkedFileAnswerError(const OVResponse &answer, const QString &formName);

protected:
    virtual EReport *eReportForDefinition(const QJsonObject &dictionary);
    virtual void deleteRemovedDefinitions();

    // Downloads and confirmations.
    virtual QList<std::shared_ptr<OVDownloadOperation>> downloadOperations();
    virtual std::shared_ptr<OVDownloadOperation> downloadOperation(EReport *report);
    virtual std::optional<OVURLRequest> downloadRequest(EReport *report) const;
    virtual void confirmDownloads(ErrorCompletion completion);
    virtual std::optional<OVURLRequest> confirmationRequest(EReport *report) const;
    virtual void finishDownload(const OVDownloadResult &downloadResult, EReport *report, ErrorCompletion completion);

    // Uploads.
    virtual QList<std::shared_ptr<OVDataUploadOperation>> uploadOperations();
    virtual std::shared_ptr<OVDataUploadOperation> uploadOperation(EReport *report);
    virtual void handleFileUploadResponse(const OVResponse &response, EReport *report);
    virtual std::optional<OVURLRequest> fileUploadRequest(EReport *report) const;
    virtual std::optional<OVURLRequest> linkedFileRequest(EReport *report) const;

private:
    // The synchronizer as a callback holds it while it runs.
    using Pass = OVSynchronizerPass<OVEFormsSynchronizer>;

    // Cancels the transfers and the download confirmations on their way. Any thread.
    void cancelTransfers();
    // The service URL with these path segments, each one percent-encoded segment; none when a
    // segment is empty, "." or "..", or there is no usable server address.
    std::optional<QUrl> serviceURL(const QStringList &segments) const;
    void transferRunFinished(const std::optional<OVError> &error);
    void finishItem(EReport *report, const std::optional<OVError> &error);
    void dequeueUpload(EReport *report);
    void finishRunIfDone();
    // The second call of an outbox eForm whose archive the server stored: the link.
    void linkStoredFile(EReport *report);
    void sendFinish();
    void handleLinkedFileResponse(const OVResponse &response, EReport *report);
    void handleConfirmationAnswer(EReport *report, const OVResponse &response);
    void downloadFinished(EReport *report, const QString &id, const std::optional<OVError> &error);

    QList<EReport *> m_updatedEForms;
    std::atomic<OVEFormsDownloadDelegate *> m_downloadDelegate{nullptr};
    mutable QMutex m_mutex;
    std::shared_ptr<OVDataTransferManager> m_dataTransferManager;
    std::shared_ptr<OVDataTransferManager> m_downloadConfirmationManager;
    QHash<QString, std::shared_ptr<OVDownloadOperation>> m_downloadsDictionary;
    QStringList m_currentEFormUploadQueue;
    // ovUIIDs whose first call has been answered in this run.
    QSet<QString> m_firstCallsAnswered;
    bool m_transferRunEnded = false;
    std::atomic<bool> m_finishSent{false};
};
