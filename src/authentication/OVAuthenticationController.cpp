#include "authentication/OVAuthenticationController.h"

#include "preferences/OVPreferences.h"

namespace {
QMutex sharedMutex;
OVAuthenticationController *sharedController = nullptr;
}

OVAuthenticationController *OVAuthenticationController::sharedAuthenticationController()
{
    QMutexLocker locker(&sharedMutex);
    if (!sharedController)
        sharedController = new OVAuthenticationController();
    return sharedController;
}

void OVAuthenticationController::resetSharedAuthenticationController()
{
    QMutexLocker locker(&sharedMutex);
    delete sharedController;
    sharedController = nullptr;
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
