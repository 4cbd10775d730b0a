#pragma once

#include "platform/foundation/OVError.h"

#include <QString>
#include <QVariantMap>
#include <nlohmann/json_fwd.hpp>
#include <optional>

// The environment values of the app, read by the briefing upload, the page bridge, web links,
// app links and the bug report: the variables the server delivered for this user and device,
// the app's own values and the temporary values that pages and links set for this run.
//
// Class operations only. Every query reads the stored file of the active server generation
// afresh ("environmentVars.plist" from the first generation, "environmentVars.json" from the
// second) and rebuilds the dictionary, so a finished synchronisation shows at the next call.
// Nothing reports an error to a query's caller: a missing or malformed file contributes nothing.
//
// Temporary values come from outside (pages, links). They are held in memory only, limited in
// name, size and number, never stand in for the server's variables of the same name, and go at
// logout with the stored files. Any thread may call; the temporary values are replaced as a
// whole under a lock, so a reader always sees one complete version.
class OVEnvironmentVars
{
public:
    // Limits for values that reach the temporary values from outside.
    static constexpr int maximumNameLength = 64;
    // One value of a link's query.
    static constexpr int maximumValueLength = 1024;
    // Entries of one link's query.
    static constexpr int maximumEntryCount = 32;
    // Names a run's links and pages may add: each new name would otherwise hold its values in
    // memory until the app quits.
    static constexpr int maximumNameCount = 64;
    // The JSON text a page may store under one name.
    static constexpr int maximumJSONValueLength = 64 * 1024;
    // Stored files larger than this are not read.
    static constexpr qint64 maximumFileSize = 16 * 1024 * 1024;

    // The user's code: "TLC" of the user dictionary when it is a non-empty text.
    static std::optional<QString> tlc();
    // "User" of the element dictionary when that is a dictionary.
    static std::optional<QVariantMap> userDictionary();
    // The whole environment of the active server generation (never empty of shape, may be empty).
    static QVariantMap environmentVarsDictionary();
    // "EnvironmentVars" of the environment dictionary when that is a dictionary.
    static std::optional<QVariantMap> environmentVarsElementDictionary();
    // {"OrvantaAppEnvironment": {BuildNumber, BuildDate, DeviceID, DeviceName}}, empty values left out.
    static QVariantMap orvantaAppEnvironmentDictionary();
    // The temporary values, wrapped as the entry "TempEnvironment".
    static QVariantMap tempEnvironmentDictionary();

    // A "/"-separated path below "EnvironmentVars" (which may also lead the path): a dictionary
    // of the last component to the value; the whole environment for an empty path; none when a
    // component is missing or the path runs through a value that is no dictionary.
    static std::optional<QVariantMap> environmentVarsForDictionaryPath(const QString &path);
    // The one value of environmentVarsForDictionaryPath; invalid when there is not exactly one.
    static QVariant environmentValueForDictionaryPath(const QString &path);
    // The environment as pretty-printed JSON text for an empty expression; otherwise what the
    // JSONPath expression selects when that is an object or array; "{}" for anything else.
    static QString jsonStringForEnvironmentVarsWithPath(const QString &path);

    // Stores the JSON text (any JSON value) as the temporary value under the key (a plain name,
    // not resolved). Text that is no JSON changes nothing; a refused name or size gives false
    // with an error and changes nothing.
    static bool saveEnvironmentValue(const QString &jsonText, const QString &key, OVError *error = nullptr);
    // Sets the key to the value; an invalid value removes the key. The app's own callers only:
    // outside names go through saveEnvironmentValue or openResource.
    static void saveTempEnvironmentDictionary(const QVariant &value, const QString &key);
    static void resetTempEnvironment();

    // "environment" / name: stores the query dictionary as the temporary values under the name.
    // Other forms change nothing and return true without an error. A name that is no simple
    // identifier or would replace one of the environment's own entries, a new name beyond the
    // name count, and entries beyond the size limits, are refused: false with an error, nothing
    // changed.
    static bool openResource(const QString &resource, const QVariantMap &queryDictionary, OVError *error = nullptr);
    // Logout: deletes every stored environment file (both generations, the waiting set and the
    // adapters' data) and the temporary values.
    static void resetEnvironmentVars();

    // The adapters' data folder of the second generation.
    static QString adapterDataPath();

    // JSON at the one boundary of the environment: objects are dictionaries, arrays lists, null
    // a null variant. Dates become ISO texts, data Base64.
    static nlohmann::json jsonFromVariant(const QVariant &value);
    static QVariant variantFromJSON(const nlohmann::json &value);
    // Any JSON value (fragments allowed) within the size and nesting limits of metadata; none and
    // the reason otherwise.
    static std::optional<nlohmann::json> parseJSON(const QByteArray &data, OVError *error = nullptr);
    // Pretty-printed JSON text of a value.
    static QByteArray prettyJSON(const nlohmann::json &value);
};
