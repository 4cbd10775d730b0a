/*
 * Asks the platform layer for the network name at each call.
 */
#include "OVSSID.h"

#include "platform/network/OVWifiNetworkName.h"

QString OVSSID::fetchSSIDInfo()
{
    return OVWifiNetworkName::currentName();
}
