/*
 * Walks NetworkManager's devices with blocking D-Bus calls, from device to active access point to
 * its Ssid. The reads go through property(), which turns a failed call into an invalid QVariant;
 * for the device type that reads as 0 and for the access point as an empty path, so such a device
 * is passed over.
 */
#include "OVWifiNetworkName.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>

namespace {

const QString networkManagerService = QStringLiteral("org.freedesktop.NetworkManager");
constexpr uint kDeviceTypeWifi = 2;
// A bus that answers slowly must not hold the caller up for long.
constexpr int kTimeoutMilliseconds = 1000;

QVariant property(const QString &path, const QString &interface, const QString &name)
{
    QDBusInterface properties(networkManagerService, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                              QDBusConnection::systemBus());
    // The limit holds for each call separately, so the total wait grows with the number of
    // devices.
    properties.setTimeout(kTimeoutMilliseconds);
    const QDBusReply<QDBusVariant> reply = properties.call(QStringLiteral("Get"), interface, name);
    // The Get reply wraps the value in a D-Bus variant, which is unwrapped here so that callers
    // can convert it directly.
    return reply.isValid() ? reply.value().variant() : QVariant();
}

} // namespace

QString OVWifiNetworkName::currentName()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected() || !bus.interface())
        return {};
    // The bus itself is asked, so an absent NetworkManager is noticed without calling it.
    if (!bus.interface()->isServiceRegistered(networkManagerService).value())
        return {};

    QDBusInterface manager(networkManagerService, QStringLiteral("/org/freedesktop/NetworkManager"), networkManagerService, bus);
    manager.setTimeout(kTimeoutMilliseconds);
    const QDBusReply<QList<QDBusObjectPath>> devices = manager.call(QStringLiteral("GetDevices"));
    if (!devices.isValid())
        return {};

    // Like the platform's interface list: a later Wi-Fi device with a network replaces an earlier one.
    QString name;
    for (const QDBusObjectPath &device : devices.value()) {
        const QString devicePath = device.path();
        if (property(devicePath, QStringLiteral("org.freedesktop.NetworkManager.Device"), QStringLiteral("DeviceType")).toUInt()
            != kDeviceTypeWifi)
            continue;
        const QVariant accessPoint = property(devicePath, QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless"),
                                              QStringLiteral("ActiveAccessPoint"));
        const QString apPath = qvariant_cast<QDBusObjectPath>(accessPoint).path();
        // A D-Bus object path cannot be empty, so "/" stands for no access point; an empty path
        // comes from a failed read.
        if (apPath.isEmpty() || apPath == QStringLiteral("/"))
            continue;
        const QVariant ssid = property(apPath, QStringLiteral("org.freedesktop.NetworkManager.AccessPoint"), QStringLiteral("Ssid"));
        // An SSID is raw bytes, not text; bytes that are not valid UTF-8 become replacement
        // characters.
        name = QString::fromUtf8(ssid.toByteArray());
    }
    return name;
}
