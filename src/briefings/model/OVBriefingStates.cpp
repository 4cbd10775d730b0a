#include "briefings/model/OVBriefingStates.h"

#include "core/OVLocalized.h"
#include "preferences/OVPreferences.h"

QString OVBriefingStates::recentTitle()
{
    const QString preferred = OVPreferences::sharedInstance()->recentBriefingTitle();
    return preferred.isEmpty() ? OVLocalizedString("Recent Briefings") : preferred;
}

QString OVBriefingStates::failoverTitle()
{
    const QString preferred = OVPreferences::sharedInstance()->failoverCopyTitle();
    return preferred.isEmpty() ? OVLocalizedString("failover copy") : preferred;
}

unsigned OVBriefingStates::sortOrderForState(std::optional<BriefingState> state)
{
    if (!state)
        return 0;
    switch (*state) {
    case BriefingState::Info:
    case BriefingState::Ready:
        return 1;
    case BriefingState::ActiveMaster:
    case BriefingState::ActiveNotMaster:
    case BriefingState::ActiveBackup:
        return 0;
    case BriefingState::Finalized:
        return 2;
    case BriefingState::ClosedCopy:
        return 3;
    case BriefingState::Archived:
        return 4;
    }
    return 0;
}

QString OVBriefingStates::titleForSortOrder(const QString &sortOrder)
{
    if (sortOrder == QLatin1String("0"))
        return OVLocalizedString("Active Briefing");
    if (sortOrder == QLatin1String("1"))
        return recentTitle();
    if (sortOrder == QLatin1String("2"))
        return OVLocalizedString("Finalized Briefings");
    if (sortOrder == QLatin1String("3"))
        return OVLocalizedString("Closed copies");
    if (sortOrder == QLatin1String("4"))
        return OVLocalizedString("Archived Briefings");
    return QString(QLatin1String(""));
}

QString OVBriefingStates::titleForState(std::optional<BriefingState> state)
{
    if (!state)
        return QString(QLatin1String(""));
    if (*state == BriefingState::ActiveBackup)
        return OVLocalizedString("Active Briefing Backup");
    return titleForSortOrder(QString::number(sortOrderForState(state)));
}
