#pragma once

#include <QList>
#include <QVariantMap>

class ArincDocument;
class Briefing;
class BriefingDescription;
class OVManagedObjectContext;

// The operations of the BriefingDescription entity, which groups the versions of one flight: full
// packages (F) and the update packages (U) that follow them. It keeps the current version, merges
// a full package with the update after it into a new merged version ((F+U1)+U2 for a chain), and
// resets and deletes versions.
//
// A merge builds the new package from copies: the versions it came from are untouched, and a merge
// whose package cannot be built or expanded leaves nothing behind (no version, no file, no link),
// so the pair is tried again next time.
//
// Runs on the thread of the description's context.
class BriefingDescriptionOperations
{
public:
    static BriefingDescription *insertNewObjectInContext(OVManagedObjectContext *context);
    // By modificationDate, then updateDate_, ascending; the last one is the newest.
    static QList<Briefing *> sortedBriefings(const BriefingDescription *description);
    // Makes the version current; a former current version hands it its state and is archived.
    static void assignCurrentBriefing(BriefingDescription *description, Briefing *briefing);
    static bool isFinalizedOnServer(const BriefingDescription *description);
    static bool containsImportedBriefings(const BriefingDescription *description);
    static void updateBriefingDescriptionWithDictionary(BriefingDescription *description, const QVariantMap &dictionary);

    // Merges every full package with the update that follows it, from the oldest pair on.
    static void applyUUpdates(BriefingDescription *description);
    // The new merged version of the full package and the update, or none.
    static Briefing *createMergedBriefingWithFUpdate(BriefingDescription *description, Briefing *full, Briefing *update);
    // Deletes the annotated PDF copies of the document (comment documents of type PDF) and their files.
    static void removeCommentDocumentForDocument(ArincDocument *document, Briefing *briefing);
    // Adds a copy of the update's document to the merged version, creating its folder chain.
    static ArincDocument *mergeDocument(ArincDocument *document, Briefing *briefing);

    static void resetBriefing(BriefingDescription *description, Briefing *briefing);
    static void resetBriefingPackage(BriefingDescription *description, Briefing *briefing);
    static void deleteBriefing(BriefingDescription *description, Briefing *briefing);
};
