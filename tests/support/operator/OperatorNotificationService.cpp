/*
 * Registers a single GET route and answers it from a JSON array that addNotification() and
 * removeNotification() edit between requests. The route handler and the methods take the same
 * mutex, so records can change while requests are being served. A response set with setAnswer()
 * takes precedence over the records but leaves them untouched.
 */
#include "support/operator/OperatorNotificationService.h"

#include <QJsonDocument>
#include <QJsonObject>

OperatorNotificationService::OperatorNotificationService(LocalHttpServer &http, const QString &host) : m_http(http), m_host(host)
{
    // The handler captures this, so the service has to outlive the requests that reach its route.
    m_http.addRoute(LocalHttpRoute::exact("GET", QStringLiteral("/notifications")).onHost(m_host).handle([this](const LocalHttpRequest &request) {
        QMutexLocker locker(&m_mutex);
        // Counted before the answer is chosen, so requests that get a scripted answer are
        // included.
        ++m_requests;
        m_lastQuery = request.query;
        if (m_answer)
            return *m_answer;
        return LocalHttpResponse::json(QJsonDocument(QJsonObject{{QStringLiteral("notifications"), m_records}}));
    }));
}

void OperatorNotificationService::addNotification(const QString &guid, const QString &title, const QString &message,
                                                  const QString &createdAt, const QList<Reference> &references)
{
    QJsonArray refs;
    for (const Reference &reference : references)
        refs.append(QJsonObject{{QStringLiteral("guid"), reference.guid}, {QStringLiteral("type"), reference.type}});
    const QJsonObject record{{QStringLiteral("guid"), guid},           {QStringLiteral("title"), title},
                             {QStringLiteral("message"), message},     {QStringLiteral("created_at"), createdAt},
                             {QStringLiteral("references"), refs}};
    QMutexLocker locker(&m_mutex);
    // A known guid is replaced in place and keeps its position: with A and B published, publishing
    // A again gives the new A, then B.
    for (qsizetype i = 0; i < m_records.size(); ++i) {
        if (m_records.at(i).toObject().value(QStringLiteral("guid")).toString() == guid) {
            m_records.replace(i, record);
            return;
        }
    }
    m_records.append(record);
}

void OperatorNotificationService::removeNotification(const QString &guid)
{
    QMutexLocker locker(&m_mutex);
    for (qsizetype i = 0; i < m_records.size(); ++i) {
        // Stopping at the first match is enough, because addNotification() keeps each guid unique.
        // An unknown guid changes nothing.
        if (m_records.at(i).toObject().value(QStringLiteral("guid")).toString() == guid) {
            m_records.removeAt(i);
            return;
        }
    }
}

void OperatorNotificationService::setAnswer(const std::optional<LocalHttpResponse> &response)
{
    QMutexLocker locker(&m_mutex);
    // std::nullopt clears the scripted answer, and the records are served again.
    m_answer = response;
}

int OperatorNotificationService::requests() const
{
    QMutexLocker locker(&m_mutex);
    return m_requests;
}

QString OperatorNotificationService::lastQuery() const
{
    QMutexLocker locker(&m_mutex);
    return m_lastQuery;
}
