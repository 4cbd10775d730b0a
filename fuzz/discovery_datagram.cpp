// A discovery datagram from the local network: UTF-8 check, U+0004 removal, JSON within the
// depth limit and the announced device name.
#include "support/FuzzSupport.h"

#include "transfer/devices/OVDiscoveryDatagram.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    // The socket hands over at most 4096 bytes of a datagram.
    OVDiscoveryDatagram::read(FuzzSupport::bytes(data, std::min<size_t>(size, 4096)));
    return 0;
}
