#pragma once

#include <QString>

// The text the user sees for a key of the app's "Localizable" table (the key itself until a
// translation is installed).
QString OVLocalizedString(const char *key);
QString OVLocalizedString(const QString &key);
