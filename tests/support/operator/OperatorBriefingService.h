#pragma once

#include "support/LocalHttpServer.h"

#include <QHash>
#include <QMutex>
#include <QStringList>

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
// serveFirstGeneration() adds the first generation's briefing actions on the operator's host:
//   SOAP GetBriefings (the list set with setFirstGenerationList), GetBriefingHistory (per
//   orvantaID, setHistory; an empty history else), GetBriefing (the master user, setMasterUser),
//   FinalizeBriefing (an empty success; finalizedIDs() lists the orvantaIDs in order)
//   GET  /OrvantaDownload/GetBriefing/{serverPath}     a package set with setFirstGenerationPackage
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
    void serveFirstGeneration(const QString &operatorHost);
    // The inner XML of <BriefingDefinitions> and of <Briefings> in the GetBriefings answer.
    void setFirstGenerationList(const QByteArray &definitions, const QByteArray &briefings);
    // The definitions of the list alone (a definition republished), its briefings as they are.
    void setFirstGenerationDefinitions(const QByteArray &definitions);
    // The BriefingFile elements (their inner XML, "b:" children) of a flight's history.
    void setHistory(const QString &ovID, const QByteArray &briefingFiles);
    void setMasterUser(const QString &ovID, const QString &user);
    void setFirstGenerationPackage(const QString &serverPath, const LocalHttpResponse &response);
    QStringList finalizedIDs() const;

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
    QByteArray m_firstGenDefinitions;
    QByteArray m_firstGenBriefings;
    QHash<QString, QByteArray> m_histories;
    QHash<QString, QString> m_masterUsers;
    QHash<QString, LocalHttpResponse> m_firstGenPackages;
    QStringList m_finalized;
    int m_counter = 0;
};
