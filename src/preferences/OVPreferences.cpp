#include "preferences/OVPreferences.h"
#include "preferences/OVConfigurationLog.h"
#include "preferences/OVSecretsGeneration.h"

#include "platform/foundation/OVSharedInstance.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/keychain/OVSecretStore.h"
#include "platform/logging/OVLog.h"

#include <QMutexLocker>
#include <QRegularExpression>
#include <atomic>
#include <limits>

// The store, its creation and its secrets. The catalogue of keys is defined in one file per area
// (OVPreferencesServer.cpp, OVPreferencesSync.cpp, ...) and the configuration sources in
// OVPreferencesConfiguration.cpp; the import table is OVConfigurationImportTable, the redaction
// of configuration for the log OVConfigurationLog.

namespace {

// Internal keys whose values are secrets.
const QSet<QString> &secretKeys()
{
    static const QSet<QString> keys = {QStringLiteral("key_password"), QStringLiteral("accessToken"),
                                       QStringLiteral("refreshToken"), QStringLiteral("idToken"),
                                       QStringLiteral("peerStoreSharedKey")};
    return keys;
}

bool isText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

std::atomic<quint64> ovPreferencesSecretsGeneration{0};

} // namespace

OVPreferences *OVPreferences::sharedInstance()
{
    return OVSharedInstance<OVPreferences>::get([] {
        auto *preferences = new OVPreferences;
        // The first caller may be a worker thread; the object belongs with the application
        // before its creation steps connect it to the user defaults.
        OVSharedInstances::adoptMainThread(preferences);
        preferences->create();
        return preferences;
    });
}

void OVPreferences::resetSharedInstance()
{
    OVSharedInstance<OVPreferences>::reset();
}

OVPreferences::OVPreferences()
{
    // The secrets may come from another store now.
    ++ovPreferencesSecretsGeneration;
}

quint64 ovSecretsGeneration()
{
    return ovPreferencesSecretsGeneration.load();
}

void OVPreferences::create()
{
    // The defaults of the settings bundle, the global file and the managed configuration land in
    // the settings file in one write.
    const OVUserDefaults::WriteBatch setUp(defaults());
    // A store written by an older version may still hold secrets in the clear.
    moveSecretsOutOfStore();
    setupDefaultValuesInRootPlist();
    importGlobalDefaults();
    readAssetsZip();
    readMDMValues();
    moveSecretsOutOfStore();
    m_debugPreferencesEnabled.setValue(false);
    // The settings screen writes the store directly; a secret typed there must not stay in it.
    m_defaultsConnection = connect(defaults(), &OVUserDefaults::valueChanged, this, [this](const QString &key) {
        if (isSecretKey(key))
            moveSecretOutOfStore(key);
    }, Qt::DirectConnection);
}

OVUserDefaults *OVPreferences::defaults() const
{
    return OVUserDefaults::standardUserDefaults();
}

// ---- Generic accessors -------------------------------------------------------------------------

QVariant OVPreferences::objectForKey(const QString &key) const
{
    if (isSecretKey(key)) {
        const QString value = secret(key);
        return value.isNull() ? QVariant() : QVariant(value);
    }
    return defaults()->objectForKey(key);
}

QString OVPreferences::stringForKey(const QString &key) const
{
    if (isSecretKey(key))
        return secret(key);
    const QVariant value = defaults()->objectForKey(key);
    if (!value.isValid())
        return QString();
    return value.toString();
}

bool OVPreferences::boolForKey(const QString &key) const
{
    return defaults()->boolForKey(key);
}

qint64 OVPreferences::integerForKey(const QString &key) const
{
    return defaults()->integerForKey(key);
}

double OVPreferences::doubleForKey(const QString &key) const
{
    return defaults()->doubleForKey(key);
}

void OVPreferences::store(const QVariant &value, const QString &key)
{
    if (isSecretKey(key)) {
        setSecret(value.isValid() ? value.toString() : QString(), key);
        return;
    }
    OVUserDefaults *store = defaults();
    // Every start re-applies the global file and the managed configuration; values that did not
    // change cost no file write.
    if (value.isValid()) {
        if (store->containsKey(key)) {
            const QVariant current = store->objectForKey(key);
            if (current.typeId() == value.typeId() && current == value)
                return;
        }
        store->setObject(value, key);
    } else {
        if (!store->containsKey(key))
            return;
        store->removeObjectForKey(key);
    }
    // The change is in the settings file already (the store writes it, or its open batch does
    // when it closes): only an import that defers its write still owes one.
    if (m_deferSync > 0)
        m_pendingSync = true;
}

void OVPreferences::sync()
{
    if (m_deferSync > 0 || !m_pendingSync.exchange(false))
        return;
    if (!defaults()->synchronize())
        OVLog::error(QStringLiteral("The settings could not be written to %1").arg(defaults()->filePath()));
}

void OVPreferences::setObject(const QVariant &value, const QString &key)
{
    store(value, key);
}

void OVPreferences::setString(const QString &value, const QString &key)
{
    store(value.isNull() ? QVariant() : QVariant(value), key);
}

void OVPreferences::setBool(bool value, const QString &key) { store(value, key); }
void OVPreferences::setInteger(qint64 value, const QString &key) { store(value, key); }
void OVPreferences::setDouble(double value, const QString &key) { store(value, key); }
void OVPreferences::resetValueForKey(const QString &key) { store(QVariant(), key); }

QDateTime OVPreferences::dateValueForKey(const QString &key) const
{
    const QVariant value = defaults()->objectForKey(key);
    return value.typeId() == QMetaType::QDateTime ? value.toDateTime() : QDateTime();
}

QVariantList OVPreferences::listValueForKey(const QString &key) const
{
    const QVariant value = defaults()->objectForKey(key);
    return value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList ? value.toList()
                                                                                                 : QVariantList();
}

QVariantMap OVPreferences::dictionaryValueForKey(const QString &key) const
{
    const QVariant value = defaults()->objectForKey(key);
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

// ---- Secrets -----------------------------------------------------------------------------------

bool OVPreferences::isSecretKey(const QString &key)
{
    return secretKeys().contains(key);
}

QString OVPreferences::secretServiceName()
{
    return QStringLiteral("com.orvanta.app.preferences");
}

QVariantMap OVPreferences::redactedConfiguration(const QVariantMap &dictionary)
{
    return OVConfigurationLog::redactedConfiguration(dictionary);
}

void OVPreferences::logMDMValues() const
{
    OVConfigurationLog::logManagedConfiguration(mdmDictionary());
}

QString OVPreferences::secret(const QString &key) const
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_unsavedSecrets.contains(key))
            return m_unsavedSecrets.value(key).toString();
    }
    OVSecretStore *secrets = OVSecretStore::sharedInstance();
    if (!secrets)
        return QString();
    OVError error;
    const std::optional<QByteArray> value = secrets->secret(secretServiceName(), key, &error);
    if (!value) {
        if (!error.domain().isEmpty())
            OVLog::error(QStringLiteral("The secret store could not read %1: %2").arg(key, error.description()));
        return QString();
    }
    return QString::fromUtf8(*value);
}

void OVPreferences::setSecret(const QString &value, const QString &key)
{
    OVSecretStore *secrets = OVSecretStore::sharedInstance();
    OVError error;
    bool stored = false;
    if (secrets) {
        stored = value.isNull() ? secrets->removeSecret(secretServiceName(), key, &error)
                                : secrets->setSecret(secretServiceName(), key, value.toUtf8(), &error);
    }
    QMutexLocker lock(&m_mutex);
    // After the write: whoever sees the new count reads the new value.
    ++ovPreferencesSecretsGeneration;
    if (stored || value.isNull()) {
        m_unsavedSecrets.remove(key);
        if (!stored)
            OVLog::error(QStringLiteral("The secret store could not remove %1: %2").arg(key, error.description()));
        return;
    }
    // Keeping it for this run is better than losing the sign-in; it never goes to the settings file.
    OVLog::error(QStringLiteral("The secret store could not keep %1: %2").arg(key, error.description()));
    m_unsavedSecrets.insert(key, value);
}

void OVPreferences::moveSecretOutOfStore(const QString &key)
{
    if (!defaults()->containsKey(key))
        return;
    const QVariant value = defaults()->objectForKey(key);
    defaults()->removeObjectForKey(key);
    if (!defaults()->synchronize())
        OVLog::error(QStringLiteral("The settings could not be written to %1").arg(defaults()->filePath()));
    if (isText(value))
        setSecret(value.toString(), key);
    else
        OVLog::warning(QStringLiteral("Setting %1 is not text; removed from the settings file").arg(key));
}

void OVPreferences::moveSecretsOutOfStore()
{
    for (const QString &key : secretKeys())
        moveSecretOutOfStore(key);
}

// ---- Text readings -----------------------------------------------------------------------------

bool OVPreferences::boolFromText(const QString &text)
{
    int i = 0;
    const int n = int(text.size());
    while (i < n && text.at(i).isSpace())
        ++i;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    while (i < n && text.at(i) == QLatin1Char('0'))
        ++i;
    if (i >= n)
        return false;
    const QChar c = text.at(i);
    return c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T') || c == QLatin1Char('t')
        || (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
}

qint64 OVPreferences::integerFromText(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*([+-]?\\d+)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const qint64 value = match.captured(1).toLongLong(&ok);
    if (ok)
        return value;
    // Beyond the 64-bit range the reading saturates.
    return match.captured(1).startsWith(QLatin1Char('-')) ? std::numeric_limits<qint64>::min()
                                                           : std::numeric_limits<qint64>::max();
}

double OVPreferences::doubleFromText(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured(1).toDouble() : 0.0;
}
