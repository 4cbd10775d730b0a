// The news list of the second-generation server ("news" with its versions): read into a store
// context as a run reads it, entries and released versions mirrored and the stale ones removed.
#include "support/FuzzSupport.h"

#include "news/OVNewsSynchronizer.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const QByteArray body = FuzzSupport::bytes(data, size);
    std::unique_ptr<OVManagedObjectContext> context = FuzzSupport::makeStoreContext();
    // The first byte picks whether unreleased versions count, as a tester's device reads them.
    OVPreferences::sharedInstance()->setIsTesting(size > 0 && (data[0] & 1));
    OVNewsSynchronizer synchronizer;
    synchronizer.handleJSONDataInContext(body, context.get());
    // A second read of the same list over what the first left must hold too.
    OVNewsSynchronizer again;
    again.handleJSONDataInContext(body, context.get());
    return 0;
}
