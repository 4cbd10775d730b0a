#pragma once

#include "network/OVAsynchronousOperation.h"
#include "network/OVURLResponse.h"

#include <QByteArray>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

class OVUploadObject;
class OVURLSessionTask;

// Uploads one local file to the first-generation server with a PUT and checks the server's reply
// against the file's MD5 digest. Queued on any queue, it does its work on the main thread, where
// it also reports executing, finished and progress.
//
// The server confirms an upload by answering the file's MD5 digest. A reply long enough to be a
// digest that is another one ends the operation with the check-sum error; a shorter reply (none,
// "OK") is taken as success unless the operation requires the digest (setRequiresDigestReply),
// as uploads whose success moves a record on must: then only a 2xx answer naming the digest
// succeeds, anything else fails with the check-sum error.
class OVUploadOperation : public OVAsynchronousOperation
{
    Q_OBJECT
public:
    using ProgressHandler = std::function<void(qint64 bytesWritten, qint64 totalBytesWritten,
                                               qint64 totalBytesExpectedToWrite)>;

    static QString uploadErrorDomain() { return QStringLiteral("FileUploadError"); }
    static constexpr int checksumErrorCode = -2;
    // Replies up to this many characters are not compared with the file's digest.
    static constexpr int maxUncheckedReplyLength = 10;
    static constexpr int cancelledErrorCode = 123;

    OVUploadOperation();
    OVUploadOperation(const QUrl &url, const std::shared_ptr<OVUploadObject> &uploadObject);
    ~OVUploadOperation() override;

    const QUrl &connectionURL() const { return m_connectionURL; }
    std::shared_ptr<OVUploadObject> uploadObject() const { return m_uploadObject; }
    void setUploadObject(const std::shared_ptr<OVUploadObject> &uploadObject);
    const QString &fileName() const { return m_fileName; }
    const QString &filePath() const { return m_filePath; }
    const QString &utype() const { return m_utype; }
    const QStringList &upLoadTypes() const { return m_upLoadTypes; }
    const QByteArray &receivedData() const { return m_receivedData; }
    ProgressHandler progressHandler() const { return m_progressHandler; }
    bool requiresDigestReply() const { return m_requiresDigestReply; }
    void setRequiresDigestReply(bool required) { m_requiresDigestReply = required; }
    void setProgressHandler(ProgressHandler handler) { m_progressHandler = std::move(handler); }

    void start() override;
    void main() override;
    void cancel() override;

    static bool checkFileSize(const QString &path);
    // True when the reply is the file's digest; otherwise records the error.
    bool checkReceivedHash();
    void done();
    void cancelled();

private:
    void handleCompletion(const std::optional<OVURLResponse> &response, const QByteArray &data,
                          const std::optional<OVError> &error);

    QUrl m_connectionURL;
    std::shared_ptr<OVUploadObject> m_uploadObject;
    QString m_fileName;
    QString m_filePath;
    QString m_utype;
    QStringList m_upLoadTypes;
    QByteArray m_receivedData;
    // The digest of the bytes that were sent.
    QString m_sentDigest;
    ProgressHandler m_progressHandler;
    bool m_requiresDigestReply = false;
    std::shared_ptr<OVURLSessionTask> m_task;
};
