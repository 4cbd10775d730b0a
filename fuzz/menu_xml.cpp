// The first-generation menu XML: the documentation library's categories, folders, documents and
// versions read into a store context.
#include "support/FuzzSupport.h"

#include "diagnostics/metadata/OVMenuXMLParser.h"
#include "platform/store/OVManagedObjectContext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const std::unique_ptr<OVManagedObjectContext> context = FuzzSupport::makeStoreContext();
    OVMenuXMLParser parser;
    parser.parseDataSynchronouslyInContext(FuzzSupport::bytes(data, size), context.get());
    parser.setOnlyConfirmations(true);
    parser.parseDataSynchronouslyInContext(FuzzSupport::bytes(data, size), context.get());
    return 0;
}
