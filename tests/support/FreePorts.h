#pragma once

#include <QtGlobal>

// Loopback ports the system hands out as free this moment, asked for past any proxy the fake
// server sets for the app; 0 when none could be had. Free now, not reserved: the caller binds it
// at once.
namespace FreePorts {

quint16 tcp();
quint16 udp();

}
