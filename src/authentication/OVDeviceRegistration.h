#pragma once

#include "platform/foundation/OVError.h"
#include "platform/xml/OVXMLElement.h"

#include <functional>
#include <optional>

// Registers this device with the first-generation management service ("RegisterDeviceXML")
// under the signed-in user's credentials: hardware address, free storage, device identifiers,
// operating system and app build. Keeps nothing between registrations. May be started from any
// thread; the completion runs on the transfer thread.
class OVDeviceRegistration
{
public:
    using Completion = std::function<void(const std::optional<OVError> &error)>;

    // The answer's error (transport, HTTP status, server error code or SOAP fault), or none when
    // the server accepted the registration; the body of an accepted answer is not read.
    void registerDeviceWithCompletionHandler(Completion completion);
    // The record "RegisterDeviceXML" with its ten elements; a value that is missing is an empty element.
    OVXMLElement xmlElement() const;
};
