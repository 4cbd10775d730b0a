#pragma once

#include <QString>

// The name of the Wi-Fi network the machine is joined to, from NetworkManager over the system
// D-Bus. Empty when NetworkManager does not run, no Wi-Fi device is active, or the bus is absent.
class OVWifiNetworkName
{
public:
    static QString currentName();
};
