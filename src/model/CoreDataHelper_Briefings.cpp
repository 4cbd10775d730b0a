// The queries over briefings, flight folders, eReports, web links, messages, news, system files
// and favourites.
#include "model/CoreDataHelper.h"

#include "model/Briefing.h"
#include "model/BriefingDefinition.h"
#include "model/BriefingDescription.h"
#include "model/BriefingDocument.h"
#include "model/BriefingDocumentFavorite.h"
#include "model/EReport.h"
#include "model/Favorite.h"
#include "model/LinkListItem.h"
#include "model/Message.h"
#include "model/OVNews.h"
#include "model/OVNewsVersion.h"
#include "model/SystemFile.h"
#include "model/SystemFileVersion.h"
#include "model/arinc/ArincDocument.h"
#include "model/arinc/ArincEFF.h"
#include "model/arinc/ArincSubFolder.h"
#include "platform/store/OVManagedObjectContext.h"

// ---------------------------------------------------------------------------------------------
// Briefings

QList<Briefing *> CoreDataHelper::briefingsWithPredicate(const OVPredicate &predicate, OVManagedObjectContext *context)
{
    // Base for the briefing queries that need no sorting: the caller builds the condition, and
    // this method fixes the entity and passes an empty sort list, so callers must not rely on the
    // order of the result. Inside this body the parameter hides the predicate() helper of the same
    // name, so conditions have to be built before the call.
    return cast<Briefing>(fetch(Briefing::entityName(), predicate, {}, context));
}

QList<Briefing *> CoreDataHelper::briefingsWithState(BriefingState state, OVManagedObjectContext *context)
{
    // The state is compared as text, so the enum has to pass through briefingStateText first. If
    // one of those texts changes, briefings stored under the old text no longer match.
    return briefingsWithPredicate(predicate(QStringLiteral("state==%@"), OVPredicateArgs(briefingStateText(state))), context);
}

QList<Briefing *> CoreDataHelper::briefingsWithOVID(const QString &ovID, const QString &packageHash, OVManagedObjectContext *context)
{
    // Both parts must match: the ovID names the briefing and the hash narrows it to one package.
    // With hashes A and B stored under the same ovID, asking for B leaves A out. The overload
    // without a hash returns both, latest modification first.
    return briefingsWithPredicate(predicate(QStringLiteral("ovID == %@ && packageHash == %@"), OVPredicateArgs(ovID, packageHash)), context);
}

QList<Briefing *> CoreDataHelper::briefingsForServerPath(const QString &serverPath, OVManagedObjectContext *context)
{
    return briefingsWithPredicate(predicate(QStringLiteral("serverPath==%@"), OVPredicateArgs(serverPath)), context);
}

QList<Briefing *> CoreDataHelper::briefingsForHash(const QString &packageHash, OVManagedObjectContext *context)
{
    return briefingsWithPredicate(predicate(QStringLiteral("packageHash==%@"), OVPredicateArgs(packageHash)), context);
}

QList<Briefing *> CoreDataHelper::briefingsAreDownloadedNotConfirmed(OVManagedObjectContext *context)
{
    // Three conditions have to hold together: no confirmation value, an update date, and no
    // briefings merged into this one. A briefing with an update date and no confirmation is still
    // left out once mergedFromBriefings holds one entry, because the count is then 1.
    return briefingsWithPredicate(predicate(QStringLiteral("(downloadConfirmed==%@) && (updateDate_!=%@) && (mergedFromBriefings.@count==0)"),
                                            OVPredicateArgs(nullptr, nullptr)),
                                  context);
}

QList<Briefing *> CoreDataHelper::allUnArchivedBriefingsInManagedObjectContext(OVManagedObjectContext *context)
{
    // The archived test looks at the description's current briefing, not at the row's own state.
    // An older version that is Ready is therefore dropped when the current version is Archived,
    // and an Archived older version stays in when the current one is Ready. The second condition
    // drops briefings that have no state.
    return briefingsWithPredicate(predicate(QStringLiteral("(briefingDescription.currentBriefing.state != %@) && (state != %@)"),
                                            OVPredicateArgs(briefingStateText(BriefingState::Archived), nullptr)),
                                  context);
}

Briefing *CoreDataHelper::activeBriefingInContext(OVManagedObjectContext *context)
{
    // A null result means that no briefing is in either of these two states, and both
    // nextBriefingToBeActivatedInContext and canActivateBriefing depend on that. ActiveBackup is
    // left to activeBriefingCopyInContext. The cast is not checked at run time, so the entity name
    // and the cast type must change together.
    return static_cast<Briefing *>(first(Briefing::entityName(),
                                         predicate(QStringLiteral("(state==%@) || (state==%@)"),
                                                   OVPredicateArgs(briefingStateText(BriefingState::ActiveMaster),
                                                                   briefingStateText(BriefingState::ActiveNotMaster))),
                                         context));
}

Briefing *CoreDataHelper::activeBriefingCopyInContext(OVManagedObjectContext *context)
{
    // Covers the one active state that activeBriefingInContext leaves out. A caller that wants to
    // know whether anything at all is active has to ask both methods, as canActivateBriefing does.
    return static_cast<Briefing *>(
        first(Briefing::entityName(), predicate(QStringLiteral("(state==%@)"), OVPredicateArgs(briefingStateText(BriefingState::ActiveBackup))), context));
}

QList<Briefing *> CoreDataHelper::informativeMasterBriefingsInContext(OVManagedObjectContext *context)
{
    // The ascending departure sort is part of the contract: nextBriefingToBeActivatedInContext
    // takes the first entry as the next flight. With Ready briefings departing at 14:00 and 09:30,
    // the 09:30 one comes first.
    return cast<Briefing>(fetch(Briefing::entityName(), predicate(QStringLiteral("(state==%@)"), OVPredicateArgs(briefingStateText(BriefingState::Ready))),
                                {OVSortDescriptor(QStringLiteral("scheduledTimeOfDeparture"), true)}, context));
}

Briefing *CoreDataHelper::nextBriefingToBeActivatedInContext(OVManagedObjectContext *context)
{
    // Nothing is proposed while a briefing is active. An ActiveBackup briefing does not stop the
    // proposal here, although canActivateBriefing refuses in that case, so a returned briefing
    // still has to pass that check before it is activated.
    if (activeBriefingInContext(context))
        return nullptr;
    const QList<Briefing *> candidates = informativeMasterBriefingsInContext(context);
    // Relies on the candidates being sorted by departure. The emptiness test has to come before
    // first(), which must not be called on an empty list.
    return candidates.isEmpty() ? nullptr : candidates.first();
}

QList<Briefing *> CoreDataHelper::hiddenMasterBriefingsInManagedObjectContext(OVManagedObjectContext *context)
{
    // The hidden and master flags belong to the description, while the state is the briefing's
    // own. A description with several Ready versions can therefore contribute more than one
    // briefing to the result.
    return briefingsWithPredicate(predicate(QStringLiteral("(briefingDescription.isHidden==%@) && (briefingDescription.isMaster == %@) && (state == %@) "),
                                            OVPredicateArgs(true, true, briefingStateText(BriefingState::Ready))),
                                  context);
}

QList<Briefing *> CoreDataHelper::unloadedBriefings(OVManagedObjectContext *context)
{
    // A briefing counts as unloaded when either half is missing: the local file or the flight
    // folder built from it. One whose file is present but whose arincEFF is still nil is therefore
    // included. Briefings without a description are skipped, and the latest modification comes
    // first.
    return cast<Briefing>(fetch(Briefing::entityName(),
                                predicate(QStringLiteral("(localURL_==nil || arincEFF==nil) && (SELF.briefingDescription != nil)")),
                                {OVSortDescriptor(QStringLiteral("modificationDate"), false)}, context));
}

QList<Briefing *> CoreDataHelper::unloadedCurrentBriefingsInContext(OVManagedObjectContext *context)
{
    // Narrows the unloaded condition to briefings that are the current version of their
    // description, by comparing the description's currentBriefing with the row being tested. The
    // sort runs oldest modification first, the reverse of unloadedBriefings.
    return cast<Briefing>(fetch(Briefing::entityName(),
                                predicate(QStringLiteral("(localURL_==nil || arincEFF==nil) && (SELF.briefingDescription != nil) && "
                                                         "(SELF.briefingDescription.currentBriefing == SELF)")),
                                {OVSortDescriptor(QStringLiteral("modificationDate"), true)}, context));
}

QList<Briefing *> CoreDataHelper::unloadedHistoryBriefingsInContext(OVManagedObjectContext *context)
{
    // Same condition as for the current ones with the last comparison turned round, so no briefing
    // can appear in both lists. If the meaning of unloaded changes, the three queries have to
    // change together.
    return cast<Briefing>(fetch(Briefing::entityName(),
                                predicate(QStringLiteral("(localURL_==nil || arincEFF==nil) && (SELF.briefingDescription != nil) && "
                                                         "(SELF.briefingDescription.currentBriefing != SELF)")),
                                {OVSortDescriptor(QStringLiteral("modificationDate"), true)}, context));
}

QList<Briefing *> CoreDataHelper::briefingsForBriefingDefinitionServerPath(const QString &definitionId, OVManagedObjectContext *context)
{
    // The value is compared with briefingDefinitionId; the serverPath attribute plays no part in
    // it. For a lookup by path there is briefingsForServerPath.
    return cast<Briefing>(fetch(Briefing::entityName(), predicate(QStringLiteral("(briefingDefinitionId==%@)"), OVPredicateArgs(definitionId)), {},
                                context, nullptr, true));
}

QList<Briefing *> CoreDataHelper::briefingsWithOVID(const QString &ovID, OVManagedObjectContext *context)
{
    // Takes each briefing with this ovID whatever its package hash. The descending sort puts the
    // most recently modified one first, so a caller can take the head of the list as the latest.
    return cast<Briefing>(fetch(Briefing::entityName(), predicate(QStringLiteral("(ovID==%@)"), OVPredicateArgs(ovID)),
                                {OVSortDescriptor(QStringLiteral("modificationDate"), false)}, context, nullptr, true));
}

Briefing *CoreDataHelper::briefingForGUID(const QString &guid, OVManagedObjectContext *context)
{
    return static_cast<Briefing *>(first(Briefing::entityName(), predicate(QStringLiteral("guid==%@"), OVPredicateArgs(guid)), context));
}

Briefing *CoreDataHelper::briefingForPeerStoreID(const QString &peerStoreID, OVManagedObjectContext *context)
{
    return static_cast<Briefing *>(first(Briefing::entityName(), predicate(QStringLiteral("peerStoreID==%@"), OVPredicateArgs(peerStoreID)), context));
}

QList<Briefing *> CoreDataHelper::allBriefingsInManagedObjectContext(OVManagedObjectContext *context)
{
    return cast<Briefing>(fetch(Briefing::entityName(), {}, {}, context));
}

QList<Briefing *> CoreDataHelper::allBriefingsUninitializedInManagedObjectContext(OVManagedObjectContext *context)
{
    // Finds briefings whose file and flight folder are both there but whose sections have not been
    // built. A briefing leaves this result as soon as it has one section. As in
    // allUnArchivedBriefingsInManagedObjectContext, the archived test goes by the description's
    // current briefing, so an old version is skipped along with its archived successor.
    return cast<Briefing>(fetch(Briefing::entityName(),
                                predicate(QStringLiteral("(localURL_!= %@) && (arincEFF != %@) && (sections.@count == 0) && "
                                                         "(briefingDescription.currentBriefing.state != %@)"),
                                          OVPredicateArgs(nullptr, nullptr, briefingStateText(BriefingState::Archived))),
                                {}, context));
}

QList<BriefingDescription *> CoreDataHelper::allUnmergedBriefingDescriptionsInManagedObjectContext(OVManagedObjectContext *context)
{
    // An update that has not been merged is recognised by the isUUpdate flag together with a null
    // mergedBriefing. Setting mergedBriefing is what takes it out of this result.
    const QList<Briefing *> briefings = briefingsWithPredicate(
        predicate(QStringLiteral("(isUUpdate == %@) && (mergedBriefing == %@)"), OVPredicateArgs(true, nullptr)), context);
    QList<BriefingDescription *> out;
    // Several unmerged updates can belong to one description, so duplicates are dropped: three
    // updates spread over descriptions A, A and B give A and B. Briefings without a description
    // are passed over. The result follows the order of the fetch, which is not sorted.
    for (Briefing *briefing : briefings) {
        BriefingDescription *description = briefing->briefingDescription();
        if (description && !out.contains(description))
            out.append(description);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Briefing checks and counts

bool CoreDataHelper::canActivateBriefing(Briefing *briefing)
{
    // Has to come first, because the context for the queries below is taken from the briefing
    // itself.
    if (!briefing)
        return false;
    OVManagedObjectContext *context = briefing->managedObjectContext();
    // At most one briefing may be in use at a time, and a backup copy counts as in use. The query
    // covers the whole context, so a briefing that is already active finds itself here and is
    // refused too.
    if (activeBriefingInContext(context) || activeBriefingCopyInContext(context))
        return false;
    // Being free to activate is not enough: the briefing must also be openable and exactly Ready.
    // Info or Finalized briefings, for example, are turned down.
    return briefing->canBeOpened() && briefing->state() == BriefingState::Ready;
}

bool CoreDataHelper::canFinalizeBriefing(Briefing *briefing)
{
    if (!briefing)
        return false;
    BriefingDescription *description = briefing->briefingDescription();
    // Finalizing is reserved for ActiveMaster; ActiveNotMaster and ActiveBackup both fail. The
    // briefing must also open, hold at least one document and belong to a description marked as
    // master. The description pointer is tested before isMaster() is read, so a briefing without
    // one gives false instead of a crash.
    return briefing->state() == BriefingState::ActiveMaster && briefing->canBeOpened() && !briefing->allBriefingDocuments().isEmpty()
        && description && description->isMaster().toBool();
}

qint64 CoreDataHelper::countBriefingsMissing(OVManagedObjectContext *context)
{
    // Looks at the local file alone, so this number can be lower than the size of
    // unloadedBriefings, which also takes briefings without a flight folder. On the other hand it
    // includes briefings that have no description.
    return countForEntity(Briefing::entityName(), predicate(QStringLiteral("(localURL_==nil)")), context);
}

qint64 CoreDataHelper::countBriefingsActive(OVManagedObjectContext *context)
{
    // The pair of states differs from the one in activeBriefingInContext: ActiveBackup is counted
    // and ActiveNotMaster is not. A count of zero therefore does not prove that
    // activeBriefingInContext returns null. The single = in the format means the same as == in the
    // other queries.
    return countForEntity(Briefing::entityName(),
                          predicate(QStringLiteral("state=%@ || state=%@"),
                                    OVPredicateArgs(briefingStateText(BriefingState::ActiveMaster), briefingStateText(BriefingState::ActiveBackup))),
                          context);
}

qint64 CoreDataHelper::countBriefingsRecent(OVManagedObjectContext *context)
{
    // Recent is decided by state alone, Info or Ready; no date takes part in it.
    return countForEntity(Briefing::entityName(),
                          predicate(QStringLiteral("state=%@ || state=%@"),
                                    OVPredicateArgs(briefingStateText(BriefingState::Info), briefingStateText(BriefingState::Ready))),
                          context);
}

qint64 CoreDataHelper::countBriefingsArchived(OVManagedObjectContext *context)
{
    // Comparing the hash with that of the current version keeps older versions out of the count. A
    // description with three archived versions of hashes A, B and C, where C is current, adds 1
    // and not 3. The comparison is by hash and not by identity, so two archived rows with the
    // current hash would both count.
    return countForEntity(Briefing::entityName(),
                          predicate(QStringLiteral("(state == %@) && (packageHash == briefingDescription.currentBriefing.packageHash)"),
                                    OVPredicateArgs(briefingStateText(BriefingState::Archived))),
                          context);
}

qint64 CoreDataHelper::countBriefingsFinalized(OVManagedObjectContext *context)
{
    return countForEntity(Briefing::entityName(), predicate(QStringLiteral("state=%@"), OVPredicateArgs(briefingStateText(BriefingState::Finalized))), context);
}

qint64 CoreDataHelper::countBriefingVersionsForBriefingDescription(BriefingDescription *description, bool displayUUpdates)
{
    // NotFound keeps a missing description apart from one that has zero versions, so callers must
    // test for it before using the result as a number.
    if (!description)
        return NotFound;
    OVPredicate p = predicate(QStringLiteral("(briefingDescription == %@)"), OVPredicateArgs(description));
    // Updates are versions too and are filtered out on request. With three versions of which one
    // is an update, the result is 3 when displayUUpdates is true and 2 when it is false.
    if (!displayUUpdates)
        p = andOf(p, predicate(QStringLiteral("(isUUpdate != %@)"), OVPredicateArgs(true)));
    return countForEntity(Briefing::entityName(), p, description->managedObjectContext());
}

// ---------------------------------------------------------------------------------------------
// Briefing descriptions and definitions

QList<BriefingDescription *> CoreDataHelper::briefingDescriptionsWithState(BriefingState state, const QDateTime &stateChangeDateBefore,
                                                                          OVManagedObjectContext *context)
{
    // Selects descriptions whose current version entered the given state before a cutoff. The
    // comparison is strict, so a change exactly at the cutoff is not included, and the nil test
    // states outright that a version without a change date does not qualify.
    return cast<BriefingDescription>(fetch(BriefingDescription::entityName(),
        predicate(QStringLiteral("currentBriefing.state==%@ && ((currentBriefing.stateChangeDate != nil) && (currentBriefing.stateChangeDate < %@))"),
                  OVPredicateArgs(briefingStateText(state), stateChangeDateBefore)),
        {}, context));
}

QList<BriefingDescription *> CoreDataHelper::briefingDescriptionsForOVID(const QString &ovID, OVManagedObjectContext *context)
{
    return cast<BriefingDescription>(fetch(BriefingDescription::entityName(), predicate(QStringLiteral("ovID==%@"), OVPredicateArgs(ovID)), {}, context));
}

BriefingDescription *CoreDataHelper::briefingDescriptionForOVID(const QString &ovID, OVManagedObjectContext *context)
{
    // Same condition as briefingDescriptionsForOVID but reduced to one object. No sort is given,
    // so if two descriptions shared an ovID, which one comes back would not be defined.
    return static_cast<BriefingDescription *>(first(BriefingDescription::entityName(), predicate(QStringLiteral("ovID==%@"), OVPredicateArgs(ovID)), context));
}

QList<BriefingDescription *> CoreDataHelper::allBriefingDescriptionsWithArchvived(bool archived, OVManagedObjectContext *context)
{
    // Hidden descriptions are left out whatever the flag says. Passing true for archived adds the
    // archived ones to the rest, it does not restrict the list to them; passing false appends the
    // condition that removes them.
    OVPredicate p = predicate(QStringLiteral("(isHidden==%@)"), OVPredicateArgs(false));
    if (!archived)
        p = andOf(p, predicate(QStringLiteral("(currentBriefing.state != %@)"), OVPredicateArgs(briefingStateText(BriefingState::Archived))));
    return cast<BriefingDescription>(fetch(BriefingDescription::entityName(), p,
                                           {OVSortDescriptor(QStringLiteral("currentBriefing.scheduledTimeOfDeparture"), false)}, context));
}

QList<BriefingDefinition *> CoreDataHelper::allBriefingDefinitionsForOVID(const QString &ovID, OVManagedObjectContext *context)
{
    return cast<BriefingDefinition>(fetch(BriefingDefinition::entityName(), predicate(QStringLiteral("ovID==%@"), OVPredicateArgs(ovID)), {}, context));
}

BriefingDefinition *CoreDataHelper::briefingDefinitionForOVID(const QString &ovID, OVManagedObjectContext *context)
{
    const QList<BriefingDefinition *> all = allBriefingDefinitionsForOVID(ovID, context);
    // Takes the first of an unsorted list, so the choice is only well defined while an ovID has a
    // single definition. Returns null when there is none.
    return all.isEmpty() ? nullptr : all.first();
}

QList<BriefingDefinition *> CoreDataHelper::briefingDefinitionsWithOVID(const QString &ovID, OVManagedObjectContext *context)
{
    // Matches the same rows by condition as allBriefingDefinitionsForOVID; the difference lies in
    // the two trailing arguments given to fetch. Check what those do in fetch before replacing one
    // method with the other.
    return cast<BriefingDefinition>(
        fetch(BriefingDefinition::entityName(), predicate(QStringLiteral("(ovID == %@)"), OVPredicateArgs(ovID)), {}, context, nullptr, true));
}

QList<BriefingDefinition *> CoreDataHelper::briefingDefinitionsWithServerPath(const QString &serverPath, OVManagedObjectContext *context)
{
    return cast<BriefingDefinition>(
        fetch(BriefingDefinition::entityName(), predicate(QStringLiteral("(serverPath == %@)"), OVPredicateArgs(serverPath)), {}, context, nullptr, true));
}

QList<BriefingDefinition *> CoreDataHelper::allBriefingDefinitionsInManagedObjectContext(OVManagedObjectContext *context)
{
    return cast<BriefingDefinition>(fetch(BriefingDefinition::entityName(), {}, {}, context));
}

QList<BriefingDefinition *> CoreDataHelper::briefingDefinitionsInManagedObjectContext(OVManagedObjectContext *context)
{
    // Differs from allBriefingDefinitionsInManagedObjectContext only in the trailing fetch
    // arguments, so the two are not simply duplicates.
    return cast<BriefingDefinition>(fetch(BriefingDefinition::entityName(), {}, {}, context, nullptr, true));
}

// ---------------------------------------------------------------------------------------------
// Briefing documents and flight-folder documents

QList<BriefingDocument *> CoreDataHelper::briefingDocumentsWithPredicate(const OVPredicate &predicate, OVManagedObjectContext *context)
{
    // Counterpart of briefingsWithPredicate for documents, with the same points to watch: no
    // defined order, and a parameter that hides the predicate() helper.
    return cast<BriefingDocument>(fetch(BriefingDocument::entityName(), predicate, {}, context));
}

QList<BriefingDocument *> CoreDataHelper::unArchivedAndUnFinalizedBriefingDocumentsInManagedObjectContext(OVManagedObjectContext *context)
{
    // Reaches the briefing from the document through the flight folder: document, subfolder, eff_,
    // briefing_. The state tested is that of the briefing owning the document, not of the
    // description's current version. ClosedCopy is excluded as well, next to the two states in the
    // method name.
    return briefingDocumentsWithPredicate(
        predicate(QStringLiteral("(arincDocument.subFolder.eff_.briefing_.state != %@) && (arincDocument.subFolder.eff_.briefing_.state != %@) && "
                                 "(arincDocument.subFolder.eff_.briefing_.state != %@)"),
                  OVPredicateArgs(briefingStateText(BriefingState::Archived), briefingStateText(BriefingState::Finalized),
                                  briefingStateText(BriefingState::ClosedCopy))),
        context);
}

QList<BriefingDocument *> CoreDataHelper::allBriefingDocumentsInManagedObjectContext(OVManagedObjectContext *context)
{
    return cast<BriefingDocument>(fetch(BriefingDocument::entityName(), {}, {}, context));
}

QList<BriefingDocument *> CoreDataHelper::briefingDocumentsForId(const QString &documentId, Briefing *briefing, OVManagedObjectContext *context)
{
    // The id is that of the underlying ArincDocument, while the briefing is reached through the
    // section. A document that has not been placed in a section is therefore not found here, even
    // if its flight folder belongs to the briefing.
    return cast<BriefingDocument>(fetch(BriefingDocument::entityName(),
                                        predicate(QStringLiteral("(section.briefing==%@) && (arincDocument.id == %@)"), OVPredicateArgs(briefing, documentId)),
                                        {}, context));
}

qint64 CoreDataHelper::countBriefingDocumentsWithNotesForBriefing(Briefing *briefing)
{
    // Needed before the context is taken from the briefing. As with the version count, NotFound
    // means that there was nothing to count in, which is different from zero notes.
    if (!briefing)
        return NotFound;
    // Notes are stored on BriefingDocumentFavorite, so this counts those rows and not documents.
    // The isFavorite flag is not consulted: a note counts even if its document is not marked as a
    // favourite.
    return countForEntity(BriefingDocumentFavorite::entityName(),
                          predicate(QStringLiteral("((note!=%@ AND note!='') AND (briefingDocument.section.briefing == %@))"), OVPredicateArgs(nullptr, briefing)),
                          briefing->managedObjectContext());
}

qint64 CoreDataHelper::countClipboardItemsForBriefing(Briefing *briefing, OVManagedObjectContext *context)
{
    // Uses the same rows as the notes count but goes by isFavorite, so a row that only carries a
    // note is not included. A favourite that also has a note is counted by both methods.
    return countForEntity(BriefingDocumentFavorite::entityName(),
                          predicate(QStringLiteral("(isFavorite==YES && briefingDocument.section.briefing == %@)"), OVPredicateArgs(briefing)), context);
}

QList<ArincDocument *> CoreDataHelper::allArincDocumentsInManagedObjectContext(OVManagedObjectContext *context)
{
    return cast<ArincDocument>(fetch(ArincDocument::entityName(), {}, {}, context));
}

QList<ArincDocument *> CoreDataHelper::allArincDocumentsWithoutBriefingDocumentsInManagedObjectContext(OVManagedObjectContext *context)
{
    // Finds flight-folder documents that no BriefingDocument refers to. Once one is linked, the
    // count of the relation is no longer 0 and the document drops out.
    return cast<ArincDocument>(fetch(ArincDocument::entityName(), predicate(QStringLiteral("(briefingDocuments.@count == 0)")), {}, context));
}

QList<ArincDocument *> CoreDataHelper::arincDocumentsForBriefing(Briefing *briefing, OVManagedObjectContext *context)
{
    // Goes through the folder structure and not through sections, so it also finds documents for
    // which no BriefingDocument has been created yet. briefingDocumentsForId would miss those.
    return cast<ArincDocument>(fetch(ArincDocument::entityName(), predicate(QStringLiteral("subFolder.eff_.briefing_ == %@"), OVPredicateArgs(briefing)), {}, context));
}

QList<ArincDocument *> CoreDataHelper::arincDocumentsByTopicName(const QString &topicName, Briefing *briefing, OVManagedObjectContext *context)
{
    // The name is compared exactly, including upper and lower case, and belongs to the topic and
    // not to the document. Several documents can share a topic, hence a list.
    return cast<ArincDocument>(fetch(ArincDocument::entityName(),
                                     predicate(QStringLiteral("(topic.name==%@ && subFolder.eff_.briefing_== %@)"), OVPredicateArgs(topicName, briefing)),
                                     {}, context));
}

ArincSubFolder *CoreDataHelper::arincSubFolderByTitle(const QString &title, Briefing *briefing, OVManagedObjectContext *context)
{
    ArincEFF *eff = briefing ? briefing->arincEFF() : nullptr;
    // A subfolder can be tied to the flight folder through eff_ or through eff, and either link is
    // accepted. The eff argument is passed twice because each placeholder uses up one argument, in
    // order after the title.
    return static_cast<ArincSubFolder *>(first(ArincSubFolder::entityName(),
                                               predicate(QStringLiteral("title==%@ && (eff_== %@ || eff== %@)"), OVPredicateArgs(title, eff, eff)),
                                               context));
}

QList<ArincDocument *> CoreDataHelper::arincTopicByName(const QString &topicName, Briefing *briefing, OVManagedObjectContext *context)
{
    // A flight-folder document carries its name on its topic; the query therefore goes through it.
    return arincDocumentsByTopicName(topicName, briefing, context);
}

// ---------------------------------------------------------------------------------------------
// eReports

qint64 CoreDataHelper::countEReportsWithState(const QString &state, OVManagedObjectContext *context)
{
    // The text must equal the stored state in full. The four counters below supply the fixed
    // texts, and a new one should do the same so that callers need not spell them out.
    return countForEntity(EReport::entityName(), predicate(QStringLiteral("(state == %@)"), OVPredicateArgs(state)), context);
}

// The leading digit is part of the stored state: asking for the word without it finds nothing. It
// also makes a plain text sort follow the steps from 0 for definitions to 3 for sent reports.
qint64 CoreDataHelper::countEReportsTemplate(OVManagedObjectContext *context) { return countEReportsWithState(QStringLiteral("0 definition"), context); }
qint64 CoreDataHelper::countEReportsDrafts(OVManagedObjectContext *context) { return countEReportsWithState(QStringLiteral("1 saved"), context); }
qint64 CoreDataHelper::countEReportsPending(OVManagedObjectContext *context) { return countEReportsWithState(QStringLiteral("2 submitted"), context); }
qint64 CoreDataHelper::countEReportsArchive(OVManagedObjectContext *context) { return countEReportsWithState(QStringLiteral("3 sent"), context); }

QList<EReport *> CoreDataHelper::eReportsWithState(const QString &state, OVManagedObjectContext *context)
{
    return cast<EReport>(fetch(EReport::entityName(), predicate(QStringLiteral("state==%@"), OVPredicateArgs(state)), {}, context));
}

QList<EReport *> CoreDataHelper::eReportWithGUID(const QString &guid, const QString &state, OVManagedObjectContext *context)
{
    // The second argument selects the overload: a state text gives a list, a date gives a single
    // report. Reports sharing a guid but in another state are left out here.
    return cast<EReport>(fetch(EReport::entityName(), predicate(QStringLiteral("(guid==%@) AND (state==%@)"), OVPredicateArgs(guid, state)), {}, context));
}

EReport *CoreDataHelper::eReportWithGUID(const QString &guid, const QDateTime &submittedDate, OVManagedObjectContext *context)
{
    // The submission date is matched exactly, not within a range, so the caller has to pass the
    // stored value itself. A date rounded to the minute would find nothing unless the stored one
    // is rounded too.
    return static_cast<EReport *>(first(EReport::entityName(),
                                        predicate(QStringLiteral("(submittedDate==%@) AND (guid==%@)"), OVPredicateArgs(submittedDate, guid)), context));
}

EReport *CoreDataHelper::eFormFromRelativePath(const QString &path, OVManagedObjectContext *context)
{
    // The [c] makes this comparison ignore case, unlike the other text lookups here:
    // Forms/Report.html finds a form stored as forms/report.html. Other differences, such as a
    // leading slash, still prevent a match.
    return static_cast<EReport *>(first(EReport::entityName(), predicate(QStringLiteral("(serverPath == [c]%@)"), OVPredicateArgs(path)), context));
}

QList<EReport *> CoreDataHelper::eFormsIndexed(bool indexed, OVManagedObjectContext *context)
{
    // Sorted by display name in ascending order, as webLinksIndexed does for links. The two take
    // the same flag and should be kept alike.
    return cast<EReport>(fetch(EReport::entityName(), flagPredicate(QStringLiteral("isIndexed"), indexed), {OVSortDescriptor(QStringLiteral("displayName"), true)}, context));
}

QList<EReport *> CoreDataHelper::allEReportsInManagedObjectContext(OVManagedObjectContext *context)
{
    return cast<EReport>(fetch(EReport::entityName(), {}, {}, context));
}

QList<EReport *> CoreDataHelper::allEReportsWithoutFilesInManagedObjectContext(OVManagedObjectContext *context)
{
    QList<EReport *> out;
    for (EReport *report : allEReportsInManagedObjectContext(context)) {
        // Whether a report is downloaded is asked of the object through isDownloaded() and is not
        // part of a query. That is why the reports are all fetched first and filtered here, at a
        // cost that grows with their number.
        if (!report->isDownloaded())
            out.append(report);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Web links

QList<LinkListItem *> CoreDataHelper::allWebLinksInContext(OVManagedObjectContext *context)
{
    return cast<LinkListItem>(fetch(LinkListItem::entityName(), {}, {}, context));
}

QList<LinkListItem *> CoreDataHelper::allSyncLinksInContext(OVManagedObjectContext *context)
{
    // The state is a display-like text with a space and capitals, and it is compared exactly. It
    // has to stay the same as the text under which the links are stored.
    return cast<LinkListItem>(fetch(LinkListItem::entityName(), predicate(QStringLiteral("(state == %@)"), OVPredicateArgs(QStringLiteral("Sync Links"))), {}, context));
}

QList<LinkListItem *> CoreDataHelper::weblinkWithID(const QString &linkEntryID, OVManagedObjectContext *context)
{
    return cast<LinkListItem>(fetch(LinkListItem::entityName(), predicate(QStringLiteral("(linkEntryID == %@)"), OVPredicateArgs(linkEntryID)), {}, context));
}

LinkListItem *CoreDataHelper::homeTabLinkItemInContext(OVManagedObjectContext *context)
{
    return static_cast<LinkListItem *>(first(LinkListItem::entityName(),
                                             predicate(QStringLiteral("homeTabURL !=nil && homeTabURL != %@"), OVPredicateArgs(QString(""))), context));
}

LinkListItem *CoreDataHelper::autoSyncLinkItemInContext(OVManagedObjectContext *context)
{
    // Returns a single link without sorting, so it relies on no more than one link having the flag
    // set. Null means that none is marked for automatic synchronisation.
    return static_cast<LinkListItem *>(first(LinkListItem::entityName(), predicate(QStringLiteral("autoSynch == %@"), OVPredicateArgs(true)), context));
}

QList<LinkListItem *> CoreDataHelper::webLinksIndexed(bool indexed, OVManagedObjectContext *context)
{
    return cast<LinkListItem>(fetch(LinkListItem::entityName(), flagPredicate(QStringLiteral("isIndexed"), indexed), {OVSortDescriptor(QStringLiteral("displayName"), true)}, context));
}

QString CoreDataHelper::homeTabURL(OVManagedObjectContext *context)
{
    const QList<LinkListItem *> links = cast<LinkListItem>(
        fetch(LinkListItem::entityName(), predicate(QStringLiteral("homeTabURL!=%@"), OVPredicateArgs(QString(""))), {}, context));
    return links.isEmpty() ? QString() : links.first()->displayName();
}

// ---------------------------------------------------------------------------------------------
// Messages, news, system files, favourites

qint64 CoreDataHelper::countNewMessages(OVManagedObjectContext *context)
{
    return countForEntity(Message::entityName(), predicate(QStringLiteral("(isNew == %@)"), OVPredicateArgs(true)), context);
}

Message *CoreDataHelper::messageForMessageId(const QString &messageId, OVManagedObjectContext *context)
{
    return static_cast<Message *>(first(Message::entityName(), predicate(QStringLiteral("(ovUIID == %@)"), OVPredicateArgs(messageId)), context));
}

OVNews *CoreDataHelper::newsById(const QString &newsEntryID, OVManagedObjectContext *context)
{
    return static_cast<OVNews *>(first(OVNews::entityName(), predicate(QStringLiteral("newsEntryID==%@"), OVPredicateArgs(newsEntryID)), context));
}

QList<OVNews *> CoreDataHelper::allNewsInManagedObjectContext(OVManagedObjectContext *context)
{
    return cast<OVNews>(fetch(OVNews::entityName(), {}, {}, context));
}

qint64 CoreDataHelper::countNewsMissing(OVManagedObjectContext *context)
{
    // Only the latest version of a news item matters: if version 1 was downloaded and version 2
    // was not, the item counts as missing. Several outstanding older versions do not raise the
    // number, since news items are counted and not versions.
    return countForEntity(OVNews::entityName(), predicate(QStringLiteral("(lastVersion.downloadedAt==nil)")), context);
}

OVNewsVersion *CoreDataHelper::versionByNewsID(const QString &fileGuid, const QString &versionID, OVManagedObjectContext *context)
{
    // Both ids have to match, so a version id combined with the guid of a different file gives
    // null.
    return static_cast<OVNewsVersion *>(first(OVNewsVersion::entityName(),
                                              predicate(QStringLiteral("(fileGuid==%@) AND (ovUIID==%@)"), OVPredicateArgs(fileGuid, versionID)), context));
}

OVNewsVersion *CoreDataHelper::versionByNews(OVNews *news, const QString &revision, OVManagedObjectContext *context)
{
    // The news item is part of the condition because a revision says nothing by itself: without
    // it, revision 2 of another item could be returned.
    return static_cast<OVNewsVersion *>(first(OVNewsVersion::entityName(),
                                              predicate(QStringLiteral("(news==%@) AND (revision==%@)"), OVPredicateArgs(news, revision)), context));
}

SystemFile *CoreDataHelper::systemFileByName(const QString &name, OVManagedObjectContext *context)
{
    return static_cast<SystemFile *>(first(SystemFile::entityName(), predicate(QStringLiteral("name = %@"), OVPredicateArgs(name)), context));
}

SystemFile *CoreDataHelper::systemFileByTypeID(const QString &typeID, OVManagedObjectContext *context)
{
    return static_cast<SystemFile *>(first(SystemFile::entityName(), predicate(QStringLiteral("typeID==%@"), OVPredicateArgs(typeID)), context));
}

QList<SystemFile *> CoreDataHelper::allSystemFileInManagedObjectContext(OVManagedObjectContext *context)
{
    return cast<SystemFile>(fetch(SystemFile::entityName(), {}, {}, context));
}

SystemFileVersion *CoreDataHelper::versionBySystemFile(SystemFile *systemFile, const QString &fileGuid, OVManagedObjectContext *context)
{
    // Restricts the lookup to the versions of the given system file. When the owner is not known,
    // versionWithVersionID finds a version by its own id.
    return static_cast<SystemFileVersion *>(first(SystemFileVersion::entityName(),
                                                  predicate(QStringLiteral("(systemFile==%@) AND (fileGuid==%@)"), OVPredicateArgs(systemFile, fileGuid)),
                                                  context));
}

SystemFileVersion *CoreDataHelper::versionWithVersionID(const QString &versionID, OVManagedObjectContext *context)
{
    // By the version's own id: the file's id is shared by all its versions.
    return static_cast<SystemFileVersion *>(first(SystemFileVersion::entityName(), predicate(QStringLiteral("(versionID==%@)"), OVPredicateArgs(versionID)), context));
}

Favorite *CoreDataHelper::favoriteWithOvUUID(const QString &ovUUID, OVManagedObjectContext *context)
{
    const QList<OVManagedObject *> found = searchObjectsForEntity(Favorite::entityName(), predicate(QStringLiteral("ovUUID == %@"), OVPredicateArgs(ovUUID)),
                                                                  QList<OVSortDescriptor>(), context);
    // The emptiness test guards first(), which is not defined for an empty list. The unchecked
    // cast holds because the search above names the Favorite entity.
    return found.isEmpty() ? nullptr : static_cast<Favorite *>(found.first());
}
