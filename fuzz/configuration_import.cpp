// A configuration dictionary from outside (the system files' configuration, device management)
// applied through the import table, whatever kinds of values its keys carry.
#include "support/FuzzSupport.h"

#include "platform/foundation/OVPropertyList.h"
#include "preferences/OVPreferences.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const std::optional<QVariant> root = OVPropertyList::read(FuzzSupport::bytes(data, size));
    if (!root || root->typeId() != QMetaType::QVariantMap)
        return 0;
    OVPreferences::sharedInstance()->importConfigurationDictionary(root->toMap());
    return 0;
}
