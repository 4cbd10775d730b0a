#pragma once

#include "network/OVAsynchronousOperation.h"
#include "model/Document.h"
#include "network/OVURLResponse.h"
#include "platform/store/OVStoredObjectRef.h"

#include <QByteArray>
#include <QStringList>
#include <QUrl>
#include <atomic>
#include <memory>
#include <optional>

class OVDownloadObject;
class OVURLSessionTask;

// Downloads the last version of one document from the first-generation server into a uniquely
// named file, with the version's file hash in the request and observable progress. Queued on any
// queue, it does its work on the main thread.
//
// The file appears only complete: the reply goes to a temporary file in the same folder and
// takes the final name when the server answered 200 and everything arrived. Any other answer,
// a cancellation or a failure is an error and leaves no file.
class OVDownloadOperationDeprecated : public OVAsynchronousOperation
{
    Q_OBJECT
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
public:
    static QString httpErrorDomain() { return QStringLiteral("DownloadUrlToDiskOperationDomain"); }
    static QString diskErrorDomain() { return QStringLiteral("DownloadUrlToDiskOperation"); }
    static constexpr int cancelledErrorCode = 123;

    // Keeps an in-memory copy of what it receives.
    OVDownloadOperationDeprecated();
    // Writes folder/name-UUID.extension.
    OVDownloadOperationDeprecated(const QUrl &url, const QString &folder, const QString &fileName,
                                  const QString &fileExtension);
    // Writes the file path itself.
    OVDownloadOperationDeprecated(const QUrl &url, const QString &filePath);
    OVDownloadOperationDeprecated(const QUrl &url, const std::shared_ptr<OVDownloadObject> &downloadObject,
                                  int downloadType);
    ~OVDownloadOperationDeprecated() override;

    const QUrl &connectionURL() const { return m_connectionURL; }
    const QString &filePath() const { return m_filePath; }
    const QString &fileName() const { return m_fileName; }
    const QString &fileExtension() const { return m_fileExtension; }
    const QString &uniqueTMPFileName() const { return m_uniqueTMPFileName; }
    const QString &filePathWithNameAndExtension() const { return m_destination; }
    // The document as its context holds it now (held by identity: a sign-out may delete it while
    // the transfer runs); null once it is gone. Read on the document's context's queue.
    Document *document() const;
    void setDocument(Document *document) { m_document = OVStoredObjectRef<Document>(document); }
    // The context the document lives in (null once it is gone).
    OVManagedObjectContext *documentContext() const { return m_document.context(); }
    // Whether the request carries the user's credential headers (the default). A download from
    // a host other than the configured server (a content delivery network) turns them off.
    bool sendsCredentials() const { return m_sendsCredentials; }
    void setSendsCredentials(bool sends) { m_sendsCredentials = sends; }
    const std::optional<QByteArray> &resourceData() const { return m_resourceData; }
    qint64 dataSize() const { return m_dataSize; }
    qint64 downloadedSize() const { return m_downloadedSize; }
    double progress() const { return m_progress; }
    bool isDownloadStarted() const { return false; }
    std::shared_ptr<OVDownloadObject> ovDownloadObject() const { return m_downloadObject; }
    const QString &utype() const { return m_utype; }
    const QStringList &downLoadTypes() const { return m_downLoadTypes; }

    void start() override;
    void main() override;
    void cancel() override;
    void done();
    void cancelled();

Q_SIGNALS:
    void progressChanged(double progress);

private:
    void startConnection(const QString &fileHash);
    void bytesWritten(qint64 total, qint64 expected);
    void handleCompletion(const std::optional<OVURLResponse> &response, const std::optional<OVError> &error);

    QUrl m_connectionURL;
    QString m_filePath;
    QString m_fileName;
    QString m_fileExtension;
    QString m_uniqueTMPFileName;
    QString m_destination;
    OVStoredObjectRef<Document> m_document;
    bool m_sendsCredentials = true;
    std::optional<QByteArray> m_resourceData;
    qint64 m_dataSize = 0;
    qint64 m_downloadedSize = 0;
    double m_progress = 0;
    std::shared_ptr<OVDownloadObject> m_downloadObject;
    QString m_utype;
    QStringList m_downLoadTypes;
    std::shared_ptr<OVURLSessionTask> m_task;
    // Set on the session's thread when the verified reply took its final name.
    std::shared_ptr<std::atomic<bool>> m_placed = std::make_shared<std::atomic<bool>>(false);
};
