/*
 * Answers change checks and metadata requests for many service hosts with two routes, which tell
 * the services apart by the request's host name. The host is turned into a service name, and that
 * name is the key of every table, both for the replies set by a test and for the record of what
 * was asked. A change check takes a fixed answer first, then the time of a marked change, then
 * "false". The mutex guards the tables, while the host strings are set once in the constructor and
 * read without it.
 */
#include "support/operator/OperatorChangesService.h"

#include <QUrlQuery>

OperatorChangesService::OperatorChangesService(LocalHttpServer &http, const QString &tenant, const QString &operatorHost)
    : m_http(http), m_suffix(QLatin1Char('.') + tenant + QLatin1Char('.') + operatorHost), m_operatorHost(operatorHost)
{
    auto isCheckedHost = [this](const LocalHttpRequest &request) { return !serviceOfHost(request.host).isEmpty(); };
    // The operator's own host also maps to a service name, "server", so it has to be excluded by
    // comparing the host itself.
    auto isService = [this](const LocalHttpRequest &request) {
        return !serviceOfHost(request.host).isEmpty() && request.host.compare(m_operatorHost, Qt::CaseInsensitive) != 0;
    };
    m_http.addRoute(LocalHttpRoute::exact("GET", QStringLiteral("/changes/check"))
                        .when(isCheckedHost)
                        .handle([this](const LocalHttpRequest &request) {
                            const QString service = serviceOfHost(request.host);
                            QMutexLocker locker(&m_mutex);
                            const QString since = QUrlQuery(request.query).queryItemValue(QStringLiteral("since"), QUrl::FullyDecoded);
                            // Recorded before an answer is chosen, so checks that get a fixed
                            // answer count too.
                            m_checks[service].append(since);
                            if (const auto answer = m_changes.constFind(service); answer != m_changes.constEnd())
                                return *answer;
                            const auto changedAt = m_changedAt.constFind(service);
                            if (changedAt == m_changedAt.constEnd())
                                return LocalHttpResponse::text("false");
                            return LocalHttpResponse::text(changedSince(*changedAt, since) ? "TRUE" : "false");
                        }));
    m_http.addRoute(LocalHttpRoute::exact("GET", QStringLiteral("/metadata"))
                        .when(isService)
                        .handle([this](const LocalHttpRequest &request) {
                            const QString service = serviceOfHost(request.host);
                            QMutexLocker locker(&m_mutex);
                            // Requests answered with 404 are counted as well.
                            ++m_metadataRequests[service];
                            LocalHttpResponse notFound = LocalHttpResponse::text("not found");
                            notFound.status = 404;
                            return m_metadata.value(service, notFound);
                        }));
}

QString OperatorChangesService::serviceHost(const QString &service) const
{
    return service + m_suffix;
}

// With the suffix ".acme.op.test", "news.acme.op.test" gives "news". "a.news.acme.op.test" leaves
// "a.news", which has a dot and is refused. An empty result means the host is no service, and the
// routes then do not match.
QString OperatorChangesService::serviceOfHost(const QString &host) const
{
    if (host.compare(m_operatorHost, Qt::CaseInsensitive) == 0)
        return QStringLiteral("server");
    if (!host.endsWith(m_suffix, Qt::CaseInsensitive))
        return {};
    const QString service = host.left(host.size() - m_suffix.size());
    return service.contains(QLatin1Char('.')) ? QString() : service;
}

void OperatorChangesService::setChangesAnswer(const QString &service, const LocalHttpResponse &response)
{
    QMutexLocker locker(&m_mutex);
    m_changes.insert(service, response);
}

// The comparison is strict: for a change at 10:00:00Z, a release of 09:59:59Z gives true and one
// of 10:00:00Z gives false. A date that cannot be parsed counts as no release, so it gives true.
bool OperatorChangesService::changedSince(const QDateTime &changedAt, const QString &since)
{
    const QDateTime release = QDateTime::fromString(since, Qt::ISODateWithMs);
    return !release.isValid() || !changedAt.isValid() || release < changedAt;
}

void OperatorChangesService::setChanged(const QString &service, bool changed)
{
    QMutexLocker locker(&m_mutex);
    // A fixed answer would hide the mark, so it is dropped whichever way the mark is set.
    m_changes.remove(service);
    if (changed)
        m_changedAt.insert(service, QDateTime::currentDateTimeUtc());
    else
        m_changedAt.remove(service);
}

void OperatorChangesService::setMetadata(const QString &service, const LocalHttpResponse &response)
{
    QMutexLocker locker(&m_mutex);
    m_metadata.insert(service, response);
}

QStringList OperatorChangesService::checks(const QString &service) const
{
    QMutexLocker locker(&m_mutex);
    return m_checks.value(service);
}

int OperatorChangesService::metadataRequests(const QString &service) const
{
    QMutexLocker locker(&m_mutex);
    return m_metadataRequests.value(service);
}
