#include "store/OVPeerStoreManager.h"

#include "platform/foundation/OVSharedInstance.h"
#include "preferences/OVPreferences.h"

OVPeerStoreManager *OVPeerStoreManager::shared()
{
    return OVSharedInstance<OVPeerStoreManager>::get([] { return new OVPeerStoreManager; });
}

void OVPeerStoreManager::resetShared()
{
    OVSharedInstance<OVPeerStoreManager>::reset();
}

OVPeerStoreManager::OVPeerStoreManager() = default;

void OVPeerStoreManager::start()
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    const bool signedIn = !preferences->signedInUser().isEmpty() || !preferences->user().isEmpty();
    if (!signedIn || !preferences->peerStoreEnabled() || preferences->peerStoreSharedKey().isEmpty())
        return;
    m_hasInstance = true;
    setSyncActive(true);
}

void OVPeerStoreManager::stopSync()
{
    setSyncActive(false);
}

void OVPeerStoreManager::setSyncActive(bool active)
{
    if (m_syncActive == active)
        return;
    m_syncActive = active;
    Q_EMIT syncActiveChanged(active);
}

void OVPeerStoreManager::setConnectedPeersCount(int count)
{
    if (m_connectedPeersCount == count)
        return;
    m_connectedPeersCount = count;
    Q_EMIT connectedPeersCountChanged(count);
}
