#pragma once

#include "network/OVDataTransferManager.h"

// A transfer manager whose cancellation error reads "Download cancelled".
class OVDownloadManager : public OVDataTransferManager
{
public:
    using OVDataTransferManager::OVDataTransferManager;
    OVError cancellationError() const override;
};
