#pragma once

#include <optional>

// The status of a protocol message, as it travels in "Status". Every value 0 to 10 is valid.
enum class OVProtocolStatus : int {
    connectionRequest = 0,
    dataMessage = 1,
    unassigned = 2,
    requestAccepted = 3,
    requestRefused = 4,
    readyForFile = 5,
    fileRejected = 6,
    fileOffer = 7,
    dataReceived = 8,
    ping = 9,
    connectionClose = 10,
};

// Nothing for a value outside 0..10.
inline std::optional<OVProtocolStatus> ovProtocolStatusFromRaw(long long raw)
{
    if (raw < 0 || raw > 10)
        return std::nullopt;
    return static_cast<OVProtocolStatus>(raw);
}
