// A briefing definition's mapping.xml: its groups, sections, files and topic masks read into a
// store context.
#include "support/FuzzSupport.h"

#include "model/arinc/ArincMapping.h"
#include "platform/store/OVManagedObjectContext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const std::unique_ptr<OVManagedObjectContext> context = FuzzSupport::makeStoreContext();
    ArincMapping::initWithData(FuzzSupport::bytes(data, size), context.get());
    return 0;
}
