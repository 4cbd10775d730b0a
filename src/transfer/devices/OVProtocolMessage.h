#pragma once

#include "transfer/devices/OVProtocolStatus.h"
#include "transfer/devices/OVTCPPayload.h"

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// A protocol message read back from received JSON. Reading cannot fail: every field falls back
// as the wire format says (missing text is empty, a missing number 0, a status outside 0..10 is
// connectionClose, "Data" only from valid Base64). Only the nine top-level keys are read.
// A plain value; any thread.
class OVProtocolMessage
{
public:
    OVProtocolMessage() = default;
    explicit OVProtocolMessage(const nlohmann::json &json);

    QString instanceID;
    QString messageID;
    qint64 version = 0;
    OVProtocolStatus protocolStatus = OVProtocolStatus::connectionRequest;
    std::optional<QByteArray> data;
    // A received file too large to be held: it lies on disk in place of data.
    std::optional<OVTCPPayload> dataFile;
    std::optional<QString> dataHash;
    qint64 size = 0;
    nlohmann::json customProperties = nlohmann::json::object();
    QString module;

    // A custom property rendered as text (empty when missing).
    QString customPropertyText(const char *key) const;
    bool hasCustomProperty(const char *key) const;
    bool hasData() const { return data.has_value() || dataFile.has_value(); }
    // A file received beside the message: data when held in memory, else dataFile.
    void setReceivedData(const OVTCPPayload &payload);
};
