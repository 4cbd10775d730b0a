#include "authentication/OVFirstGenAuthentication.h"

#include "preferences/OVPreferences.h"

QString OVFirstGenAuthentication::user() const
{
    const QString preferred = OVPreferences::sharedInstance()->user();
    if (!preferred.isEmpty())
        return preferred;
    QMutexLocker locker(&m_mutex);
    return m_user;
}

void OVFirstGenAuthentication::setUser(const QString &user)
{
    QMutexLocker locker(&m_mutex);
    m_user = user;
}

QString OVFirstGenAuthentication::password() const
{
    QMutexLocker locker(&m_mutex);
    return m_password;
}

void OVFirstGenAuthentication::setPassword(const QString &password)
{
    QMutexLocker locker(&m_mutex);
    m_password = password;
}
