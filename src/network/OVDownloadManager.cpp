#include "network/OVDownloadManager.h"

OVError OVDownloadManager::cancellationError() const
{
    return cancellationErrorWithText("Download cancelled");
}
