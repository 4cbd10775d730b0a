#pragma once

#include "platform/application/OVApplication.h"

#include <QObject>
#include <memory>

// Where the application object learns the battery state and each change of it. The system's
// source is UPower's display device on the system bus (OVUPowerBatteryStateSource); tests and
// machines without UPower hand the application another one. Main thread.
class OVBatteryStateSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~OVBatteryStateSource() override = default;

    virtual OVApplication::BatteryState batteryState() const = 0;

Q_SIGNALS:
    // Emitted by the source whenever the state changes.
    void batteryStateChanged(OVApplication::BatteryState state);
};

// The battery as UPower reports it: the display device's "State" read once and then watched
// through the device's PropertiesChanged signal, so plugging in or pulling the charger is seen
// at once.
class OVUPowerBatteryStateSource : public OVBatteryStateSource
{
    Q_OBJECT
public:
    // A source when UPower runs on the system bus, otherwise none.
    static std::unique_ptr<OVUPowerBatteryStateSource> create();

    OVApplication::BatteryState batteryState() const override { return m_state; }
    // UPower's device state number as the app's battery state (1 charging, 2 discharging,
    // 3 empty, 4 fully charged, 5 pending charge, 6 pending discharge).
    static OVApplication::BatteryState stateFromUPower(uint state);

private Q_SLOTS:
    void propertiesChanged(const QString &interfaceName, const QVariantMap &changed, const QStringList &invalidated);

private:
    OVUPowerBatteryStateSource() = default;
    void readState();

    OVApplication::BatteryState m_state = OVApplication::BatteryState::Unknown;
};
