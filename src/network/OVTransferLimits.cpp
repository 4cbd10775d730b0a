/*
 * Fills a set of transfer limits for each kind of task from the preferences as they are at the
 * call. Fields a function does not set keep their initial 0, which leaves that bound out. Later
 * preference changes do not reach limits already made.
 */
#include "network/OVTransferLimits.h"

#include "preferences/OVPreferences.h"

OVTransferLimits OVTransferLimits::forRequests()
{
    const OVPreferences *preferences = OVPreferences::sharedInstance();
    OVTransferLimits limits;
    limits.maximumResponseSize = preferences->maximumResponseSize();
    limits.deadline = preferences->requestDeadline();
    return limits;
}

OVTransferLimits OVTransferLimits::forSOAPRequests()
{
    const OVPreferences *preferences = OVPreferences::sharedInstance();
    OVTransferLimits limits;
    limits.maximumResponseSize = preferences->maximumSOAPResponseSize();
    limits.deadline = preferences->soapRequestDeadline();
    return limits;
}

OVTransferLimits OVTransferLimits::forDownloads()
{
    const OVPreferences *preferences = OVPreferences::sharedInstance();
    OVTransferLimits limits;
    limits.minimumRate = preferences->transferMinimumRate();
    limits.rateWindow = preferences->transferRateWindow();
    return limits;
}

OVTransferLimits OVTransferLimits::forUploads()
{
    // Starts from the download limits and adds the reply cap; the deadline stays 0, so a long
    // upload is bounded by its rate and not by its total time.
    OVTransferLimits limits = forDownloads();
    limits.maximumResponseSize = OVPreferences::sharedInstance()->maximumResponseSize();
    return limits;
}
