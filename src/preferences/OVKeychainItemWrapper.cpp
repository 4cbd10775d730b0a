#include "preferences/OVKeychainItemWrapper.h"

#include "platform/foundation/OVPropertyList.h"
#include "platform/keychain/OVSecretStore.h"
#include "platform/logging/OVLog.h"

#include <QStringDecoder>

OVKeychainItemWrapper::OVKeychainItemWrapper(const QString &identifier, const QString &accessGroup)
    : m_identifier(identifier)
    , m_accessGroup(accessGroup)
{
    m_genericPasswordQuery.insert(kSecClass, kSecClassGenericPassword);
    m_genericPasswordQuery.insert(kSecAttrGeneric, identifier);
    if (!accessGroup.isEmpty())
        m_genericPasswordQuery.insert(kSecAttrAccessGroup, accessGroup);
    m_genericPasswordQuery.insert(kSecMatchLimit, kSecMatchLimitOne);
    m_genericPasswordQuery.insert(kSecReturnAttributes, true);

    const std::optional<QVariantMap> found = searchKeychain(&m_storedInKeychain);
    if (!found) {
        resetKeychainItem();
        m_keychainItemData.insert(kSecAttrGeneric, identifier);
        if (!accessGroup.isEmpty())
            m_keychainItemData.insert(kSecAttrAccessGroup, accessGroup);
        return;
    }
    QVariantMap attributes = *found;
    attributes.remove(kSecValueData);
    // The record just read carries the secret: no second read of the store for it.
    m_keychainItemData = dictionaryWithSecretOfRecord(attributes, *found);
    m_hasItemData = true;
}

QString OVKeychainItemWrapper::itemAccount() const
{
    return m_accessGroup.isEmpty() ? m_identifier : m_accessGroup + QLatin1Char('/') + m_identifier;
}

std::optional<QVariantMap> OVKeychainItemWrapper::searchKeychain(bool *recordExists) const
{
    if (recordExists)
        *recordExists = false;
    OVSecretStore *secrets = OVSecretStore::sharedInstance();
    if (!secrets)
        return std::nullopt;
    OVError readError;
    const std::optional<QByteArray> record = secrets->secret(secretServiceName(), itemAccount(), &readError);
    if (!record) {
        // A read that failed says nothing of the item: it counts as stored, so a reset still
        // deletes it.
        if (recordExists && !readError.title().isEmpty())
            *recordExists = true;
        return std::nullopt;
    }
    if (recordExists)
        *recordExists = true;
    const std::optional<QVariant> decoded = OVPropertyList::read(*record);
    if (!decoded || decoded->typeId() != QMetaType::QVariantMap) {
        OVLog::warning(QStringLiteral("Keychain item %1 is damaged; it is treated as missing").arg(m_identifier));
        return std::nullopt;
    }
    return decoded->toMap();
}

void OVKeychainItemWrapper::setObject(const QVariant &value, const QString &key)
{
    if (!value.isValid())
        return;
    if (m_keychainItemData.value(key) == value)
        return;
    m_keychainItemData.insert(key, value);
    writeToKeychain();
}

void OVKeychainItemWrapper::setItemAttribute(const QVariant &value, const QString &key)
{
    if (!value.isValid())
        return;
    if (!m_storedInKeychain) {
        // Written with the item's first value; an item nobody has set stays out of the store.
        m_keychainItemData.insert(key, value);
        return;
    }
    setObject(value, key);
}

void OVKeychainItemWrapper::resetKeychainItem()
{
    if (m_hasItemData) {
        // An item the store does not hold has nothing to delete: no call to the store at all.
        OVSecretStore *secrets = m_storedInKeychain ? OVSecretStore::sharedInstance() : nullptr;
        if (secrets) {
            OVError error;
            if (secrets->removeSecret(secretServiceName(), itemAccount(), &error))
                m_storedInKeychain = false;
            else
                OVLog::error(QStringLiteral("Keychain item %1 could not be deleted: %2").arg(m_identifier, error.description()));
        }
    } else {
        m_keychainItemData = QVariantMap();
        m_hasItemData = true;
    }
    m_keychainItemData.insert(kSecAttrAccount, QString());
    m_keychainItemData.insert(kSecAttrLabel, QString());
    m_keychainItemData.insert(kSecAttrDescription, QString());
    m_keychainItemData.insert(kSecValueData, QString());
}

QVariantMap OVKeychainItemWrapper::dictionaryToSecItemFormat(const QVariantMap &attributes) const
{
    QVariantMap item = attributes;
    item.insert(kSecClass, kSecClassGenericPassword);
    item.insert(kSecValueData, attributes.value(kSecValueData).toString().toUtf8());
    return item;
}

QVariantMap OVKeychainItemWrapper::dictionaryWithSecretOfRecord(const QVariantMap &attributes, const QVariantMap &record) const
{
    QVariantMap dictionary = attributes;
    dictionary.insert(kSecClass, kSecClassGenericPassword);
    const QByteArray data = record.value(kSecValueData).toByteArray();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString secret = decoder.decode(data);
    if (decoder.hasError()) {
        // A secret that is not UTF-8 cannot be a password the user typed; it reads as none.
        OVLog::warning(QStringLiteral("Keychain item %1 holds a secret that is not UTF-8 text").arg(m_identifier));
        secret = QString();
    }
    dictionary.insert(kSecValueData, secret.isNull() ? QString(QLatin1String("")) : secret);
    return dictionary;
}

bool OVKeychainItemWrapper::writeToKeychain()
{
    OVSecretStore *secrets = OVSecretStore::sharedInstance();
    if (!secrets)
        return false;
    // Adding and updating come to the same here: the record is replaced as a whole.
    QVariantMap record = dictionaryToSecItemFormat(m_keychainItemData);
    record.remove(kSecReturnData);
    OVError error;
    const QByteArray data = OVPropertyList::write(record, OVPropertyList::Format::Binary, &error);
    if (data.isEmpty() || !secrets->setSecret(secretServiceName(), itemAccount(), data, &error)) {
        OVLog::error(QStringLiteral("Keychain item %1 could not be written: %2").arg(m_identifier, error.description()));
        return false;
    }
    m_storedInKeychain = true;
    return true;
}
