// A second-generation module's metadata document: the size- and depth-limited JSON read, then the
// required-member lookups a module's parse makes on what came back.
#include "support/FuzzSupport.h"

#include "module/OVSynchronizer.h"

#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const QByteArray body = FuzzSupport::bytes(data, size);
    OVError error;
    const std::optional<nlohmann::json> document = OVSynchronizer::parseMetadataJSON(body, &error);
    // The check made before a fetched document is kept must agree with the parse.
    if (OVSynchronizer::metadataJSONIsUsable(body, nullptr) != document.has_value())
        __builtin_trap();
    if (!document)
        return 0;
    const nlohmann::json *items = OVSynchronizer::requiredMember(*document, "items", OVSynchronizer::ArrayMember, &error);
    if (!items)
        return 0;
    for (const nlohmann::json &item : *items) {
        OVSynchronizer::requiredMember(item, "id", OVSynchronizer::StringMember | OVSynchronizer::NumberMember, &error);
        OVSynchronizer::requiredMember(item, "created_at", OVSynchronizer::StringMember, &error);
    }
    return 0;
}
