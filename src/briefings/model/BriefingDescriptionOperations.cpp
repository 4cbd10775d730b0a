/*
 * Manages the versions of one flight: it orders them, moves the current one, merges an update into
 * the full version before it, and resets or deletes versions with their files. applyUUpdates()
 * drives merging: it finds a pair, has createMergedBriefingWithFUpdate() build files and
 * documents, then fills in the record and saves. Both sources stay as versions and point to the
 * result through mergedBriefing, which keeps the pair from being merged twice and lets a package
 * reset find the merged version to delete. The order given by sortedBriefings() decides pairs, the
 * finalised state and the successor of a deleted current version.
 */
#include "briefings/model/BriefingDescriptionOperations.h"

#include "briefings/model/BriefingOperations.h"
#include "briefings/model/BriefingPackage.h"
#include "briefings/model/OVBriefingUtilities.h"
#include "core/OVPathUtilities.h"
#include "model/Briefing.h"
#include "model/BriefingDefinition.h"
#include "model/BriefingDescription.h"
#include "model/arinc/ArincBaseDocument.h"
#include "model/arinc/ArincDocument.h"
#include "model/arinc/ArincEFF.h"
#include "model/arinc/ArincSubFolder.h"
#include "model/arinc/ArincTopic.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>

namespace {

// A null briefing counts as no update.
bool briefingDescriptionIsUpdate(const Briefing *briefing)
{
    return briefing && briefing->isUUpdate().toBool();
}

void briefingDescriptionLogReset(Briefing *briefing)
{
    OVLog::info(QStringLiteral("Reset briefing %1 (%2)").arg(briefing->displayName(), briefing->serverPath()));
    OVBriefingUtilities::logBriefingReset(briefing);
}

// Copies a file of the update's flight folder into the merged one, replacing what is there.
void briefingDescriptionCopyFile(const QString &fromFolder, const QString &toFolder, const QString &file)
{
    const QString source = OVSafePath::resolveUnder(fromFolder, file);
    const QString target = OVSafePath::resolveUnder(toFolder, file);
    // An empty path means the name could not be resolved below its folder. Then, as with a missing
    // source file, the target stays as it is.
    if (source.isEmpty() || target.isEmpty() || !QFileInfo(source).isFile())
        return;
    QDir().mkpath(QFileInfo(target).path());
    // Copying under a .part name first keeps the existing target intact when the copy fails.
    // QFile::copy() and QFile::rename() do not overwrite, hence the removal before each of them.
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    if (QFile::copy(source, partial)) {
        QFile::remove(target);
        if (!QFile::rename(partial, target))
            QFile::remove(partial);
    }
}

// Folders of two versions are different objects, so the title is what matches them. The first
// folder with the title wins; a null EFF has none.
ArincSubFolder *briefingDescriptionFolderByTitle(ArincEFF *eff, const QString &title)
{
    for (ArincSubFolder *folder : eff ? eff->allArincSubFolders() : QList<ArincSubFolder *>()) {
        if (folder->title() == title)
            return folder;
    }
    return nullptr;
}

// The folders go before the object, because they are looked up through it.
void briefingDescriptionDiscard(Briefing *merged, const QString &package)
{
    BriefingPackage::removeTemporaryFolder(merged);
    BriefingPackage::removeWorkingFolder(merged);
    QFile::remove(package);
    merged->managedObjectContext()->deleteObject(merged);
}

} // namespace

BriefingDescription *BriefingDescriptionOperations::insertNewObjectInContext(OVManagedObjectContext *context)
{
    return BriefingDescription::insertNewObjectInContext(context);
}

// Oldest first. updateDate_ breaks ties, which merging relies on: a result takes over its update's
// modification date, say 10:00, and with its later updateDate_ sorts right behind that update.
// When both dates are equal, the stored order is kept.
QList<Briefing *> BriefingDescriptionOperations::sortedBriefings(const BriefingDescription *description)
{
    QList<Briefing *> briefings = description ? description->briefings() : QList<Briefing *>();
    std::stable_sort(briefings.begin(), briefings.end(), [](Briefing *a, Briefing *b) {
        if (a->modificationDate() != b->modificationDate())
            return a->modificationDate() < b->modificationDate();
        return a->updateDate_() < b->updateDate_();
    });
    return briefings;
}

void BriefingDescriptionOperations::assignCurrentBriefing(BriefingDescription *description, Briefing *briefing)
{
    if (!description)
        return;
    Briefing *current = description->currentBriefing();
    if (current == briefing)
        return;
    // The new version takes over the state of the old one, which is archived. If either side is
    // null, just the pointer changes and no state is touched, so a caller that clears the current
    // version sets the state itself.
    if (current && briefing) {
        briefing->setState(current->state());
        current->setState(BriefingState::Archived);
    }
    description->setCurrentBriefing(briefing);
}

// Just the newest version counts: a finalised one followed by a newer one with another status
// gives false, as does a description without versions.
bool BriefingDescriptionOperations::isFinalizedOnServer(const BriefingDescription *description)
{
    const QList<Briefing *> sorted = sortedBriefings(description);
    return !sorted.isEmpty() && sorted.last()->serverStatus() == QLatin1String("Finalized");
}

bool BriefingDescriptionOperations::containsImportedBriefings(const BriefingDescription *description)
{
    const QList<Briefing *> briefings = description ? description->briefings() : QList<Briefing *>();
    return std::any_of(briefings.cbegin(), briefings.cend(),
                       [](const Briefing *b) { return b->origin_() == QLatin1String("import"); });
}

void BriefingDescriptionOperations::updateBriefingDescriptionWithDictionary(BriefingDescription *description,
                                                                           const QVariantMap &dictionary)
{
    if (!description)
        return;
    const QVariant guid = dictionary.value(QStringLiteral("guid"));
    const QVariant master = dictionary.value(QStringLiteral("masterUserName"));
    // isNull() covers both a missing key and an explicit null, so either one clears the field.
    description->setOvID(guid.isNull() ? QString() : guid.toString());
    // Both flags are cleared on each call, whatever the dictionary holds.
    description->setIsHidden(false);
    description->setOfpWarningShown(false);
    description->setMasterUser(master.isNull() ? QString() : master.toString());
}

void BriefingDescriptionOperations::applyUUpdates(BriefingDescription *description)
{
    if (!description)
        return;
    // Each merge adds a version right after the update it consumed, so the walk starts over
    // until no pair is left: F, U1, U2 becomes (F+U1)+U2.
    for (bool merged = true; merged;) {
        merged = false;
        const QList<Briefing *> sorted = sortedBriefings(description);
        // Only neighbours form a pair. With F, U1, U2 the first pass makes M1 and the order
        // becomes F, U1, M1, U2; the second skips F and U1, as U1 now has a merged version, and
        // pairs M1 with U2. The bound i + 1 < size also covers lists of none or one.
        for (qsizetype i = 0; i + 1 < sorted.size(); ++i) {
            Briefing *full = sorted.at(i);
            Briefing *update = sorted.at(i + 1);
            if (briefingDescriptionIsUpdate(full) || !briefingDescriptionIsUpdate(update) || update->mergedBriefing())
                continue;
            // Ends the whole walk instead of skipping the pair, so later pairs wait for another
            // call as well.
            if (!full->canBeOpened() || !update->canBeOpened())
                return;
            // With the preference on, revisions must match apart from case: "3a" goes with "3A",
            // while "3" and "4" are skipped and the walk continues.
            if (OVPreferences::sharedInstance()->compareOFPVersionBeforeBriefingMerge()
                && full->revision().compare(update->revision(), Qt::CaseInsensitive) != 0)
                continue;
            // A failed pair stays unmarked, so a later call can try it again. It does not set
            // merged, so it cannot keep the outer loop running by itself.
            Briefing *result = createMergedBriefingWithFUpdate(description, full, update);
            if (!result)
                continue;
            description->addBriefingsObject(result);
            result->setBriefingDescription(description);
            result->setCreationDate(update->creationDate());
            result->setReleasedOn(update->releasedOn());
            result->setScheduledTimeOfDeparture(update->scheduledTimeOfDeparture());
            if (update->modificationDate().isValid())
                result->setModificationDate(update->modificationDate());
            result->setRevision(update->revision());
            result->setComment(update->comment());
            // Identity comes from the full version, while dates, revision and comment come from
            // the update.
            result->setOvID(full->ovID());
            result->setDisplayName(full->displayName());
            result->setFlightID(full->flightID());
            result->setOrigin_(full->origin_());
            // The sum of the two recorded sizes, not a measurement of the merged files: 4000 and
            // 500 give 4500.
            result->setPackageSize(full->packageSize() + update->packageSize());
            // As a non-update the result can be the full half of the next pair.
            result->setIsUUpdate(false);
            result->setMergedFromBriefings({full, update});
            result->setUpdateDate_(QDateTime::currentDateTimeUtc());
            result->setServerPath(OVBriefingUtilities::replaceUWithFInServerPath(update->serverPath()));
            full->setMergedBriefing(result);
            // Without this mark the next pass would find the same pair again and the loop would
            // not end.
            update->setMergedBriefing(result);
            Briefing *current = description->currentBriefing();
            // The current version moves to the result only if it was one of the two sources; any
            // other choice stays.
            if (current == full || current == update)
                assignCurrentBriefing(description, result);
            BriefingOperations::generateSectionsWithBriefingDefinition(result, update->briefingDefinition());
            BriefingPackage::persistEFFIntoWorkingFolder(result);
            OVError error;
            // A failed save is only logged; the walk goes on with the merged version in memory.
            if (!result->managedObjectContext()->save(&error))
                OVLog::error(QStringLiteral("Could not save the merged briefing %1: %2").arg(result->displayName(), error.description()));
            merged = true;
            // The sorted list was taken before the result was added, so it has to be built anew.
            break;
        }
    }
}

// Repacks the full version's working folder under a new name, expands that zip as a new briefing
// and lays the update's documents over it. The result is not yet attached to the description;
// applyUUpdates() does that. Null means that nothing was kept, neither zip nor record.
Briefing *BriefingDescriptionOperations::createMergedBriefingWithFUpdate(BriefingDescription *description, Briefing *full,
                                                                        Briefing *update)
{
    if (!description || !full || !update)
        return nullptr;
    OVManagedObjectContext *context = description->managedObjectContext();
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString package = QDir(OVPathUtilities::orvantaBriefingsFolderPath()).filePath(uuid + QStringLiteral(".zip"));
    OVError error;
    if (!BriefingPackage::compressWorkingFolderAtPath(full, package, &error) || !QFileInfo(package).isFile()) {
        OVLog::error(QStringLiteral("Could not pack %1 for the merge: %2").arg(full->displayName(), error.description()));
        QFile::remove(package);
        return nullptr;
    }

    Briefing *merged = Briefing::insertNewObjectInContext(context);
    merged->setLocalURL_(package);
    BriefingOperations::recordStoredPackage(merged);
    // The random id stands where a package hash normally does and equals the zip's base name, so
    // each merge gets its own.
    merged->setPackageHash(uuid);
    merged->setBriefingDefinitionId(update->briefingDefinitionId());
    merged->setBriefingDefinition(update->briefingDefinition());
    // A merged version without its flight folder could never be shown: it is not kept.
    if (!BriefingPackage::expandArchive(merged) || !merged->arincEFF()) {
        OVLog::error(QStringLiteral("The merged package of %1 could not be expanded").arg(full->displayName()));
        briefingDescriptionDiscard(merged, package);
        return nullptr;
    }
    ArincEFF *mergedEFF = merged->arincEFF();
    mergedEFF->setFullPackage(true);

    const QString updateFolder = BriefingPackage::effWorkingFolderPath(update);
    const QString mergedFolder = BriefingPackage::effWorkingFolderPath(merged);
    // Taken once before the loop, so the update's documents are matched against those of the full
    // version and not against ones just added.
    const QList<ArincDocument *> mergedDocuments = mergedEFF->allArincDocuments();
    for (ArincDocument *document : update->arincEFF()->allArincDocuments()) {
        const QString topic = document->topic() ? document->topic()->name() : QString();
        ArincDocument *existing = nullptr;
        for (ArincDocument *candidate : mergedDocuments) {
            const QString candidateTopic = candidate->topic() ? candidate->topic()->name() : QString();
            // Title and topic name must both agree: the same title under topics A and B means two
            // documents. A missing topic counts as an empty name.
            if (candidate->title() == document->title() && candidateTopic == topic) {
                existing = candidate;
                break;
            }
        }
        if (existing) {
            // If the file is renamed from a.pdf to b.pdf, the copy below would not replace a.pdf,
            // so it is deleted here. With equal names the copy helper does the replacing.
            if (existing->file() != document->file()) {
                const QString old = OVSafePath::resolveUnder(mergedFolder, existing->file());
                if (!old.isEmpty())
                    QFile::remove(old);
            }
            briefingDescriptionCopyFile(updateFolder, mergedFolder, document->file());
            removeCommentDocumentForDocument(existing, merged);
            existing->copyDataFromUPackageArincDocument(document);
        } else {
            mergeDocument(document, merged);
            briefingDescriptionCopyFile(updateFolder, mergedFolder, document->file());
        }
    }
    return merged;
}

void BriefingDescriptionOperations::removeCommentDocumentForDocument(ArincDocument *document, Briefing *briefing)
{
    if (!document)
        return;
    const QString folder = BriefingPackage::effWorkingFolderPath(briefing);
    for (ArincBaseDocument *comment : document->commentDocuments()) {
        // Comments of other types stay with the document; the type is compared without regard to
        // case.
        if (comment->type().compare(QStringLiteral("application/pdf"), Qt::CaseInsensitive) != 0)
            continue;
        const QString path = folder.isEmpty() ? QString() : OVSafePath::resolveUnder(folder, comment->file());
        // If no path can be resolved, the file is left out but the comment record is still
        // removed.
        if (!path.isEmpty())
            QFile::remove(path);
        document->removeCommentDocumentsObject(comment);
        document->managedObjectContext()->deleteObject(comment);
    }
}

// Adds a copy of the document's record under the folder of the same title, creating missing
// folders on the way. It does not touch files; createMergedBriefingWithFUpdate() copies the
// document's file afterwards.
ArincDocument *BriefingDescriptionOperations::mergeDocument(ArincDocument *document, Briefing *briefing)
{
    ArincEFF *eff = briefing ? briefing->arincEFF() : nullptr;
    if (!document || !eff)
        return nullptr;
    OVManagedObjectContext *context = briefing->managedObjectContext();
    ArincDocument *copy = ArincDocument::insertNewObjectInContext(context);
    copy->copyDataFromArincDocument(document);

    ArincSubFolder *source = document->subFolder();
    // A document outside any folder goes into the EFF's own subFolder().
    ArincSubFolder *folder = source ? briefingDescriptionFolderByTitle(eff, source->title()) : eff->subFolder();
    if (folder) {
        if (source)
            folder->mergeTopicsFromArincSubFolder(source);
    } else {
        // The folder is new: copy it, then walk up the update's folders until one exists here.
        folder = ArincSubFolder::insertNewObjectInContext(context);
        folder->copyDataFromArincSubFolder(source);
        folder->setEff_(eff);
        ArincSubFolder *created = folder;
        ArincSubFolder *ancestor = source->parentFolder();
        // For A/B/C with only A present here, C has been created above; B is not found and becomes
        // C's new parent; A is found, takes B in and ends the loop. Once the ancestors run out,
        // the EFF's own subFolder() takes the chain.
        while (true) {
            ArincSubFolder *existing = ancestor ? briefingDescriptionFolderByTitle(eff, ancestor->title()) : eff->subFolder();
            if (existing) {
                if (ancestor)
                    existing->mergeTopicsFromArincSubFolder(ancestor);
                existing->addSubFoldersObject(created);
                created->setParentFolder(existing);
                break;
            }
            ArincSubFolder *parent = ArincSubFolder::insertNewObjectInContext(context);
            parent->copyDataFromArincSubFolder(ancestor);
            parent->setEff_(eff);
            parent->addSubFoldersObject(created);
            created->setParentFolder(parent);
            // created is the top of the new chain, the one folder still without a parent.
            created = parent;
            ancestor = ancestor->parentFolder();
        }
    }
    copy->setSubFolder(folder);
    folder->addDocumentsObject(copy);
    return copy;
}

void BriefingDescriptionOperations::resetBriefing(BriefingDescription *description, Briefing *briefing)
{
    if (!description || !briefing)
        return;
    // Merged, device and imported versions are deleted on reset, while others lose only their
    // package and keep their record.
    const bool replaceable = !briefing->mergedFromBriefings().isEmpty() || briefing->origin_() == QLatin1String("device")
                             || briefing->origin_() == QLatin1String("import");
    if (!replaceable) {
        resetBriefingPackage(description, briefing);
        briefingDescriptionLogReset(briefing);
        return;
    }
    const QList<Briefing *> sorted = sortedBriefings(description);
    // Steps back over the updates directly before this version and stops at the first full one:
    // before X in F, U1, U2, X it visits U2, then U1.
    for (qsizetype i = sorted.indexOf(briefing) - 1; i >= 0 && briefingDescriptionIsUpdate(sorted.at(i)); --i) {
        resetBriefingPackage(description, sorted.at(i));
        briefingDescriptionLogReset(sorted.at(i));
    }
    briefingDescriptionLogReset(briefing);
    deleteBriefing(description, briefing);
}

// Takes a version back to a bare record: files, download progress, sections and EFF go, while
// names, dates and revision stay.
void BriefingDescriptionOperations::resetBriefingPackage(BriefingDescription *description, Briefing *briefing)
{
    if (!briefing)
        return;
    BriefingPackage::removeTemporaryFolder(briefing);
    BriefingPackage::removeWorkingFolder(briefing);
    BriefingPackage::removeArchive(briefing);
    briefing->setLocalURL_(QString());
    briefing->setDownloadedBytes_(0);
    briefing->setDownloadConfirmed(QDateTime());
    BriefingOperations::resetSections(briefing);
    if (ArincEFF *eff = briefing->arincEFF()) {
        // Detached first, so the briefing does not keep a pointer to the deleted EFF.
        briefing->setArincEFF(nullptr);
        briefing->managedObjectContext()->deleteObject(eff);
    }
    // A merged version contains this one's content, so it goes too, which may also move the
    // current version.
    if (Briefing *merged = briefing->mergedBriefing())
        deleteBriefing(description, merged);
}

void BriefingDescriptionOperations::deleteBriefing(BriefingDescription *description, Briefing *briefing)
{
    if (!description || !briefing)
        return;
    OVManagedObjectContext *context = description->managedObjectContext();
    const QList<Briefing *> sorted = sortedBriefings(description);
    // With its last version the description goes as well. The briefing's own clean-up is called
    // first, because this path returns before the general one below.
    if (sorted.size() == 1) {
        BriefingOperations::prepareForDeletion(briefing);
        context->deleteObject(description);
        return;
    }
    // The successor must be set while the briefing still exists, since assignCurrentBriefing()
    // reads its state. Preferred is the nearest earlier full version, then the nearest later one,
    // then the version just before, even if that is an update.
    if (description->currentBriefing() == briefing) {
        const qsizetype index = sorted.indexOf(briefing);
        Briefing *successor = nullptr;
        const auto laterFull = [&]() -> Briefing * {
            for (qsizetype i = index + 1; i < sorted.size(); ++i)
                if (!briefingDescriptionIsUpdate(sorted.at(i)))
                    return sorted.at(i);
            return nullptr;
        };
        if (index <= 0) {
            successor = laterFull();
        } else {
            // Deleting F2 from F1, U1, F2, F3 passes over U1 and picks F1, although F3 is nearer.
            for (qsizetype i = index - 1; i >= 0 && !successor; --i)
                if (!briefingDescriptionIsUpdate(sorted.at(i)))
                    successor = sorted.at(i);
            if (!successor)
                successor = laterFull();
            if (!successor)
                successor = sorted.at(index - 1);
        }
        if (successor) {
            assignCurrentBriefing(description, successor);
        } else {
            // Reached when the first version goes and only updates follow, as with F, U1: no
            // version is current afterwards.
            briefing->setState(BriefingState::Archived);
            description->setCurrentBriefing(nullptr);
        }
    }
    // Clean-up comes before detaching and deleting, while the briefing is still a complete record.
    BriefingOperations::prepareForDeletion(briefing);
    description->removeBriefingsObject(briefing);
    context->deleteObject(briefing);
}
