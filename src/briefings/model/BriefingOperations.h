#pragma once

#include "briefings/model/BriefingDetail.h"
#include "platform/xml/OVXMLElement.h"

#include <QList>
#include <QString>
#include <QVariantMap>

class Briefing;
class BriefingDefinition;
class OVManagedObjectContext;

// The record operations of the Briefing entity: filling it from a first-generation server record
// (XML), a second-generation record (the merged version dictionary) and a loaded flight folder;
// finding its definition; the derived download flags; entries the app adds to the flight folder
// (its own BriefingState.xml topic); and the removal of its files when it is deleted.
//
// Runs on the thread of the briefing's context.
class BriefingOperations
{
public:
    static Briefing *insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context);
    static bool readFromXMLElement(Briefing *briefing, const OVXMLElement &element);
    // Absent elements clear their attribute; PackageSize is read as a 64-bit number.
    static bool readAttributesFromXMLElement(Briefing *briefing, const OVXMLElement &element);
    static bool readRelationshipsFromXMLElement(Briefing *briefing, const OVXMLElement &element);
    // Missing keys clear their attribute; a null date keeps the old one.
    static void updateBriefingWithDictionary(Briefing *briefing, const QVariantMap &dictionary);
    static bool readAttributesFromEFF(Briefing *briefing);

    static void assignBriefingDefinitionFromID(Briefing *briefing);
    static QList<BriefingDefinition *> briefingDefinitionsWithID(OVManagedObjectContext *context, const QString &serverPath);

    // Downloading: a package size is known and fewer bytes have arrived, unless the package is
    // already stored (its file on disk), whatever the byte count says.
    static bool isDownloading(const Briefing *briefing);
    static bool isDownloaded(const Briefing *briefing);
    // Every road that stores a verified package (download, import, receipt from a peer) records
    // it whole: downloadedBytes_ becomes packageSize.
    static void recordStoredPackage(Briefing *briefing);

    // Deletes the briefing's sections and their files in the temporary folder.
    static void resetSections(Briefing *briefing);
    // One section per mapping section (in group and section order) that selects at least one
    // flight-folder document by its topic; a document may so belong to several sections. Saves
    // the context (a failure is logged) and stamps the description's updatedDate.
    static void generateSectionsWithBriefingDefinition(Briefing *briefing, BriefingDefinition *definition);

    // Adds a document (with its subfolder and topic when missing) to the flight folder and writes
    // eff.xml to the temporary folder; false when the document was there and nothing changed.
    static bool generateEFFEntryWithFile(Briefing *briefing, const QString &file, const QString &topic,
                                         const QString &title, const QString &subfolder);
    static bool createOrvantaTopic(Briefing *briefing);
    static bool persistEFFIntoTempFolder(Briefing *briefing);

    static BriefingDetail briefingDetail(const Briefing *briefing) { return BriefingDetail::forBriefing(briefing); }

    // What deleting a stored briefing removes: temporary folder, working folder, stored package.
    static void prepareForDeletion(Briefing *briefing);
};
