/*
 * Holds settings as two in-memory maps, stored values and registered fallbacks, and mirrors the
 * stored one to a property-list file. Typed getters go through objectForKey() and then convert by
 * the value's runtime type, while setObject() compares, updates, writes or defers to a batch, and
 * emits its signals after unlocking. The instance mutex guards the maps and the batch counters; a
 * separate file-level mutex guards the named suites, the retired instances and the
 * managed-configuration override. Resets move instances to a retired list instead of deleting
 * them, so old pointers stay usable.
 */
#include "platform/foundation/OVUserDefaults.h"

#include "platform/foundation/OVSafePath.h"
#include "platform/foundation/OVPropertyList.h"
#include "platform/foundation/OVSharedInstance.h"
#include "platform/logging/OVLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStandardPaths>

namespace {

const QString standardFileName = QStringLiteral("com.orvanta.app.plist");
const QString defaultManagedConfigurationPath = QStringLiteral("/etc/orvanta/managed-configuration.plist");

QMutex registryMutex;
QHash<QString, OVUserDefaults *> suites;
// Instances dropped by a reset stay alive: callers may still hold and use the pointer.
QList<OVUserDefaults *> retired;
QString managedPathOverride;

QString preferencesFolderPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/orvanta/Library/Preferences");
}

// Passed as the destroy function of the standard instance, so OVSharedInstance::reset() calls this
// instead of deleting.
void retireDefaults(OVUserDefaults *defaults)
{
    QMutexLocker lock(&registryMutex);
    retired.append(defaults);
}

void retireSuites()
{
    QMutexLocker lock(&registryMutex);
    for (OVUserDefaults *suite : std::as_const(suites))
        retired.append(suite);
    suites.clear();
}

// The suites and a test's managed-configuration path are dropped with the shared instances.
void registerUserDefaultsReset()
{
    // The static initialiser adds the hook once per process however often this is called; the hook
    // then stays registered for every later resetAll().
    static const int token = OVSharedInstances::addResetHook([] {
        retireSuites();
        OVUserDefaults::setManagedConfigurationPath(QString());
    });
    Q_UNUSED(token);
}

bool isPropertyListValue(const QVariant &value)
{
    OVError error;
    if (OVPropertyList::canHold(value, &error))
        return true;
    OVLog::error(QStringLiteral("User defaults: refused a value that a property list cannot hold: %1")
                     .arg(error.text()));
    return false;
}

}

OVUserDefaults *OVUserDefaults::standardUserDefaults()
{
    // A reset retires the instance rather than deleting it: callers may still hold the pointer.
    return OVSharedInstance<OVUserDefaults>::get(
        [] { return new OVUserDefaults(standardStorePath()); }, &retireDefaults);
}

QString OVUserDefaults::standardStorePath()
{
    return preferencesFolderPath() + QLatin1Char('/') + standardFileName;
}

// Unlike resetAll(), this leaves the managed-configuration override and the other shared instances
// alone.
void OVUserDefaults::resetStandardUserDefaults()
{
    OVSharedInstance<OVUserDefaults>::reset();
    retireSuites();
}

OVUserDefaults *OVUserDefaults::suiteNamed(const QString &name)
{
    // Comes before registryMutex is taken, so that lock and the shared-instance registry's lock
    // are not nested here.
    registerUserDefaultsReset();
    QMutexLocker lock(&registryMutex);
    if (OVUserDefaults *suite = suites.value(name))
        return suite;
    // The suite name comes from configuration: it must name a file beside the standard one.
    OVError error;
    const QString path = OVSafePath::childPath(preferencesFolderPath(), name + QStringLiteral(".plist"), &error);
    if (!OVSafePath::isSafeComponent(name) || path.isEmpty()) {
        OVLog::error(QStringLiteral("User defaults: the suite name \"%1\" is not usable.").arg(name));
        return nullptr;
    }
    auto *suite = new OVUserDefaults(path);
    // A suite first asked for on a worker would otherwise keep that worker's thread affinity.
    OVSharedInstances::adoptMainThread(suite);
    suites.insert(name, suite);
    return suite;
}

OVUserDefaults::OVUserDefaults(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(filePath)
{
    QMutexLocker lock(&m_mutex);
    m_values = readStore();
}

QVariantMap OVUserDefaults::readStore() const
{
    if (!QFileInfo::exists(m_filePath))
        return {};
    OVError error;
    const auto value = OVPropertyList::readFile(m_filePath, &error);
    // An unreadable file and a readable one whose top level is not a dictionary, such as a list,
    // both fall through to the damage path.
    if (value && value->typeId() == QMetaType::QVariantMap)
        return value->toMap();

    // A damaged store must not stop the app; the damaged file is kept for inspection.
    const QString asideName = m_filePath + QStringLiteral(".corrupt");
    // QFile::rename() refuses to overwrite, so an earlier .corrupt file has to go first; only the
    // latest damaged file is kept.
    QFile::remove(asideName);
    const bool kept = QFile::rename(m_filePath, asideName);
    OVLog::error(QStringLiteral("User defaults: the settings file %1 is damaged (%2); %3, starting empty.")
                     .arg(QFileInfo(m_filePath).fileName(),
                          value ? QStringLiteral("not a dictionary") : error.text(),
                          kept ? QStringLiteral("kept as %1").arg(QFileInfo(asideName).fileName())
                               : QStringLiteral("it could not be moved aside")));
    return {};
}

void OVUserDefaults::load()
{
    QMutexLocker lock(&m_mutex);
    m_values = readStore();
}

QVariant OVUserDefaults::objectForKey(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    auto it = m_values.constFind(key);
    // Presence decides, not content: a stored false or empty text still hides the registered
    // default.
    return it != m_values.cend() ? it.value() : m_registered.value(key);
}

QString OVUserDefaults::stringForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    // Bools, dates, data and collections give an empty string, so a stored true does not read back
    // as "true".
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
        return value.toString();
    default:
        return {};
    }
}

bool OVUserDefaults::boolForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::LongLong:
    case QMetaType::Int:
        return value.toLongLong() != 0;
    case QMetaType::Double:
        return value.toDouble() != 0.0;
    case QMetaType::QString: {
        // Text is trimmed and lower-cased, so " YES " and "2" are true; "no", "on" and "0.5" are
        // false, since toLongLong() yields 0 for text that is not a whole number.
        const QString text = value.toString().trimmed().toLower();
        return text == QLatin1String("yes") || text == QLatin1String("true") || text.toLongLong() != 0;
    }
    default:
        return false;
    }
}

qint64 OVUserDefaults::integerForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::Int:
        return value.toLongLong();
    case QMetaType::Double:
        return qint64(value.toDouble());
    case QMetaType::QString: {
        bool ok = false;
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return number;
        // Integer parsing comes first because a double is exact for every whole number only up to
        // 2^53; this fallback turns "3.7" into 3 and unparsable text into 0.
        return qint64(value.toString().trimmed().toDouble());
    }
    default:
        return 0;
    }
}

double OVUserDefaults::doubleForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
    case QMetaType::QString:
        return value.toDouble();
    default:
        return 0.0;
    }
}

QDateTime OVUserDefaults::dateForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    return value.typeId() == QMetaType::QDateTime ? value.toDateTime() : QDateTime();
}

QByteArray OVUserDefaults::dataForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
}

QVariantList OVUserDefaults::arrayForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    // QStringList is a metatype of its own, so it is accepted explicitly and widened; a lone
    // string is not wrapped into a list.
    return value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList ? value.toList()
                                                                                                   : QVariantList();
}

QVariantMap OVUserDefaults::dictionaryForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    return value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantHash ? value.toMap()
                                                                                                   : QVariantMap();
}

bool OVUserDefaults::containsKey(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.contains(key);
}

QStringList OVUserDefaults::allKeys() const
{
    QMutexLocker lock(&m_mutex);
    return m_values.keys();
}

QVariantMap OVUserDefaults::dictionaryRepresentation() const
{
    QMutexLocker lock(&m_mutex);
    QVariantMap all = m_registered;
    all.insert(m_values);
    return all;
}

void OVUserDefaults::registerDefaults(const QVariantMap &defaults)
{
    QMutexLocker lock(&m_mutex);
    // Merges into earlier registrations; no signal is emitted, even when this changes what
    // objectForKey() returns.
    m_registered.insert(defaults);
}

QVariantMap OVUserDefaults::registeredDefaults() const
{
    QMutexLocker lock(&m_mutex);
    return m_registered;
}

void OVUserDefaults::setObject(const QVariant &value, const QString &key)
{
    // An invalid value means removal, so it skips the check; a refused value returns before any
    // change or signal.
    if (value.isValid() && !isPropertyListValue(value))
        return;
    QVariant oldValue;
    QVariant newValue;
    {
        QMutexLocker lock(&m_mutex);
        // Old and new are effective values, fallback included: removing a stored 8 whose
        // registered default is 5 reports 8 and then 5.
        oldValue = m_values.value(key, m_registered.value(key));
        // The file already holds what is set (start-up sets the same keys at every launch): it
        // is not rewritten, which spares a synced write of the whole file.
        const auto stored = m_values.constFind(key);
        // The metatype is compared too because QVariant equality converts between numeric types:
        // setting integer 1 over a stored double 1.0 counts as a change. For a removal, unchanged
        // means the key was already absent. A value equal only to its registered default is still
        // stored.
        const bool unchanged = value.isValid()
            ? stored != m_values.cend() && stored->metaType() == value.metaType() && *stored == value
            : stored == m_values.cend();
        if (!unchanged) {
            if (value.isValid())
                m_values.insert(key, value);
            else
                m_values.remove(key);
            // Writing under m_mutex keeps the file writes of concurrent setters in the order of
            // their changes. When a write fails, writeStore() logs it and the value stays in
            // memory.
            if (m_openBatches > 0)
                m_unwritten = true;
            else
                writeStore();
        }
        newValue = m_values.value(key, m_registered.value(key));
    }
    // Emitted after the unlock because QMutex is not recursive and a directly connected slot may
    // read or set a key. Both signals go out even when nothing changed, so an observer that cares
    // must compare old and new.
    Q_EMIT valueChanged(key);
    Q_EMIT valueDidChange(key, oldValue, newValue);
}

void OVUserDefaults::removeObjectForKey(const QString &key)
{
    setObject(QVariant(), key);
}

bool OVUserDefaults::synchronize()
{
    QMutexLocker lock(&m_mutex);
    // Inside a batch the write is the batch's, when it closes (in the same call, a moment later).
    if (m_openBatches > 0) {
        m_unwritten = true;
        return true;
    }
    m_unwritten = false;
    return writeStore();
}

OVUserDefaults::WriteBatch::WriteBatch(OVUserDefaults *defaults) : m_defaults(defaults)
{
    if (!m_defaults)
        return;
    QMutexLocker lock(&m_defaults->m_mutex);
    ++m_defaults->m_openBatches;
}

OVUserDefaults::WriteBatch::~WriteBatch()
{
    if (!m_defaults)
        return;
    QMutexLocker lock(&m_defaults->m_mutex);
    // Only the close that brings the count to zero writes, and only if something is pending: with
    // two nested batches the count goes 2, 1, 0, and the inner close writes nothing.
    if (--m_defaults->m_openBatches == 0 && m_defaults->m_unwritten) {
        m_defaults->m_unwritten = false;
        m_defaults->writeStore();
    }
}

// Serialises the whole of m_values on each call, so the cost grows with the store, not with the
// change.
bool OVUserDefaults::writeStore()
{
    OVError error;
    if (OVPropertyList::writeFile(m_values, m_filePath, OVPropertyList::Format::XML, &error))
        return true;
    OVLog::error(QStringLiteral("User defaults: the settings file %1 could not be written: %2")
                     .arg(QFileInfo(m_filePath).fileName(), error.text()));
    return false;
}

void OVUserDefaults::reload()
{
    struct Change
    {
        QString key;
        QVariant oldValue;
        QVariant newValue;
    };
    QList<Change> changes;
    {
        QMutexLocker lock(&m_mutex);
        const QVariantMap fresh = readStore();
        // The union of both key sets also catches keys present on one side only: a key gone from
        // the file compares its old value with the registered default.
        QStringList keys = fresh.keys() + m_values.keys();
        keys.removeDuplicates();
        for (const QString &key : std::as_const(keys)) {
            const QVariant before = m_values.value(key, m_registered.value(key));
            const QVariant after = fresh.value(key, m_registered.value(key));
            if (before != after)
                changes.append({key, before, after});
        }
        m_values = fresh;
    }
    // Signals wait until the map is replaced and unlocked, so slots can read the fresh values.
    for (const Change &change : std::as_const(changes)) {
        Q_EMIT valueChanged(change.key);
        Q_EMIT valueDidChange(change.key, change.oldValue, change.newValue);
    }
}

std::optional<QVariantMap> OVUserDefaults::managedConfiguration()
{
    const QString path = managedConfigurationPath();
    // A missing file is normal and silent, while one that exists but cannot be used is logged;
    // callers get nullopt in both cases.
    if (!QFileInfo::exists(path))
        return std::nullopt;
    OVError error;
    const auto value = OVPropertyList::readFile(path, &error);
    if (!value) {
        OVLog::error(QStringLiteral("Managed configuration %1 could not be read: %2").arg(path, error.text()));
        return std::nullopt;
    }
    if (value->typeId() != QMetaType::QVariantMap) {
        OVLog::error(QStringLiteral("Managed configuration %1 holds no dictionary.").arg(path));
        return std::nullopt;
    }
    return value->toMap();
}

void OVUserDefaults::setManagedConfigurationPath(const QString &path)
{
    // Only a real override needs the reset hook; the hook itself calls this with an empty path to
    // clear it.
    if (!path.isEmpty())
        registerUserDefaultsReset();
    QMutexLocker lock(&registryMutex);
    managedPathOverride = path;
}

QString OVUserDefaults::managedConfigurationPath()
{
    {
        QMutexLocker lock(&registryMutex);
        if (!managedPathOverride.isEmpty())
            return managedPathOverride;
    }
    // Consulted only without an override; a variable that is set but empty counts as unset and
    // gives the default path.
    const QString fromEnvironment = qEnvironmentVariable("ORVANTA_MANAGED_CONFIGURATION");
    return fromEnvironment.isEmpty() ? defaultManagedConfigurationPath : fromEnvironment;
}
