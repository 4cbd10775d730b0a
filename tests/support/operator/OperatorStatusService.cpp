/*
 * Answers the status SOAP actions with one stored response and keeps a copy of each request it
 * handles. The response starts as the fixture document and can be swapped at any time under the
 * mutex.
 */
#include "support/operator/OperatorStatusService.h"

#include "support/operator/OperatorFirstGenService.h"
#include "support/operator/OperatorServer.h"

// The fixture is read once, here, so a later change of the fixture folder does not affect this
// object.
OperatorStatusService::OperatorStatusService(LocalHttpServer &http, const QString &operatorHost)
    : m_answer(LocalHttpResponse::xml(OperatorServer::fixture(QStringLiteral("status/status.xml"))))
{
    // The prefix covers every POST path on the host, so the condition has to narrow it to the two
    // status actions and leave other SOAP calls to their own routes.
    http.addRoute(LocalHttpRoute::prefix("POST", QStringLiteral("/"))
                      .onHost(operatorHost)
                      .when([](const LocalHttpRequest &request) {
                          const QString action = OperatorFirstGenService::actionOf(request);
                          return request.path.endsWith(QLatin1String(".svc/soap"))
                              && (action == QLatin1String("CheckStatus") || action == QLatin1String("CheckStatus_Tenant"));
                      })
                      .handle([this](const LocalHttpRequest &request) {
                          QMutexLocker locker(&m_mutex);
                          m_requests.append(request);
                          return m_answer;
                      }));
}

void OperatorStatusService::setStatusDocument(const QByteArray &xml)
{
    // Takes no lock itself, because setAnswer() locks the same non-recursive mutex.
    setAnswer(LocalHttpResponse::xml(xml));
}

void OperatorStatusService::setAnswer(const LocalHttpResponse &response)
{
    QMutexLocker locker(&m_mutex);
    m_answer = response;
}

QList<LocalHttpRequest> OperatorStatusService::requests() const
{
    QMutexLocker locker(&m_mutex);
    return m_requests;
}
