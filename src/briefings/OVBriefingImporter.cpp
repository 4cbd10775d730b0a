/*
 * Brings a package file into the briefings folder and the store as a briefing. The file is hashed,
 * matched against known briefings, put in place by a rename and expanded; for a transfer import
 * its attributes are then read and it is attached to a description and a definition. The package's
 * base name serves as its hash throughout, so the file name and the stored hash must stay in step.
 * A failed expansion removes the placed copy again, and the source is deleted only after success.
 * The choice of definition goes through a replaceable function shared by all imports.
 */
#include "briefings/OVBriefingImporter.h"

#include "briefings/model/BriefingDescriptionOperations.h"
#include "briefings/model/BriefingOperations.h"
#include "briefings/model/BriefingPackage.h"
#include "briefings/model/OVBriefingStates.h"
#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "model/Briefing.h"
#include "model/BriefingDefinition.h"
#include "model/BriefingDescription.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "platform/crypto/OVCrypto.h"
#include "platform/files/OVFileCopy.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "ui/OVUIUtilities.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The question which definition an imported briefing belongs to, as the standard alert: one
// default-style action per definition, in the order given, and no way to cancel (the briefing is
// already saved and needs one).
void briefingImporterAskForDefinition(const QList<BriefingDefinition *> &definitions,
                                      std::function<void(BriefingDefinition *chosen)> choice)
{
    QList<OVAlertAction> actions;
    for (BriefingDefinition *definition : definitions) {
        // Each action holds its own definition and a copy of the callback, because the tap comes
        // after this function has returned.
        actions << OVAlertAction::actionWithTitle(definition->displayName(), OVAlertAction::Style::Default,
                                                  [definition, choice] { choice(definition); });
    }
    OVUIUtilities::showAlertWithTitle(OVLocalizedString("Briefing Definition"),
                                      OVLocalizedString("Please choose one of the briefing definitions below"), actions);
}

OVBriefingImporter::DefinitionChooser &briefingImporterChooser()
{
    // Created on first use, so it does not depend on the order in which static objects start. The
    // reference returned is what lets setDefinitionChooser replace it.
    static OVBriefingImporter::DefinitionChooser chooser = briefingImporterAskForDefinition;
    return chooser;
}

OVError briefingImporterExpandError()
{
    return OVUtilities::errorWithTitle(OVLocalizedString("Error"), OVLocalizedString("Failed to expand briefing"));
}

// Copies the offered file to a hidden sibling of its destination, then renames it into place: a
// half-written package never stands under a package name.
bool briefingImporterPlaceFile(const QString &source, const QString &destination)
{
    // For "ab12.zip" the sibling is ".ab12.zip.import". Being in the same folder, it can be
    // renamed into place without crossing a file system.
    const QString partial = QFileInfo(destination).dir().filePath(QLatin1Char('.') + QFileInfo(destination).fileName()
                                                                 + QStringLiteral(".import"));
    // A second name for the bytes rather than a copy: on success the source goes, on failure the
    // placed file does, and neither is ever written in place.
    QFile::remove(partial);
    // The call does not replace an existing file, which is why a leftover of an earlier attempt is
    // removed first.
    if (!OVFileCopy::linkOrCopyWithoutReplacing(source, partial))
        return false;
    // When the rename fails only the sibling is removed; the source is still there for another
    // attempt.
    if (!OVUtilities::moveFile(partial, destination, true)) {
        QFile::remove(partial);
        return false;
    }
    return true;
}

// Expands the package now at the destination into the briefing; on failure the package file and
// what expansion left are removed again, and the briefing forgets the file.
bool briefingImporterExpandPlaced(Briefing *briefing, const QString &destination)
{
    // Kept for the failure path: a briefing already in the store gets its previous hash back.
    const QString formerHash = briefing->packageHash();
    briefing->setLocalURL_(destination);
    // The base name is the hash: "ab12.zip" gives "ab12". Path and hash are set before the
    // expansion, which is handed nothing but the briefing.
    briefing->setPackageHash(QFileInfo(destination).completeBaseName());
    // An archive that unpacks but yields no arincEFF counts as a failure too.
    if (BriefingPackage::expandArchive(briefing) && briefing->arincEFF()) {
        BriefingOperations::recordStoredPackage(briefing);
        return true;
    }
    // The working folder goes as well as the package, so that nothing half expanded is left for a
    // later attempt.
    BriefingPackage::removeWorkingFolder(briefing);
    QFile::remove(destination);
    briefing->setLocalURL_(QString());
    briefing->setPackageHash(formerHash);
    return false;
}

} // namespace

void OVBriefingImporter::setDefinitionChooser(DefinitionChooser chooser)
{
    // Holds for every later import. An empty function is accepted: with several definitions the
    // briefing then stays without one.
    briefingImporterChooser() = std::move(chooser);
}

OVBriefingImporter::DefinitionChooser OVBriefingImporter::definitionChooser()
{
    return briefingImporterChooser();
}

// Returns the briefing, or null with the reason in error. It does not save the context;
// importBriefingFromTransferAtPath does that after its own changes.
Briefing *OVBriefingImporter::importEFFFromPath(const QString &path, const std::optional<QString> &packageHash,
                                                OVManagedObjectContext *context, OVError *error)
{
    // Cleared first, so an error left from an earlier call is not taken for this one's.
    if (error)
        *error = OVError();
    const QByteArray digest = OVCrypto::md5OfFile(path);
    // An MD5 digest has 16 bytes, so an empty one means the file could not be read. The comma
    // operator runs fail for its effect and then returns null.
    if (digest.isEmpty() || !context)
        return OVError::fail(error, OVUtilities::errorWithText(OVLocalizedString("EFF file could not be copied"))), nullptr;
    const QString computed = QString::fromLatin1(digest.toHex());
    // The announced hash names the package on the sender's side; only the bytes say what it is.
    if (packageHash && !packageHash->isEmpty() && packageHash->compare(computed, Qt::CaseInsensitive) != 0) {
        // The announced text comes from outside and may have any length, so the log takes at most
        // 64 characters of it.
        OVLog::error(QStringLiteral("Refused an imported briefing package: announced hash %1, the file's hash %2")
                         .arg(packageHash->left(64), computed));
        OVError::fail(error, OVUtilities::errorWithTitle(OVLocalizedString("Error"),
                                                         OVLocalizedString("The briefing package is damaged")));
        return nullptr;
    }
    // A server record spells the hash in either case; the announced spelling, once it matched, wins.
    const QString hash = packageHash && !packageHash->isEmpty() ? *packageHash : computed;

    // The lookups go by exact spelling, so several are tried: for an announced "AB12" first that,
    // then the computed "ab12". Without an announced hash, "ab12" is followed by "AB12".
    QList<Briefing *> known = CoreDataHelper::briefingsForHash(hash, context);
    if (known.isEmpty() && hash != computed)
        known = CoreDataHelper::briefingsForHash(computed, context);
    if (known.isEmpty())
        known = CoreDataHelper::briefingsForHash(computed.toUpper(), context);

    // The hash has matched the computed one by now, so it consists of hex digits and makes a plain
    // file name.
    const QString destination = OVSafePath::childPath(OVPathUtilities::orvantaBriefingsFolderPath(),
                                                      hash + QStringLiteral(".zip"));
    QDir().mkpath(OVPathUtilities::orvantaBriefingsFolderPath());

    if (!known.isEmpty()) {
        Briefing *first = known.first();
        // The file goes to the description's current briefing when there is one, otherwise to the
        // briefing found by its hash.
        BriefingDescription *description = first->briefingDescription();
        Briefing *current = description && description->currentBriefing() ? description->currentBriefing() : first;
        // A package already on the device ends the import with its own error code, by which a
        // caller can tell this case from a damaged file. Nothing has been moved yet, so the source
        // stays.
        if (BriefingOperations::isDownloaded(current)) {
            OVError::fail(error, OVUtilities::errorWithTitle(OVLocalizedString("Error"),
                                                             OVLocalizedString("Briefing %1 already exists!").arg(first->displayName()),
                                                             ErrorAlreadyExists));
            return nullptr;
        }
        if (!briefingImporterPlaceFile(path, destination)) {
            OVError::fail(error, OVUtilities::errorWithText(OVLocalizedString("EFF file could not be copied")));
            return nullptr;
        }
        if (!briefingImporterExpandPlaced(current, destination)) {
            OVError::fail(error, briefingImporterExpandError());
            return nullptr;
        }
        // Only now is the source no longer needed; each earlier return leaves it for another
        // attempt.
        QFile::remove(path);
        return current;
    }

    if (!briefingImporterPlaceFile(path, destination)) {
        OVError::fail(error, OVUtilities::errorWithText(OVLocalizedString("EFF file could not be copied")));
        return nullptr;
    }
    // On failure this call has removed the placed file and filled in error, so only success needs
    // handling here.
    Briefing *briefing = createBriefingObjectFromFile(destination, context, error);
    if (briefing)
        QFile::remove(path);
    return briefing;
}

// The path must name the placed copy and not the user's own file, because a failed expansion
// deletes it.
Briefing *OVBriefingImporter::createBriefingObjectFromFile(const QString &path, OVManagedObjectContext *context, OVError *error)
{
    Briefing *briefing = Briefing::insertNewObjectInContext(context);
    if (!briefing)
        return OVError::fail(error, briefingImporterExpandError()), nullptr;
    if (briefingImporterExpandPlaced(briefing, path))
        return briefing;
    // Without this, a briefing with no content would stay in the context and go into the store
    // with the next save.
    context->deleteObject(briefing);
    OVError::fail(error, briefingImporterExpandError());
    return nullptr;
}

void OVBriefingImporter::configureBriefingWithEFFAttributes(Briefing *briefing)
{
    if (!briefing)
        return;
    // Read before the attributes, so the hash and size below describe the imported file whatever
    // the reading sets.
    const QString localURL = briefing->localURL_();
    BriefingOperations::readAttributesFromEFF(briefing);
    briefing->setPackageHash(QFileInfo(localURL).completeBaseName());
    briefing->setOrigin_(QStringLiteral("import"));
    briefing->setPackageSize(QFileInfo(localURL).size());
    BriefingOperations::recordStoredPackage(briefing);
    briefing->setUpdateDate_(QDateTime::currentDateTimeUtc());
    // Set before the description is looked up, since a new description derives its sort order from
    // this state.
    briefing->setState(BriefingState::Ready);
    BriefingDescription *description = briefingDescriptionForBriefing(briefing);
    BriefingDescriptionOperations::assignCurrentBriefing(description, briefing);
}

BriefingDescription *OVBriefingImporter::briefingDescriptionForBriefing(Briefing *briefing)
{
    if (!briefing)
        return nullptr;
    OVManagedObjectContext *context = briefing->managedObjectContext();
    // Descriptions are shared by briefings with the same ovID. If several match, the first is used
    // and its sort order is left alone; a new one is inserted only when none matches.
    const QList<BriefingDescription *> found = CoreDataHelper::briefingDescriptionsForOVID(briefing->ovID(), context);
    if (!found.isEmpty()) {
        found.first()->addBriefingsObject(briefing);
        return found.first();
    }
    BriefingDescription *description = BriefingDescriptionOperations::insertNewObjectInContext(context);
    description->setOvID(briefing->ovID());
    description->addBriefingsObject(briefing);
    description->setSortOrder(OVBriefingStates::sortOrderForState(briefing->state()));
    return description;
}

// Hands the result to completionHandler: a null briefing with an error, or the briefing without
// one. When the user has to choose, the call comes only after the choice.
void OVBriefingImporter::importBriefingFromTransferAtPath(const QString &path, CompletionHandler completionHandler)
{
    OV_ASSERT_MAIN_THREAD();
    OVPersistency *persistency = OVPersistency::sharedPersistency();
    OVManagedObjectContext *context = persistency->managedObjectContext();

    // Without a definition the briefing could never be shown: refuse before anything changes, so
    // that neither the store (other unsaved changes included) nor the briefings folder is touched.
    const QList<BriefingDefinition *> definitions = CoreDataHelper::briefingDefinitionsInManagedObjectContext(context);
    if (definitions.isEmpty()) {
        completionHandler(nullptr, OVUtilities::errorWithText(OVLocalizedString(
                                       "No Briefing Definition found. Please, synchronize Briefing module at least once to get the assigned briefing definitions")));
        return;
    }

    OVError error;
    // A transferred file comes with no announced hash, so only the computed one identifies it.
    Briefing *briefing = importEFFFromPath(path, std::nullopt, context, &error);
    if (!briefing) {
        completionHandler(nullptr, error);
        return;
    }
    configureBriefingWithEFFAttributes(briefing);
    // Takes the name from the path text alone, so it does not matter that the source file has been
    // deleted. An export later uses this name for its package.
    briefing->setServerPath(QFileInfo(path).fileName());

    if (definitions.size() == 1) {
        // A single definition leaves nothing to ask: it is assigned first, and one save covers
        // everything.
        briefing->setBriefingDefinition(definitions.first());
        persistency->saveContext();
        completionHandler(briefing, std::nullopt);
        return;
    }
    // Saved without a definition while the user chooses.
    persistency->saveContext();
    const DefinitionChooser &chooser = briefingImporterChooser();
    if (!chooser) {
        // The import still counts as successful, because the briefing is already saved.
        OVLog::warning(QStringLiteral("No way to choose a briefing definition: briefing %1 stays without one")
                           .arg(briefing->displayName()));
        completionHandler(briefing, std::nullopt);
        return;
    }
    chooser(definitions, [briefing, completionHandler](BriefingDefinition *chosen) {
        // A chooser may answer null: the briefing then keeps no definition and needs no second
        // save, but the caller still gets its completion.
        if (chosen) {
            briefing->setBriefingDefinition(chosen);
            OVPersistency::sharedPersistency()->saveContext();
        }
        completionHandler(briefing, std::nullopt);
    });
}
