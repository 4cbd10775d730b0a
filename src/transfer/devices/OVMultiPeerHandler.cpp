#include "transfer/devices/OVMultiPeerHandler.h"

#include "core/OVUtilities.h"
#include "platform/foundation/OVSharedInstance.h"
#include "preferences/OVPreferences.h"

OVMultiPeerHandler *OVMultiPeerHandler::shared()
{
    return OVSharedInstance<OVMultiPeerHandler>::get([] { return new OVMultiPeerHandler; });
}

void OVMultiPeerHandler::resetShared()
{
    OVSharedInstance<OVMultiPeerHandler>::reset();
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
