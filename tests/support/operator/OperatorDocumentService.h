#pragma once

#include "support/LocalHttpServer.h"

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
// - "POST /confirmations" records the confirmation and answers the JSON value true; a "read"
//   confirmation is kept and listed from then on;
// - "GET /confirmations" lists {"confirmations": [...]}: the read confirmations posted so far and
//   those added with addConfirmation().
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

private:
    LocalHttpServer &m_http;
    QString m_host;
    mutable QMutex m_mutex;
    std::optional<LocalHttpResponse> m_folders;
    int m_folderRequests = 0;
    QString m_lastFoldersQuery;
    QHash<QString, QByteArray> m_files; // "<document>/<version>"
    struct Scripted
    {
        LocalHttpResponse response;
        int times = -1;
    };
    QHash<QString, Scripted> m_scripted; // by version
    QHash<QString, int> m_downloads;
    QStringList m_downloadOrder;
    QList<QJsonObject> m_confirmations;
    std::optional<LocalHttpResponse> m_confirmationsAnswer;
    std::optional<LocalHttpResponse> m_confirmationAnswer;
    QList<QJsonObject> m_posted;
};
