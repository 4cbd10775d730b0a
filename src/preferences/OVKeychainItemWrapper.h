#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

// One generic-password item of the secret store kept in step with an in-memory dictionary of its
// attributes. The item is found by its generic attribute (the identifier) and, when given, its
// access group. The whole item (attributes and secret) is kept as one encrypted record of the
// secret store; the secret is text here and UTF-8 bytes in the store.
class OVKeychainItemWrapper
{
public:
    // Attribute keys as callers use them.
    static inline const QString kSecClass = QStringLiteral("class");
    static inline const QString kSecClassGenericPassword = QStringLiteral("genericPassword");
    static inline const QString kSecAttrGeneric = QStringLiteral("generic");
    static inline const QString kSecAttrAccessGroup = QStringLiteral("accessGroup");
    static inline const QString kSecAttrAccount = QStringLiteral("account");
    static inline const QString kSecAttrService = QStringLiteral("service");
    static inline const QString kSecAttrLabel = QStringLiteral("label");
    static inline const QString kSecAttrDescription = QStringLiteral("description");
    static inline const QString kSecAttrAccessible = QStringLiteral("accessible");
    static inline const QString kSecAttrAccessibleAfterFirstUnlock = QStringLiteral("afterFirstUnlock");
    static inline const QString kSecValueData = QStringLiteral("valueData");
    static inline const QString kSecReturnData = QStringLiteral("returnData");
    static inline const QString kSecReturnAttributes = QStringLiteral("returnAttributes");
    static inline const QString kSecMatchLimit = QStringLiteral("matchLimit");
    static inline const QString kSecMatchLimitOne = QStringLiteral("one");

    // The items of the first-generation credentials.
    static QString loginDataIdentifier() { return QStringLiteral("OrvantaAppLoginData"); }
    static QString serviceLoginDataIdentifier() { return QStringLiteral("OrvantaAppServiceLoginData"); }
    // The secret-store service under which the items are kept.
    static QString secretServiceName() { return QStringLiteral("com.orvanta.app.keychain"); }

    // Loads the item; when there is none, starts with empty account, label, description and secret
    // and writes nothing until a value is set.
    OVKeychainItemWrapper(const QString &identifier, const QString &accessGroup = QString());

    QVariant objectForKey(const QString &key) const { return m_keychainItemData.value(key); }
    // Ignores an invalid value; an equal value writes nothing.
    void setObject(const QVariant &value, const QString &key);
    // An attribute every record of the item carries (its accessibility, its service). An item the
    // store does not hold yet keeps it in memory and writes it with its first value, so that
    // setting it at every start writes nothing; a stored item is updated like setObject does.
    void setItemAttribute(const QVariant &value, const QString &key);
    // Whether the secret store holds the item (as far as this wrapper has seen).
    bool isStoredInKeychain() const { return m_storedInKeychain; }
    // Deletes the item and starts again with empty texts; the next write adds it again.
    void resetKeychainItem();

    QVariantMap genericPasswordQuery() const { return m_genericPasswordQuery; }
    QVariantMap dictionaryToSecItemFormat(const QVariantMap &attributes) const;
    // Adds or updates the item; false when the secret store refused it (the attributes in memory
    // keep the new values either way).
    bool writeToKeychain();

private:
    QString itemAccount() const;
    // The stored record of the item (its keychain form), or nothing when there is none.
    // recordExists tells whether the store holds a record at all, readable or not.
    std::optional<QVariantMap> searchKeychain(bool *recordExists = nullptr) const;
    // The attributes with the secret of a stored record as text.
    QVariantMap dictionaryWithSecretOfRecord(const QVariantMap &attributes, const QVariantMap &record) const;

    QString m_identifier;
    QString m_accessGroup;
    QVariantMap m_genericPasswordQuery;
    QVariantMap m_keychainItemData;
    bool m_hasItemData = false;
    bool m_storedInKeychain = false;
};
