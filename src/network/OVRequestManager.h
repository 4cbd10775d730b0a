#pragma once

#include "network/OVDataTransferManager.h"

// A transfer manager whose cancellation error reads "Request cancelled".
class OVRequestManager : public OVDataTransferManager
{
public:
    using OVDataTransferManager::OVDataTransferManager;
    OVError cancellationError() const override;
};
