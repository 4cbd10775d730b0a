#pragma once

#include <QVariantMap>

class OVPreferences;

// The table that turns an external configuration dictionary (the managed app configuration, the
// configuration file among the system files) into internal settings: 107 capitalised external
// keys, each with its acceptance rule (text of at least one character, or any text), its
// conversion (as is, boolean, integer, a module switch, an entry of a dictionary setting) and the
// setting it writes. Rows are applied in order, five keys twice; keys not in the table are
// ignored, values that are not text are skipped with one warning per key. Every row writes
// through the public setters of OVPreferences, so the stored keys and values are the setters'.
//
// Thread contract: that of OVPreferences' setters; OVPreferences::importConfigurationDictionary
// calls it within one deferred write of the settings file.
class OVConfigurationImportTable
{
public:
    static void importConfigurationDictionary(OVPreferences &preferences, const QVariantMap &dictionary);
};
