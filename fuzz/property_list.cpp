// Property lists as servers, peers and configuration files deliver them, XML or binary: read, and
// what was read written back in both forms and read again.
#include "support/FuzzSupport.h"

#include "platform/foundation/OVPropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const std::optional<QVariant> value = OVPropertyList::read(FuzzSupport::bytes(data, size));
    if (!value)
        return 0;
    OVPropertyList::read(OVPropertyList::write(*value, OVPropertyList::Format::XML));
    OVPropertyList::read(OVPropertyList::write(*value, OVPropertyList::Format::Binary));
    return 0;
}
