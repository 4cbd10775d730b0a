// The name of a flight-folder package file as the server gives it: read into its parts, and a
// name that was read built again from them.
#include "support/FuzzSupport.h"

#include "model/arinc/ArincEFFFileName.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const QString text = QString::fromUtf8(FuzzSupport::bytes(data, size));
    const ArincEFFFileName name(text);
    name.description();
    if (name.isValid()) {
        OVError error;
        const QString built = name.fileName(&error);
        if (!built.isEmpty())
            ArincEFFFileName{built};
    }
    ArincEFFFileName::dateFromShortText(text);
    ArincEFFFileName::timestampFromText(text);
    return 0;
}
