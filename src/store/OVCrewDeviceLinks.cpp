/*
 * Answers link questions and restarts the peer store by asking the shared managers at each call;
 * nothing is cached here.
 */
#include "store/OVCrewDeviceLinks.h"

#include "store/OVPeerStoreManager.h"
#include "transfer/devices/OVDeviceConnectionManager.h"
#include "transfer/devices/OVMultiPeerHandler.h"
#include "transfer/devices/OVProtocolMessageHandlerImpl.h"

namespace OVCrewDeviceLinks {

bool isConnected()
{
    return !OVMultiPeerHandler::shared()->connectedPeersDict().isEmpty() || OVDeviceConnectionManager::shared()->isTCPConnected()
        || OVPeerStoreManager::shared()->peerStoreIsConnected();
}

bool tcpConnectionAccepted()
{
    OVProtocolMessageHandlerImpl *handler = OVDeviceConnectionManager::shared()->protocolMessageHandler();
    // Without a protocol handler the answer is false, as for a connection not accepted.
    return handler && handler->connectionAccepted();
}

void restartPeerStore()
{
    OVPeerStoreManager *peers = OVPeerStoreManager::shared();
    // The sync ends before start(), so the two runs do not overlap.
    peers->stopSync();
    peers->start();
}

}
