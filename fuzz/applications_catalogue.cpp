// The first-generation applications catalogue ("GetUpdates"): read into a store context as a run
// reads it, entries updated, replaced or inserted by their ids and the unnamed ones deleted.
#include "support/FuzzSupport.h"

#include "applications/OVSynchronizeApplications.h"
#include "platform/store/OVManagedObjectContext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const QByteArray body = FuzzSupport::bytes(data, size);
    std::unique_ptr<OVManagedObjectContext> context = FuzzSupport::makeStoreContext();
    OVSynchronizeApplications module;
    module.setManagedObjectContext(context.get());
    std::optional<OVError> error;
    module.handleData(body, &error);
    // The same answer again over what the first read left.
    module.handleData(body, &error);
    return 0;
}
