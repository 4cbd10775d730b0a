/*
 * Keeps the devices found by UDP under their address with the time each was last reported, and
 * merges and sorts device maps for display. Merging and sorting work only on the maps passed in
 * and leave the stored one alone.
 */
#include "transfer/devices/InterDevice.h"

#include <QCollator>
#include <algorithm>

void OVFoundDevices::reportUDPDevice(const QString &address, const QString &deviceName, const QDateTime &now)
{
    auto it = m_udpDevices.find(address);
    if (it != m_udpDevices.end()) {
        // Only the time is renewed: a changed name shows once the old entry has expired and the
        // device is reported again.
        it->timestamp = now;
        return;
    }
    m_udpDevices.insert(address, InterDevice{InterDeviceType::udp, now, address, deviceName});
}

void OVFoundDevices::removeExpiredUDPDevices(const QDateTime &now)
{
    for (auto it = m_udpDevices.begin(); it != m_udpDevices.end();) {
        // The comparison is strict, so an entry exactly as old as the lifetime stays and goes a
        // millisecond later.
        if (it->timestamp.addMSecs(udpLifetimeMilliseconds) < now)
            it = m_udpDevices.erase(it);
        else
            ++it;
    }
}

QMap<QString, InterDevice> OVFoundDevices::merged(const QMap<QString, InterDevice> &multipeerDevices,
                                                  const QMap<QString, InterDevice> &udpDevices, bool multiPeerModeEnabled,
                                                  bool tcpModeEnabled)
{
    QMap<QString, InterDevice> shown;
    if (multiPeerModeEnabled)
        shown = multipeerDevices;
    if (tcpModeEnabled) {
        for (auto it = udpDevices.constBegin(); it != udpDevices.constEnd(); ++it) {
            // On a shared key the multipeer entry wins.
            if (!shown.contains(it.key()))
                shown.insert(it.key(), it.value());
        }
    }
    return shown;
}

QList<QPair<QString, InterDevice>> OVFoundDevices::sortedByName(const QMap<QString, InterDevice> &devices)
{
    QList<QPair<QString, InterDevice>> pairs;
    for (auto it = devices.constBegin(); it != devices.constEnd(); ++it)
        pairs.append({it.key(), it.value()});
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Stable, so names differing only in case, such as "Tab" and "TAB", keep the map's key order.
    std::stable_sort(pairs.begin(), pairs.end(), [&collator](const auto &a, const auto &b) {
        return collator.compare(a.second.displayName, b.second.displayName) < 0;
    });
    return pairs;
}
