/*
 * Builds the cancellation error from a fixed text through an inherited helper.
 */
#include "network/OVUploadManager.h"

OVError OVUploadManager::cancellationError() const
{
    return cancellationErrorWithText("Upload cancelled");
}
