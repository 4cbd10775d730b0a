#pragma once

#include <QRecursiveMutex>
#include <QString>
#include <memory>

class OVKeychainItemWrapper;

// The one place where the typed-in credentials are kept, for both server generations: the crew
// member's user name and password in the secret store's login item "OrvantaAppLoginData", the
// service account (configured for web pages that ask for a service login) in the item
// "OrvantaAppServiceLoginData", and the tenant in the settings ("key_tenant").
//
// A user name or password that configuration wrote into the settings ("key_user",
// "key_password") is moved into the login item at its next read and emptied in the settings.
// An absent item reads as empty texts. Every call may come from any thread; the store serialises
// its own keychain access.
class OVFirstGenAuthentication
{
public:
    // Each item is read from the secret store at its first use (a fresh install starts with
    // empty account and secret, written with the first value set).
    OVFirstGenAuthentication();
    ~OVFirstGenAuthentication();
    OVFirstGenAuthentication(const OVFirstGenAuthentication &) = delete;
    OVFirstGenAuthentication &operator=(const OVFirstGenAuthentication &) = delete;

    // A process-wide store; the authentication controller keeps an instance of its own, and both
    // work on the same items.
    static OVFirstGenAuthentication *sharedAuthenticationController();
    // Drops the shared store (tests with a fresh app home).
    static void resetSharedAuthenticationController();

    QString user() const;
    void setUser(const QString &user);
    QString password() const;
    void setPassword(const QString &password);
    // "key_tenant"; when it is absent or empty, "default" is stored and returned.
    QString tenant() const;
    void setTenant(const QString &tenant);
    QString serviceUser() const;
    void setServiceUser(const QString &serviceUser);
    QString servicePassword() const;
    void setServicePassword(const QString &servicePassword);

    // Copies the configured service account into its item, or deletes the item when the
    // configuration has none.
    void configureCredentialsItems();
    // Deletes the login item; the tenant and the service account stay.
    void logout();

    // "user:<name> password:<redacted>": the password never reaches a log through this text.
    QString description() const;

private:
    // Moves a non-empty settings value into the login item and empties the setting.
    void migrateSetting(const QString &key, const QString &attribute) const;
    void setLoginValue(const QString &value, const QString &attribute, const QString &settingKey);

    // The items, read at their first use; called with the mutex held.
    OVKeychainItemWrapper *keychainItem(std::unique_ptr<OVKeychainItemWrapper> &item, const QString &identifier) const;
    OVKeychainItemWrapper *loginItem() const;
    OVKeychainItemWrapper *serviceLoginItem() const;

    mutable QRecursiveMutex m_mutex;
    mutable std::unique_ptr<OVKeychainItemWrapper> m_keychainLoginItem;
    mutable std::unique_ptr<OVKeychainItemWrapper> m_keychainServiceLoginItem;
};
