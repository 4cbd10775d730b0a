#pragma once

#include <QtGlobal>

// How far a URL session lets one task go before it fails the task, beside the request's idle
// time-out. A request may carry its own limits; otherwise its task takes the defaults of its
// kind, read from the preferences when the task is made:
//   data task (a second-generation request)   reply size cap and overall deadline
//   SOAP request (SOAPRequest sets these)      its own, larger cap and longer deadline
//   download                                   rate floor only (the body streams to disk)
//   upload                                     reply size cap and rate floor (bodies may be large)
// A value of 0 leaves that bound out.
struct OVTransferLimits
{
    // Decoded reply bytes that a data or upload task may hold in memory.
    qint64 maximumResponseSize = 0;
    // Seconds the whole exchange may take, redirects included.
    double deadline = 0;
    // Bytes per second, sent and received together, that the transfer must average over each
    // successive window of rateWindow seconds (the first window lasts at least the request's idle
    // time-out, which bounds the wait for the first answer).
    qint64 minimumRate = 0;
    double rateWindow = 0;

    static OVTransferLimits forRequests();
    static OVTransferLimits forSOAPRequests();
    static OVTransferLimits forDownloads();
    static OVTransferLimits forUploads();

    bool operator==(const OVTransferLimits &) const = default;
};
