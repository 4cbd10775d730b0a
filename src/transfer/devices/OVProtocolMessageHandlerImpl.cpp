#include "transfer/devices/OVProtocolMessageHandlerImpl.h"

#include "platform/foundation/OVNotificationCenter.h"

void OVProtocolMessageHandlerImpl::closeConnection()
{
    if (m_connectionOpen) {
        Q_EMIT closeMessageSent();
        m_connectionOpen = false;
    }
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("TCPLostConnectionNotification"));
}
