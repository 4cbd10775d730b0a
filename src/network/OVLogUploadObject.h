#pragma once

#include "network/OVUploadObject.h"
#include "network/OVUploadObjectDelegate.h"

// One usage-log file to upload; its own delegate. The file is deleted only once its upload has
// succeeded: a failed upload (or a failed deletion) keeps it for the next synchronisation.
class OVLogUploadObject : public OVUploadObject, public OVUploadObjectDelegate
{
public:
    OVLogUploadObject() { setType(Log); }
    int type() const override { return Log; }

    void uploadDidStart(OVUploadObject *) override {}
    void uploadDidFinsh(OVUploadObject *uploadObject, const std::optional<OVError> &error) override;
};
