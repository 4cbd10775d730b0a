#include "support/operator/OperatorFirstGenService.h"

#include "support/operator/OperatorFault.h"
#include "support/operator/OperatorServer.h"

#include <QXmlStreamReader>

namespace {

bool isSoapPath(const LocalHttpRequest &request)
{
    return request.path.endsWith(QLatin1String(".svc/soap"));
}

}

OperatorFirstGenService::OperatorFirstGenService(LocalHttpServer &http, const QString &host)
    : m_http(http), m_host(host)
{
    const auto action = [](const QStringList &names) {
        return [names](const LocalHttpRequest &request) { return isSoapPath(request) && names.contains(actionOf(request)); };
    };
    m_http.addRoute(LocalHttpRoute::prefix("POST", QStringLiteral("/")).onHost(m_host)
                        .when(action({QStringLiteral("GetServiceVersion")}))
                        .respond(LocalHttpResponse::xml(OperatorServer::fixture(QStringLiteral("soap/GetServiceVersionResponse.xml")))));
    m_http.addRoute(LocalHttpRoute::prefix("POST", QStringLiteral("/")).onHost(m_host)
                        .when(action({QStringLiteral("RegisterDeviceXML"), QStringLiteral("RegisterDeviceXML_Tenant")}))
                        .respond(LocalHttpResponse::xml(OperatorServer::fixture(QStringLiteral("soap/RegisterDeviceXMLResponse.xml")))));
    m_http.addRoute(LocalHttpRoute::prefix("POST", QStringLiteral("/")).onHost(m_host)
                        .when(action({QStringLiteral("CheckUser"), QStringLiteral("CheckUser_Tenant")}))
                        .handle([this](const LocalHttpRequest &request) { return checkUser(request); }));
    m_http.addRoute(LocalHttpRoute::prefix("POST", QStringLiteral("/")).onHost(m_host)
                        .when(action({QStringLiteral("UpdateConfirmation"), QStringLiteral("UpdateConfirmation_Tenant")}))
                        .respond(LocalHttpResponse::xml(OperatorServer::fixture(QStringLiteral("soap/UpdateConfirmationResponse.xml")))));
}

void OperatorFirstGenService::acceptUser(const QString &user, const QString &passwordText, const QString &tenant)
{
    QMutexLocker locker(&m_mutex);
    m_user = user;
    m_passwordText = passwordText;
    m_tenant = tenant;
}

void OperatorFirstGenService::answer(const QString &action, const LocalHttpResponse &response, int times)
{
    LocalHttpRoute route = LocalHttpRoute::prefix("POST", QStringLiteral("/")).onHost(m_host);
    route.when([action](const LocalHttpRequest &request) { return isSoapPath(request) && actionOf(request) == action; })
        .respond(response);
    if (times >= 0)
        route.times(times);
    m_http.addRoute(route);
}

std::optional<LocalHttpResponse> OperatorFirstGenService::credentialsFault(const LocalHttpRequest &request) const
{
    const std::optional<QString> userName = argument(request, QStringLiteral("userName"));
    QMutexLocker locker(&m_mutex);
    if (!m_user || !userName)
        return std::nullopt;
    if (*userName != *m_user)
        return OperatorFault::soapFault(905);
    if (argument(request, QStringLiteral("password")).value_or(QString()) != m_passwordText)
        return OperatorFault::soapFault(906);
    if (actionOf(request).endsWith(QLatin1String("_Tenant")) && argument(request, QStringLiteral("tenantName")).value_or(QString()) != m_tenant)
        return OperatorFault::soapFault(908);
    return std::nullopt;
}

void OperatorFirstGenService::refuseWrongCredentialsOnEveryAction()
{
    LocalHttpRoute route = LocalHttpRoute::prefix("POST", QStringLiteral("/")).onHost(m_host);
    route.when([this](const LocalHttpRequest &request) { return isSoapPath(request) && credentialsFault(request).has_value(); })
        .handle([this](const LocalHttpRequest &request) { return credentialsFault(request).value_or(OperatorFault::soapFault(906)); });
    m_http.addRoute(route);
}

LocalHttpResponse OperatorFirstGenService::checkUser(const LocalHttpRequest &request) const
{
    QMutexLocker locker(&m_mutex);
    if (m_user) {
        if (argument(request, QStringLiteral("userName")).value_or(QString()) != *m_user)
            return OperatorFault::soapFault(905);
        if (argument(request, QStringLiteral("password")).value_or(QString()) != m_passwordText)
            return OperatorFault::soapFault(906);
        if (actionOf(request).endsWith(QLatin1String("_Tenant"))
            && argument(request, QStringLiteral("tenantName")).value_or(QString()) != m_tenant)
            return OperatorFault::soapFault(908);
    }
    return LocalHttpResponse::xml(OperatorServer::fixture(QStringLiteral("soap/%1Response.xml").arg(actionOf(request))));
}

void OperatorFirstGenService::withoutTenantActions()
{
    answer(QStringLiteral("GetServiceVersion"),
           LocalHttpResponse::xml(OperatorServer::fixture(QStringLiteral("soap/GetServiceVersionEmptyResponse.xml"))));
    LocalHttpRoute route = LocalHttpRoute::prefix("POST", QStringLiteral("/")).onHost(m_host);
    route.when([](const LocalHttpRequest &request) { return isSoapPath(request) && actionOf(request).endsWith(QLatin1String("_Tenant")); })
        .handle([](const LocalHttpRequest &request) { return actionNotSupported(actionOf(request)); });
    m_http.addRoute(route);
}

LocalHttpResponse OperatorFirstGenService::actionNotSupported(const QString &action)
{
    QByteArray body = OperatorServer::fixture(QStringLiteral("soap/ActionNotSupportedFault.xml"));
    body.replace("%ACTION%", action.toUtf8());
    LocalHttpResponse response = LocalHttpResponse::xml(body);
    response.status = 500;
    return response;
}

QString OperatorFirstGenService::actionOf(const LocalHttpRequest &request)
{
    return QString::fromUtf8(request.header("Soapaction")).section(QLatin1Char('/'), -1);
}

std::optional<QString> OperatorFirstGenService::argument(const LocalHttpRequest &request, const QString &name)
{
    QXmlStreamReader reader(request.body);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == name)
            return reader.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    return std::nullopt;
}

QStringList OperatorFirstGenService::actionsReceived() const
{
    QStringList actions;
    for (const LocalHttpRequest &request : m_http.requests()) {
        if (request.host == m_host && isSoapPath(request))
            actions << actionOf(request);
    }
    return actions;
}

QList<LocalHttpRequest> OperatorFirstGenService::requestsFor(const QString &action) const
{
    QList<LocalHttpRequest> found;
    for (const LocalHttpRequest &request : m_http.requests()) {
        if (request.host == m_host && isSoapPath(request) && actionOf(request) == action)
            found << request;
    }
    return found;
}
