#pragma once

#include "network/OVDataTransferManager.h"

// A transfer manager whose cancellation error reads "Upload cancelled".
class OVUploadManager : public OVDataTransferManager
{
public:
    using OVDataTransferManager::OVDataTransferManager;
    OVError cancellationError() const override;
};
