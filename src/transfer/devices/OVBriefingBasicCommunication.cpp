/*
 * Packs a briefing into one file that can travel to another device, and files a received briefing
 * under the description that groups the versions sharing its ovID. On the sending side the state
 * document is registered and saved before the working folder is packed, and the file item then
 * points at that package. On the receiving side briefingDescriptionForBriefing comes first,
 * because switchCurrentBriefing counts the briefings already in the description. Contexts come
 * from the briefing itself where it has one, so the static steps also work in a child context.
 */
#include "OVBriefingBasicCommunication.h"

#include "briefings/model/BriefingDescriptionOperations.h"
#include "briefings/model/BriefingOperations.h"
#include "briefings/model/BriefingPackage.h"
#include "briefings/model/OVBriefingStates.h"
#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "model/Briefing.h"
#include "model/BriefingDescription.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"

#include <QDir>

OVManagedObjectContext *OVBriefingBasicCommunication::managedObjectContext() const
{
    return OVPersistency::sharedPersistency()->managedObjectContext();
}

// Only joins the two strings; nothing is checked on disk. QDir::filePath returns an absolute
// second part unchanged, which is one reason why packing tests the server path first.
QString OVBriefingBasicCommunication::packagePath(const Briefing *briefing)
{
    return QDir(BriefingPackage::workingFolderPath(briefing)).filePath(briefing->serverPath());
}

bool OVBriefingBasicCommunication::prepareBriefingForTransfer(Briefing *briefing)
{
    if (!briefing)
        return false;
    // Both steps under one hold, so that no other packing of the folder comes in between.
    const BriefingPackage::WorkingFolderLock hold(briefing);
    // An empty job means there is nothing to pack, and the && then leaves packWorkingFolder
    // uncalled.
    const std::optional<BriefingPackage::PackingJob> job = prepareBriefingPackingForTransfer(briefing);
    return job && BriefingPackage::packWorkingFolder(*job);
}

std::optional<BriefingPackage::PackingJob> OVBriefingBasicCommunication::prepareBriefingPackingForTransfer(Briefing *briefing)
{
    if (!briefing)
        return std::nullopt;
    BriefingOperations::createOrvantaTopic(briefing);
    // The briefing's own context: the main one, or a child on a worker that packs off the window.
    OVManagedObjectContext *context = briefing->managedObjectContext() ? briefing->managedObjectContext()
                                                                       : OVPersistency::sharedPersistency()->managedObjectContext();
    // A child context has to be saved through the persistency, which carries its changes on to the
    // parent; the main context saves itself.
    const auto save = [context] {
        return context->parentContext() ? OVPersistency::sharedPersistency()->saveChildContext(context) : context->save();
    };
    // The state must be stored before the folder's files are written. If this save fails no job is
    // made, so no package with unsaved content goes out.
    if (context->hasChanges() && !save())
        return std::nullopt;
    const QString path = packagePath(briefing);
    // The server path names the package inside the working folder; a name that climbs out of
    // it is not packed.
    if (briefing->serverPath().isEmpty() || QFileInfo(briefing->serverPath()).fileName() != briefing->serverPath())
        return std::nullopt;
    std::optional<BriefingPackage::PackingJob> job = BriefingPackage::prepareWorkingFolderForPacking(briefing, path);
    // Preparing the folder may change the briefing again, for instance its documents. The job is
    // returned whatever this second save gives.
    if (context->hasChanges())
        save();
    return job;
}

OVFileItem OVBriefingBasicCommunication::fileItemForBriefing(const Briefing *briefing)
{
    OVFileItem item(QUrl::fromLocalFile(packagePath(briefing)));
    item.setDisplayName(briefing->serverPath());
    return item;
}

// With "USER1" signed in, "user1" matches. A missing name, an empty name or an empty signed-in
// user gives false, so two empty names do not count as equal.
bool OVBriefingBasicCommunication::isSignedInUser(const std::optional<QString> &userName)
{
    const QString signedIn = OVPreferences::sharedInstance()->signedInUser();
    return userName && !userName->isEmpty() && !signedIn.isEmpty()
        && signedIn.compare(*userName, Qt::CaseInsensitive) == 0;
}

// The first description found for the ovID is reused and its master is left alone; masterUser
// counts only for a new one. Both ends of the relation are set by hand, and the briefing's state
// must already be known because a new description takes its sort order from it.
BriefingDescription *OVBriefingBasicCommunication::briefingDescriptionForBriefing(Briefing *briefing,
                                                                                 const std::optional<QString> &masterUser)
{
    OVManagedObjectContext *context = briefing->managedObjectContext();
    const QList<BriefingDescription *> found = CoreDataHelper::briefingDescriptionsForOVID(briefing->ovID(), context);
    if (!found.isEmpty()) {
        BriefingDescription *description = found.first();
        briefing->setBriefingDescription(description);
        description->addBriefingsObject(briefing);
        return description;
    }
    BriefingDescription *description = BriefingDescriptionOperations::insertNewObjectInContext(context);
    description->setOvID(briefing->ovID());
    briefing->setBriefingDescription(description);
    description->addBriefingsObject(briefing);
    description->setSortOrder(OVBriefingStates::sortOrderForState(briefing->state()));
    description->setMasterUser(masterUser.value_or(QString()));
    if (isSignedInUser(masterUser))
        description->setIsMaster(true);
    return description;
}

bool OVBriefingBasicCommunication::switchCurrentBriefing(Briefing *briefing, BriefingDescription *description, OVError *error)
{
    // The received briefing is already in the list, so a size of 1 means it has no rival and needs
    // no state check.
    if (description->briefings().size() == 1) {
        BriefingDescriptionOperations::assignCurrentBriefing(description, briefing);
        return true;
    }
    const Briefing *current = description->currentBriefing();
    // A description without a current version gives an empty state, which matches neither refusal
    // below, so the received briefing becomes current.
    const std::optional<BriefingState> state = current ? current->state() : std::nullopt;
    if (briefingStateIsActive(state))
        return OVError::fail(error, OVUtilities::errorWithTitle(
                                        OVLocalizedString("Error"),
                                        OVLocalizedString("The briefing cannot be received, because it is already activated on the "
                                                          "current device! There should always be only 1 active briefing, and only "
                                                          "one person should edit a particular briefing at a time."),
                                        alreadyActiveErrorCode));
    if (state == BriefingState::Finalized || state == BriefingState::ClosedCopy || state == BriefingState::Archived)
        return OVError::fail(error, OVUtilities::errorWithText(OVLocalizedString(
                                        "The briefing cannot be received, because it is already finalized or archived.")));
    BriefingDescriptionOperations::assignCurrentBriefing(description, briefing);
    return true;
}
