#include "authentication/OVAuthenticationController.h"

#include "platform/foundation/OVSharedInstance.h"
#include "preferences/OVPreferences.h"

OVAuthenticationController *OVAuthenticationController::sharedAuthenticationController()
{
    return OVSharedInstance<OVAuthenticationController>::get([] { return new OVAuthenticationController; });
}

void OVAuthenticationController::resetSharedAuthenticationController()
{
    OVSharedInstance<OVAuthenticationController>::reset();
}

OVAuthenticationController::OVAuthenticationController()
    : m_firstGenAuthentication(std::make_unique<OVFirstGenAuthentication>())
{
}

QString OVAuthenticationController::user() const
{
    const QString user = OVPreferences::sharedInstance()->user();
    return user.isEmpty() ? QString() : user;
}

QString OVAuthenticationController::password() const
{
    return OVPreferences::sharedInstance()->password();
}

QString OVAuthenticationController::tenant() const
{
    const QString tenant = OVPreferences::sharedInstance()->tenant();
    return tenant.isEmpty() ? QString() : tenant;
}

QString OVAuthenticationController::currentTenant() const
{
    const QString tenant = OVPreferences::sharedInstance()->tenant();
    return tenant.isEmpty() ? QStringLiteral("default") : tenant;
}

QString OVAuthenticationController::hashedCredentials() const { return m_hashedCredentials.value(); }

void OVAuthenticationController::setHashedCredentials(const QString &credentials)
{
    m_hashedCredentials.setValue(credentials);
}

QString OVAuthenticationController::token() const
{
    const QString token = OVPreferences::sharedInstance()->accessToken();
    return token.isEmpty() ? QString() : token;
}
