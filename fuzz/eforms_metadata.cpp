// The eForms server's answers to a run: the template list ("definitions", each template read into
// the synchroniser's child context and the unlisted ones removed only after a clean read) and the
// change check's body. What the list left is put away with the synchroniser.
#include "support/FuzzSupport.h"

#include "eforms/synchronisation/OVEFormsSynchronizer.h"
#include "model/OVPersistency.h"

#include <QCoreApplication>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit([] {
            if (QCoreApplication::instance())
                FuzzSupport::settle();
            OVPersistency::resetSharedPersistency();
        });
    }
    const QByteArray body = FuzzSupport::bytes(data, size);
    {
        OVEFormsSynchronizer synchronizer;
        synchronizer.parseMetadata(body, {});
        // The same list again over what the first read left, as the next run reads it.
        synchronizer.parseMetadata(body, {});
    }
    qint64 newContent = 7;
    OVEFormsSynchronizer::handleCheckChangesResponseData(body, &newContent);
    if (body == "true" ? newContent != 1 : body == "false" ? newContent != 0 : newContent != 7)
        std::abort();
    FuzzSupport::settle();
    return 0;
}
