#pragma once

#include "model/BriefingState.h"

#include <QString>

#include <optional>

// The groups of the briefing list, in the order it shows them. The store keeps a description's
// group as its number (sortOrder): toSortOrder is the one conversion.
enum class BriefingListGroup : unsigned { Active = 0, Recent = 1, Finalized = 2, ClosedCopies = 3, Archived = 4 };

// The eight briefing states as the briefing list groups them: the group of a state, its title,
// and the number the store keeps. Class operations only; any thread.
class OVBriefingStates
{
public:
    // The group title; "" for no state.
    static QString titleForState(std::optional<BriefingState> state);
    static QString titleForGroup(BriefingListGroup group);
    // Active (also the backup), recent (info, ready), finalised, closed copies, archived; the
    // active group for no state.
    static BriefingListGroup groupForState(std::optional<BriefingState> state);
    // The stored number of a state's group: 0 active ... 4 archived.
    static unsigned sortOrderForState(std::optional<BriefingState> state) { return toSortOrder(groupForState(state)); }

    static unsigned toSortOrder(BriefingListGroup group) { return unsigned(group); }

    // The titles that come from preferences when set.
    static QString recentTitle();
    static QString failoverTitle();
};
