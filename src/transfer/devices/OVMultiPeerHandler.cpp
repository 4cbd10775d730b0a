#include "transfer/devices/OVMultiPeerHandler.h"

#include "core/OVUtilities.h"
#include "preferences/OVPreferences.h"

namespace {
OVMultiPeerHandler *g_handler = nullptr;
}

OVMultiPeerHandler *OVMultiPeerHandler::shared()
{
    if (!g_handler)
        g_handler = new OVMultiPeerHandler();
    return g_handler;
}

void OVMultiPeerHandler::resetShared()
{
    delete g_handler;
    g_handler = nullptr;
}

OVMultiPeerHandler::OVMultiPeerHandler() = default;

void OVMultiPeerHandler::start()
{
    m_started = true;
    setupPeerAndSession();
    if (OVPreferences::sharedInstance()->multiPeerModeEnabled())
        startAdvertising();
}

void OVMultiPeerHandler::setupPeerAndSession()
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    m_peerDisplayName = OVUtilities::generatedDeviceName(preferences->deviceName(), preferences->deviceId(),
                                                         preferences->signedInUser(), preferences->user());
    ++m_sessionGeneration;
}

void OVMultiPeerHandler::startAdvertising() { setAdvertising(true); }
void OVMultiPeerHandler::stopAdvertising() { setAdvertising(false); }

void OVMultiPeerHandler::stop()
{
    setAdvertising(false);
    m_started = false;
}

void OVMultiPeerHandler::setAdvertising(bool advertising)
{
    if (m_advertising == advertising)
        return;
    m_advertising = advertising;
    Q_EMIT advertisingChanged(advertising);
}
