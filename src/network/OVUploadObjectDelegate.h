#pragma once

#include "platform/foundation/OVError.h"

#include <optional>

class OVUploadObject;

// Told when the upload of an object starts and when it has ended (with its error or none).
class OVUploadObjectDelegate
{
public:
    virtual ~OVUploadObjectDelegate() = default;
    virtual void uploadDidStart(OVUploadObject *uploadObject) {}
    virtual void uploadDidFinsh(OVUploadObject *uploadObject, const std::optional<OVError> &error) {}
};
