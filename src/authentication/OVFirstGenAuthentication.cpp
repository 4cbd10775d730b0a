#include "authentication/OVFirstGenAuthentication.h"

#include "preferences/OVPreferences.h"

QString OVFirstGenAuthentication::user() const
{
    const QString preferred = OVPreferences::sharedInstance()->user();
    return preferred.isEmpty() ? m_user.value() : preferred;
}

void OVFirstGenAuthentication::setUser(const QString &user) { m_user.setValue(user); }

QString OVFirstGenAuthentication::password() const { return m_password.value(); }

void OVFirstGenAuthentication::setPassword(const QString &password) { m_password.setValue(password); }
