#pragma once

#include "platform/foundation/OVError.h"

#include <optional>

class OVUploadOperation;

// What an upload observer reports; the observer itself calls didFinishOperation and
// didFinishLastOperation.
class OVUploadOperationObserverDelegate
{
public:
    virtual ~OVUploadOperationObserverDelegate() = default;
    virtual void didStartOperation(OVUploadOperation *operation) {}
    virtual void didFinishOperation(OVUploadOperation *operation, const std::optional<OVError> &error) {}
    virtual void didChangeOperationsInQueue(int count) {}
    virtual void didFinishLastOperation() {}
};
