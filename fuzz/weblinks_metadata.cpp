// The web-link list of the second-generation server ("weblinks"): read into a store context as a
// run reads it, links updated or inserted by their ids and the unlisted ones removed.
#include "support/FuzzSupport.h"

#include "platform/store/OVManagedObjectContext.h"
#include "weblinks/OVWeblinkSynchronizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const QByteArray body = FuzzSupport::bytes(data, size);
    std::unique_ptr<OVManagedObjectContext> context = FuzzSupport::makeStoreContext();
    OVWeblinkSynchronizer synchronizer;
    synchronizer.parseMetadataInContext(body, context.get());
    // The same module reads the list again over what the first read left.
    synchronizer.parseMetadataInContext(body, context.get());
    return 0;
}
