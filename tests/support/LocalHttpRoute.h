#pragma once

#include "support/LocalHttpRequest.h"
#include "support/LocalHttpResponse.h"

#include <QRegularExpression>
#include <functional>

// One scripted answer of LocalHttpServer: which requests it takes (method, path, optionally the
// host and any other condition) and what it answers (a fixed response or a handler's).
//
//   server.addRoute(LocalHttpRoute::prefix("GET", "/files/").onHost("documents.tenant.host")
//                       .respond(LocalHttpResponse::file(path)));
//
// Handlers and conditions run on the server's thread: guard anything they share with the test.
class LocalHttpRoute
{
public:
    using Handler = std::function<LocalHttpResponse(const LocalHttpRequest &request)>;
    using Condition = std::function<bool(const LocalHttpRequest &request)>;
    enum class PathMatch { Exact, Prefix, Regex };

    // method "" or "*" takes any method. Regular expressions must match the whole path.
    static LocalHttpRoute exact(const QByteArray &method, const QString &path);
    static LocalHttpRoute prefix(const QByteArray &method, const QString &pathPrefix);
    static LocalHttpRoute regex(const QByteArray &method, const QString &pattern);

    // Only requests whose Host header names this host (port ignored, case ignored).
    LocalHttpRoute &onHost(const QString &host);
    // Only requests for which the condition holds (a SOAPAction, a bearer token, a body...).
    LocalHttpRoute &when(Condition condition);
    // The route answers at most this many requests, then steps aside for older routes.
    LocalHttpRoute &times(int count);
    LocalHttpRoute &respond(const LocalHttpResponse &response);
    LocalHttpRoute &handle(Handler handler);

    // Whether the route takes the request; on a regex route, fills in its capture groups.
    bool matches(const LocalHttpRequest &request, QStringList *captures = nullptr) const;
    LocalHttpResponse answer(const LocalHttpRequest &request) const;

    int remainingUses() const { return m_remainingUses; }
    void use()
    {
        if (m_remainingUses > 0)
            --m_remainingUses;
    }

private:
    QByteArray m_method;
    PathMatch m_match = PathMatch::Exact;
    QString m_path;
    QRegularExpression m_regex;
    QString m_host;
    Condition m_condition;
    int m_remainingUses = -1; // -1: no limit
    LocalHttpResponse m_response;
    Handler m_handler;
};
