// The system-file list of the second-generation server ("system-files" with its versions): read
// into a store context as a run reads it, files and versions mirrored and the stale ones removed.
#include "support/FuzzSupport.h"

#include "platform/store/OVManagedObjectContext.h"
#include "sync/OVSystemFileSynchronizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const QByteArray body = FuzzSupport::bytes(data, size);
    std::unique_ptr<OVManagedObjectContext> context = FuzzSupport::makeStoreContext();
    OVSystemFileSynchronizer synchronizer;
    synchronizer.parseMetadataInContext(body, context.get());
    // A second read of the same list over what the first left must hold too.
    synchronizer.parseMetadataInContext(body, context.get());
    return 0;
}
