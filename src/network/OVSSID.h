#pragma once

#include <QString>

// The name of the current Wi-Fi network.
class OVSSID
{
public:
    // The empty text when there is no Wi-Fi network or it cannot be learnt; never an error.
    static QString fetchSSIDInfo();
};
