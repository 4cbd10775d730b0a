#include "support/operator/OperatorEnvironmentService.h"

#include "support/operator/OperatorFirstGenService.h"
#include "support/operator/OperatorServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

OperatorEnvironmentService::OperatorEnvironmentService(LocalHttpServer &http, const QString &operatorHost,
                                                       const QString &environmentHost)
    : m_http(http)
    , m_environmentHost(environmentHost)
    , m_environmentVars(LocalHttpResponse::xml(OperatorServer::fixture(QStringLiteral("soap/GetEnvironmentVarsResponse.xml"))))
    , m_adapterList(LocalHttpResponse::json(QByteArrayLiteral("{\"adapters\": []}")))
{
    m_http.addRoute(LocalHttpRoute::prefix("POST", QStringLiteral("/"))
                        .onHost(operatorHost)
                        .when([](const LocalHttpRequest &request) {
                            const QString action = OperatorFirstGenService::actionOf(request);
                            return request.path.endsWith(QLatin1String(".svc/soap"))
                                && (action == QLatin1String("GetEnvironmentVars") || action == QLatin1String("GetEnvironmentVars_Tenant"));
                        })
                        .handle([this](const LocalHttpRequest &) {
                            QMutexLocker locker(&m_mutex);
                            return m_environmentVars;
                        }));
    m_http.addRoute(LocalHttpRoute::exact("GET", QStringLiteral("/adapters"))
                        .onHost(m_environmentHost)
                        .handle([this](const LocalHttpRequest &request) {
                            QMutexLocker locker(&m_mutex);
                            m_requests.append(request);
                            return m_adapterList;
                        }));
    m_http.addRoute(LocalHttpRoute::regex("GET", QStringLiteral("^/adapters/([^/]+)/data$"))
                        .onHost(m_environmentHost)
                        .handle([this](const LocalHttpRequest &request) {
                            QMutexLocker locker(&m_mutex);
                            m_requests.append(request);
                            return m_adapterData.value(request.pathCaptures.value(0), LocalHttpResponse::notFound());
                        }));
}

void OperatorEnvironmentService::setEnvironmentVarsAnswer(const LocalHttpResponse &response)
{
    QMutexLocker locker(&m_mutex);
    m_environmentVars = response;
}

void OperatorEnvironmentService::setAdapters(const QList<QPair<QString, QString>> &adapters)
{
    QJsonArray list;
    for (const auto &[guid, name] : adapters)
        list.append(QJsonObject{{QStringLiteral("guid"), guid}, {QStringLiteral("name"), name}});
    setAdapterListAnswer(LocalHttpResponse::json(QJsonDocument(QJsonObject{{QStringLiteral("adapters"), list}})));
}

void OperatorEnvironmentService::setAdapterListAnswer(const LocalHttpResponse &response)
{
    QMutexLocker locker(&m_mutex);
    m_adapterList = response;
}

void OperatorEnvironmentService::setAdapterData(const QString &guid, const LocalHttpResponse &response)
{
    QMutexLocker locker(&m_mutex);
    m_adapterData.insert(guid, response);
}

QList<LocalHttpRequest> OperatorEnvironmentService::requests() const
{
    QMutexLocker locker(&m_mutex);
    return m_requests;
}

QList<LocalHttpRequest> OperatorEnvironmentService::adapterDataRequests(const QString &guid) const
{
    QMutexLocker locker(&m_mutex);
    QList<LocalHttpRequest> found;
    for (const LocalHttpRequest &request : m_requests)
        if (request.pathCaptures.value(0) == guid)
            found.append(request);
    return found;
}
