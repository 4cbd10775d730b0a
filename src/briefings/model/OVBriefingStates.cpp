/*
 * Maps a briefing state to its list group and the group to a localized title. titleForState goes
 * through groupForState and titleForGroup, after answering a missing state and the backup state
 * itself. Two titles are read from the preferences at each call and fall back to a localized text
 * when none is set there.
 */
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

BriefingListGroup OVBriefingStates::groupForState(std::optional<BriefingState> state)
{
    if (!state)
        return BriefingListGroup::Active;
    switch (*state) {
    case BriefingState::Info:
    case BriefingState::Ready:
        return BriefingListGroup::Recent;
    case BriefingState::ActiveMaster:
    case BriefingState::ActiveNotMaster:
    case BriefingState::ActiveBackup:
        return BriefingListGroup::Active;
    case BriefingState::Finalized:
        return BriefingListGroup::Finalized;
    case BriefingState::ClosedCopy:
        return BriefingListGroup::ClosedCopies;
    case BriefingState::Archived:
        return BriefingListGroup::Archived;
    }
    // The switch has no default, so a compiler can warn about an enum state it does not list; this
    // line catches a value outside the enum.
    return BriefingListGroup::Active;
}

QString OVBriefingStates::titleForGroup(BriefingListGroup group)
{
    switch (group) {
    case BriefingListGroup::Active:
        return OVLocalizedString("Active Briefing");
    case BriefingListGroup::Recent:
        return recentTitle();
    case BriefingListGroup::Finalized:
        return OVLocalizedString("Finalized Briefings");
    case BriefingListGroup::ClosedCopies:
        return OVLocalizedString("Closed copies");
    case BriefingListGroup::Archived:
        return OVLocalizedString("Archived Briefings");
    }
    return QString(QLatin1String(""));
}

QString OVBriefingStates::titleForState(std::optional<BriefingState> state)
{
    // Tested first because groupForState puts a missing state in the active group, whose title
    // would otherwise be shown.
    if (!state)
        return QString(QLatin1String(""));
    // The backup shares the group of the active states, so its own title must be chosen before the
    // group's.
    if (*state == BriefingState::ActiveBackup)
        return OVLocalizedString("Active Briefing Backup");
    return titleForGroup(groupForState(state));
}
