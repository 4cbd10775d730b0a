// Discovery datagrams from the local link: read, and what was read written and read again.
#include "support/FuzzSupport.h"

#include "platform/peerstore/OVPeerStoreAnnouncement.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const std::optional<OVPeerStoreAnnouncement> announcement = OVPeerStoreAnnouncement::parse(FuzzSupport::bytes(data, size));
    if (!announcement)
        return 0;
    const std::optional<OVPeerStoreAnnouncement> again = OVPeerStoreAnnouncement::parse(announcement->encode());
    if (!again || again->peerKey != announcement->peerKey || again->port != announcement->port)
        std::abort();
    return 0;
}
