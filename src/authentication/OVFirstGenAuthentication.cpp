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

OVFirstGenAuthentication::OVFirstGenAuthentication() = default;

OVFirstGenAuthentication::~OVFirstGenAuthentication() = default;

OVKeychainItemWrapper *OVFirstGenAuthentication::keychainItem(std::unique_ptr<OVKeychainItemWrapper> &item,
                                                              const QString &identifier) const
{
    // Read from the secret store when first needed, not when the store is made: which secret
    // store there is may still be asked of the session bus then, and the first screen does not
    // wait for the answer. Every read sets these; an item not stored yet only takes them in
    // memory (no write at a start that changes nothing), and they are written with its first
    // account or password.
    if (!item) {
        item = std::make_unique<OVKeychainItemWrapper>(identifier);
        item->setItemAttribute(OVKeychainItemWrapper::kSecAttrAccessibleAfterFirstUnlock,
                               OVKeychainItemWrapper::kSecAttrAccessible);
        item->setItemAttribute(item->objectForKey(OVKeychainItemWrapper::kSecAttrGeneric),
                               OVKeychainItemWrapper::kSecAttrService);
    }
    return item.get();
}

OVKeychainItemWrapper *OVFirstGenAuthentication::loginItem() const
{
    return keychainItem(m_keychainLoginItem, OVKeychainItemWrapper::loginDataIdentifier());
}

OVKeychainItemWrapper *OVFirstGenAuthentication::serviceLoginItem() const
{
    return keychainItem(m_keychainServiceLoginItem, OVKeychainItemWrapper::serviceLoginDataIdentifier());
}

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
        loginItem()->setObject(value, attribute);
    OVPreferences::sharedInstance()->setString(QString(QLatin1String("")), settingKey);
}

QString OVFirstGenAuthentication::user() const
{
    QMutexLocker locker(&m_mutex);
    migrateSetting(firstGenUserKey, OVKeychainItemWrapper::kSecAttrAccount);
    return loginItem()->objectForKey(OVKeychainItemWrapper::kSecAttrAccount).toString();
}

void OVFirstGenAuthentication::setUser(const QString &user)
{
    setLoginValue(user, OVKeychainItemWrapper::kSecAttrAccount, firstGenUserKey);
}

QString OVFirstGenAuthentication::password() const
{
    QMutexLocker locker(&m_mutex);
    migrateSetting(firstGenPasswordKey, OVKeychainItemWrapper::kSecValueData);
    return loginItem()->objectForKey(OVKeychainItemWrapper::kSecValueData).toString();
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
    return serviceLoginItem()->objectForKey(OVKeychainItemWrapper::kSecAttrAccount).toString();
}

void OVFirstGenAuthentication::setServiceUser(const QString &serviceUser)
{
    QMutexLocker locker(&m_mutex);
    if (!serviceUser.isNull())
        serviceLoginItem()->setObject(serviceUser, OVKeychainItemWrapper::kSecAttrAccount);
}

QString OVFirstGenAuthentication::servicePassword() const
{
    QMutexLocker locker(&m_mutex);
    return serviceLoginItem()->objectForKey(OVKeychainItemWrapper::kSecValueData).toString();
}

void OVFirstGenAuthentication::setServicePassword(const QString &servicePassword)
{
    QMutexLocker locker(&m_mutex);
    if (!servicePassword.isNull())
        serviceLoginItem()->setObject(servicePassword, OVKeychainItemWrapper::kSecValueData);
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
        serviceLoginItem()->resetKeychainItem();
    }
}

void OVFirstGenAuthentication::logout()
{
    QMutexLocker locker(&m_mutex);
    loginItem()->resetKeychainItem();
}

QString OVFirstGenAuthentication::description() const
{
    // The password is read (so a configured one is moved out of the settings) but never shown.
    const QString password = this->password();
    return QStringLiteral("user:%1 password:%2").arg(user(), password.isEmpty() ? QString() : OVLog::redacted());
}
