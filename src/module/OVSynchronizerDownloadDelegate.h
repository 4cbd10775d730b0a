#pragma once

#include "platform/foundation/OVError.h"

#include <QtGlobal>
#include <optional>

// What a second-generation synchronizer that downloads files of its Item entity tells the module
// driving it. Each synchronizer's alias says on which threads the calls arrive.
template <typename Item>
class OVSynchronizerDownloadDelegate
{
public:
    virtual ~OVSynchronizerDownloadDelegate() = default;
    virtual void didStartDownloadingItem(Item *item) = 0;
    // fraction of the item (-1 when unknown), its expected size (0 when unknown), bytes so far
    virtual void didChangeProgress(double progress, Item *item, quint64 totalDataSize, quint64 downloadedDataSize) = 0;
    virtual void didFinishDownloadingItem(Item *item, const std::optional<OVError> &error) = 0;
    virtual void didChangeNumberOfDownloads(quint64 count) = 0;
    virtual void didChangeNumberOfConfirmDownloads(quint64 count, quint64 currentIndex) = 0;
    // The whole run is over (after a stop too).
    virtual void didFinishDownload() = 0;
};
