#pragma once

#include "platform/foundation/OVError.h"

#include <optional>

class OVSynchronizeModule;

// Told by a synchronisation module when its run has ended.
class OVSynchronizeModuleDelegate
{
public:
    virtual ~OVSynchronizeModuleDelegate() = default;
    virtual void synchronizeDidSynchWithError(OVSynchronizeModule *module, const std::optional<OVError> &error) = 0;
};
