/*
 * Serves one list of links in two formats: as a SOAP envelope on the operator's host and as JSON
 * on the weblink host. Both handlers build their answer from m_links on each request, so
 * setLinks() takes effect with the next one. Only the JSON route checks a bearer token. Scripted
 * answers are added as extra routes with the same match, and one mutex guards the links, the token
 * check and what was recorded.
 */
#include "support/operator/OperatorWeblinkService.h"

#include "support/operator/OperatorFirstGenService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace {

// Shared by the normal route and answerFirstGeneration(), so a scripted answer matches exactly the
// requests it stands in for.
bool operatorWeblinksIsList(const LocalHttpRequest &request)
{
    const QString action = OperatorFirstGenService::actionOf(request);
    return request.path.endsWith(QLatin1String(".svc/soap"))
        && (action == QLatin1String("GetWebLinks") || action == QLatin1String("GetWebLinks_Tenant"));
}

// An empty value leaves the element out altogether instead of writing an empty one. Otherwise the
// value is escaped, so "a&b" as LinkURL becomes <LinkURL>a&amp;b</LinkURL>.
QByteArray operatorWeblinksElement(const char *name, const QString &value)
{
    if (value.isEmpty())
        return QByteArray();
    return QByteArray("<") + name + ">" + value.toHtmlEscaped().toUtf8() + "</" + name + ">";
}

} // namespace

OperatorWeblinkService::OperatorWeblinkService(LocalHttpServer &http, const QString &operatorHost, const QString &weblinkHost,
                                               const QString &acceptedToken)
    : m_http(http), m_operatorHost(operatorHost), m_weblinkHost(weblinkHost), m_token(acceptedToken)
{
    m_http.addRoute(LocalHttpRoute::prefix("POST", QStringLiteral("/")).onHost(m_operatorHost).when(operatorWeblinksIsList).handle(
        [this](const LocalHttpRequest &request) {
            QMutexLocker locker(&m_mutex);
            ++m_firstGenerationRequests;
            // Keeps which of the two accepted actions was called, with or without the "_Tenant"
            // ending.
            m_lastAction = OperatorFirstGenService::actionOf(request);
            return LocalHttpResponse::xml(firstGenerationAnswer(m_links));
        }));
    m_http.addRoute(LocalHttpRoute::exact("GET", QStringLiteral("/weblinks")).onHost(m_weblinkHost).handle(
        [this](const LocalHttpRequest &request) {
            QMutexLocker locker(&m_mutex);
            // Counted before the token check, so requests refused with 401 are included.
            ++m_secondGenerationRequests;
            // Percent-encoding is decoded, so "a%20b" is kept as "a b"; a query without "state"
            // leaves an empty string.
            m_lastState = QUrlQuery(request.query).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
            const QString token = QString::fromUtf8(request.bearerToken());
            // An empty token is refused first, so an empty accepted token lets nobody in. The
            // check function is asked only when the token differs from m_token. It runs with the
            // mutex held, so it must not call this service's locking methods.
            if (token.isEmpty() || (token != m_token && !(m_tokenCheck && m_tokenCheck(token))))
                return LocalHttpResponse::withStatus(401, "Error Unauthorized [905]");
            return LocalHttpResponse::json(secondGenerationAnswer(m_links));
        }));
}

void OperatorWeblinkService::acceptTokensWhere(std::function<bool(const QString &token)> check)
{
    QMutexLocker locker(&m_mutex);
    // Adds to the fixed token rather than replacing it; an empty function leaves only the fixed
    // token accepted.
    m_tokenCheck = std::move(check);
}

QByteArray OperatorWeblinkService::firstGenerationAnswer(const QList<Link> &links)
{
    QByteArray items;
    for (const Link &link : links) {
        // The element name comes from the link and is written unescaped into both tags, so it has
        // to be a valid XML name.
        const QByteArray element = link.elementName.toUtf8();
        // The title is an attribute, and toHtmlEscaped() also escapes double quotes, so a quote in
        // it cannot end the attribute early. Empty text fields are dropped, but the two flags are
        // written for every link as "True" or "False".
        items += "<" + element + " Title=\"" + link.title.toHtmlEscaped().toUtf8() + "\">"
            + operatorWeblinksElement("LinkURL", link.url) + operatorWeblinksElement("LinkCategory", link.category)
            + operatorWeblinksElement("LinkEntryID", link.entryID) + operatorWeblinksElement("LinkComment", link.comment)
            + operatorWeblinksElement("OpenIn", link.openIn) + operatorWeblinksElement("HomeTab", link.homeTab)
            + "<AutoSignOn>" + (link.autoSignOn ? "True" : "False") + "</AutoSignOn>"
            + "<AutoSynch>" + (link.autoSynch ? "True" : "False") + "</AutoSynch></" + element + ">";
    }
    // With no links, the envelope still carries an empty Weblinks element.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
           "<GetWebLinksResponse xmlns=\"http://orvanta.example/OrvantaService/\"><GetWebLinksResult><Weblinks>"
        + items + "</Weblinks></GetWebLinksResult></GetWebLinksResponse></s:Body></s:Envelope>";
}

QByteArray OperatorWeblinkService::secondGenerationAnswer(const QList<Link> &links)
{
    QJsonArray array;
    for (const Link &link : links) {
        // The JSON has no counterpart for the element name, home tab and sign-on or synch flags.
        // "open_internal" is true only when openIn is exactly "OrvantaApp", and "state" is "prod"
        // whatever state the request asked for.
        array.append(QJsonObject{{QStringLiteral("guid"), link.entryID},
                                 {QStringLiteral("title"), link.title},
                                 {QStringLiteral("url"), link.url},
                                 {QStringLiteral("category"), link.category},
                                 {QStringLiteral("description"), link.comment},
                                 {QStringLiteral("open_internal"), link.openIn == QLatin1String("OrvantaApp")},
                                 {QStringLiteral("state"), QStringLiteral("prod")}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("weblinks"), array}}).toJson(QJsonDocument::Compact);
}

void OperatorWeblinkService::setLinks(const QList<Link> &links)
{
    QMutexLocker locker(&m_mutex);
    m_links = links;
}

void OperatorWeblinkService::answerFirstGeneration(const LocalHttpResponse &response, int times)
{
    LocalHttpRoute route = LocalHttpRoute::prefix("POST", QStringLiteral("/")).onHost(m_operatorHost);
    // The fixed reply bypasses the constructor's handler, so these requests change neither
    // firstGenerationRequests() nor lastAction().
    route.when(operatorWeblinksIsList).respond(response);
    if (times >= 0)
        route.times(times);
    m_http.addRoute(route);
}

void OperatorWeblinkService::answerSecondGeneration(const LocalHttpResponse &response, int times)
{
    LocalHttpRoute route = LocalHttpRoute::exact("GET", QStringLiteral("/weblinks")).onHost(m_weblinkHost);
    // Replies without looking at the token, and leaves secondGenerationRequests() and lastState()
    // as they were.
    route.respond(response);
    // Negative means no limit, so the reply stays in place for further requests.
    if (times >= 0)
        route.times(times);
    m_http.addRoute(route);
}

int OperatorWeblinkService::firstGenerationRequests() const
{
    QMutexLocker locker(&m_mutex);
    return m_firstGenerationRequests;
}

int OperatorWeblinkService::secondGenerationRequests() const
{
    QMutexLocker locker(&m_mutex);
    return m_secondGenerationRequests;
}

QString OperatorWeblinkService::lastAction() const
{
    QMutexLocker locker(&m_mutex);
    // Empty until the normal SOAP route has handled a request.
    return m_lastAction;
}

QString OperatorWeblinkService::lastState() const
{
    QMutexLocker locker(&m_mutex);
    return m_lastState;
}
