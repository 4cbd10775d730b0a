#pragma once

#include "model/BriefingState.h"

#include <QString>

#include <optional>

// The eight briefing states as the briefing list groups them: the group title of a state or of a
// sort order, and the sort order of a state. Class operations only; any thread.
class OVBriefingStates
{
public:
    // The group title; "" for no state.
    static QString titleForState(std::optional<BriefingState> state);
    // The title of a sort order given as its digit "0"..."4"; "" otherwise.
    static QString titleForSortOrder(const QString &sortOrder);
    // 0 active, 1 recent, 2 finalised, 3 closed copies, 4 archived; 0 for no state.
    static unsigned sortOrderForState(std::optional<BriefingState> state);

    // The titles that come from preferences when set.
    static QString recentTitle();
    static QString failoverTitle();
};
