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

    const std::optional<QVariantMap> found = searchKeychain();
    if (!found) {
        resetKeychainItem();
        m_keychainItemData.insert(kSecAttrGeneric, identifier);
        if (!accessGroup.isEmpty())
            m_keychainItemData.insert(kSecAttrAccessGroup, accessGroup);
        return;
    }
    QVariantMap attributes = *found;
    attributes.remove(kSecValueData);
    m_keychainItemData = secItemFormatToDictionary(attributes);
    m_hasItemData = true;
}

QString OVKeychainItemWrapper::itemAccount() const
{
    return m_accessGroup.isEmpty() ? m_identifier : m_accessGroup + QLatin1Char('/') + m_identifier;
}

std::optional<QVariantMap> OVKeychainItemWrapper::searchKeychain() const
{
    OVSecretStore *secrets = OVSecretStore::sharedInstance();
    if (!secrets)
        return std::nullopt;
    const std::optional<QByteArray> record = secrets->secret(secretServiceName(), itemAccount());
    if (!record)
        return std::nullopt;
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

void OVKeychainItemWrapper::resetKeychainItem()
{
    if (m_hasItemData) {
        if (OVSecretStore *secrets = OVSecretStore::sharedInstance()) {
            OVError error;
            if (!secrets->removeSecret(secretServiceName(), itemAccount(), &error))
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

QVariantMap OVKeychainItemWrapper::secItemFormatToDictionary(const QVariantMap &attributes) const
{
    QVariantMap dictionary = attributes;
    dictionary.insert(kSecReturnData, true);
    dictionary.insert(kSecClass, kSecClassGenericPassword);
    const std::optional<QVariantMap> found = searchKeychain();
    if (!found)
        return dictionary;
    dictionary.remove(kSecReturnData);
    const QByteArray data = found->value(kSecValueData).toByteArray();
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
    return true;
}
