#pragma once

#include "support/LocalHttpServer.h"

#include <QHash>
#include <QMutex>
#include <QPair>
#include <QStringList>

// The environment variables on the fake operator server. First generation: the SOAP action
// "GetEnvironmentVars" (and "_Tenant") on the operator's host answers the fixture
// soap/GetEnvironmentVarsResponse.xml unless set. Second generation, on the per-tenant host
// "environment.<tenant>.<host>": "GET /adapters" answers the adapter list (none unless set) and
// "GET /adapters/<guid>/data" the data set for that adapter (404 unless set). Every request to
// the environment host is recorded.
class OperatorEnvironmentService
{
public:
    OperatorEnvironmentService(LocalHttpServer &http, const QString &operatorHost, const QString &environmentHost);

    const QString &host() const { return m_environmentHost; }
    void setEnvironmentVarsAnswer(const LocalHttpResponse &response);
    // The adapter list as (GUID, name) pairs.
    void setAdapters(const QList<QPair<QString, QString>> &adapters);
    void setAdapterListAnswer(const LocalHttpResponse &response);
    void setAdapterData(const QString &guid, const LocalHttpResponse &response);
    QList<LocalHttpRequest> requests() const;
    // The requests for one adapter's data.
    QList<LocalHttpRequest> adapterDataRequests(const QString &guid) const;

private:
    LocalHttpServer &m_http;
    QString m_environmentHost;
    mutable QMutex m_mutex;
    LocalHttpResponse m_environmentVars;
    LocalHttpResponse m_adapterList;
    QHash<QString, LocalHttpResponse> m_adapterData;
    QList<LocalHttpRequest> m_requests;
};
