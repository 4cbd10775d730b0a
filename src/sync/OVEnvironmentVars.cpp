/*
 * Builds the environment dictionary anew for a query from the stored file of the active server
 * generation, the app's own values and the temporary values in memory, then answers path lookups
 * and JSONPath queries from it. Writes from pages and links pass name, size and count checks
 * before they reach the one shared map of temporary values, which is read and replaced under a
 * single mutex. The JSON conversions at the end serve both directions: stored files and page
 * values come in, JSON text goes out. Logout deletes the files and empties the map.
 */
#include "sync/OVEnvironmentVars.h"

#include "core/OVBundle.h"
#include "core/OVPathUtilities.h"
#include "module/OVSynchronizer.h"
#include "platform/foundation/OVPropertyList.h"
#include "platform/foundation/OVSharedInstance.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVPreferences.h"
#include "sync/OVJSONPath.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <nlohmann/json.hpp>

namespace {

// Guards the map behind ovEnvironmentVarsTempValues. It is not recursive, so code that holds it
// must not call tempEnvironmentDictionary, saveTempEnvironmentDictionary or resetTempEnvironment,
// which lock it themselves; that would deadlock.
QMutex g_ovEnvironmentVarsMutex;

// Replaced as a whole on every change (copy, edit, swap under the lock).
QVariantMap &ovEnvironmentVarsTempValues()
{
    static QVariantMap values;
    return values;
}

// A function-local static is initialised once even when threads race, so the hook is registered at
// the first write and not again later. Both functions that store values call this, and a new one
// has to do the same for its values to go with a reset.
void ovEnvironmentVarsInstallResetHook()
{
    // The values of this run go with the shared instances (tests start from none).
    static const int resetToken = OVSharedInstances::addResetHook(&OVEnvironmentVars::resetTempEnvironment);
    Q_UNUSED(resetToken);
}

// The first character must be a letter or digit, so ".." and "-x" fail, and "/" is accepted
// nowhere, which keeps a stored name usable as one component of a lookup path. A name of 64
// characters passes, one of 65 does not.
bool ovEnvironmentVarsIsSimpleName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9_.-]*$"));
    return !name.isEmpty() && name.size() <= OVEnvironmentVars::maximumNameLength && pattern.match(name).hasMatch();
}

bool ovEnvironmentVarsIsReservedName(const QString &name)
{
    // The entries the environment itself carries: a page or link must not stand in for the
    // server's variables, the user's details or the app's own values.
    static const QStringList reserved = {QStringLiteral("environmentvars"), QStringLiteral("tempenvironment"),
                                         QStringLiteral("orvantaappenvironment"), QStringLiteral("user")};
    // The name is lowered before the comparison, so "USER" and "User" are both refused. The list
    // has to stay in lower case: an entry with capitals would never match.
    return reserved.contains(name.toLower());
}

OVError ovEnvironmentVarsRefusal(const QString &text)
{
    return OVError(OVError::appDomain(), 1, QStringLiteral("Error"), text);
}

// Checks a name from outside and, under the lock, stores the value (the count of names is
// limited; replacing a known name is always allowed).
bool ovEnvironmentVarsStoreOutsideValue(const QString &name, const QVariant &value, OVError *error)
{
    if (!ovEnvironmentVarsIsSimpleName(name) || ovEnvironmentVarsIsReservedName(name))
        return OVError::fail(error, ovEnvironmentVarsRefusal(QStringLiteral("Environment name not accepted: ")
                                                             + name.left(OVEnvironmentVars::maximumNameLength)));
    ovEnvironmentVarsInstallResetHook();
    // One lock spans the count check and the swap; otherwise two threads could both see 63 names,
    // each add one and end at 65.
    QMutexLocker lock(&g_ovEnvironmentVarsMutex);
    QVariantMap values = ovEnvironmentVarsTempValues();
    // With 64 names stored, a 65th is refused, while a new value for one of the 64 still goes in.
    // Names set through saveTempEnvironmentDictionary count too, since they live in the same map.
    if (!values.contains(name) && values.size() >= OVEnvironmentVars::maximumNameCount)
        return OVError::fail(error, ovEnvironmentVarsRefusal(QStringLiteral("Too many environments")));
    values.insert(name, value);
    ovEnvironmentVarsTempValues() = values;
    return true;
}

// The size is checked before anything is read; exactly 16 MiB (16777216 bytes) still passes. An
// empty file gives an empty byte array rather than none, which leaves the decision to the caller's
// parser.
std::optional<QByteArray> ovEnvironmentVarsReadSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.exists() || file.size() > OVEnvironmentVars::maximumFileSize || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// The plist's root must be a dictionary with a dictionary "EnvironmentVars" in it. Its content is
// returned without that wrapper, because environmentVarsDictionary merges first and wraps the
// result again.
QVariantMap ovEnvironmentVarsFirstGenerationFileVars()
{
    const std::optional<QByteArray> data = ovEnvironmentVarsReadSmallFile(OVPathUtilities::orvantaEnvironmentVarsPlistFilePath());
    if (!data)
        return {};
    const std::optional<QVariant> plist = OVPropertyList::read(*data);
    if (!plist || plist->typeId() != QMetaType::QVariantMap)
        return {};
    const QVariant vars = plist->toMap().value(QStringLiteral("EnvironmentVars"));
    return vars.typeId() == QMetaType::QVariantMap ? vars.toMap() : QVariantMap();
}

QVariantMap ovEnvironmentVarsSecondGenerationFileVars()
{
    const std::optional<QByteArray> data = ovEnvironmentVarsReadSmallFile(OVPathUtilities::orvantaEnvironmentVarsJSONFilePath());
    if (!data)
        return {};
    const std::optional<nlohmann::json> json = OVSynchronizer::parseMetadataJSON(*data, nullptr);
    if (!json || !json->is_object())
        return {};
    return OVEnvironmentVars::variantFromJSON(*json).toMap();
}

// The exact type is tested because toMap() on another type silently gives an empty map, which
// would look like an existing but empty dictionary.
bool ovEnvironmentVarsIsMap(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantMap;
}

}

// ---- The dictionaries

QVariantMap OVEnvironmentVars::tempEnvironmentDictionary()
{
    QMutexLocker lock(&g_ovEnvironmentVarsMutex);
    return {{QStringLiteral("TempEnvironment"), ovEnvironmentVarsTempValues()}};
}

QVariantMap OVEnvironmentVars::orvantaAppEnvironmentDictionary()
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    QVariantMap app;
    const auto add = [&app](const char *key, const QString &value) {
        if (!value.isEmpty())
            app.insert(QString::fromLatin1(key), value);
    };
    add("BuildNumber", OVBundle::bundleVersion());
    add("DeviceID", preferences->deviceId());
    add("DeviceName", preferences->deviceName());
    return {{QStringLiteral("OrvantaAppEnvironment"), app}};
}

QVariantMap OVEnvironmentVars::environmentVarsDictionary()
{
    // Taken first and as a copy, so the mutex is not held while the file is read and parsed.
    const QVariantMap temp = tempEnvironmentDictionary();
    if (!OVPreferences::sharedInstance()->isOrvanta20()) {
        // Merged from weakest to strongest, since inserting a map overwrites equal keys: the app's
        // values, then "TempEnvironment", then the file.
        QVariantMap element = orvantaAppEnvironmentDictionary();
        element.insert(temp);
        // The server's variables come last: one of the same name wins over the app's.
        element.insert(ovEnvironmentVarsFirstGenerationFileVars());
        return {{QStringLiteral("EnvironmentVars"), element}};
    }
    // Second-generation names stand at the top level. A temporary "Gate" shows up both as "Gate"
    // and inside "TempEnvironment"; if the server delivers a "Gate" too, the temporary one is
    // found only inside. Without temporary values this step adds no "TempEnvironment", whereas the
    // first generation adds it even when empty.
    QVariantMap environment = ovEnvironmentVarsSecondGenerationFileVars();
    const QVariantMap values = temp.value(QStringLiteral("TempEnvironment")).toMap();
    if (values.isEmpty())
        return environment;
    // Temporary values come from pages and links: they fill in names the server left free and
    // never replace what the server delivered.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (!environment.contains(it.key()))
            environment.insert(it.key(), it.value());
    if (!environment.contains(QStringLiteral("TempEnvironment")))
        environment.insert(temp);
    return environment;
}

std::optional<QVariantMap> OVEnvironmentVars::environmentVarsElementDictionary()
{
    const QVariant element = environmentVarsDictionary().value(QStringLiteral("EnvironmentVars"));
    if (!ovEnvironmentVarsIsMap(element))
        return std::nullopt;
    return element.toMap();
}

std::optional<QVariantMap> OVEnvironmentVars::userDictionary()
{
    const std::optional<QVariantMap> element = environmentVarsElementDictionary();
    if (!element || element->isEmpty())
        return std::nullopt;
    const QVariant user = element->value(QStringLiteral("User"));
    if (!ovEnvironmentVarsIsMap(user))
        return std::nullopt;
    return user.toMap();
}

std::optional<QString> OVEnvironmentVars::tlc()
{
    const std::optional<QVariantMap> user = userDictionary();
    if (!user)
        return std::nullopt;
    const QVariant code = user->value(QStringLiteral("TLC"));
    if (code.typeId() != QMetaType::QString || code.toString().isEmpty())
        return std::nullopt;
    return code.toString();
}

// ---- Lookups

std::optional<QVariantMap> OVEnvironmentVars::environmentVarsForDictionaryPath(const QString &path)
{
    if (path.isEmpty())
        return environmentVarsDictionary();
    QStringList components = path.split(QLatin1Char('/'));
    // The leading name is optional because the walk starts inside that dictionary:
    // "EnvironmentVars/User/TLC" and "User/TLC" visit the same values. For "EnvironmentVars" alone
    // no component remains, the loop does not run and the result is the whole element.
    if (components.first() == QLatin1String("EnvironmentVars"))
        components.removeFirst();
    const std::optional<QVariantMap> element = environmentVarsElementDictionary();
    if (!element)
        return std::nullopt;
    QVariantMap current = *element;
    // current is the dictionary searched next, candidate the value reached so far. For "User/TLC"
    // both become the user dictionary in the first step; then candidate becomes the text, and the
    // result is {"TLC": text}.
    QVariant candidate = current;
    for (int i = 0; i < components.size(); ++i) {
        const auto found = current.constFind(components.at(i));
        if (found == current.cend())
            return std::nullopt;
        if (ovEnvironmentVarsIsMap(found.value())) {
            current = found.value().toMap();
            candidate = current;
        } else if (i + 1 < components.size()) {
            return std::nullopt;
        } else {
            candidate = found.value();
        }
    }
    // The key is the path's last component by file-path rules: a trailing "/" does not count.
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return QVariantMap{{trimmed.section(QLatin1Char('/'), -1), candidate}};
}

QVariant OVEnvironmentVars::environmentValueForDictionaryPath(const QString &path)
{
    // A non-empty path gives one entry or none. The size check matters for the empty path, which
    // returns the whole environment: one entry, "EnvironmentVars", in the first generation,
    // possibly several in the second.
    const std::optional<QVariantMap> result = environmentVarsForDictionaryPath(path);
    if (!result || result->size() != 1)
        return {};
    return result->first();
}

QString OVEnvironmentVars::jsonStringForEnvironmentVarsWithPath(const QString &path)
{
    // The expression runs against the whole environment, so in the first generation it has to go
    // through "EnvironmentVars" itself; the "/" paths start below that level.
    const nlohmann::json environment = jsonFromVariant(environmentVarsDictionary());
    if (path.isEmpty())
        return QString::fromUtf8(prettyJSON(environment));
    OVError error;
    const std::optional<OVJSONPath> compiled = OVJSONPath::compile(path, &error);
    if (!compiled) {
        OVLog::debug(QStringLiteral("%1").arg(error.description()));
        return QStringLiteral("{}");
    }
    const std::optional<nlohmann::json> match = compiled->evaluate(environment, &error);
    if (!match) {
        OVLog::debug(QStringLiteral("%1").arg(error.description()));
        return QStringLiteral("{}");
    }
    // A text, number, boolean or null also ends as "{}", so the returned text is always an object
    // or an array.
    if (!match->is_structured())
        return QStringLiteral("{}");
    return QString::fromUtf8(prettyJSON(*match));
}

// ---- Temporary values

bool OVEnvironmentVars::saveEnvironmentValue(const QString &jsonText, const QString &key, OVError *error)
{
    const QByteArray bytes = jsonText.toUtf8();
    // Counted in UTF-8 bytes, not characters: the limit is 65536, and "ä" takes two of them.
    if (bytes.size() > maximumJSONValueLength)
        return OVError::fail(error, ovEnvironmentVarsRefusal(QStringLiteral("Environment value too long: ") + key.left(maximumNameLength)));
    // Size and nesting are bounded before the parser builds anything.
    const std::optional<nlohmann::json> value = parseJSON(bytes);
    if (!value)
        return true;
    // JSON null converts to a valid variant, so the text "null" stores a null under the key and
    // does not remove it.
    return ovEnvironmentVarsStoreOutsideValue(key, variantFromJSON(*value), error);
}

void OVEnvironmentVars::saveTempEnvironmentDictionary(const QVariant &value, const QString &key)
{
    ovEnvironmentVarsInstallResetHook();
    QMutexLocker lock(&g_ovEnvironmentVarsMutex);
    QVariantMap values = ovEnvironmentVarsTempValues();
    if (value.isValid())
        values.insert(key, value);
    else
        values.remove(key);
    ovEnvironmentVarsTempValues() = values;
}

void OVEnvironmentVars::resetTempEnvironment()
{
    QMutexLocker lock(&g_ovEnvironmentVarsMutex);
    ovEnvironmentVarsTempValues() = QVariantMap();
}

bool OVEnvironmentVars::openResource(const QString &resource, const QVariantMap &queryDictionary, OVError *error)
{
    const QStringList components = resource.split(QLatin1Char('/'));
    // "environment/Gate" gives the name "Gate"; "environment" and "environment/a/b" are ignored.
    // "environment/" does have two components, but its empty name is refused when it comes to
    // storing.
    if (components.size() != 2)
        return true;
    const QString &name = components.at(1);
    if (queryDictionary.size() > maximumEntryCount)
        return OVError::fail(error, ovEnvironmentVarsRefusal(QStringLiteral("Too many environment values")));
    // All entries are checked before anything is stored, so one bad entry rejects the whole link.
    // The length limit counts UTF-16 units here, not bytes.
    for (auto it = queryDictionary.cbegin(); it != queryDictionary.cend(); ++it) {
        if (!ovEnvironmentVarsIsSimpleName(it.key()))
            return OVError::fail(error, ovEnvironmentVarsRefusal(QStringLiteral("Environment value name not accepted")));
        if (it.value().toString().size() > maximumValueLength)
            return OVError::fail(error, ovEnvironmentVarsRefusal(QStringLiteral("Environment value too long: ") + it.key()));
    }
    // The query replaces what the name held before and is not merged: after "a=1", a second link
    // with only "b=2" leaves just "b".
    return ovEnvironmentVarsStoreOutsideValue(name, queryDictionary, error);
}

void OVEnvironmentVars::resetEnvironmentVars()
{
    // What the server delivered belongs to the user who signs out, and so do the values that
    // pages and links set while that user was signed in.
    for (const QString &path : {OVPathUtilities::orvantaEnvironmentVarsPlistFilePath(),
                                OVPathUtilities::orvantaTempEnvironmentVarsPlistFilePath(),
                                OVPathUtilities::orvantaEnvironmentVarsJSONFilePath()})
        if (QFile::exists(path))
            QFile::remove(path);
    // This folder holds the data an adapter falls back to when it fails; left behind, it could
    // give the next user the previous user's values.
    const QString adapters = adapterDataPath();
    if (QFileInfo::exists(adapters))
        QDir(adapters).removeRecursively();
    resetTempEnvironment();
}

QString OVEnvironmentVars::adapterDataPath()
{
    return QDir(OVPathUtilities::orvantaPrivateFolderPath()).filePath(QStringLiteral("EnvironmentAdaptersData"));
}

// ---- JSON

nlohmann::json OVEnvironmentVars::jsonFromVariant(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        nlohmann::json object = nlohmann::json::object();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object[it.key().toStdString()] = jsonFromVariant(it.value());
        return object;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        nlohmann::json array = nlohmann::json::array();
        for (const QVariant &item : value.toList())
            array.push_back(jsonFromVariant(item));
        return array;
    }
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
        return static_cast<std::int64_t>(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong:
        // Signed and unsigned values keep separate types because neither covers both ranges:
        // 18446744073709551615 does not fit a signed 64-bit integer, and -1 does not fit an
        // unsigned one.
        return static_cast<std::uint64_t>(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QDateTime:
        // Converted to UTC first, so 12:00 at +02:00 is written as 10:00:00.000Z. Dates and Base64
        // data come back from variantFromJSON as plain texts.
        return value.toDateTime().toUTC().toString(Qt::ISODateWithMs).toStdString();
    case QMetaType::QByteArray:
        return value.toByteArray().toBase64().toStdString();
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return nullptr;
    default:
        return value.toString().toStdString();
    }
}

QVariant OVEnvironmentVars::variantFromJSON(const nlohmann::json &value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::object: {
        QVariantMap map;
        for (auto it = value.begin(); it != value.end(); ++it)
            map.insert(QString::fromStdString(it.key()), variantFromJSON(it.value()));
        return map;
    }
    case nlohmann::json::value_t::array: {
        QVariantList list;
        list.reserve(static_cast<qsizetype>(value.size()));
        for (const nlohmann::json &item : value)
            list.append(variantFromJSON(item));
        return list;
    }
    case nlohmann::json::value_t::string:
        return QString::fromStdString(value.get<std::string>());
    case nlohmann::json::value_t::boolean:
        return value.get<bool>();
    // nlohmann's parser marks non-negative integers as unsigned, so 5 arrives as quint64 and -5 as
    // qint64; code that tests the variant's exact type has to expect both.
    case nlohmann::json::value_t::number_integer:
        return static_cast<qint64>(value.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned:
        return static_cast<quint64>(value.get<std::uint64_t>());
    case nlohmann::json::value_t::number_float:
        return value.get<double>();
    default:
        return QVariant::fromValue(nullptr);
    }
}

std::optional<nlohmann::json> OVEnvironmentVars::parseJSON(const QByteArray &data, OVError *error)
{
    // Wrapped in a list so that a single text, number or boolean passes the same limits; text
    // that closes the list early makes more than one element and is refused.
    const std::optional<nlohmann::json> wrapped = OVSynchronizer::parseMetadataJSON('[' + data + ']', error);
    if (!wrapped)
        return std::nullopt;
    // Empty input becomes "[]" with no element and "1,2" becomes "[1,2]" with two; both are
    // refused. "5" becomes "[5]", and front() gives back the 5.
    if (wrapped->size() != 1) {
        OVError::fail(error, OVError(OVError::appDomain(), 1, QStringLiteral("Error"), QStringLiteral("Not one JSON value")));
        return std::nullopt;
    }
    return wrapped->front();
}

// Indents by two spaces and leaves non-ASCII characters unescaped. With its default error handler,
// nlohmann's dump would throw on invalid UTF-8.
QByteArray OVEnvironmentVars::prettyJSON(const nlohmann::json &value)
{
    // Invalid UTF-8 from a server is replaced, never a reason to lose the document.
    return QByteArray::fromStdString(value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
}
