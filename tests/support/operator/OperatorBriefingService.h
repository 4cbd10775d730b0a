#pragma once

#include "support/LocalHttpServer.h"

#include <QHash>
#include <QMutex>

// The second generation's briefing service on the fake operator server, on the host
// "briefing.<tenant>.<operator host>":
//   GET  /definitions, GET /briefings                    the metadata (fixtures unless set)
//   GET  /briefings/{id}/versions/{guid}/download       a package set with setPackage (404 else)
//   GET  /definitions/{id}/versions/{guid}/download     the same, by definition version guid
//   POST /Briefings/confirmations                        true
//   POST /file-upload                                    {"guid":"file-<n>"}
//   POST /briefings/{id}/versions/linked-file            {"guid":"version-<n>"}
//   PUT  /briefings/{id}/finalize, PUT .../activate      200 without a body
//   POST /briefings/{id}/attachments/new-file            200 without a body
// answer() puts a scripted reply in front of any of them. The requests are recorded by the
// LocalHttpServer (requestsTo).
class OperatorBriefingService
{
public:
    OperatorBriefingService(LocalHttpServer &http, const QString &host);

    const QString &host() const { return m_host; }
    void setDefinitions(const LocalHttpResponse &response);
    void setBriefings(const LocalHttpResponse &response);
    void setPackage(const QString &versionGuid, const LocalHttpResponse &response);
    // Answers the requests of this method whose path matches the pattern (the whole path) with
    // the response, the given number of times (-1: always), before the service's own answer.
    void answer(const QByteArray &method, const QString &pathPattern, const LocalHttpResponse &response, int times = -1);
    // The recorded requests to this host with this method and path.
    QList<LocalHttpRequest> requests(const QByteArray &method, const QString &path) const;

private:
    LocalHttpServer &m_http;
    QString m_host;
    mutable QMutex m_mutex;
    LocalHttpResponse m_definitions;
    LocalHttpResponse m_briefings;
    QHash<QString, LocalHttpResponse> m_packages;
    int m_counter = 0;
};
