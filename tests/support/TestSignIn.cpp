/*
 * Writes a ready-made session straight into the shared preferences and authentication controller,
 * with no sign-in exchange. Both functions change process-wide state and undo none of it, so the
 * values stay for whatever runs next.
 */
#include "support/TestSignIn.h"

#include "authentication/OVAuthenticationController.h"
#include "platform/network/OVNetworkPathMonitor.h"
#include "preferences/OVPreferences.h"

namespace TestSignIn {

void signInSecondGeneration(const QString &serverURL)
{
    // Following the system is switched off first, so that the machine's own network state does not
    // replace the path set next.
    OVNetworkPathMonitor::shared()->setFollowsSystem(false);
    OVNetworkPathMonitor::shared()->updatePath({true, false});
    OVPreferences *preferences = OVPreferences::sharedInstance();
    preferences->setIsOAuthEnabled(true);
    preferences->setIsOrvanta20(true);
    preferences->setTenant(QStringLiteral("acme"));
    preferences->setBool(true, QStringLiteral("tenantEnabled"));
    OVAuthenticationController::sharedAuthenticationController()->setUser(QStringLiteral("jdoe"));
    preferences->setAccessToken(QStringLiteral("token-1"));
    preferences->setSignedInUser(QStringLiteral("jdoe"));
    preferences->setLastValidServerUrl(serverURL);
}

void signInFirstGeneration(const QString &serverURL)
{
    OVNetworkPathMonitor::shared()->setFollowsSystem(false);
    OVNetworkPathMonitor::shared()->updatePath({true, false});
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // Both flags are written although they are false, because an earlier signInSecondGeneration in
    // the same process leaves them true.
    preferences->setIsOrvanta20(false);
    preferences->setIsOAuthEnabled(false);
    preferences->setLastValidServerUrl(serverURL);
    OVAuthenticationController *authentication = OVAuthenticationController::sharedAuthenticationController();
    authentication->setTenant(QStringLiteral("acme"));
    authentication->setUser(QStringLiteral("jodoe"));
    authentication->setPassword(QStringLiteral("secret"));
}

}
