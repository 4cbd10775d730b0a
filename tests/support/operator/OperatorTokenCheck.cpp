/*
 * Puts a catch-all route on the server that claims a request only when its bearer token is in the
 * refused set, and answers it with 401.
 */
#include "support/operator/OperatorTokenCheck.h"

OperatorTokenCheck::OperatorTokenCheck(LocalHttpServer &http)
{
    // The lambdas share ownership of the state instead of capturing this, so it stays valid for
    // the route even after this object is gone.
    std::shared_ptr<State> state = m_state;
    http.addRoute(LocalHttpRoute::prefix("*", QStringLiteral("/"))
                      .when([state](const LocalHttpRequest &request) {
                          QMutexLocker locker(&state->mutex);
                          const QByteArray token = request.bearerToken();
                          // Requests without a token pass through, even if an empty string was
                          // refused.
                          return !token.isEmpty() && state->refused.contains(token);
                      })
                      .handle([state](const LocalHttpRequest &) {
                          QMutexLocker locker(&state->mutex);
                          ++state->refusals;
                          return LocalHttpResponse::withStatus(401, "Error Unauthorized [905]");
                      }));
}

void OperatorTokenCheck::refuse(const QString &token)
{
    QMutexLocker locker(&m_state->mutex);
    m_state->refused.insert(token.toUtf8());
}

int OperatorTokenCheck::refusals() const
{
    QMutexLocker locker(&m_state->mutex);
    return m_state->refusals;
}
