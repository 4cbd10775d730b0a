#pragma once

#include "support/LocalHttpServer.h"

#include <QMutex>
#include <QSet>
#include <memory>

// What every second-generation service of the fake operator server does with a bearer token that
// its identity provider no longer honours: an access token that has expired during a long run, or
// one revoked before its time. Such a token is refused on every host and path with 401 and the
// services' text "Error Unauthorized [905]"; any other request goes on to the routes behind.
//
//   OperatorTokenCheck tokens(server.http());
//   tokens.refuse(session()->token());
//
// Made on the test's thread; refuse() may be called while requests run.
class OperatorTokenCheck
{
public:
    explicit OperatorTokenCheck(LocalHttpServer &http);

    void refuse(const QString &token);
    // The requests refused so far.
    int refusals() const;

private:
    struct State
    {
        mutable QMutex mutex;
        QSet<QByteArray> refused;
        int refusals = 0;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
