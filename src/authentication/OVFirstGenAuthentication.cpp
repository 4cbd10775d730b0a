#include "authentication/OVFirstGenAuthentication.h"

#include "platform/logging/OVLog.h"
#include "preferences/OVKeychainItemWrapper.h"
#include "preferences/OVPreferences.h"

#include <QMutex>

namespace {

QMutex firstGenSharedMutex;
OVFirstGenAuthentication *firstGenSharedStore = nullptr;

const QString firstGenUserKey = QStringLiteral("key_user");
const QString firstGenPasswordKey = QStringLiteral("key_password");
const QString firstGenTenantKey = QStringLiteral("key_tenant");

}

OVFirstGenAuthentication::OVFirstGenAuthentication()
    : m_keychainLoginItem(std::make_unique<OVKeychainItemWrapper>(OVKeychainItemWrapper::loginDataIdentifier()))
    , m_keychainServiceLoginItem(
          std::make_unique<OVKeychainItemWrapper>(OVKeychainItemWrapper::serviceLoginDataIdentifier()))
{
    // Every start sets these; an item not stored yet only takes them in memory (no write at a start
    // that changes nothing), and they are written with its first account or password.
    for (OVKeychainItemWrapper *item : {m_keychainLoginItem.get(), m_keychainServiceLoginItem.get()}) {
        item->setItemAttribute(OVKeychainItemWrapper::kSecAttrAccessibleAfterFirstUnlock,
                               OVKeychainItemWrapper::kSecAttrAccessible);
        item->setItemAttribute(item->objectForKey(OVKeychainItemWrapper::kSecAttrGeneric),
                               OVKeychainItemWrapper::kSecAttrService);
    }
}

OVFirstGenAuthentication::~OVFirstGenAuthentication() = default;

OVFirstGenAuthentication *OVFirstGenAuthentication::sharedAuthenticationController()
{
    QMutexLocker locker(&firstGenSharedMutex);
    if (!firstGenSharedStore)
        firstGenSharedStore = new OVFirstGenAuthentication();
    return firstGenSharedStore;
}

void OVFirstGenAuthentication::resetSharedAuthenticationController()
{
    QMutexLocker locker(&firstGenSharedMutex);
    delete firstGenSharedStore;
    firstGenSharedStore = nullptr;
}

void OVFirstGenAuthentication::migrateSetting(const QString &key, const QString &attribute) const
{
    const QString configured = OVPreferences::sharedInstance()->stringForKey(key);
    if (configured.isEmpty())
        return;
    auto *self = const_cast<OVFirstGenAuthentication *>(this);
    self->setLoginValue(configured, attribute, key);
}

void OVFirstGenAuthentication::setLoginValue(const QString &value, const QString &attribute, const QString &settingKey)
{
    QMutexLocker locker(&m_mutex);
    if (!value.isNull())
        m_keychainLoginItem->setObject(value, attribute);
    OVPreferences::sharedInstance()->setString(QString(QLatin1String("")), settingKey);
}

QString OVFirstGenAuthentication::user() const
{
    QMutexLocker locker(&m_mutex);
    migrateSetting(firstGenUserKey, OVKeychainItemWrapper::kSecAttrAccount);
    return m_keychainLoginItem->objectForKey(OVKeychainItemWrapper::kSecAttrAccount).toString();
}

void OVFirstGenAuthentication::setUser(const QString &user)
{
    setLoginValue(user, OVKeychainItemWrapper::kSecAttrAccount, firstGenUserKey);
}

QString OVFirstGenAuthentication::password() const
{
    QMutexLocker locker(&m_mutex);
    migrateSetting(firstGenPasswordKey, OVKeychainItemWrapper::kSecValueData);
    return m_keychainLoginItem->objectForKey(OVKeychainItemWrapper::kSecValueData).toString();
}

void OVFirstGenAuthentication::setPassword(const QString &password)
{
    setLoginValue(password, OVKeychainItemWrapper::kSecValueData, firstGenPasswordKey);
}

QString OVFirstGenAuthentication::tenant() const
{
    const QString tenant = OVPreferences::sharedInstance()->stringForKey(firstGenTenantKey);
    if (!tenant.isEmpty())
        return tenant;
    const QString fallback = QStringLiteral("default");
    OVPreferences::sharedInstance()->setString(fallback, firstGenTenantKey);
    return fallback;
}

void OVFirstGenAuthentication::setTenant(const QString &tenant)
{
    OVPreferences::sharedInstance()->setString(tenant, firstGenTenantKey);
}

QString OVFirstGenAuthentication::serviceUser() const
{
    QMutexLocker locker(&m_mutex);
    return m_keychainServiceLoginItem->objectForKey(OVKeychainItemWrapper::kSecAttrAccount).toString();
}

void OVFirstGenAuthentication::setServiceUser(const QString &serviceUser)
{
    QMutexLocker locker(&m_mutex);
    if (!serviceUser.isNull())
        m_keychainServiceLoginItem->setObject(serviceUser, OVKeychainItemWrapper::kSecAttrAccount);
}

QString OVFirstGenAuthentication::servicePassword() const
{
    QMutexLocker locker(&m_mutex);
    return m_keychainServiceLoginItem->objectForKey(OVKeychainItemWrapper::kSecValueData).toString();
}

void OVFirstGenAuthentication::setServicePassword(const QString &servicePassword)
{
    QMutexLocker locker(&m_mutex);
    if (!servicePassword.isNull())
        m_keychainServiceLoginItem->setObject(servicePassword, OVKeychainItemWrapper::kSecValueData);
}

void OVFirstGenAuthentication::configureCredentialsItems()
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    const QString user = preferences->serviceUser();
    const QString password = preferences->servicePassword();
    QMutexLocker locker(&m_mutex);
    if (!user.isEmpty() && !password.isEmpty()) {
        setServiceUser(user);
        setServicePassword(password);
    } else {
        m_keychainServiceLoginItem->resetKeychainItem();
    }
}

void OVFirstGenAuthentication::logout()
{
    QMutexLocker locker(&m_mutex);
    m_keychainLoginItem->resetKeychainItem();
}

QString OVFirstGenAuthentication::description() const
{
    // The password is read (so a configured one is moved out of the settings) but never shown.
    const QString password = this->password();
    return QStringLiteral("user:%1 password:%2").arg(user(), password.isEmpty() ? QString() : OVLog::redacted());
}
