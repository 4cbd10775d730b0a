#pragma once

#include "briefings/model/BriefingPackage.h"

#include "platform/foundation/OVError.h"
#include "transfer/area/OVFileItem.h"

#include <QString>
#include <optional>

class Briefing;
class BriefingDescription;
class OVManagedObjectContext;

// What every briefing hand-over between devices needs on either side: the context to work in,
// packing the briefing into the package that travels, the file item naming that package, the
// description a received briefing joins (and whether this device's user is its master), and the
// rule deciding whether a received briefing may become the description's current version.
class OVBriefingBasicCommunication
{
public:
    virtual ~OVBriefingBasicCommunication() = default;

    static constexpr int alreadyActiveErrorCode = 4001;

    // The main context of the shared persistency, fetched anew on every call.
    OVManagedObjectContext *managedObjectContext() const;

    // Registers the state document, saves pending changes and packs the working folder into the
    // package at packagePath(). False when the first save or the packing fails.
    bool prepareBriefingForTransfer(Briefing *briefing);
    // The same in two steps: this one, on the thread of the briefing's context (the main one or a
    // child), registers the state document, saves and writes the folder's files; the job it
    // returns packs them on any thread (BriefingPackage::packWorkingFolder).
    static std::optional<BriefingPackage::PackingJob> prepareBriefingPackingForTransfer(Briefing *briefing);
    // The working folder joined with the briefing's server path.
    static QString packagePath(const Briefing *briefing);
    static OVFileItem fileItemForBriefing(const Briefing *briefing);

    // The description of the briefing's ovID in the briefing's context, the briefing added to it;
    // a new one when there is none, whose master is the given user.
    static BriefingDescription *briefingDescriptionForBriefing(Briefing *briefing, const std::optional<QString> &masterUser);
    // Makes the briefing the description's current version, or says why not: the current version
    // is active here (code 4001), or finalised or archived.
    static bool switchCurrentBriefing(Briefing *briefing, BriefingDescription *description, OVError *error);

    // True when the name is the signed-in user's, ignoring letter case. An empty name (or nobody
    // signed in) matches nobody.
    static bool isSignedInUser(const std::optional<QString> &userName);
};
