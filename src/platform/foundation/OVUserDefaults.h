#pragma once

#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QVariant>
#include <QVariantMap>
#include <optional>

// The user-defaults store: typed values by key, kept in a property-list file in the app home
// (Library/Preferences/<name>.plist). Values are those a property list holds: text, bool,
// integer, double, date, data, list and dictionary. Setting a key emits valueChanged(key).
// The managed configuration (what device management delivers) is a separate, read-only
// dictionary read from an administrator's file.
class OVUserDefaults : public QObject
{
    Q_OBJECT
public:
    // The app's standard store under the current app home. resetStandardUserDefaults() drops the
    // shared instance so that tests with a new home start afresh.
    static OVUserDefaults *standardUserDefaults();
    // The file the standard settings are kept in.
    static QString standardStorePath();
    static void resetStandardUserDefaults();
    // A named suite (the app-group store), shared per name, kept beside the standard file as
    // <name>.plist. Null when the name cannot be a file name.
    static OVUserDefaults *suiteNamed(const QString &name);

    explicit OVUserDefaults(const QString &filePath, QObject *parent = nullptr);
    QString filePath() const { return m_filePath; }

    // The stored value, else the registered default, else an invalid QVariant.
    QVariant objectForKey(const QString &key) const;
    QString stringForKey(const QString &key) const;
    bool boolForKey(const QString &key) const;
    qint64 integerForKey(const QString &key) const;
    double doubleForKey(const QString &key) const;
    QDateTime dateForKey(const QString &key) const;
    QByteArray dataForKey(const QString &key) const;
    QVariantList arrayForKey(const QString &key) const;
    QVariantMap dictionaryForKey(const QString &key) const;
    // Whether the store itself holds the key (registered defaults do not count).
    bool containsKey(const QString &key) const;
    QStringList allKeys() const;
    // The registered defaults overlaid with the stored values.
    QVariantMap dictionaryRepresentation() const;

    // Fallback values for keys the store does not hold; kept in memory only, never written.
    // Later registrations of a key replace earlier ones.
    void registerDefaults(const QVariantMap &defaults);
    QVariantMap registeredDefaults() const;

    // An invalid QVariant removes the key. Every change is written to disk before the call
    // returns; a value that a property list cannot hold is refused with a log line.
    // A damaged settings file is moved aside as <file>.corrupt and the store starts empty.
    void setObject(const QVariant &value, const QString &key);
    void setString(const QString &value, const QString &key) { setObject(value, key); }
    void setBool(bool value, const QString &key) { setObject(value, key); }
    void setInteger(qint64 value, const QString &key) { setObject(value, key); }
    void setDouble(double value, const QString &key) { setObject(value, key); }
    void removeObjectForKey(const QString &key);

    // Writes the store to disk now (atomically), or, inside a batch, when the batch closes; false
    // when the file cannot be written.
    bool synchronize();

    // While a batch is open, changes stay in memory and the file is written once, when the last
    // batch closes (start-up sets some fifty keys: one synced write instead of fifty). Nests; any
    // thread.
    class WriteBatch
    {
    public:
        explicit WriteBatch(OVUserDefaults *defaults);
        ~WriteBatch();
        WriteBatch(const WriteBatch &) = delete;
        WriteBatch &operator=(const WriteBatch &) = delete;

    private:
        OVUserDefaults *m_defaults;
    };
    // Re-reads the file, dropping unsaved changes.
    void reload();

    // The managed app configuration: nothing when no file exists, an empty dictionary when the
    // file holds one. Read from /etc/orvanta/managed-configuration.plist unless
    // ORVANTA_MANAGED_CONFIGURATION or setManagedConfigurationPath() names another file.
    static std::optional<QVariantMap> managedConfiguration();
    static void setManagedConfigurationPath(const QString &path);
    static QString managedConfigurationPath();

Q_SIGNALS:
    void valueChanged(const QString &key);
    // The same event with the values before and after (registered defaults included), for
    // observers that compare them.
    void valueDidChange(const QString &key, const QVariant &oldValue, const QVariant &newValue);

private:
    void load();
    // Both expect m_mutex to be held.
    QVariantMap readStore() const;
    bool writeStore();

    QString m_filePath;
    mutable QMutex m_mutex;
    QVariantMap m_values;
    QVariantMap m_registered;
    int m_openBatches = 0;
    bool m_unwritten = false;
};
