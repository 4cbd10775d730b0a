#pragma once

#include "support/LocalHttpServer.h"

#include <QMutex>
#include <QSet>
#include <QUrlQuery>

// The identity provider of the fake operator server: OpenID Connect endpoints below
// "http://sso.<host>/realms/crew/protocol/openid-connect" ("auth" answers any probe, "token"
// takes the password grant and the refresh-token grant as form posts). Access tokens are JSON
// Web Tokens whose "exp" lies accessTokenLifetime seconds after issue; refresh tokens are
// "refresh-<n>". A wrong password or an unknown refresh token gets 400 "invalid_grant".
class OperatorIdentityProvider
{
public:
    OperatorIdentityProvider(LocalHttpServer &http, const QString &host);

    const QString &host() const { return m_host; }
    // The base of the endpoints, as the configuration's "KeycloakURL" names it.
    QString baseURL() const;
    QString clientID() const { return QStringLiteral("orvanta-crew"); }

    void acceptUser(const QString &user, const QString &password);
    void setAccessTokenLifetime(qint64 seconds);
    // Refresh tokens the endpoint still honours; revoke() makes one an invalid grant.
    void revoke(const QString &refreshToken);
    QStringList issuedAccessTokens() const;

    // An unsigned JSON Web Token with these claims (header and signature are placeholders).
    static QString jwt(const QJsonObject &claims);
    static QString jwtExpiringAt(qint64 exp);

    void answer(const QByteArray &method, const QString &endpoint, const LocalHttpResponse &response, int times = -1);
    QList<LocalHttpRequest> requestsTo(const QString &endpoint) const;
    // The form fields of a token request.
    static QUrlQuery formOf(const LocalHttpRequest &request);
    QString pathOf(const QString &endpoint) const;

private:
    LocalHttpResponse token(const LocalHttpRequest &request);
    LocalHttpResponse tokensFor(const QString &subject);

    LocalHttpServer &m_http;
    QString m_host;
    mutable QMutex m_mutex;
    QString m_user = QStringLiteral("jdoe");
    QString m_password = QStringLiteral("s3cret");
    qint64 m_lifetime = 2 * 3600;
    int m_issued = 0;
    QStringList m_accessTokens;
    QSet<QString> m_refreshTokens;
};
