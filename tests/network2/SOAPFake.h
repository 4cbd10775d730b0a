#pragma once

#include "support/LocalHttpServer.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QMutex>

// The first-generation management service on the loopback server: SOAP actions answered at the
// service path, each by the action named last in its SOAPAction header.
class SOAPFake
{
public:
    static QString servicePath() { return QStringLiteral("/OrvantaService/OrvantaService-OrvantaServiceDomainService.svc/soap"); }

    explicit SOAPFake(LocalHttpServer &server) : m_server(server) {}

    // The server address as the user types it.
    QString address() const { return m_server.url().toString(); }

    void answer(const QString &action, const LocalHttpResponse &response)
    {
        m_server.addRoute(LocalHttpRoute::exact("POST", servicePath())
                              .when([action](const LocalHttpRequest &request) { return actionOf(request) == action; })
                              .respond(response));
    }

    static QString actionOf(const LocalHttpRequest &request)
    {
        return QString::fromUtf8(request.header("Soapaction")).section(QLatin1Char('/'), -1);
    }

    // The actions the service received, in order.
    QStringList actionsReceived() const
    {
        QStringList actions;
        for (const LocalHttpRequest &request : m_server.requestsTo(servicePath()))
            actions << actionOf(request);
        return actions;
    }

    static QByteArray fixture(const QString &name)
    {
        QFile file(TestPaths::dataFile(QStringLiteral("soap/") + name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static LocalHttpResponse reply(const QString &fixtureName, int status = 200)
    {
        LocalHttpResponse response = LocalHttpResponse::xml(fixture(fixtureName));
        response.status = status;
        return response;
    }

private:
    LocalHttpServer &m_server;
};
