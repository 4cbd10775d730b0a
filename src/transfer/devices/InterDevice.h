#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVariant>
#include <optional>

// How a nearby device was found.
enum class InterDeviceType : int { multipeer = 0, udp = 1 };

inline std::optional<InterDeviceType> interDeviceTypeFromRaw(int raw)
{
    if (raw == 0)
        return InterDeviceType::multipeer;
    if (raw == 1)
        return InterDeviceType::udp;
    return std::nullopt;
}

// A device found nearby that the user can connect to: for udp the sender's address text, for
// multipeer the peer identity. A plain value.
struct InterDevice
{
    InterDeviceType type = InterDeviceType::udp;
    QDateTime timestamp;
    QVariant address;
    QString displayName;
};

// The device list's tables of found devices and the rules they live by: a UDP device keyed by
// its address keeps the first name it announced and is refreshed by every later report; at each
// refresh a UDP device not heard for more than 5.0 s goes; the shown list puts radio-session
// peers first (they win a clash of keys), takes each source only while its switch is on, and is
// ordered by name without regard to case, in the user's locale. Times come from the caller
// (OVClock). Main thread (the device list's).
class OVFoundDevices
{
public:
    static constexpr qint64 udpLifetimeMilliseconds = 5000;

    // A discovery report ("NewUDPMessageNotification").
    void reportUDPDevice(const QString &address, const QString &deviceName, const QDateTime &now);
    // Drops UDP devices older than the lifetime.
    void removeExpiredUDPDevices(const QDateTime &now);
    const QMap<QString, InterDevice> &udpDevices() const { return m_udpDevices; }

    // The merged table: multipeer records (rebuilt by the caller) first, then UDP ones under keys
    // not taken; each only while its switch is on.
    static QMap<QString, InterDevice> merged(const QMap<QString, InterDevice> &multipeerDevices,
                                             const QMap<QString, InterDevice> &udpDevices, bool multiPeerModeEnabled,
                                             bool tcpModeEnabled);
    // The (key, record) pairs ordered by display name.
    static QList<QPair<QString, InterDevice>> sortedByName(const QMap<QString, InterDevice> &devices);

private:
    QMap<QString, InterDevice> m_udpDevices;
};
