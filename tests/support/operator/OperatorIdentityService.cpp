#include "support/operator/OperatorIdentityService.h"

#include "support/operator/OperatorServer.h"

#include <QJsonArray>
#include <QJsonObject>

OperatorIdentityService::OperatorIdentityService(LocalHttpServer &http, const QString &host)
    : m_http(http), m_host(host), m_permissions(OperatorServer::fixture(QStringLiteral("identity/permissions.json")))
{
    m_http.addRoute(LocalHttpRoute::exact("POST", QStringLiteral("/tokens")).onHost(m_host)
                        .handle([this](const LocalHttpRequest &request) { return tokens(request); }));
    m_http.addRoute(LocalHttpRoute::exact("GET", QStringLiteral("/users/me")).onHost(m_host)
                        .handle([this](const LocalHttpRequest &request) { return usersMe(request); }));
    m_http.addRoute(LocalHttpRoute::exact("GET", QStringLiteral("/permissions")).onHost(m_host)
                        .handle([this](const LocalHttpRequest &request) { return permissions(request); }));
}

void OperatorIdentityService::acceptUser(const QString &user, const QString &password, const QString &displayName)
{
    QMutexLocker locker(&m_mutex);
    m_user = user;
    m_password = password;
    m_displayName = displayName;
}

void OperatorIdentityService::acceptToken(const QString &token)
{
    QMutexLocker locker(&m_mutex);
    m_accepted.insert(token);
}

void OperatorIdentityService::acceptTokensWhere(std::function<bool(const QString &token)> check)
{
    QMutexLocker locker(&m_mutex);
    m_check = std::move(check);
}

bool OperatorIdentityService::accepts(const QString &token) const
{
    return !token.isEmpty() && (m_issued.contains(token) || m_accepted.contains(token) || (m_check && m_check(token)));
}

QStringList OperatorIdentityService::issuedTokens() const
{
    QMutexLocker locker(&m_mutex);
    return m_issued;
}

void OperatorIdentityService::setPermissions(const QStringList &values)
{
    QJsonArray list;
    for (const QString &value : values)
        list.append(QJsonObject{{QStringLiteral("value"), value}});
    QMutexLocker locker(&m_mutex);
    m_permissions = QJsonDocument(QJsonObject{{QStringLiteral("permissions"), list}}).toJson(QJsonDocument::Compact);
}

void OperatorIdentityService::answer(const QByteArray &method, const QString &path, const LocalHttpResponse &response,
                                     int times)
{
    LocalHttpRoute route = LocalHttpRoute::exact(method, path).onHost(m_host);
    route.respond(response);
    if (times >= 0)
        route.times(times);
    m_http.addRoute(route);
}

QList<LocalHttpRequest> OperatorIdentityService::requestsTo(const QString &path) const
{
    QList<LocalHttpRequest> found;
    for (const LocalHttpRequest &request : m_http.requestsTo(path)) {
        if (request.host == m_host)
            found << request;
    }
    return found;
}

LocalHttpResponse OperatorIdentityService::unauthorised()
{
    return LocalHttpResponse::withStatus(401, "[905] The credentials are not valid");
}

LocalHttpResponse OperatorIdentityService::tokens(const LocalHttpRequest &request)
{
    const QJsonObject body = request.jsonBody().object();
    QMutexLocker locker(&m_mutex);
    if (body.value(QStringLiteral("user")).toString() != m_user || body.value(QStringLiteral("password")).toString() != m_password)
        return unauthorised();
    const QString token = QStringLiteral("tok-%1").arg(m_issued.size() + 1);
    m_issued << token;
    QByteArray answer = OperatorServer::fixture(QStringLiteral("identity/tokens.json"));
    answer.replace("%TOKEN%", token.toUtf8());
    return LocalHttpResponse::json(answer);
}

LocalHttpResponse OperatorIdentityService::usersMe(const LocalHttpRequest &request) const
{
    const QString token = QString::fromUtf8(request.bearerToken());
    QMutexLocker locker(&m_mutex);
    if (!accepts(token))
        return unauthorised();
    QByteArray answer = OperatorServer::fixture(QStringLiteral("identity/users-me.json"));
    answer.replace("%NAME%", m_displayName.toUtf8());
    return LocalHttpResponse::json(answer);
}

LocalHttpResponse OperatorIdentityService::permissions(const LocalHttpRequest &request) const
{
    const QString token = QString::fromUtf8(request.bearerToken());
    QMutexLocker locker(&m_mutex);
    if (!accepts(token))
        return unauthorised();
    return LocalHttpResponse::json(m_permissions);
}
