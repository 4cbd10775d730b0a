#pragma once

#include "support/LocalHttpServer.h"
#include "support/operator/OperatorVersionFiles.h"

#include <QByteArray>
#include <QJsonArray>
#include <QMutex>
#include <QString>
#include <optional>

// The second generation's news service on the fake operator server ("news.<tenant>.<host>"):
// - "GET /news" answers {"news": [...]} with the items published by addNews(), each with only the
//   versions whose "state" the query's "state" names ("prod", or "test|prod"), or the answer set
//   with setNewsAnswer() (a fault, a lie); the query is kept;
// - "GET /news/<news>/versions/<version>/download" answers the version's file, or a scripted
//   answer for that version (a cut, a trickle, wrong bytes).
// The change check of the host is OperatorChangesService's ("news"). The first generation's
// "GetNews" is a SOAP action: getNewsAnswer() makes its reply for OperatorFirstGenService.
class OperatorNewsService
{
public:
    OperatorNewsService(LocalHttpServer &http, const QString &host);

    struct Version
    {
        QString guid;
        QString fileName;
        QByteArray bytes;
        QString state = QStringLiteral("prod");
        QString createdAt = QStringLiteral("2024-03-05T10:20:30.000+0000");
    };
    // Publishes an item with its versions (the last one listed is the newest); its file hash is
    // the MD5 of the bytes, in lower case as the service writes it.
    void addNews(const QString &guid, const QString &title, const QList<Version> &versions, int sortOrder = 0);
    void removeNews(const QString &guid);
    // The item list as the service writes it (all versions).
    QJsonArray items() const;
    void setNewsAnswer(const std::optional<LocalHttpResponse> &response);
    int listRequests() const;
    QString lastListQuery() const;

    void answerDownload(const QString &versionID, const LocalHttpResponse &response, int times = -1);
    int downloads(const QString &versionID) const;
    int downloadCount() const;

    // A "GetNews" reply whose GetNewsResult holds the text.
    static LocalHttpResponse getNewsAnswer(const QByteArray &resultText);

private:
    LocalHttpServer &m_http;
    QString m_host;
    mutable QMutex m_mutex;
    QJsonArray m_items;
    std::optional<LocalHttpResponse> m_answer;
    int m_listRequests = 0;
    QString m_lastQuery;
    OperatorVersionFiles m_files;
};
