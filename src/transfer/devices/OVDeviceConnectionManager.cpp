#include "transfer/devices/OVDeviceConnectionManager.h"

#include "platform/foundation/OVSharedInstance.h"
#include "platform/foundation/OVUserDefaults.h"
#include "preferences/OVPreferences.h"
#include "transfer/devices/OVProtocolMessageHandlerImpl.h"

OVDeviceConnectionManager *OVDeviceConnectionManager::shared()
{
    return OVSharedInstance<OVDeviceConnectionManager>::get([] { return new OVDeviceConnectionManager; });
}

void OVDeviceConnectionManager::resetShared()
{
    OVSharedInstance<OVDeviceConnectionManager>::reset();
}

OVDeviceConnectionManager::OVDeviceConnectionManager() : m_handler(new OVProtocolMessageHandlerImpl(this)) {}

void OVDeviceConnectionManager::observeTcpModeEnabledPreference()
{
    if (m_observing)
        return;
    m_observing = true;
    connect(OVUserDefaults::standardUserDefaults(), &OVUserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == tcpModeEnabledPreference())
            tcpModePreferenceChanged();
    });
}

void OVDeviceConnectionManager::tcpModePreferenceChanged()
{
    if (OVPreferences::sharedInstance()->tcpModeEnabled())
        startSendingBroadcastMessagesAndCreateTCPServer();
    else
        stopSendingBroadcastMessagesAndCloseTCPServer();
}

void OVDeviceConnectionManager::startSendingBroadcastMessagesAndCreateTCPServer()
{
    if (m_broadcasting)
        return;
    m_broadcasting = true;
    Q_EMIT broadcastingChanged(true);
}

void OVDeviceConnectionManager::stopSendingBroadcastMessagesAndCloseTCPServer()
{
    if (!m_broadcasting)
        return;
    m_handler->closeConnection();
    m_broadcasting = false;
    Q_EMIT broadcastingChanged(false);
}
