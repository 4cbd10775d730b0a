#pragma once

#include "model/BriefingState.h"

#include <QColor>
#include <QDateTime>
#include <QString>

#include <optional>

class Briefing;
class BriefingDefinition;

// Class operations for briefings: the state word and its colours that the list shows, the
// viewer's temporary folder (a copy of the flight folder, links to the definition's files and the
// app's web resources), and facts read from a package's server path and from flight-plan
// identifiers.
//
// The state texts and the folder preparation run on the thread of the briefing's context (the
// theme is read there too); the server-path operations are pure and run on any thread.
class OVBriefingUtilities
{
public:
    // "error" for a stored briefing whose flight folder did not load; "" for a version that is
    // not its flight's current one; otherwise the state's word (localised).
    static QString stateTitleForBriefing(const Briefing *briefing);
    // Colours of the word and of the icon; invalid for a state outside the table.
    static QColor stateTitleColorForBriefing(const Briefing *briefing);
    static QColor stateIconColorForBriefing(const Briefing *briefing);

    // Creates the temporary folder with a copy of the EFF working folder (only when it was
    // created now, so the viewers' changes survive), then links the definition's files and
    // renews the web resources.
    static void updateTemporaryFolderForBriefing(Briefing *briefing);
    // Each answers the result of its last item (false when there was nothing to do).
    static bool copyBriefingFiles(Briefing *briefing, const QString &workingFolder);
    static bool linkBriefingDefinitionFiles(BriefingDefinition *definition, const QString &workingFolder);

    // Server paths end in "F" (full) or "U" (update) and a 12-digit yyMMddHHmmss timestamp.
    static QString updateTypeFromServerPath(const QString &serverPath);
    static bool isTypeTraining(const QString &serverPath);
    static QDateTime modificationDateFromServerPath(const QString &serverPath);
    static QString replaceUWithFInServerPath(const QString &serverPath);
    // Compares the numbers after "OFP"; 0 when either has none.
    static int compareFlightPlanId(const QString &flightPlanId, const QString &otherFlightPlanId);

    // Usage-log entries of one briefing, each written at once by a logger of its own: a state
    // change (the state read before the change and the new one), a reset, a send to another device.
    static void logBriefing(Briefing *briefing, std::optional<BriefingState> oldState, std::optional<BriefingState> newState);
    static void logBriefingReset(Briefing *briefing);
    static void logBriefingSend(Briefing *briefing, const QString &statusMessage, const QDateTime &startTime,
                                const QDateTime &endTime);
};
