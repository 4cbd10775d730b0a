/*
 * Keeps the reader's settings either as plain keys or, with an identifier, as one dictionary. In
 * the second case the constructor loads a copy, reads use that copy, and each write changes it and
 * stores it whole. An instance does not see what another writes later, and its next write replaces
 * the entire dictionary.
 */
#include "epub/reader/BookReaderUserDefaults.h"

#include "platform/foundation/OVUserDefaults.h"

BookReaderUserDefaults::BookReaderUserDefaults(const std::optional<QString> &identifier)
{
    if (!identifier)
        return;
    m_identifier = storageKeyPrefix() + *identifier;
    const QVariant stored = OVUserDefaults::standardUserDefaults()->objectForKey(*m_identifier);
    // A missing entry or one of another type counts as an empty dictionary.
    if (stored.typeId() == QMetaType::QVariantMap)
        m_userDefaults = stored.toMap();
}

QVariant BookReaderUserDefaults::value(const QString &key) const
{
    // A key missing from the dictionary gives an invalid value; the plain key of the same name is
    // not consulted.
    if (m_identifier)
        return m_userDefaults.value(key);
    return OVUserDefaults::standardUserDefaults()->objectForKey(key);
}

bool BookReaderUserDefaults::boolValue(const QString &key) const
{
    const QVariant stored = value(key);
    return stored.typeId() == QMetaType::Bool && stored.toBool();
}

qint64 BookReaderUserDefaults::integerValue(const QString &key) const
{
    const QVariant stored = value(key);
    switch (stored.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return stored.toLongLong();
    default:
        return 0;
    }
}

// Needs an identifier; both callers check for one first.
void BookReaderUserDefaults::writeDictionary()
{
    OVUserDefaults::standardUserDefaults()->setObject(m_userDefaults, *m_identifier);
}

void BookReaderUserDefaults::set(const QVariant &value, const QString &key)
{
    OVUserDefaults *store = OVUserDefaults::standardUserDefaults();
    if (m_identifier) {
        if (value.isValid())
            m_userDefaults.insert(key, value);
        else
            m_userDefaults.remove(key);
        writeDictionary();
    } else {
        store->setObject(value, key);
    }
    store->synchronize();
}

void BookReaderUserDefaults::registerDefaults(const QVariantMap &defaults)
{
    OVUserDefaults *store = OVUserDefaults::standardUserDefaults();
    if (!m_identifier) {
        store->registerDefaults(defaults);
        return;
    }
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        // Settings already present win over the defaults.
        if (!m_userDefaults.contains(it.key()))
            m_userDefaults.insert(it.key(), it.value());
    }
    writeDictionary();
    store->synchronize();
}
