#pragma once

#include "platform/foundation/OVError.h"

#include <QString>
#include <QVariantMap>

// The environment values of the app: the stored server variables and the temporary values that
// pages and links set for this run.
class OVEnvironmentVars
{
public:
    // Limits for values that reach the temporary values from outside (links).
    static constexpr int maximumNameLength = 64;
    static constexpr int maximumValueLength = 1024;
    static constexpr int maximumEntryCount = 32;
    // Names a run's links may add: each link of a new name would otherwise hold its values in
    // memory until the app quits.
    static constexpr int maximumNameCount = 64;

    // The temporary values, in memory only, wrapped as the entry "TempEnvironment".
    static QVariantMap tempEnvironmentDictionary();
    // Sets the key to the value; an invalid value removes the key.
    static void saveTempEnvironmentDictionary(const QVariant &value, const QString &key);
    static void resetTempEnvironment();

    // "environment" / name: stores the query dictionary as the temporary values under the name.
    // Other forms change nothing and return true without an error. A name that is no simple
    // identifier or would replace one of the environment's own entries, a new name beyond the
    // name count, and entries beyond the size limits, are refused: false with an error, nothing
    // changed.
    static bool openResource(const QString &resource, const QVariantMap &queryDictionary, OVError *error = nullptr);
    // Deletes the stored variables file when there is one; the temporary values stay.
    static void resetEnvironmentVars();
};
