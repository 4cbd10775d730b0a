// The first-generation web-link list ("GetWebLinks"): read into a store context as a run reads
// it, links updated or inserted by their ids and the unnamed ones deleted.
#include "support/FuzzSupport.h"

#include "platform/store/OVManagedObjectContext.h"
#include "weblinks/WebLinkDownloader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const QByteArray body = FuzzSupport::bytes(data, size);
    std::unique_ptr<OVManagedObjectContext> context = FuzzSupport::makeStoreContext();
    WebLinkDownloader downloader;
    downloader.setManagedObjectContext(context.get());
    downloader.handleData(body);
    // The same answer again over what the first read left.
    downloader.handleData(body);
    return 0;
}
