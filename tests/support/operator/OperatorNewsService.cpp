#include "support/operator/OperatorNewsService.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

OperatorNewsService::OperatorNewsService(LocalHttpServer &http, const QString &host) : m_http(http), m_host(host)
{
    m_http.addRoute(LocalHttpRoute::exact("GET", QStringLiteral("/news")).onHost(m_host).handle([this](const LocalHttpRequest &request) {
        QMutexLocker locker(&m_mutex);
        ++m_listRequests;
        m_lastQuery = request.query;
        if (m_answer)
            return *m_answer;
        const QStringList states =
            QUrlQuery(request.query).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded).split(QLatin1Char('|'));
        QJsonArray listed;
        for (const QJsonValue &value : std::as_const(m_items)) {
            QJsonObject item = value.toObject();
            QJsonArray versions;
            for (const QJsonValue &version : item.value(QStringLiteral("versions")).toArray()) {
                if (states.contains(version.toObject().value(QStringLiteral("state")).toString()))
                    versions.append(version);
            }
            item.insert(QStringLiteral("versions"), versions);
            listed.append(item);
        }
        return LocalHttpResponse::json(QJsonDocument(QJsonObject{{QStringLiteral("news"), listed}}));
    }));
    m_http.addRoute(LocalHttpRoute::regex("GET", QStringLiteral("/news/([^/]+)/versions/([^/]+)/download"))
                        .onHost(m_host)
                        .handle([this](const LocalHttpRequest &request) {
                            return m_files.serve(request.pathCaptures.value(0), request.pathCaptures.value(1));
                        }));
}

void OperatorNewsService::addNews(const QString &guid, const QString &title, const QList<Version> &versions, int sortOrder)
{
    QJsonArray records;
    for (const Version &version : versions) {
        records.append(QJsonObject{
            {QStringLiteral("guid"), version.guid},
            {QStringLiteral("state"), version.state},
            {QStringLiteral("created_at"), version.createdAt},
            {QStringLiteral("revision"), QStringLiteral("1")},
            {QStringLiteral("comment"), QString()},
            {QStringLiteral("news_guid"), guid},
            {QStringLiteral("file_hash"), QString::fromLatin1(QCryptographicHash::hash(version.bytes, QCryptographicHash::Md5).toHex())},
            {QStringLiteral("file_size"), qint64(version.bytes.size())},
            {QStringLiteral("file_mimeType"), QStringLiteral("text/html")},
            {QStringLiteral("file_name"), version.fileName},
        });
        m_files.addFile(guid, version.guid, version.bytes);
    }
    const QJsonObject item{
        {QStringLiteral("guid"), guid},
        {QStringLiteral("title"), title},
        {QStringLiteral("created_at"), QStringLiteral("2024-03-05T10:20:30.000+0000")},
        {QStringLiteral("valid_from"), QStringLiteral("2024-03-01T00:00:00.000+0000")},
        {QStringLiteral("valid_to"), QStringLiteral("2099-12-31T00:00:00.000+0000")},
        {QStringLiteral("sort_order"), sortOrder},
        {QStringLiteral("is_fixed"), false},
        {QStringLiteral("versions"), records},
    };
    QMutexLocker locker(&m_mutex);
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).toObject().value(QStringLiteral("guid")).toString() == guid) {
            m_items.replace(i, item);
            return;
        }
    }
    m_items.append(item);
}

void OperatorNewsService::removeNews(const QString &guid)
{
    QMutexLocker locker(&m_mutex);
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).toObject().value(QStringLiteral("guid")).toString() == guid) {
            m_items.removeAt(i);
            return;
        }
    }
}

QJsonArray OperatorNewsService::items() const
{
    QMutexLocker locker(&m_mutex);
    return m_items;
}

void OperatorNewsService::setNewsAnswer(const std::optional<LocalHttpResponse> &response)
{
    QMutexLocker locker(&m_mutex);
    m_answer = response;
}

int OperatorNewsService::listRequests() const
{
    QMutexLocker locker(&m_mutex);
    return m_listRequests;
}

QString OperatorNewsService::lastListQuery() const
{
    QMutexLocker locker(&m_mutex);
    return m_lastQuery;
}

void OperatorNewsService::answerDownload(const QString &versionID, const LocalHttpResponse &response, int times)
{
    m_files.answerDownload(versionID, response, times);
}

int OperatorNewsService::downloads(const QString &versionID) const
{
    return m_files.downloads(versionID);
}

int OperatorNewsService::downloadCount() const
{
    return m_files.downloadCount();
}

LocalHttpResponse OperatorNewsService::getNewsAnswer(const QByteArray &resultText)
{
    QByteArray escaped = resultText;
    escaped.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;");
    const QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                            "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                            "<GetNewsResponse xmlns=\"http://tempuri.org/\"><GetNewsResult>"
                            + escaped + "</GetNewsResult></GetNewsResponse></s:Body></s:Envelope>";
    return LocalHttpResponse::xml(body);
}
