/*
 * Flattens a stored briefing or one of its documents into plain strings for display. Both builders
 * start from an empty value, accept null and only read the objects they are given. The document
 * variant follows optional links, checking each pointer before it is used.
 */
#include "briefings/model/BriefingDetail.h"

#include "briefings/model/BriefingPackage.h"
#include "model/Briefing.h"
#include "model/BriefingDocument.h"
#include "model/BriefingSection.h"
#include "model/arinc/ArincDocument.h"
#include "model/arinc/ArincMappingSection.h"
#include "model/arinc/ArincTopic.h"

BriefingDetail BriefingDetail::forBriefing(const Briefing *briefing)
{
    BriefingDetail detail;
    if (briefing) {
        // The time is shown in UTC, so 23:30 on 5 March 2024 at UTC-2 becomes "240306 0130". An
        // invalid departure leaves the title ending in a slash.
        const QDateTime departure = briefing->scheduledTimeOfDeparture();
        detail.documentTitle = QStringLiteral("%1/%2/%3").arg(
            briefing->displayName(), briefing->flightID(),
            departure.isValid() ? departure.toUTC().toString(QStringLiteral("yyMMdd HHmm")) : QString());
    }
    // Set outside the check, so a null briefing gets these too, with an empty title.
    detail.briefingFolder = QStringLiteral("####briefingFolder");
    detail.documentFile = QStringLiteral("####documentFile");
    detail.documentType = QStringLiteral("####documentType");
    detail.viewerType = QStringLiteral("####viewerType");
    detail.topicName = QStringLiteral("####topicName");
    return detail;
}

BriefingDetail BriefingDetail::forDocument(const BriefingDocument *document)
{
    BriefingDetail detail;
    if (!document)
        return detail;
    const ArincDocument *arinc = document->arincDocument();
    const BriefingSection *section = document->section();
    const ArincMappingSection *mapping = section ? section->mappingSection() : nullptr;
    // The separator stays when a part is missing: without a mapping section the title reads ":
    // title".
    detail.documentTitle = QStringLiteral("%1: %2").arg(mapping ? mapping->name() : QString(), arinc ? arinc->title() : QString());
    detail.briefingFolder = BriefingPackage::effWorkingFolderPath(section ? section->briefing() : nullptr);
    detail.documentFile = arinc ? arinc->file() : QString();
    detail.documentType = arinc ? arinc->type() : QString();
    detail.viewerType = mapping ? mapping->ovViewer() : QString();
    detail.topicName = arinc && arinc->topic() ? arinc->topic()->name() : QString();
    return detail;
}
