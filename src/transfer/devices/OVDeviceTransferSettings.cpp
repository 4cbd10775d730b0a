/*
 * Builds the settings of the transfer mode in layers, each overriding the one before: the struct's
 * own defaults, then loopback values if an environment variable is set, then the stored
 * preferences. The helpers take the value reached so far as their fallback, so a missing or
 * unusable preference leaves it unchanged. The spool folder alone is set from a fixed path at the
 * end.
 */
#include "transfer/devices/OVDeviceTransferSettings.h"

#include "core/OVPathUtilities.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVPreferences.h"

namespace {

// An empty string counts as not set, so a preference cleared to empty text brings the fallback
// back instead of being read as 0 or as a bad address.
bool OVDeviceTransferSettingsHas(OVPreferences *preferences, const QString &key)
{
    const QVariant value = preferences->objectForKey(key);
    return value.isValid() && !value.isNull() && !value.toString().isEmpty();
}

quint16 OVDeviceTransferSettingsPort(OVPreferences *preferences, const QString &key, quint16 fallback)
{
    if (!OVDeviceTransferSettingsHas(preferences, key))
        return fallback;
    const qint64 value = preferences->integerForKey(key);
    // Checked in 64 bits before narrowing: 70000 cast straight to quint16 would become port 4464.
    // 0 passes as a valid value.
    if (value < 0 || value > 65535) {
        OVLog::warning(QStringLiteral("Setting %1 is no port (%2); using %3").arg(key).arg(value).arg(fallback));
        return fallback;
    }
    return quint16(value);
}

QHostAddress OVDeviceTransferSettingsAddress(OVPreferences *preferences, const QString &key, const QHostAddress &fallback)
{
    if (!OVDeviceTransferSettingsHas(preferences, key))
        return fallback;
    const QString text = preferences->stringForKey(key).trimmed();
    QHostAddress address;
    // Text that parses can still be refused: "::1" is an address, but IPv6, so the fallback is
    // used.
    if (!address.setAddress(text) || address.protocol() != QAbstractSocket::IPv4Protocol) {
        OVLog::warning(QStringLiteral("Setting %1 is no IPv4 address (%2); using the default").arg(key, text));
        return fallback;
    }
    return address;
}

qint64 OVDeviceTransferSettingsBytes(OVPreferences *preferences, const QString &key, qint64 fallback)
{
    if (!OVDeviceTransferSettingsHas(preferences, key))
        return fallback;
    const qint64 value = preferences->integerForKey(key);
    // Zero and negative limits give the fallback without a warning, so 0 does not mean unlimited.
    return value > 0 ? value : fallback;
}

}

OVDeviceTransferSettings OVDeviceTransferSettings::current()
{
    OVDeviceTransferSettings settings;
    // Being set is enough, even to an empty value. The UDP port keeps its default here, and a
    // stored preference still wins over these three values.
    if (qEnvironmentVariableIsSet("ORVANTA_TRANSFER_LOOPBACK")) {
        settings.tcpPort = 0;
        settings.broadcastAddress = QHostAddress(QStringLiteral("127.255.255.255"));
        settings.localAddress = QHostAddress(QHostAddress::LocalHost);
    }
    OVPreferences *preferences = OVPreferences::sharedInstance();
    settings.tcpPort = OVDeviceTransferSettingsPort(preferences, tcpPortKey(), settings.tcpPort);
    settings.udpPort = OVDeviceTransferSettingsPort(preferences, udpPortKey(), settings.udpPort);
    settings.broadcastAddress = OVDeviceTransferSettingsAddress(preferences, broadcastAddressKey(), settings.broadcastAddress);
    settings.localAddress = OVDeviceTransferSettingsAddress(preferences, localAddressKey(), settings.localAddress);
    settings.limits.maximumMessageBytes =
        OVDeviceTransferSettingsBytes(preferences, maximumMessageBytesKey(), settings.limits.maximumMessageBytes);
    settings.limits.maximumFileBytes =
        OVDeviceTransferSettingsBytes(preferences, maximumFileBytesKey(), settings.limits.maximumFileBytes);
    // Large files are written as they arrive beside the fetched briefings, whose leftovers are
    // removed at the next start.
    settings.limits.spoolFolder = OVPathUtilities::orvantaTmpBriefingsFolderPath();
    return settings;
}
