#pragma once

#include "support/LocalHttpServer.h"

#include <QMutex>
#include <QSet>
#include <QStringList>

// The second generation's identity service of the fake operator server, on the per-tenant host
// "identity.<tenant>.<host>": "tokens" (user and password in a JSON body; answers a new token
// "tok-<n>" as "value"), "users/me" (who a bearer token belongs to) and "permissions" (the
// user's permissions, with the query "since" recorded). A wrong user or password, or an unknown
// bearer token, gets 401 with the service's error text.
//
// answer() puts a scripted reply (a status, a broken body, a slow answer) in front of a path.
class OperatorIdentityService
{
public:
    OperatorIdentityService(LocalHttpServer &http, const QString &host);

    const QString &host() const { return m_host; }
    // The credentials "tokens" accepts and the name "users/me" answers for their tokens.
    void acceptUser(const QString &user, const QString &password, const QString &displayName);
    // A token "users/me" and "permissions" accept without it having been issued here.
    void acceptToken(const QString &token);
    // Tokens that pass this check are accepted too (the identity provider's, for one).
    void acceptTokensWhere(std::function<bool(const QString &token)> check);
    // The tokens issued so far, oldest first.
    QStringList issuedTokens() const;
    // The permission values "permissions" answers (the fixture's until set).
    void setPermissions(const QStringList &values);

    // Answers the path with this reply, the given number of times (-1: always), ahead of the defaults.
    void answer(const QByteArray &method, const QString &path, const LocalHttpResponse &response, int times = -1);
    QList<LocalHttpRequest> requestsTo(const QString &path) const;

private:
    LocalHttpResponse tokens(const LocalHttpRequest &request);
    LocalHttpResponse usersMe(const LocalHttpRequest &request) const;
    LocalHttpResponse permissions(const LocalHttpRequest &request) const;
    static LocalHttpResponse unauthorised();
    bool accepts(const QString &token) const;

    LocalHttpServer &m_http;
    QString m_host;
    mutable QMutex m_mutex;
    QString m_user = QStringLiteral("jdoe");
    QString m_password = QStringLiteral("s3cret");
    QString m_displayName = QStringLiteral("Jo Doe");
    QStringList m_issued;
    QSet<QString> m_accepted;
    std::function<bool(const QString &token)> m_check;
    QByteArray m_permissions;
};
