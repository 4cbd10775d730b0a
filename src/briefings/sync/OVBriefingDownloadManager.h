#pragma once

#include "network/OVDownloadManager.h"

class OVManagedObject;

// Downloads briefing and briefing definition packages, one after another, each to the file named
// by its package hash in the briefings folder (Briefings/{hash}.zip). The reply streams into a
// temporary sibling and replaces that file only when complete, so a cut download leaves nothing.
// The base asks the first-generation server; OVBriefingDownloadManager20 the second generation.
//
// Items are Briefing and BriefingDefinition objects; addDownload reads them on the caller's
// thread, which must be the thread of their context.
class OVBriefingDownloadManager : public OVDownloadManager
{
public:
    using OVDownloadManager::OVDownloadManager;

    // The created (queued) download, or none when the item gets no request or no destination.
    std::shared_ptr<OVDownloadOperation> addDownload(OVManagedObject *item, OVDownloadOperation::ProgressBlock progress,
                                                     OVDownloadOperation::CompletionBlock completion);
    // The same without queueing; the caller appends the operations in one go (appendOperations),
    // so that the batch ends only after all of them.
    std::shared_ptr<OVDownloadOperation> makeDownload(OVManagedObject *item, OVDownloadOperation::ProgressBlock progress,
                                                      OVDownloadOperation::CompletionBlock completion);
    virtual std::optional<OVURLRequest> downloadRequest(OVManagedObject *item) const;
    // Briefings/{packageHash}.zip; none without a usable package hash.
    virtual std::optional<QUrl> destinationURL(OVManagedObject *item) const;
};
