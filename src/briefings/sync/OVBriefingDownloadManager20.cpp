/*
 * Builds the download request from an item's ids in place of its server path, with the access
 * token from the preferences. The inherited makeDownload calls it, so destination and queueing
 * stay those of the base.
 */
#include "briefings/sync/OVBriefingDownloadManager20.h"

#include "briefings/sync/OVBriefingSynchronizer.h"
#include "model/Briefing.h"
#include "model/BriefingDefinition.h"
#include "network/OVRequestBuilder.h"
#include "preferences/OVPreferences.h"

std::optional<OVURLRequest> OVBriefingDownloadManager20::downloadRequest(OVManagedObject *item) const
{
    std::optional<QUrl> address;
    const Briefing *briefing = dynamic_cast<const Briefing *>(item);
    const BriefingDefinition *definition = dynamic_cast<const BriefingDefinition *>(item);
    if (briefing) {
        // Two ids are needed: ovID names the flight, guid the version of its package.
        address = OVBriefingSynchronizer::briefingServiceURL(
            {QStringLiteral("briefings"), briefing->ovID(), QStringLiteral("versions"), briefing->guid(), QStringLiteral("download")});
    } else if (definition) {
        // ovID names the definition; the version has an id of its own in versionGuid.
        address = OVBriefingSynchronizer::briefingServiceURL({QStringLiteral("definitions"), definition->ovID(),
                                                              QStringLiteral("versions"), definition->versionGuid(),
                                                              QStringLiteral("download")});
    }
    // Also reached by an item of neither type, or a null one, as both casts then give null.
    if (!address)
        return std::nullopt;
    OVURLRequest request = OVRequestBuilder::getBaseRequestWithToken(OVPreferences::sharedInstance()->accessToken());
    request.setUrl(*address);
    if (briefing) {
        const bool archived = briefing->serverStatus() == QLatin1String("Archived");
        request.setValue(archived ? QStringLiteral("true") : QStringLiteral("false"), QStringLiteral("isArchived"));
    }
    return request;
}
