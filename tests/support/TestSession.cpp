/*
 * Hands the transfer layer a provider that looks the shared authentication controller up at every
 * call, or clears that provider.
 */
#include "support/TestSession.h"

#include "authentication/OVAuthenticationController.h"
#include "network/OVSessionCredentials.h"

namespace TestSession {

void provideTheAppsSession()
{
    OVSessionCredentials::setSessionProvider([] { return OVAuthenticationController::sharedAuthenticationController(); });
}

void takeTheAppsSessionAway()
{
    OVSessionCredentials::setSessionProvider({});
}

}
