#include "support/operator/OperatorIdentityProvider.h"

#include "support/operator/OperatorServer.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

}

OperatorIdentityProvider::OperatorIdentityProvider(LocalHttpServer &http, const QString &host)
    : m_http(http), m_host(host)
{
    m_http.addRoute(LocalHttpRoute::exact("", pathOf(QStringLiteral("auth"))).onHost(m_host)
                        .handle([this](const LocalHttpRequest &request) {
                            if (request.queryItem(QStringLiteral("response_type")).isEmpty())
                                return LocalHttpResponse::text("sign in");
                            return authorize(request);
                        }));
    m_http.addRoute(LocalHttpRoute::exact("POST", pathOf(QStringLiteral("logout"))).onHost(m_host)
                        .respond(LocalHttpResponse::withStatus(204)));
    m_http.addRoute(LocalHttpRoute::exact("POST", pathOf(QStringLiteral("token"))).onHost(m_host)
                        .handle([this](const LocalHttpRequest &request) { return token(request); }));
}

QString OperatorIdentityProvider::pathOf(const QString &endpoint) const
{
    return QStringLiteral("/realms/crew/protocol/openid-connect/") + endpoint;
}

QString OperatorIdentityProvider::baseURL() const
{
    return QStringLiteral("http://%1/realms/crew/protocol/openid-connect").arg(m_host);
}

void OperatorIdentityProvider::acceptUser(const QString &user, const QString &password)
{
    QMutexLocker locker(&m_mutex);
    m_user = user;
    m_password = password;
}

void OperatorIdentityProvider::setAccessTokenLifetime(qint64 seconds)
{
    QMutexLocker locker(&m_mutex);
    m_lifetime = seconds;
}

void OperatorIdentityProvider::revoke(const QString &refreshToken)
{
    QMutexLocker locker(&m_mutex);
    m_refreshTokens.remove(refreshToken);
}

QStringList OperatorIdentityProvider::issuedAccessTokens() const
{
    QMutexLocker locker(&m_mutex);
    return m_accessTokens;
}

QString OperatorIdentityProvider::jwt(const QJsonObject &claims)
{
    const QByteArray header = base64Url(R"({"alg":"RS256","typ":"JWT"})");
    const QByteArray payload = base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    return QString::fromLatin1(header + '.' + payload + '.' + base64Url("signature"));
}

QString OperatorIdentityProvider::jwtExpiringAt(qint64 exp)
{
    return jwt(QJsonObject{{QStringLiteral("exp"), exp}, {QStringLiteral("sub"), QStringLiteral("jdoe")}});
}

void OperatorIdentityProvider::answer(const QByteArray &method, const QString &endpoint, const LocalHttpResponse &response,
                                      int times)
{
    LocalHttpRoute route = LocalHttpRoute::exact(method, pathOf(endpoint)).onHost(m_host);
    route.respond(response);
    if (times >= 0)
        route.times(times);
    m_http.addRoute(route);
}

QList<LocalHttpRequest> OperatorIdentityProvider::requestsTo(const QString &endpoint) const
{
    QList<LocalHttpRequest> found;
    for (const LocalHttpRequest &request : m_http.requestsTo(pathOf(endpoint))) {
        if (request.host == m_host)
            found << request;
    }
    return found;
}

QUrlQuery OperatorIdentityProvider::formOf(const LocalHttpRequest &request)
{
    // Form encoding writes a blank as "+"; QUrlQuery reads "+" literally.
    QByteArray body = request.body;
    body.replace('+', "%20");
    return QUrlQuery(QString::fromLatin1(body));
}

LocalHttpResponse OperatorIdentityProvider::tokensFor(const QString &subject, const QString &nonce)
{
    ++m_issued;
    const QString access = jwt(QJsonObject{{QStringLiteral("exp"), QDateTime::currentSecsSinceEpoch() + m_lifetime},
                                           {QStringLiteral("sub"), subject},
                                           {QStringLiteral("n"), m_issued}});
    const QString refresh = QStringLiteral("refresh-%1").arg(m_issued);
    m_accessTokens << access;
    m_refreshTokens.insert(refresh);
    QByteArray answer = OperatorServer::fixture(QStringLiteral("idp/token.json"));
    answer.replace("%ACCESS%", access.toUtf8())
        .replace("%REFRESH%", refresh.toUtf8())
        .replace("%ID%", nonce.isNull() ? QStringLiteral("id-%1").arg(m_issued).toUtf8()
                                        : jwt(QJsonObject{{QStringLiteral("sub"), subject},
                                                          {QStringLiteral("aud"), clientID()},
                                                          {QStringLiteral("nonce"), nonce}})
                                              .toUtf8());
    return LocalHttpResponse::json(answer);
}

LocalHttpResponse OperatorIdentityProvider::token(const LocalHttpRequest &request)
{
    const QUrlQuery form = formOf(request);
    const QString grant = form.queryItemValue(QStringLiteral("grant_type"), QUrl::FullyDecoded);
    const LocalHttpResponse invalidGrant = LocalHttpResponse::json(OperatorServer::fixture(QStringLiteral("idp/invalid_grant.json")), 400);
    QMutexLocker locker(&m_mutex);
    if (form.queryItemValue(QStringLiteral("client_id"), QUrl::FullyDecoded) != clientID())
        return LocalHttpResponse::json(QByteArray(R"({"error":"invalid_client"})"), 401);
    if (grant == QLatin1String("password")) {
        if (form.queryItemValue(QStringLiteral("username"), QUrl::FullyDecoded) != m_user
            || form.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded) != m_password)
            return LocalHttpResponse::json(OperatorServer::fixture(QStringLiteral("idp/invalid_credentials.json")), 400);
        return tokensFor(m_user);
    }
    if (grant == QLatin1String("authorization_code"))
        return codeGrant(form);
    if (grant == QLatin1String("refresh_token")) {
        const QString refresh = form.queryItemValue(QStringLiteral("refresh_token"), QUrl::FullyDecoded);
        if (!m_refreshTokens.remove(refresh))
            return invalidGrant;
        return tokensFor(m_user);
    }
    return LocalHttpResponse::json(QByteArray(R"({"error":"unsupported_grant_type"})"), 400);
}

LocalHttpResponse OperatorIdentityProvider::authorize(const LocalHttpRequest &request)
{
    const QUrlQuery query = request.queryItems();
    const auto item = [&query](const char *key) { return query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded); };
    const QUrl redirect(item("redirect_uri"));
    const bool loopback = redirect.scheme() == QLatin1String("http") && redirect.host() == QLatin1String("127.0.0.1");
    QMutexLocker locker(&m_mutex);
    if (item("client_id") != clientID() || !loopback || item("response_type") != QLatin1String("code")
        || item("state").isEmpty() || item("nonce").isEmpty() || item("code_challenge").isEmpty()
        || item("code_challenge_method") != QLatin1String("S256")
        || !item("scope").split(QLatin1Char(' ')).contains(QLatin1String("openid")))
        return LocalHttpResponse::withStatus(400, "invalid authorisation request");
    QUrlQuery back;
    if (!m_denyWith.isEmpty()) {
        back.addQueryItem(QStringLiteral("error"), m_denyWith);
    } else {
        const QString code = QStringLiteral("code-%1").arg(m_codes.size() + m_issued + 1);
        m_codes.insert(code, IssuedCode{item("client_id"), item("redirect_uri"), item("code_challenge"), item("nonce")});
        back.addQueryItem(QStringLiteral("code"), code);
    }
    back.addQueryItem(QStringLiteral("state"), QString::fromLatin1(QUrl::toPercentEncoding(item("state"))));
    QUrl location = redirect;
    location.setQuery(back);
    return LocalHttpResponse::withStatus(302).withHeader("Location", location.toEncoded());
}

LocalHttpResponse OperatorIdentityProvider::codeGrant(const QUrlQuery &form)
{
    const auto item = [&form](const char *key) { return form.queryItemValue(QLatin1String(key), QUrl::FullyDecoded); };
    const LocalHttpResponse invalidGrant = LocalHttpResponse::json(OperatorServer::fixture(QStringLiteral("idp/invalid_grant.json")), 400);
    // A code is good for one exchange only, whatever its outcome.
    const std::optional<IssuedCode> issued = m_codes.contains(item("code")) ? std::optional(m_codes.take(item("code"))) : std::nullopt;
    if (!issued || issued->redirectURI != item("redirect_uri") || issued->clientID != item("client_id"))
        return invalidGrant;
    const QByteArray challenge = QCryptographicHash::hash(item("code_verifier").toLatin1(), QCryptographicHash::Sha256)
                                     .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    if (item("code_verifier").isEmpty() || QString::fromLatin1(challenge) != issued->challenge)
        return invalidGrant;
    LocalHttpResponse response = tokensFor(m_user, m_forcedNonce.isEmpty() ? issued->nonce : m_forcedNonce);
    if (m_omitAccessToken) {
        QJsonObject body = QJsonDocument::fromJson(response.body).object();
        body.remove(QStringLiteral("access_token"));
        response = LocalHttpResponse::json(QJsonDocument(body));
    }
    return response;
}
