/*
 * Plays the briefing service by registering routes on a shared LocalHttpServer, whose handlers
 * read their replies from fields that the setters fill. The constructor adds the routes for the
 * service's own host, and serveFirstGeneration() adds the SOAP and download routes for another
 * host, so first-generation data is served only after that call. Handlers look the fields up on
 * each request, so a setter called later changes the next reply without new routes. One mutex
 * guards these fields between handlers and setters. The handlers hold a pointer to this object, so
 * it must live as long as the server can call them.
 */
#include "support/operator/OperatorBriefingService.h"

#include "support/operator/OperatorFirstGenService.h"
#include "support/operator/OperatorServer.h"

#include <QUrl>

namespace {

// Wraps the result in an envelope whose element names come from the action: "GetBriefing" gives
// GetBriefingResponse around GetBriefingResult. The result goes in as raw XML, which lets callers
// pass nested elements, so plain text must be escaped before it gets here.
QByteArray operatorBriefingSoap(const QString &action, const QByteArray &result)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
           "<" + action.toUtf8() + "Response><" + action.toUtf8() + "Result>" + result + "</" + action.toUtf8()
        + "Result></" + action.toUtf8() + "Response></s:Body></s:Envelope>";
}

// The name is compared whole, since several actions share a beginning: for "GetBriefing" both
// "GetBriefing" and "GetBriefing_Tenant" match, while "GetBriefings" and "GetBriefingHistory" do
// not. With a prefix test one route could take another's requests.
bool operatorBriefingAction(const LocalHttpRequest &request, const QString &name)
{
    const QString action = OperatorFirstGenService::actionOf(request);
    return request.path.endsWith(QLatin1String(".svc/soap"))
        && (action == name || action == name + QStringLiteral("_Tenant"));
}

} // namespace


// Both metadata replies start from the JSON fixtures, so the service answers before any setter is
// called. Routes with a fixed respond() touch no field and need no lock.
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
    // The first capture is the word "briefings" or "definitions", the second the version guid, so
    // "/briefings/7/versions/abc/download" looks up "abc" at index 1. The id "7" is not captured
    // and plays no part. Both kinds share one table, so a package set for a guid is served under
    // either path.
    m_http.addRoute(LocalHttpRoute::regex("GET", QStringLiteral("/(briefings|definitions)/[^/]+/versions/([^/]+)/download"))
                        .onHost(m_host)
                        .handle([this](const LocalHttpRequest &request) {
                            QMutexLocker locker(&m_mutex);
                            return m_packages.value(request.pathCaptures.value(1), LocalHttpResponse::notFound());
                        }));
    m_http.addRoute(LocalHttpRoute::exact("POST", QStringLiteral("/Briefings/confirmations"))
                        .onHost(m_host)
                        .respond(LocalHttpResponse::json(QByteArray("true"))));
    // Uploads and linked versions draw on the same counter, raised before use: an upload followed
    // by a linked file gives "file-1" and then "version-2". The numbers are therefore unique
    // across both kinds but not consecutive within one.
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

// Relies on the server asking a later route before the earlier ones. The route is bound to the
// service's own host, so it does not reach the first-generation routes when those are on a
// different host.
void OperatorBriefingService::answer(const QByteArray &method, const QString &pathPattern, const LocalHttpResponse &response, int times)
{
    LocalHttpRoute route = LocalHttpRoute::regex(method, pathPattern).onHost(m_host).respond(response);
    // A negative count leaves the route without a limit.
    if (times >= 0)
        route.times(times);
    m_http.addRoute(route);
}

// The server's record is looked up by path alone, so method and host are filtered here; otherwise
// GET and POST to one path, or the same path on another host, would be mixed.
QList<LocalHttpRequest> OperatorBriefingService::requests(const QByteArray &method, const QString &path) const
{
    QList<LocalHttpRequest> out;
    for (const LocalHttpRequest &request : m_http.requestsTo(path)) {
        if (request.method == method && request.host == m_host)
            out.append(request);
    }
    return out;
}

void OperatorBriefingService::serveFirstGeneration(const QString &operatorHost)
{
    // Every SOAP action is a POST on the same host, so the route's prefix "/" takes any path and
    // the predicate picks the action. The predicate copies the action because it outlives this
    // call; the outer lambda may capture by reference as it runs only within it.
    const auto soapRoute = [&](const QString &action) {
        return LocalHttpRoute::prefix("POST", QStringLiteral("/")).onHost(operatorHost).when([action](const LocalHttpRequest &request) {
            return operatorBriefingAction(request, action);
        });
    };
    m_http.addRoute(soapRoute(QStringLiteral("GetBriefings")).handle([this](const LocalHttpRequest &) {
        QMutexLocker locker(&m_mutex);
        return LocalHttpResponse::xml(operatorBriefingSoap(QStringLiteral("GetBriefings"),
                                                           "<BriefingDefinitions>" + m_firstGenDefinitions + "</BriefingDefinitions><Briefings>"
                                                               + m_firstGenBriefings + "</Briefings>"));
    }));
    // The prefixes "a" and "b" are declared on the Files element, so stored history fragments can
    // use "b:" names without declaring them. A request without the ID argument looks up the empty
    // ID.
    m_http.addRoute(soapRoute(QStringLiteral("GetBriefingHistory")).handle([this](const LocalHttpRequest &request) {
        QMutexLocker locker(&m_mutex);
        const QString id = OperatorFirstGenService::argument(request, QStringLiteral("orvantaID")).value_or(QString());
        return LocalHttpResponse::xml(operatorBriefingSoap(
            QStringLiteral("GetBriefingHistory"),
            "<a:Files xmlns:a=\"urn:files\" xmlns:b=\"urn:briefing\">" + m_histories.value(id) + "</a:Files>"));
    }));
    m_http.addRoute(soapRoute(QStringLiteral("GetBriefing")).handle([this](const LocalHttpRequest &request) {
        QMutexLocker locker(&m_mutex);
        const QString id = OperatorFirstGenService::argument(request, QStringLiteral("orvantaID")).value_or(QString());
        // The user is plain text, unlike the stored XML fragments, so it is escaped: "A&B" is sent
        // as "A&amp;B".
        return LocalHttpResponse::xml(operatorBriefingSoap(QStringLiteral("GetBriefing"),
                                                           "<MasterUser>" + m_masterUsers.value(id).toHtmlEscaped().toUtf8() + "</MasterUser>"));
    }));
    m_http.addRoute(soapRoute(QStringLiteral("FinalizeBriefing")).handle([this](const LocalHttpRequest &request) {
        QMutexLocker locker(&m_mutex);
        // Each call adds an entry, so an ID finalized twice is listed twice.
        m_finalized << OperatorFirstGenService::argument(request, QStringLiteral("orvantaID")).value_or(QString());
        return LocalHttpResponse::xml(operatorBriefingSoap(QStringLiteral("FinalizeBriefing"), "true"));
    }));
    m_http.addRoute(LocalHttpRoute::regex("GET", QStringLiteral("/OrvantaDownload/GetBriefing/(.+)"))
                        .onHost(operatorHost)
                        .handle([this](const LocalHttpRequest &request) {
                            QMutexLocker locker(&m_mutex);
                            // The capture may span several path segments and is percent-decoded
                            // before the lookup: "x/a%20b.zip" finds the package stored as "x/a
                            // b.zip". Packages must be set under the decoded path.
                            const QString path = QUrl::fromPercentEncoding(request.pathCaptures.value(0).toUtf8());
                            return m_firstGenPackages.value(path, LocalHttpResponse::notFound());
                        }));
}

// Both parts change under one lock, so a GetBriefings answer never pairs new definitions with old
// briefings.
void OperatorBriefingService::setFirstGenerationList(const QByteArray &definitions, const QByteArray &briefings)
{
    QMutexLocker locker(&m_mutex);
    m_firstGenDefinitions = definitions;
    m_firstGenBriefings = briefings;
}

void OperatorBriefingService::setFirstGenerationDefinitions(const QByteArray &definitions)
{
    QMutexLocker locker(&m_mutex);
    m_firstGenDefinitions = definitions;
}

void OperatorBriefingService::setHistory(const QString &ovID, const QByteArray &briefingFiles)
{
    QMutexLocker locker(&m_mutex);
    m_histories.insert(ovID, briefingFiles);
}

void OperatorBriefingService::setMasterUser(const QString &ovID, const QString &user)
{
    QMutexLocker locker(&m_mutex);
    m_masterUsers.insert(ovID, user);
}

void OperatorBriefingService::setFirstGenerationPackage(const QString &serverPath, const LocalHttpResponse &response)
{
    QMutexLocker locker(&m_mutex);
    m_firstGenPackages.insert(serverPath, response);
}

QStringList OperatorBriefingService::finalizedIDs() const
{
    QMutexLocker locker(&m_mutex);
    return m_finalized;
}
