#pragma once

#include "support/LocalHttpServer.h"

#include <functional>

#include <QList>
#include <QMutex>
#include <QString>

// The operator's web links on the fake operator server, for both generations:
// - first generation: SOAP "GetWebLinks" (and "GetWebLinks_Tenant") on any ".svc/soap" path of the
//   operator's host, answered with the links set, each a "WebLink" element inside "Weblinks", in
//   the service's namespace as the real one writes it;
// - second generation: "GET /weblinks" on the weblink service host, with the bearer token the
//   sign-in stored (401 "Error Unauthorized [905]" for none or another), answered as
//   {"weblinks":[{"guid", "title", "url", "category", "description", "open_internal", "state"}]}.
// answer() puts a scripted reply (a fault, garbage, a cut body) in front of either.
class OperatorWeblinkService
{
public:
    struct Link
    {
        QString entryID{};
        QString title{};
        QString url{};
        QString category{};
        QString comment{};
        QString openIn = QStringLiteral("Browser"); // "Browser", "OrvantaApp", "Popup"
        QString homeTab{};                         // first generation: the text of "HomeTab"; empty: none
        bool autoSignOn = false;
        bool autoSynch = false;
        QString elementName = QStringLiteral("WebLink");
    };

    OperatorWeblinkService(LocalHttpServer &http, const QString &operatorHost, const QString &weblinkHost,
                           const QString &acceptedToken = QStringLiteral("token-1"));

    void setLinks(const QList<Link> &links);
    // Tokens that pass this check are accepted besides the one given at construction (the
    // identity provider's, for one).
    void acceptTokensWhere(std::function<bool(const QString &token)> check);
    void answerFirstGeneration(const LocalHttpResponse &response, int times = -1);
    void answerSecondGeneration(const LocalHttpResponse &response, int times = -1);
    // The answers for these links, as each generation's service sends them.
    static QByteArray firstGenerationAnswer(const QList<Link> &links);
    static QByteArray secondGenerationAnswer(const QList<Link> &links);

    int firstGenerationRequests() const;
    int secondGenerationRequests() const;
    // The SOAP action of the last first-generation request ("GetWebLinks_Tenant", ...).
    QString lastAction() const;
    // The "state" query value of the last second-generation request.
    QString lastState() const;

private:
    LocalHttpServer &m_http;
    QString m_operatorHost;
    QString m_weblinkHost;
    QString m_token;
    mutable QMutex m_mutex;
    QList<Link> m_links;
    std::function<bool(const QString &token)> m_tokenCheck;
    int m_firstGenerationRequests = 0;
    int m_secondGenerationRequests = 0;
    QString m_lastAction;
    QString m_lastState;
};
