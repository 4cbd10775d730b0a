#pragma once

// The links to a crew device the app has, for the floors below that cannot see them all: the
// radio session, the TCP connection and the peer store. Main thread.
namespace OVCrewDeviceLinks {

// Whether a crew device is linked by any of them.
bool isConnected();
// Whether the TCP link's other side accepted the connection.
bool tcpConnectionAccepted();
// The peer store's sync stopped and the store started again (as its settings screen asks).
void restartPeerStore();

}
