#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

// The reader's settings store. Without an identifier every setting is a plain key of the app's
// standard user-defaults store and registered defaults hold for the running app only; with one,
// the settings of that identifier are one dictionary stored under
// "bookreader.userdefaults.identifier.<identifier>", into which registered defaults are written.
// Make a fresh one for each access; any thread (the standard store locks).
class BookReaderUserDefaults
{
public:
    explicit BookReaderUserDefaults(const std::optional<QString> &identifier);

    // The settings keys: the reader's one prefix, a dot and the suffix ("kNightMode").
    static QString keyPrefix() { return QStringLiteral("orvanta.bookreader"); }
    static QString key(const QString &suffix) { return keyPrefix() + QLatin1Char('.') + suffix; }
    static QString storageKeyPrefix() { return QStringLiteral("bookreader.userdefaults.identifier."); }

    const std::optional<QString> &identifier() const { return m_identifier; }
    QVariantMap userDefaults() const { return m_userDefaults; }

    QVariant value(const QString &key) const;
    // A value of the wanted type, else false or 0 (a text or a double is no flag or integer).
    bool boolValue(const QString &key) const;
    qint64 integerValue(const QString &key) const;
    // An invalid value removes the key.
    void set(const QVariant &value, const QString &key);
    void registerDefaults(const QVariantMap &defaults);

private:
    void writeDictionary();

    std::optional<QString> m_identifier;
    QVariantMap m_userDefaults;
};
