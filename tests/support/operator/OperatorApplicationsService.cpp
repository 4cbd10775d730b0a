/*
 * Answers the SOAP call that lists applications with a catalogue built from the entries held in
 * memory. The constructor registers one POST route, whose handler counts the request, notes its
 * isTesting argument and renders the current entries. setEntries() changes what later requests
 * get, while answer() adds a route with a fixed response for the same calls. The mutex guards the
 * entries, the counter and the noted argument between handler and callers.
 */
#include "support/operator/OperatorApplicationsService.h"

#include "support/operator/OperatorFirstGenService.h"

namespace {

bool operatorApplicationsIsList(const LocalHttpRequest &request)
{
    // The route's prefix "/" admits any POST path on the host, so path ending and action together
    // must single out the list call.
    const QString action = OperatorFirstGenService::actionOf(request);
    return request.path.endsWith(QLatin1String(".svc/soap"))
        && (action == QLatin1String("GetUpdates") || action == QLatin1String("GetUpdates_Tenant"));
}

QByteArray operatorApplicationsElement(const char *name, const QString &value)
{
    // An empty value drops the whole element: an entry without a revision has no RevisionNo, not
    // an empty one.
    if (value.isEmpty())
        return QByteArray();
    return QByteArray("<") + name + ">" + value.toHtmlEscaped().toUtf8() + "</" + name + ">";
}

} // namespace

OperatorApplicationsService::OperatorApplicationsService(LocalHttpServer &http, const QString &host)
    : m_http(http), m_host(host)
{
    // The handler captures this, so the object must live as long as the route can be called.
    m_http.addRoute(LocalHttpRoute::prefix("POST", QStringLiteral("/")).onHost(m_host).when(operatorApplicationsIsList).handle(
        [this](const LocalHttpRequest &request) {
            QMutexLocker locker(&m_mutex);
            ++m_requests;
            // A missing argument is stored as an empty string, the same as an empty one.
            m_lastIsTesting = OperatorFirstGenService::argument(request, QStringLiteral("isTesting")).value_or(QString());
            return LocalHttpResponse::xml(catalogueAnswer(m_entries));
        }));
}

QByteArray OperatorApplicationsService::catalogueAnswer(const QList<Entry> &entries)
{
    QByteArray items;
    for (const Entry &entry : entries) {
        // The name goes into the tags unescaped, so it must be a valid XML element name.
        const QByteArray element = entry.elementName.toUtf8();
        items += "<" + element + " Title=\"" + entry.title.toHtmlEscaped().toUtf8() + "\">"
            + operatorApplicationsElement("AppEntryID", entry.entryID) + operatorApplicationsElement("iPadAppID", entry.entryID)
            + operatorApplicationsElement("iPadAppType", entry.kind) + operatorApplicationsElement("RevisionNo", entry.revision)
            + operatorApplicationsElement("AppLink", entry.link) + operatorApplicationsElement("BundleVersion", entry.bundleVersion)
            + operatorApplicationsElement("AppComment", entry.comment) + operatorApplicationsElement("IconFile", entry.iconFile)
            + operatorApplicationsElement("installDate", entry.installDate) + operatorApplicationsElement("Modified", entry.modified)
            + "<UpdateName>" + entry.title.toHtmlEscaped().toUtf8() + "</UpdateName><UpdateRuntime>0</UpdateRuntime></" + element + ">";
    }
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
           "<GetUpdatesResponse xmlns=\"http://orvanta.example/OrvantaService/\"><GetUpdatesResult><iPadApps>"
        + items + "</iPadApps></GetUpdatesResult></GetUpdatesResponse></s:Body></s:Envelope>";
}

void OperatorApplicationsService::setEntries(const QList<Entry> &entries)
{
    QMutexLocker locker(&m_mutex);
    m_entries = entries;
}

void OperatorApplicationsService::answer(const LocalHttpResponse &response, int times)
{
    LocalHttpRoute route = LocalHttpRoute::prefix("POST", QStringLiteral("/")).onHost(m_host);
    // A request answered here bypasses the constructor's handler, so requests() and
    // lastIsTesting() don't change.
    route.when(operatorApplicationsIsList).respond(response);
    // A negative count sets no limit; 2 is passed on as it is.
    if (times >= 0)
        route.times(times);
    m_http.addRoute(route);
}

int OperatorApplicationsService::requests() const
{
    QMutexLocker locker(&m_mutex);
    return m_requests;
}

QString OperatorApplicationsService::lastIsTesting() const
{
    QMutexLocker locker(&m_mutex);
    return m_lastIsTesting;
}
