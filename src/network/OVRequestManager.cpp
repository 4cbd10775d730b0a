/*
 * Supplies this class's own text to the inherited cancellation error builder.
 */
#include "network/OVRequestManager.h"

OVError OVRequestManager::cancellationError() const
{
    return cancellationErrorWithText("Request cancelled");
}
