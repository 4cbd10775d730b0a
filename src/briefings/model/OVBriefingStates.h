#pragma once

#include <QString>

// The eight briefing states ("0" to "7") as the briefing list groups them: the group title of a
// state or of a sort order, and the sort order of a state. Class operations only; any thread.
class OVBriefingStates
{
public:
    // The group title; "" for a text outside "0"..."7".
    static QString titleForState(const QString &state);
    // The title of a sort order given as its digit "0"..."4"; "" otherwise.
    static QString titleForSortOrder(const QString &sortOrder);
    // 0 active, 1 recent, 2 finalised, 3 closed copies, 4 archived; 0 for a text outside the table.
    static unsigned sortOrderForState(const QString &state);

    // The titles that come from preferences when set.
    static QString recentTitle();
    static QString failoverTitle();
};
