#pragma once

#include "support/LocalHttpServer.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QStringList>

// The second generation's change checks and metadata documents on the fake operator server: on
// every per-tenant service host ("identity", "news", ...) "GET /changes/check" answers the body
// set for that service with setChangesAnswer(), or, for a service marked changed, as the operator's
// server does: "TRUE" when the check names no release ("since") or one from before the change,
// "false" for a release from after it; "false" for any other service. "GET /metadata" on a
// module's host answers its metadata document (404 unless set). Each request's "since" value is recorded per service. The
// operator's own host answers the change check as the service "server" (the environment asks it).
class OperatorChangesService
{
public:
    OperatorChangesService(LocalHttpServer &http, const QString &tenant, const QString &operatorHost);

    // The host of a service, as the server names it.
    QString serviceHost(const QString &service) const;
    void setChangesAnswer(const QString &service, const LocalHttpResponse &response);
    // Marks the service's content changed now (by the server's clock), or unchanged for good.
    void setChanged(const QString &service, bool changed);
    // As the operator's server judges a change check: changed when the check names no release
    // ("since", an ISO date) or one from before the change, or when the time of the change is
    // not known.
    static bool changedSince(const QDateTime &changedAt, const QString &since);
    void setMetadata(const QString &service, const LocalHttpResponse &response);
    // The "since" values the change checks of a service carried ("" for a check without one).
    QStringList checks(const QString &service) const;
    int metadataRequests(const QString &service) const;

private:
    QString serviceOfHost(const QString &host) const;

    LocalHttpServer &m_http;
    QString m_suffix; // ".<tenant>.<operator host>"
    QString m_operatorHost;
    mutable QMutex m_mutex;
    QHash<QString, LocalHttpResponse> m_changes;
    QHash<QString, QDateTime> m_changedAt;
    QHash<QString, LocalHttpResponse> m_metadata;
    QHash<QString, QStringList> m_checks;
    QHash<QString, int> m_metadataRequests;
};
