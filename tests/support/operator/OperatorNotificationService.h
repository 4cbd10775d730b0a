#pragma once

#include "support/LocalHttpServer.h"

#include <QJsonArray>
#include <QMutex>
#include <optional>

// The second generation's notification service on the fake operator server
// ("notification.<tenant>.<host>"): "GET /notifications" answers {"notifications": [...]} with
// the records published by addNotification(), or the answer set with setAnswer() (a fault, a
// lie); the query is kept. Its change check is OperatorChangesService's ("notification").
class OperatorNotificationService
{
public:
    OperatorNotificationService(LocalHttpServer &http, const QString &host);

    struct Reference
    {
        QString guid;
        QString type;
    };
    void addNotification(const QString &guid, const QString &title, const QString &message, const QString &createdAt,
                         const QList<Reference> &references = {});
    void removeNotification(const QString &guid);
    void setAnswer(const std::optional<LocalHttpResponse> &response);
    int requests() const;
    QString lastQuery() const;

private:
    LocalHttpServer &m_http;
    QString m_host;
    mutable QMutex m_mutex;
    QJsonArray m_records;
    std::optional<LocalHttpResponse> m_answer;
    int m_requests = 0;
    QString m_lastQuery;
};
