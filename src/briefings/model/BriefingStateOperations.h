#pragma once

#include "model/BriefingState.h"
#include "platform/xml/OVXMLElement.h"

#include <QString>
#include <QVariantMap>

class Briefing;
class OVManagedObjectContext;

// The state operations of the Briefing entity: state changes (which stamp stateChangeDate and
// keep the flight's sort order), activation and finalisation with the new server path that
// finalisation gives the package, the lookup of the active briefing, and the BriefingState.xml
// record that a package carries of its briefing.
//
// Runs on the thread of the briefing's context; nothing is locked.
class BriefingStateOperations
{
public:
    // Stamps stateChangeDate when the state differs, sets it, and gives the flight's description
    // the sort order of the new state when this briefing is its current version.
    static void changeBriefingState(Briefing *briefing, BriefingState newState);
    static bool activate(Briefing *briefing);  // to ActiveMaster; always true
    static bool finalize(Briefing *briefing);  // new server path, to Finalized; always true
    static void changeServerPath(Briefing *briefing);
    // The file name of serverPath with its 12-digit timestamp replaced by now and the extension
    // "eff". A name too short to hold a timestamp keeps all of it and gets the time appended.
    static QString serverPathWithNowTimestamp(const Briefing *briefing);
    static QString serverPathWithTimestamp(const QString &serverPath, const QDateTime &now);

    // The one briefing in ActiveMaster; none when there is none or more than one.
    static Briefing *activeBriefingInContext(OVManagedObjectContext *context);

    // Rewrites BriefingState.xml in the EFF working folder and the temporary folder, only for a
    // flight folder that registered that file as a document.
    static void saveBriefingState(Briefing *briefing);
    static OVXMLElement generateBriefingXml(const Briefing *briefing);
    static QVariantMap generateBriefingDictionary(const Briefing *briefing);
    // What saveBriefingState writes: declaration, line feed, the element without indentation.
    static QByteArray briefingStateData(const Briefing *briefing);
};
