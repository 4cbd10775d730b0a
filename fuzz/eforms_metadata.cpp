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
    // The check's answer is what the module's reading of it says (a byte order mark before
    // "true" is the server's editor's, and still says true); anything else leaves the count alone.
    qint64 newContent = 7;
    OVEFormsSynchronizer::handleCheckChangesResponseData(body, &newContent);
    const std::optional<bool> changed = OVEFormsSynchronizer::moduleChangesAnswer(body);
    if (newContent != (changed ? (*changed ? 1 : 0) : 7))
        std::abort();
    if ((body == "true" && changed != true) || (body == "false" && changed != false))
        std::abort();
    FuzzSupport::settle();
    return 0;
}
