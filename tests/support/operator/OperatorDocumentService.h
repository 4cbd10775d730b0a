#pragma once

#include "support/LocalHttpServer.h"
#include "support/operator/OperatorVersionFiles.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QString>

// The second generation's document service on the fake operator server
// ("document.<tenant>.<operator host>"):
// - "GET /folders" answers the folders document set with setFolders() (404 until one is set);
// - "GET /documents/<document>/versions/<version>/download" answers the file added with
//   addFile() (404 for an unknown one), or a scripted answer for that version (a cut, a trickle,
//   wrong bytes);
// - "POST /confirmations" records the confirmation and answers the stored record (with its
//   "guid"), as the service does; a "read"
//   confirmation is kept and listed from then on;
// - "GET /confirmations" lists {"confirmations": [...]}: the read confirmations posted so far and
//   those added with addConfirmation().
// - first generation, once serveLegacyDocuments() names the operator's host:
//   "GET /OrvantaDownload/GetDocs/<folders>/<file name>" answers the file added with
//   addLegacyFile() for that file name (404 otherwise), or a scripted answer (answerLegacy()).
// The same files can be served by a second server standing for a content delivery network
// (serveNetworkFiles()): "GET /cdn/<name>". Every legacy and network request is recorded.
// Every download is counted per version.
//
//   OperatorDocumentService documents(server.http(), server.serviceHost("document"));
//   documents.addFile("doc-1", "ver-1", bytes);
class OperatorDocumentService
{
public:
    OperatorDocumentService(LocalHttpServer &http, const QString &host);

    QString host() const { return m_host; }
    void setFolders(const QByteArray &json);
    void setFoldersAnswer(const LocalHttpResponse &response);
    int folderRequests() const;
    QString lastFoldersQuery() const;

    void addFile(const QString &documentID, const QString &versionID, const QByteArray &bytes);
    // Publishes a known version again with other bytes: the same id, the new bytes' hash in the
    // folders document, the new bytes served.
    void republish(const QString &documentID, const QString &versionID, const QByteArray &bytes);
    // Answers the downloads of one version with this reply instead (times: -1 always).
    void answerDownload(const QString &versionID, const LocalHttpResponse &response, int times = -1);
    int downloads(const QString &versionID) const;
    int downloadCount() const;
    QStringList downloadedVersions() const;

    void addConfirmation(const QJsonObject &record);
    void setConfirmationsAnswer(const LocalHttpResponse &response);
    // Answers the posted confirmations with this reply instead of true.
    void setConfirmationAnswer(const LocalHttpResponse &response);
    QList<QJsonObject> postedConfirmations() const;

    void serveLegacyDocuments(const QString &operatorHost);
    void addLegacyFile(const QString &fileName, const QByteArray &bytes);
    void answerLegacy(const QString &fileName, const LocalHttpResponse &response, int times = -1);
    QList<LocalHttpRequest> legacyRequests() const;
    // Serves "/cdn/<name>" on that server from addNetworkFile(), scripted with answerNetwork().
    void serveNetworkFiles(LocalHttpServer &network);
    void addNetworkFile(const QString &name, const QByteArray &bytes);
    void answerNetwork(const QString &name, const LocalHttpResponse &response, int times = -1);
    QList<LocalHttpRequest> networkRequests() const;

private:
    LocalHttpServer &m_http;
    QString m_host;
    mutable QMutex m_mutex;
    std::optional<LocalHttpResponse> m_folders;
    int m_folderRequests = 0;
    QString m_lastFoldersQuery;
    OperatorVersionFiles m_files; // by "<document>/<version>"
    struct Scripted
    {
        LocalHttpResponse response;
        int times = -1;
    };
    static LocalHttpResponse storedConfirmationAnswer(const QJsonObject &record, qsizetype number);
    LocalHttpResponse scriptedOr(QHash<QString, Scripted> &scripted, const QString &key,
                                 const QHash<QString, QByteArray> &files);
    QHash<QString, QByteArray> m_legacyFiles;
    QHash<QString, Scripted> m_legacyScripted;
    QList<LocalHttpRequest> m_legacyRequests;
    QHash<QString, QByteArray> m_networkFiles;
    QHash<QString, Scripted> m_networkScripted;
    QList<LocalHttpRequest> m_networkRequests;
    QList<QJsonObject> m_confirmations;
    std::optional<LocalHttpResponse> m_confirmationsAnswer;
    std::optional<LocalHttpResponse> m_confirmationAnswer;
    QList<QJsonObject> m_posted;
};
