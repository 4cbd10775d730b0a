#pragma once

#include "support/LocalHttpServer.h"

#include <QMutex>
#include <QHash>
#include <QSet>
#include <QUrlQuery>

// The identity provider of the fake operator server: OpenID Connect endpoints below
// "http://sso.<host>/realms/crew/protocol/openid-connect". "auth" answers a bare probe, and an
// authorisation request (response_type "code") by redirecting to its redirect_uri with a one-time
// code and the request's state (or with "error" when denyAuthorization() was asked); it refuses
// requests without state, nonce or an S256 code challenge, or with a redirect that is not on
// 127.0.0.1. "token" takes the password grant, the refresh-token grant and the
// authorisation-code grant (the code once, the same redirect_uri and client, and a code_verifier
// whose SHA-256 is the challenge) as form posts; "logout" takes the end-session post (204). Access tokens are JSON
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

    // The next authorisation requests are answered with this OAuth error (empty: approve again).
    void denyAuthorization(const QString &error) { QMutexLocker locker(&m_mutex); m_denyWith = error; }
    // Authorisation-code grants answer without "access_token" (a broken provider).
    void omitAccessTokenFromCodeGrant(bool omit) { QMutexLocker locker(&m_mutex); m_omitAccessToken = omit; }
    // Identity tokens of code grants name this nonce instead of the request's (a replayed token).
    void forceNonce(const QString &nonce) { QMutexLocker locker(&m_mutex); m_forcedNonce = nonce; }

    void answer(const QByteArray &method, const QString &endpoint, const LocalHttpResponse &response, int times = -1);
    QList<LocalHttpRequest> requestsTo(const QString &endpoint) const;
    // The form fields of a token request.
    static QUrlQuery formOf(const LocalHttpRequest &request);
    QString pathOf(const QString &endpoint) const;

private:
    LocalHttpResponse token(const LocalHttpRequest &request);
    LocalHttpResponse tokensFor(const QString &subject, const QString &nonce = QString());
    LocalHttpResponse authorize(const LocalHttpRequest &request);
    LocalHttpResponse codeGrant(const QUrlQuery &form);

    struct IssuedCode
    {
        QString clientID;
        QString redirectURI;
        QString challenge;
        QString nonce;
    };

    LocalHttpServer &m_http;
    QString m_host;
    mutable QMutex m_mutex;
    QString m_user = QStringLiteral("jdoe");
    QString m_password = QStringLiteral("s3cret");
    qint64 m_lifetime = 2 * 3600;
    int m_issued = 0;
    QStringList m_accessTokens;
    QSet<QString> m_refreshTokens;
    QHash<QString, IssuedCode> m_codes;
    QString m_denyWith;
    QString m_forcedNonce;
    bool m_omitAccessToken = false;
};
