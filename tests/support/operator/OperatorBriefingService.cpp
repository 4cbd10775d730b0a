#include "support/operator/OperatorBriefingService.h"

#include "support/operator/OperatorServer.h"

OperatorBriefingService::OperatorBriefingService(LocalHttpServer &http, const QString &host)
    : m_http(http)
    , m_host(host)
    , m_definitions(LocalHttpResponse::json(OperatorServer::fixture(QStringLiteral("briefings/definitions.json"))))
    , m_briefings(LocalHttpResponse::json(OperatorServer::fixture(QStringLiteral("briefings/briefings.json"))))
{
    m_http.addRoute(LocalHttpRoute::exact("GET", QStringLiteral("/definitions")).onHost(m_host).handle([this](const LocalHttpRequest &) {
        QMutexLocker locker(&m_mutex);
        return m_definitions;
    }));
    m_http.addRoute(LocalHttpRoute::exact("GET", QStringLiteral("/briefings")).onHost(m_host).handle([this](const LocalHttpRequest &) {
        QMutexLocker locker(&m_mutex);
        return m_briefings;
    }));
    m_http.addRoute(LocalHttpRoute::regex("GET", QStringLiteral("/(briefings|definitions)/[^/]+/versions/([^/]+)/download"))
                        .onHost(m_host)
                        .handle([this](const LocalHttpRequest &request) {
                            QMutexLocker locker(&m_mutex);
                            return m_packages.value(request.pathCaptures.value(1), LocalHttpResponse::notFound());
                        }));
    m_http.addRoute(LocalHttpRoute::exact("POST", QStringLiteral("/Briefings/confirmations"))
                        .onHost(m_host)
                        .respond(LocalHttpResponse::json(QByteArray("true"))));
    m_http.addRoute(LocalHttpRoute::exact("POST", QStringLiteral("/file-upload")).onHost(m_host).handle([this](const LocalHttpRequest &) {
        QMutexLocker locker(&m_mutex);
        return LocalHttpResponse::json(QStringLiteral(R"({"guid":"file-%1"})").arg(++m_counter).toUtf8());
    }));
    m_http.addRoute(LocalHttpRoute::regex("POST", QStringLiteral("/briefings/[^/]+/versions/linked-file"))
                        .onHost(m_host)
                        .handle([this](const LocalHttpRequest &) {
                            QMutexLocker locker(&m_mutex);
                            return LocalHttpResponse::json(QStringLiteral(R"({"guid":"version-%1"})").arg(++m_counter).toUtf8());
                        }));
    m_http.addRoute(LocalHttpRoute::regex("PUT", QStringLiteral("/briefings/[^/]+/(finalize|activate)"))
                        .onHost(m_host)
                        .respond(LocalHttpResponse::withStatus(200)));
    m_http.addRoute(LocalHttpRoute::regex("POST", QStringLiteral("/briefings/[^/]+/attachments/new-file"))
                        .onHost(m_host)
                        .respond(LocalHttpResponse::withStatus(200)));
}

void OperatorBriefingService::setDefinitions(const LocalHttpResponse &response)
{
    QMutexLocker locker(&m_mutex);
    m_definitions = response;
}

void OperatorBriefingService::setBriefings(const LocalHttpResponse &response)
{
    QMutexLocker locker(&m_mutex);
    m_briefings = response;
}

void OperatorBriefingService::setPackage(const QString &versionGuid, const LocalHttpResponse &response)
{
    QMutexLocker locker(&m_mutex);
    m_packages.insert(versionGuid, response);
}

void OperatorBriefingService::answer(const QByteArray &method, const QString &pathPattern, const LocalHttpResponse &response, int times)
{
    LocalHttpRoute route = LocalHttpRoute::regex(method, pathPattern).onHost(m_host).respond(response);
    if (times >= 0)
        route.times(times);
    m_http.addRoute(route);
}

QList<LocalHttpRequest> OperatorBriefingService::requests(const QByteArray &method, const QString &path) const
{
    QList<LocalHttpRequest> out;
    for (const LocalHttpRequest &request : m_http.requestsTo(path)) {
        if (request.method == method && request.host == m_host)
            out.append(request);
    }
    return out;
}
