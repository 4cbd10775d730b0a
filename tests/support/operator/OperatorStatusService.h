#pragma once

#include "support/LocalHttpServer.h"

#include <QMutex>

// The first generation's server status on the fake operator server: the SOAP action
// "CheckStatus" (and "CheckStatus_Tenant") on the operator's host answers a status document,
// the fixture status/status.xml unless another answer is set. Every status request is recorded,
// so a test can read the credentials, "isTesting" and "deviceID" it carried.
class OperatorStatusService
{
public:
    OperatorStatusService(LocalHttpServer &http, const QString &operatorHost);

    // The document answered from now on (as a SOAP answer with status 200).
    void setStatusDocument(const QByteArray &xml);
    // Any answer: a fault, a page that is no status document, a cut or slow body.
    void setAnswer(const LocalHttpResponse &response);
    QList<LocalHttpRequest> requests() const;

private:
    mutable QMutex m_mutex;
    LocalHttpResponse m_answer;
    QList<LocalHttpRequest> m_requests;
};
