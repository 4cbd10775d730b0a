// A protocol message from another device: read as JSON within the depth limit, read back as a
// message by the wire rules, turned into its notification form and built again.
#include "support/FuzzSupport.h"

#include "transfer/devices/OVProtocolJson.h"
#include "transfer/devices/OVProtocolMessage.h"
#include "transfer/devices/OVProtocolMessageManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const std::optional<nlohmann::json> json = OVProtocolJson::parse(FuzzSupport::bytes(data, size));
    if (!json)
        return 0;
    const OVProtocolMessage message(*json);
    OVProtocolMessageManager *manager = OVProtocolMessageManager::shared();
    const QVariantMap dictionary = manager->messageDictionary(message);
    const nlohmann::json rebuilt = manager->createProtocolMessage(
        int(message.protocolStatus), message.data, message.module, message.customPropertyText("FileName"), message.size,
        OVProtocolJson::fromVariantMap(dictionary.value(QStringLiteral("CustomProperties")).toMap()));
    OVProtocolJson::serialize(rebuilt);
    OVProtocolMessageManager::originFileType(message.customPropertyText("FileName").section(QLatin1Char('.'), -1));
    return 0;
}
