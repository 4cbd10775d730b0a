/*
 * Records each PUT to the upload path and confirms it with the MD5 of the body in hex. Scripted
 * answers are separate routes with a fixed reply, so the uploads they catch do not appear in
 * uploads().
 */
#include "support/operator/OperatorUploadService.h"

#include <QCryptographicHash>

OperatorUploadService::OperatorUploadService(LocalHttpServer &http, const QString &host) : m_http(http), m_host(host)
{
    m_http.addRoute(LocalHttpRoute::exact("PUT", path()).onHost(m_host).handle([this](const LocalHttpRequest &request) {
        QMutexLocker locker(&m_mutex);
        // The arrival time is taken in UTC before any answer delay.
        m_uploads.append({QString::fromUtf8(request.header("PutType")), QString::fromUtf8(request.header("FileName")),
                          request.body, QDateTime::currentDateTimeUtc()});
        LocalHttpResponse response =
            LocalHttpResponse::text(QCryptographicHash::hash(request.body, QCryptographicHash::Md5).toHex());
        // The delay is handed over with the response instead of being waited out here, so the
        // mutex is not held for it.
        response.delayMs = m_delay;
        return response;
    }));
}

QList<OperatorUploadService::Upload> OperatorUploadService::uploads() const
{
    QMutexLocker locker(&m_mutex);
    return m_uploads;
}

void OperatorUploadService::setAnswerDelay(int milliseconds)
{
    QMutexLocker locker(&m_mutex);
    m_delay = milliseconds;
}

void OperatorUploadService::answer(const LocalHttpResponse &response, int times)
{
    LocalHttpRoute route = LocalHttpRoute::exact("PUT", path()).onHost(m_host);
    route.respond(response);
    // A negative count leaves the route without a limit.
    if (times >= 0)
        route.times(times);
    m_http.addRoute(route);
}
