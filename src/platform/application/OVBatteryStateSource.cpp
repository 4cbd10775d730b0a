/*
 * Follows the charger through UPower on the system bus. create() reads the state once and
 * subscribes to property changes, after which propertiesChanged() keeps it current. Both ways
 * translate the number with stateFromUPower() and emit only when the translated state differs from
 * the stored one.
 */
#include "platform/application/OVBatteryStateSource.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>

namespace {
const char *const kBatteryUPowerService = "org.freedesktop.UPower";
// UPower's combined device, which gives one state for the whole machine rather than one per
// battery.
const char *const kBatteryUPowerDevicePath = "/org/freedesktop/UPower/devices/DisplayDevice";
const char *const kBatteryUPowerDeviceInterface = "org.freedesktop.UPower.Device";
}

std::unique_ptr<OVUPowerBatteryStateSource> OVUPowerBatteryStateSource::create()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    // Null when there is no system bus or UPower is not registered on it; callers must expect
    // that.
    if (!bus.isConnected() || !bus.interface()
        || !bus.interface()->isServiceRegistered(QString::fromLatin1(kBatteryUPowerService)).value())
        return nullptr;
    std::unique_ptr<OVUPowerBatteryStateSource> source(new OVUPowerBatteryStateSource);
    source->readState();
    // The slot is matched by its text at run time, so renaming it or changing its parameters still
    // compiles but ends the updates.
    bus.connect(QString::fromLatin1(kBatteryUPowerService), QString::fromLatin1(kBatteryUPowerDevicePath),
                QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"), source.get(),
                SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    return source;
}

// Several UPower numbers share one state: going from 2 to 3 stays Unplugged and emits nothing.
// Numbers not listed, and 0 from a value that does not convert, become Unknown.
OVApplication::BatteryState OVUPowerBatteryStateSource::stateFromUPower(uint state)
{
    switch (state) {
    case 1:
    case 5:
        return OVApplication::BatteryState::Charging;
    case 4:
        return OVApplication::BatteryState::Full;
    case 2:
    case 3:
    case 6:
        return OVApplication::BatteryState::Unplugged;
    default:
        return OVApplication::BatteryState::Unknown;
    }
}

void OVUPowerBatteryStateSource::readState()
{
    QDBusInterface device(QString::fromLatin1(kBatteryUPowerService), QString::fromLatin1(kBatteryUPowerDevicePath),
                          QStringLiteral("org.freedesktop.DBus.Properties"), QDBusConnection::systemBus());
    QDBusReply<QDBusVariant> reply = device.call(QStringLiteral("Get"), QString::fromLatin1(kBatteryUPowerDeviceInterface),
                                                 QStringLiteral("State"));
    // A failed call keeps the last state instead of falling back to Unknown.
    if (!reply.isValid())
        return;
    // Properties.Get wraps its answer in a D-Bus variant, so the number has to be unwrapped first.
    const OVApplication::BatteryState state = stateFromUPower(reply.value().variant().toUInt());
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT batteryStateChanged(state);
}

void OVUPowerBatteryStateSource::propertiesChanged(const QString &interfaceName, const QVariantMap &changed,
                                                   const QStringList &invalidated)
{
    // The signal serves every interface of the device's path, so changes of other interfaces are
    // dropped here.
    if (interfaceName != QLatin1String(kBatteryUPowerDeviceInterface))
        return;
    const auto value = changed.constFind(QStringLiteral("State"));
    if (value != changed.constEnd()) {
        const OVApplication::BatteryState state = stateFromUPower(value->toUInt());
        if (state != m_state) {
            m_state = state;
            Q_EMIT batteryStateChanged(state);
        }
    } else if (invalidated.contains(QStringLiteral("State"))) {
        // An invalidated property is named without its new value, which must therefore be fetched.
        readState();
    }
}
