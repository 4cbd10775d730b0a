/*
 * Builds the settings of the peer session from stored preferences laid over the defaults that the
 * two configuration structs carry. Each stored value goes through a small reader that returns the
 * default it was given when the text is missing or unusable, so a bad entry does not stop the
 * setup. The loopback variable is applied first and therefore changes the fallback addresses, not
 * the stored ones. The storage paths at the end come from the app's private folder and not from
 * preferences.
 */
#include "transfer/devices/OVPeerSessionSettings.h"

#include "core/OVPathUtilities.h"
#include "preferences/OVPreferences.h"

#include <QDir>

namespace {

QString OVPeerSessionSettingsText(OVPreferences *preferences, const QString &key)
{
    // An unset key gives an empty text, which the number and address readers both turn into their
    // fallback.
    const QVariant value = preferences->objectForKey(key);
    return value.isValid() && !value.isNull() ? preferences->stringForKey(key).trimmed() : QString();
}

qint64 OVPeerSessionSettingsNumber(OVPreferences *preferences, const QString &key, qint64 fallback, qint64 maximum)
{
    bool ok = false;
    const qint64 value = OVPeerSessionSettingsText(preferences, key).toLongLong(&ok);
    // A value out of range is replaced, not clamped: 70000 for a port with maximum 65535 gives the
    // default port, not 65535.
    return ok && value > 0 && value <= maximum ? value : fallback;
}

QHostAddress OVPeerSessionSettingsAddress(OVPreferences *preferences, const QString &key, const QHostAddress &fallback)
{
    const QHostAddress address(OVPeerSessionSettingsText(preferences, key));
    // Text that is not a literal IP address gives a null QHostAddress; host names are not resolved
    // here.
    return address.isNull() ? fallback : address;
}

}

OVPeerSessionSettings OVPeerSessionSettings::current()
{
    OVPeerSessionSettings settings;
    if (qEnvironmentVariableIsSet("ORVANTA_TRANSFER_LOOPBACK")) {
        settings.discovery.interfaceAddress = QHostAddress(QHostAddress::LocalHost);
        settings.session.listenAddress = QHostAddress(QHostAddress::LocalHost);
    }
    OVPreferences *preferences = OVPreferences::sharedInstance();
    settings.discovery.multicastGroup =
        OVPeerSessionSettingsAddress(preferences, multicastGroupKey(), settings.discovery.multicastGroup);
    if (!settings.discovery.multicastGroup.isMulticast())
        settings.discovery.multicastGroup = OVPeerSessionDiscoveryConfiguration().multicastGroup;
    settings.discovery.port = quint16(OVPeerSessionSettingsNumber(preferences, discoveryPortKey(), settings.discovery.port, 65535));
    settings.discovery.interfaceAddress =
        OVPeerSessionSettingsAddress(preferences, interfaceAddressKey(), settings.discovery.interfaceAddress);
    settings.discovery.intervalMs =
        int(OVPeerSessionSettingsNumber(preferences, discoveryIntervalKey(), settings.discovery.intervalMs, 60000));
    const QStringList targets = OVPeerSessionSettingsText(preferences, discoveryTargetsKey()).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &target : targets) {
        // The last colon separates the port, so an IPv6 address keeps its own: "fe80::1:4000"
        // gives fe80::1 and port 4000. An entry without a colon leaves ok false and is skipped.
        const int colon = target.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        const int port = colon > 0 ? target.mid(colon + 1).toInt(&ok) : 0;
        const QHostAddress address(target.left(colon).trimmed());
        if (ok && port > 0 && port <= 65535 && !address.isNull())
            settings.discovery.targets << qMakePair(address, quint16(port));
    }
    settings.session.listenAddress = OVPeerSessionSettingsAddress(preferences, listenAddressKey(), settings.session.listenAddress);
    settings.session.maximumDataBytes = OVPeerSessionSettingsNumber(preferences, maximumDataBytesKey(),
                                                                    settings.session.maximumDataBytes, 1536LL * 1024 * 1024);
    settings.session.maximumResourceBytes = OVPeerSessionSettingsNumber(
        preferences, maximumResourceBytesKey(), settings.session.maximumResourceBytes, 64LL * 1024 * 1024 * 1024);
    const QString folder = QDir(OVPathUtilities::orvantaPrivateFolderPath()).filePath(QStringLiteral("PeerSession"));
    settings.session.resourceFolder = QDir(folder).filePath(QStringLiteral("Received"));
    settings.session.knownPeersPath = QDir(folder).filePath(QStringLiteral("known-peers.json"));
    return settings;
}
