// The managed configuration an administrator's device management delivers: the file read as the
// app reads it at start-up, applied through the import table and written to the log redacted.
#include "support/FuzzSupport.h"

#include "platform/foundation/OVUserDefaults.h"
#include "preferences/OVPreferences.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    if (!FuzzSupport::writeFile(FuzzSupport::managedConfigurationPath(), FuzzSupport::bytes(data, size)))
        return 0;
    OVPreferences *preferences = OVPreferences::sharedInstance();
    preferences->readMDMValues();
    preferences->logMDMValues();
    if (const std::optional<QVariantMap> managed = OVUserDefaults::managedConfiguration())
        OVPreferences::redactedConfiguration(*managed);
    return 0;
}
