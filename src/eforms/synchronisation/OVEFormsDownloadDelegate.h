#pragma once

#include "platform/foundation/OVError.h"

#include <QtGlobal>
#include <optional>

class EReport;

// What the second-generation eForms synchronizer tells the module driving it. The start and
// progress of a download and the end of the run arrive on the main thread; the end of an item (a
// download or an upload, with its error) and the count of running downloads come from a worker
// thread (the queue of the item's object context or the transfer's), so the module moves to its
// own queue itself. didFinishDownload comes exactly once per run, also after a stop.
class OVEFormsDownloadDelegate
{
public:
    virtual ~OVEFormsDownloadDelegate() = default;
    virtual void didStartDownloadingItem(EReport *item) = 0;
    // fraction of the item (-1 when unknown), its expected size (0 when unknown), bytes so far
    virtual void didChangeProgress(double progress, EReport *item, quint64 totalDataSize, quint64 downloadedDataSize) = 0;
    virtual void didFinishDownloadingItem(EReport *item, const std::optional<OVError> &error) = 0;
    virtual void didChangeNumberOfDownloads(quint64 count) = 0;
    virtual void didChangeNumberOfConfirmDownloads(quint64 count, quint64 currentIndex) = 0;
    // The whole run (uploads, downloads and confirmations) is over.
    virtual void didFinishDownload() = 0;
};
