#pragma once

#include "support/LocalHttpServer.h"

#include <QMutex>
#include <QStringList>
#include <optional>

// The first-generation management service of the fake operator server: SOAP 1.1 actions posted
// to any ".svc/soap" path of the operator's host, each told by the last segment of its
// SOAPAction header ("CheckUser", "CheckUser_Tenant", ...).
//
// Out of the box it answers GetServiceVersion, CheckUser, RegisterDeviceXML and UpdateConfirmation (and their
// "_Tenant" forms) from fixtures, each in its action's own response element
// ("CheckUser_TenantResponse" for "CheckUser_Tenant"), as the real service does. Once acceptUser() names the credentials, CheckUser answers the
// service's faults as the real one does: 905 for another user name, 906 for another password
// text, 908 for another tenant. answer() puts a scripted reply (a fault, a slow or cut body) in
// front of an action.
class OperatorFirstGenService
{
public:
    OperatorFirstGenService(LocalHttpServer &http, const QString &host);

    // The credentials CheckUser accepts: the user name, the password text as the app sends it
    // (enciphered) and, for tenant-aware actions, the tenant.
    void acceptUser(const QString &user, const QString &passwordText, const QString &tenant = QString());
    // Answers the action (exactly as named, "_Tenant" included) with this reply, the given number
    // of times (-1: always), ahead of the defaults.
    void answer(const QString &action, const LocalHttpResponse &response, int times = -1);
    // Answers as an older service that has no tenant actions: GetServiceVersion gives an empty
    // version, and every "_Tenant" action is refused as the SOAP stack refuses an action it does
    // not know (HTTP 500, a fault without the service's ErrorCode).
    void withoutTenantActions();
    // Answers every action that names a user (not only CheckUser) as a real service does when
    // the credentials no longer match those accepted (a password changed at the server):
    // the fault 905, 906 or 908, ahead of the defaults.
    void refuseWrongCredentialsOnEveryAction();

    static QString actionOf(const LocalHttpRequest &request);
    // The text of the first element of that local name in a SOAP body; nothing when there is none.
    static std::optional<QString> argument(const LocalHttpRequest &request, const QString &name);
    QStringList actionsReceived() const;
    QList<LocalHttpRequest> requestsFor(const QString &action) const;

private:
    LocalHttpResponse checkUser(const LocalHttpRequest &request) const;
    static LocalHttpResponse actionNotSupported(const QString &action);

    LocalHttpServer &m_http;
    QString m_host;
    mutable QMutex m_mutex;
    std::optional<LocalHttpResponse> credentialsFault(const LocalHttpRequest &request) const;
    std::optional<QString> m_user;
    QString m_passwordText;
    QString m_tenant;
};
