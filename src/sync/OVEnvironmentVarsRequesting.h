#pragma once

#include "platform/foundation/OVError.h"

#include <functional>
#include <optional>

// What the synchronisation run asks of the environment module in its metadata step: request the
// environment variables from the server. The completion runs on the main queue, once.
class OVEnvironmentVarsRequesting
{
public:
    virtual ~OVEnvironmentVarsRequesting() = default;
    virtual void requestEnvironmentVarsWithCompletionHandler(std::function<void(const std::optional<OVError> &error)> completion) = 0;
};
