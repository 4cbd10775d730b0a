#pragma once

#include "support/LocalHttpServer.h"
#include "support/operator/OperatorVersionFiles.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QStringList>
#include <optional>

// The second generation's system-file service on the fake operator server
// ("systemfile.<tenant>.<operator host>"):
// - "GET /system-files" answers the list set with setFiles() (404 until one is set); each
//   request's query is recorded;
// - "GET /system-files/<file>/versions/<version>/download" answers the bytes added with
//   addFile() (404 for an unknown one), or a scripted answer for that version (a cut, wrong
//   bytes). Every download is counted per version.
//
//   OperatorSystemFileService systemFiles(server.http(), server.serviceHost("systemfile"));
//   systemFiles.addFile("f-1", "v-1", bytes);
class OperatorSystemFileService
{
public:
    OperatorSystemFileService(LocalHttpServer &http, const QString &host);

    QString host() const { return m_host; }
    void setFiles(const QByteArray &json);
    void setFilesAnswer(const LocalHttpResponse &response);
    int listRequests() const;
    QString lastListQuery() const;

    void addFile(const QString &fileID, const QString &versionID, const QByteArray &bytes);
    // Answers the downloads of one version with this reply instead (times: -1 always).
    void answerDownload(const QString &versionID, const LocalHttpResponse &response, int times = -1);
    int downloads(const QString &versionID) const;
    int downloadCount() const;

    // The list entry of one file with one version, as the service writes it ("file_hash" the MD5
    // of bytes, lower case).
    static QByteArray fileEntry(const QString &fileID, const QString &type, const QString &name,
                                const QString &versionID, const QByteArray &bytes);
    // {"files": [entries]}.
    static QByteArray fileList(const QList<QByteArray> &entries);

private:
    LocalHttpServer &m_http;
    QString m_host;
    mutable QMutex m_mutex;
    std::optional<LocalHttpResponse> m_list;
    int m_listRequests = 0;
    QString m_lastListQuery;
    OperatorVersionFiles m_files; // by "<file>/<version>"
};
