#pragma once

#include "briefings/sync/OVBriefingDownloadManager.h"

// Downloads briefing and definition packages from the briefing service of the second-generation
// server; differs from its base only in the request of an item:
//   briefings/{ovID}/versions/{guid}/download (with "isArchived")
//   definitions/{ovID}/versions/{versionGuid}/download
// each id percent-encoded as one path segment. An item without the ids gets no request.
class OVBriefingDownloadManager20 : public OVBriefingDownloadManager
{
public:
    using OVBriefingDownloadManager::OVBriefingDownloadManager;

    std::optional<OVURLRequest> downloadRequest(OVManagedObject *item) const override;
};
