#include "support/operator/OperatorEFormFirstGenService.h"

#include "support/operator/OperatorFirstGenService.h"

#include <QUrl>

namespace {

QByteArray operatorEFormFirstGenSoap(const QByteArray &result)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
           "<GetDefinitionsAndReportsXMLResponse><GetDefinitionsAndReportsXMLResult>"
        + result + "</GetDefinitionsAndReportsXMLResult></GetDefinitionsAndReportsXMLResponse></s:Body></s:Envelope>";
}

bool operatorEFormFirstGenIsList(const LocalHttpRequest &request)
{
    const QString action = OperatorFirstGenService::actionOf(request);
    return request.path.endsWith(QLatin1String(".svc/soap"))
        && (action == QLatin1String("GetDefinitionsAndReportsXML") || action == QLatin1String("GetDefinitionsAndReportsXML_Tenant"));
}

} // namespace

OperatorEFormFirstGenService::OperatorEFormFirstGenService(LocalHttpServer &http, const QString &host)
    : m_http(http), m_host(host)
{
    m_clock.start();
    m_http.addRoute(LocalHttpRoute::prefix("POST", QStringLiteral("/")).onHost(m_host).when(operatorEFormFirstGenIsList).handle(
        [this](const LocalHttpRequest &) {
            QMutexLocker locker(&m_mutex);
            ++m_listRequests;
            const QByteArray list = m_withList ? "<Definitions>" + m_definitions + "</Definitions>" : m_definitions;
            return LocalHttpResponse::xml(operatorEFormFirstGenSoap("<Reports/>" + list));
        }));
    m_http.addRoute(LocalHttpRoute::regex("GET", QStringLiteral("/OrvantaDownload/GetReportDefinitions/(.+)"))
                        .onHost(m_host)
                        .handle([this](const LocalHttpRequest &request) {
                            QMutexLocker locker(&m_mutex);
                            // The path of the target as sent: one segment, its escapes kept.
                            QString raw = QString::fromLatin1(request.target);
                            const qsizetype at = raw.indexOf(downloadPath());
                            raw = at < 0 ? raw : raw.mid(at + downloadPath().size());
                            const QString serverPath = QUrl::fromPercentEncoding(raw.toLatin1());
                            m_downloads.append({raw, serverPath, m_clock.elapsed()});
                            return m_files.value(serverPath, LocalHttpResponse::notFound());
                        }));
}

QByteArray OperatorEFormFirstGenService::definition(const QString &guid, const QString &name, const QString &serverPath,
                                                    const QString &hash)
{
    return "<Definition><GUID>" + guid.toHtmlEscaped().toUtf8() + "</GUID><Name>" + name.toHtmlEscaped().toUtf8()
        + "</Name><FileServerPath>" + serverPath.toHtmlEscaped().toUtf8() + "</FileServerPath><FileHash>"
        + hash.toHtmlEscaped().toUtf8() + "</FileHash></Definition>";
}

void OperatorEFormFirstGenService::setDefinitions(const QByteArray &definitions, bool withList)
{
    QMutexLocker locker(&m_mutex);
    m_definitions = definitions;
    m_withList = withList;
}

void OperatorEFormFirstGenService::setFile(const QString &serverPath, const LocalHttpResponse &response)
{
    QMutexLocker locker(&m_mutex);
    m_files.insert(serverPath, response);
}

void OperatorEFormFirstGenService::answer(const LocalHttpResponse &response, int times)
{
    LocalHttpRoute route = LocalHttpRoute::prefix("POST", QStringLiteral("/")).onHost(m_host).when(operatorEFormFirstGenIsList);
    route.respond(response);
    if (times >= 0)
        route.times(times);
    m_http.addRoute(route);
}

QList<OperatorEFormFirstGenService::Download> OperatorEFormFirstGenService::downloads() const
{
    QMutexLocker locker(&m_mutex);
    return m_downloads;
}

int OperatorEFormFirstGenService::listRequests() const
{
    QMutexLocker locker(&m_mutex);
    return m_listRequests;
}
