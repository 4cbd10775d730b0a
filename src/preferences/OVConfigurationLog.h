#pragma once

#include <QVariantMap>

#include <optional>

// A configuration dictionary made fit for the log, which travels in bug reports and log
// uploads: the values of secret keys (the internal secret settings, the external configuration
// keys of secrets, and any key that names a password, token, secret or shared key), nested ones
// included, read "<redacted>"; and the start-up line of the managed configuration, whose text
// values and whole line are cut with a marker so that a large configuration stays one short line.
//
// Thread contract: any thread; nothing is kept between calls.
class OVConfigurationLog
{
public:
    static QVariantMap redactedConfiguration(const QVariantMap &dictionary);
    // "MDM Values: ..." (JSON, redacted and cut), or "No MDM values found" when there is none.
    static void logManagedConfiguration(const std::optional<QVariantMap> &managed);
};
