/*
 * Reads a parsed message field by field into plain members, with a fallback for each so that
 * construction does not fail on odd input. A payload received apart from the JSON is put in
 * afterwards with setReceivedData.
 */
#include "transfer/devices/OVProtocolMessage.h"

#include "transfer/devices/OVProtocolJson.h"

namespace {
const nlohmann::json *OVProtocolMessageMember(const nlohmann::json &json, const char *key)
{
    const auto it = json.find(key);
    return it == json.end() ? nullptr : &*it;
}
}

OVProtocolMessage::OVProtocolMessage(const nlohmann::json &json)
{
    // Anything but an object leaves the fields at their defaults.
    if (!json.is_object())
        return;
    instanceID = OVProtocolJson::text(OVProtocolMessageMember(json, "InstanceID"));
    messageID = OVProtocolJson::text(OVProtocolMessageMember(json, "MessageId"));
    version = OVProtocolJson::integer(OVProtocolMessageMember(json, "Version"));
    // A status the enum does not know, such as 42, is read as a close, so the handler ends the
    // session.
    protocolStatus = ovProtocolStatusFromRaw(OVProtocolJson::integer(OVProtocolMessageMember(json, "Status")))
                         .value_or(OVProtocolStatus::connectionClose);
    if (const nlohmann::json *value = OVProtocolMessageMember(json, "Data"); value && value->is_string()) {
        const std::string &text = value->get_ref<const std::string &>();
        // One illegal character leaves data unset instead of keeping a partly decoded file. An
        // empty string is valid and gives data that is present but empty.
        const auto decoded = QByteArray::fromBase64Encoding(QByteArray(text.data(), qsizetype(text.size())),
                                                           QByteArray::AbortOnBase64DecodingErrors);
        if (decoded)
            data = decoded.decoded;
    }
    dataHash = OVProtocolJson::text(OVProtocolMessageMember(json, "DataHash"));
    // Size is taken from a number or boolean only; a text such as "12" leaves it 0, unlike
    // Version, which accepts text.
    if (const nlohmann::json *value = OVProtocolMessageMember(json, "Size");
        value && (value->is_number() || value->is_boolean()))
        size = OVProtocolJson::integer(value);
    if (const nlohmann::json *value = OVProtocolMessageMember(json, "CustomProperties"); value && value->is_object())
        customProperties = *value;
    module = OVProtocolJson::text(OVProtocolMessageMember(json, "Module"));
}

QString OVProtocolMessage::customPropertyText(const char *key) const
{
    return OVProtocolJson::text(customProperties, key);
}

bool OVProtocolMessage::hasCustomProperty(const char *key) const
{
    return customProperties.is_object() && customProperties.contains(key);
}

void OVProtocolMessage::setReceivedData(const OVTCPPayload &payload)
{
    // Sets one of the two members and clears the other, so a message never holds a file both in
    // memory and on disk.
    if (payload.isOnDisk()) {
        data.reset();
        dataFile = payload;
    } else {
        data = payload.bytes;
        dataFile.reset();
    }
}
