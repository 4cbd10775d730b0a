#pragma once

#include <QString>
#include <functional>

// The user session as the transfer layer sees it: who is signed in, for which tenant, with which
// bearer token and first-generation credential text. The session itself lives above this floor:
// the app's root fills the session provider (a seam of the registry) with the authentication
// controller. A session installed in front of it (a test's own) is read instead; with neither,
// current() answers a session with no values, so requests can be built without a signed-in user.
//
// Texts that may be absent are null QStrings. Values are read from any thread; install() is
// meant for start-up and for tests.
class OVSessionCredentials
{
public:
    // The user session posts these (authentication/), on the floor its readers stand on.
    static QString userDidLoginNotification() { return QStringLiteral("OVUserDidLoginNotification"); }
    static QString userWillLogoutNotification() { return QStringLiteral("OVUserWillLogoutNotification"); }
    static QString userDidLogoutNotification() { return QStringLiteral("OVUserDidLogoutNotification"); }
    virtual ~OVSessionCredentials() = default;

    // The signed-in crew member's user name; null when there is none.
    virtual QString user() const = 0;
    // The password in plain text, which only the second-generation token request carries.
    virtual QString password() const = 0;
    // The user's tenant; null when none is set.
    virtual QString tenant() const = 0;
    // The tenant to address the server with: the tenant, or "default" when none is set.
    virtual QString currentTenant() const = 0;
    // The second-generation bearer token; null when there is none.
    virtual QString token() const = 0;
    // The first-generation credential text sent in place of the password; null when none can be made.
    virtual QString hashedCredentials() const = 0;
    // Whether the stored session is complete enough to sign in and synchronise.
    virtual bool hasCredentials() const = 0;
    // A request that carried this bearer token was refused (HTTP 401). The session renews its
    // token where it can (a refresh of an expired token, a new password grant) and hands the token
    // to use now to done, on any thread; the null text when it has none better than the refused
    // one. The transfer layer repeats such a request once with the token it hears. The session
    // before anyone signed in renews nothing.
    virtual void renewRefusedToken(const QString &refusedToken, std::function<void(const QString &token)> done);

    // The installed session, else the provider's, else the empty one.
    static OVSessionCredentials *current();
    // The app's session, asked on any thread at each current() (the root's answers the shared
    // authentication controller); empty, the installed or the empty session is read.
    using Provider = std::function<OVSessionCredentials *()>;
    static void setSessionProvider(Provider provider);
    // Installs a session in front of the provider's (not owned; it must stay alive while
    // installed); null takes it away.
    static void install(OVSessionCredentials *credentials);
    // Restores the empty session only when this one is installed (an owner going away).
    static void uninstall(OVSessionCredentials *credentials);
};
