/*
 * Looks up the briefings and descriptions of this device in the shared managed object context,
 * changes them through the app's own model operations and answers through the emitEvent callback.
 * A failure is reported as an event and still counts as a handled command, so a false return means
 * that the name was not recognised. Arguments are cut at single spaces, which is why a path or id
 * passed here cannot contain one. The listing, the opening and the handing out of a stored
 * definition walk the same gathered list of briefings.
 */
#include "support/peer/TransferPeerBriefingRows.h"

#include "briefings/model/BriefingDefinitionOperations.h"
#include "briefings/model/BriefingOperations.h"
#include "briefings/model/BriefingPackage.h"
#include "briefings/model/BriefingStateOperations.h"
#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "model/Briefing.h"
#include "model/BriefingDefinition.h"
#include "model/BriefingDescription.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVError.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Runs one query per state number and joins the results, so the list is grouped by state in rising
// order. A briefing in a state numbered above 7 would be missing from the commands that use this
// list, so the bound has to follow the enum.
QList<Briefing *> transferPeerAllBriefings(OVManagedObjectContext *context)
{
    QList<Briefing *> all;
    for (int state = 0; state <= 7; ++state)
        all << CoreDataHelper::briefingsWithState(static_cast<BriefingState>(state), context);
    return all;
}

// An empty localURL_ is answered before a path is asked for. After that, an empty path and a path
// with no file behind it both count as "missing".
QString transferPeerPackageOnDevice(const Briefing *briefing)
{
    if (briefing->localURL_().isEmpty())
        return QStringLiteral("none");
    const QString package = BriefingPackage::localPath(briefing);
    return !package.isEmpty() && QFileInfo::exists(package) ? QStringLiteral("on") : QStringLiteral("missing");
}

} // namespace

bool transferPeerBriefingRowsCommand(const QString &command, const QString &argument, const std::function<void(const QString &)> &emitEvent)
{
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    if (command == QLatin1String("definition-store")) {
        const QString path = argument.section(QLatin1Char(' '), 0, 0);
        const QString guid = argument.section(QLatin1Char(' '), 1, 1);
        QFile file(path);
        // The file is read before anything is inserted, so an unreadable path leaves no
        // half-filled definition in the context.
        if (!file.open(QIODevice::ReadOnly)) {
            emitEvent(QStringLiteral("error cannot read ") + path);
            return true;
        }
        const QByteArray bytes = file.readAll();
        BriefingDefinition *definition = BriefingDefinition::insertNewObjectInContext(context);
        definition->setOvID(guid);
        // The version guid is derived from the definition's guid: "G1" gives "G1-v1". The hash is
        // taken from the bytes just read.
        BriefingDefinitionOperations::updateBriefingDefinitionVersionWithDictionary(
            definition, {{QStringLiteral("file_name"), QFileInfo(path).fileName()},
                         {QStringLiteral("file_hash"), OVUtilities::md5FromData(bytes)},
                         {QStringLiteral("versionGuid"), guid + QStringLiteral("-v1")}});
        QDir().mkpath(OVPathUtilities::orvantaBriefingsFolderPath());
        const QString placed = BriefingDefinitionOperations::localPath(definition);
        // QFile::copy refuses to overwrite, so a package left by an earlier run has to go first.
        // The result is ignored because there may be nothing to remove.
        QFile::remove(placed);
        OVError error;
        // Unpacking is tried only once the copy has succeeded, as it needs the package in its
        // place.
        if (!QFile::copy(path, placed) || !BriefingDefinitionOperations::expandArchiveWithError(definition, &error)) {
            emitEvent(QStringLiteral("error definition-store ") + error.description());
            return true;
        }
        // Briefings that already have a definition keep it. The reference and the id are set
        // together so that the two agree.
        for (Briefing *briefing : transferPeerAllBriefings(context))
            if (!briefing->briefingDefinition()) {
                briefing->setBriefingDefinition(definition);
                briefing->setBriefingDefinitionId(guid);
            }
        // One save covers the new definition and the briefings it was given to, and the reply
        // depends on it.
        emitEvent(context->save(&error) ? QStringLiteral("definition-stored ") + guid : QStringLiteral("error definition-store ") + error.description());
    } else if (command == QLatin1String("briefing-activate")) {
        // The first description found for the id decides. With none, current stays null and the
        // test below stops before canActivateBriefing is called.
        const QList<BriefingDescription *> descriptions = CoreDataHelper::briefingDescriptionsForOVID(argument, context);
        Briefing *current = descriptions.isEmpty() ? nullptr : descriptions.first()->currentBriefing();
        if (!current || !CoreDataHelper::canActivateBriefing(current)) {
            emitEvent(QStringLiteral("error briefing-activate ") + argument);
            return true;
        }
        const BriefingState state = descriptions.first()->isMaster().toBool() ? BriefingState::ActiveMaster : BriefingState::ActiveNotMaster;
        BriefingStateOperations::changeBriefingState(current, state);
        current->setStateChangedByUser(OVPreferences::sharedInstance()->deviceName());
        BriefingStateOperations::saveBriefingState(current);
        OVError error;
        emitEvent(context->save(&error) ? QStringLiteral("briefing-activated %1 %2").arg(argument, briefingStateText(state))
                                        : QStringLiteral("error briefing-activate ") + error.description());
    } else if (command == QLatin1String("briefing-rows")) {
        // The five values are filled in by one arg call, so a percent sign inside a value is not
        // taken for a placeholder. An empty hash leaves two spaces in a row, which keeps the later
        // fields in position for a reader that splits at single spaces.
        for (Briefing *briefing : transferPeerAllBriefings(context))
            emitEvent(QStringLiteral("briefing-row %1 %2 %3 %4 %5")
                          .arg(briefing->ovID(), briefingStateText(briefing->state()), briefing->origin_(), briefing->packageHash(),
                               transferPeerPackageOnDevice(briefing)));
        // Sent even when there are no briefings, so that the reader knows the list is complete.
        emitEvent(QStringLiteral("briefing-rows-end"));
    } else if (command == QLatin1String("briefing-open")) {
        const QString ovID = argument.section(QLatin1Char(' '), 0, 0);
        const QString state = argument.section(QLatin1Char(' '), 1, 1);
        Briefing *chosen = nullptr;
        // The loop does not stop at a match, so of several briefings with the same id and state
        // the last one is opened.
        for (Briefing *briefing : transferPeerAllBriefings(context))
            if (briefing->ovID() == ovID && briefingStateText(briefing->state()) == state)
                chosen = briefing;
        QString outcome = QStringLiteral("ok");
        if (!chosen) {
            outcome = QStringLiteral("no such briefing");
        } else if (BriefingOperations::isDownloading(chosen) || !BriefingOperations::isDownloaded(chosen)) {
            outcome = QStringLiteral("The briefing has not been downloaded yet.");
        } else {
            // One no one edits is unpacked afresh from the package its row names; the active one
            // keeps its working folder, the crew's edits in it, as the list keeps it.
            if (!briefingStateIsActive(chosen->state()))
                BriefingPackage::removeWorkingFolder(chosen);
            OVError error;
            if (!BriefingPackage::expandArchiveWithError(chosen, &error))
                outcome = error.title().isEmpty() ? QStringLiteral("The briefing could not be opened.") : error.title();
            else if (!QFileInfo::exists(BriefingPackage::effWorkingFolderPath(chosen)))
                outcome = QStringLiteral("nothing unpacked");
        }
        // The outcome comes last because it may contain spaces, so a reader takes the rest of the
        // line after the state.
        emitEvent(QStringLiteral("briefing-opened %1 %2 %3").arg(ovID, state, outcome));
    } else {
        return false;
    }
    return true;
}
