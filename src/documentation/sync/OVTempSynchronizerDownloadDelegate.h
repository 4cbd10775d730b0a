#pragma once

#include "platform/foundation/OVError.h"

#include <QtGlobal>
#include <optional>

class Document;

// What a second-generation synchronizer that downloads files tells the module driving it. Calls
// arrive on the main thread, except the end of an item's download and the count of running
// downloads that follows it, which come from the queue of the item's object context (the module
// moves to its own queue itself).
class OVTempSynchronizerDownloadDelegate
{
public:
    virtual ~OVTempSynchronizerDownloadDelegate() = default;
    virtual void didStartDownloadingItem(Document *item) = 0;
    // fraction of the item, its expected size (0 when unknown) and the bytes received so far
    virtual void didChangeProgress(double progress, Document *item, quint64 totalDataSize, quint64 downloadedDataSize) = 0;
    virtual void didFinishDownloadingItem(Document *item, const std::optional<OVError> &error) = 0;
    virtual void didChangeNumberOfDownloads(quint64 count) = 0;
    virtual void didChangeNumberOfConfirmDownloads(quint64 count, quint64 currentIndex) = 0;
    // The whole batch (downloads and confirmations) is over.
    virtual void didFinishDownload() = 0;
};
