/*
 * Keeps the holding road of each flight in a hash, where a missing key means the flight is free.
 */
#include "store/OVPeerStoreBriefingReceipts.h"

#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVSharedInstance.h"

OVPeerStoreBriefingReceipts *OVPeerStoreBriefingReceipts::shared()
{
    return OVSharedInstance<OVPeerStoreBriefingReceipts>::get([] { return new OVPeerStoreBriefingReceipts; });
}

bool OVPeerStoreBriefingReceipts::take(const QString &ovID, Road road)
{
    OV_ASSERT_MAIN_THREAD();
    const auto held = m_holders.constFind(ovID);
    if (held != m_holders.constEnd() && held.value() != road)
        return false;
    // Takes are not counted: after two takes on the same road, one release frees the flight.
    m_holders.insert(ovID, road);
    return true;
}

void OVPeerStoreBriefingReceipts::release(const QString &ovID, Road road)
{
    OV_ASSERT_MAIN_THREAD();
    const auto held = m_holders.constFind(ovID);
    if (held == m_holders.constEnd() || held.value() != road)
        return;
    // Erased before the signal, so a directly connected slot can take the flight at once.
    m_holders.erase(held);
    Q_EMIT released(ovID);
}
