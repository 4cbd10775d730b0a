#pragma once

#include "platform/foundation/OVError.h"

#include <optional>

class OVBasicConcurrentOperation;

// Told before and after an OVBasicConcurrentOperation finishes, on the thread that finishes it.
// Both calls are optional: the defaults do nothing.
class OVBasicConcurrentOperationDelegate
{
public:
    virtual ~OVBasicConcurrentOperationDelegate() = default;
    virtual void willFinishOperation(OVBasicConcurrentOperation *operation) { (void)operation; }
    virtual void operation(OVBasicConcurrentOperation *operation, const std::optional<OVError> &didFinishWithError)
    {
        (void)operation;
        (void)didFinishWithError;
    }
};
