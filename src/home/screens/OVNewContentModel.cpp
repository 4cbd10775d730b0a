/*
 * Defines the fetch requests behind the lists of new documents, briefings and eForm templates, and
 * forwards the module check to the home modules.
 */
#include "home/screens/OVNewContentModel.h"

#include "home/screens/OVHomeModules.h"
#include "model/BriefingState.h"

namespace OVNewContentModel {

OVFetchRequest newDocumentsRequest()
{
    // The nil test is needed beside the false test because an unset flag, or a missing last
    // version, does not equal false. The filter reaches through lastVersion, so a live list must
    // watch that entity too.
    OVFetchRequest request(QStringLiteral("Document"));
    request.setPredicate(OVPredicate::predicateWithFormat(
        QStringLiteral("(lastVersion.isDownloaded == %@) OR (lastVersion.isDownloaded == nil)"), {QVariant(false)}));
    request.setSortDescriptors({OVSortDescriptor(QStringLiteral("displayName"), true)});
    return request;
}

OVFetchRequest newBriefingsRequest()
{
    OVFetchRequest request(QStringLiteral("Briefing"));
    // The stored state is text, so the enum value is converted before comparing.
    request.setPredicate(OVPredicate::predicateWithFormat(QStringLiteral("(state == %@)"), {briefingStateText(BriefingState::Ready)}));
    request.setSortDescriptors({OVSortDescriptor(QStringLiteral("scheduledTimeOfDeparture"), true)});
    return request;
}

OVFetchRequest newEFormsRequest()
{
    OVFetchRequest request(QStringLiteral("EReport"));
    // Both conditions must hold: a template with a download date drops out even if its state still
    // matches.
    request.setPredicate(OVPredicate::predicateWithFormat(QStringLiteral("(downloadedAt == nil) AND (state == %@)"),
                                                          {QStringLiteral("0 definition")}));
    request.setSortDescriptors({OVSortDescriptor(QStringLiteral("displayName"), true)});
    return request;
}

bool isModuleEnabled(const QString &moduleClassName)
{
    return OVHomeModules::isModuleEnabled(moduleClassName);
}

}
