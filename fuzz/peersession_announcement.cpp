// A peer session's announcement datagram from the local network: JSON within its size, the
// service, the peer's key and name and the port it listens on. What parses is written again and
// must read back as the same announcement.
#include "support/FuzzSupport.h"

#include "platform/peersession/OVPeerSessionDiscovery.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    // The socket hands over at most one buffer of a datagram.
    const std::optional<OVPeerSessionAnnouncement> read = OVPeerSessionAnnouncement::parse(FuzzSupport::bytes(data, std::min<size_t>(size, 65536)));
    if (!read)
        return 0;
    const std::optional<OVPeerSessionAnnouncement> again = OVPeerSessionAnnouncement::parse(read->encode());
    if (read->encode().size() <= OVPeerSessionAnnouncement::maximumDatagramBytes
        && (!again || again->port != read->port || again->serviceType != read->serviceType || again->peer.peerKey() != read->peer.peerKey()))
        std::abort();
    return 0;
}
