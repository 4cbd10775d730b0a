#pragma once

#include "platform/foundation/OVError.h"
#include "platform/xml/OVXMLElement.h"

#include <QString>
#include <QVariantMap>

class BriefingDefinition;
class OVManagedObjectContext;

// The operations of the BriefingDefinition entity: filling it from the server records of both
// generations, its package (Briefings/{hash}.zip) and working folder (Briefings/Extracted/{hash})
// with the mapping.xml that groups the flight folder's topics into sections, and its reset.
//
// Expansion unzips into a hidden staging folder beside the working folder and renames it into
// place only when the whole package was unpacked, so a failure leaves the old expansion.
//
// Runs on the thread of the definition's context.
class BriefingDefinitionOperations
{
public:
    static BriefingDefinition *insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context);
    static void readFromXMLElement(BriefingDefinition *definition, const OVXMLElement &element);
    // Absent elements clear their attribute; no DisplayName gives the localised "<Definition>".
    static void readAttributesFromXMLElement(BriefingDefinition *definition, const OVXMLElement &element);
    // Missing keys clear their field; a null date keeps the old one.
    static void updateBriefingDefinitionWithDictionary(BriefingDefinition *definition, const QVariantMap &dictionary);
    static void updateBriefingDefinitionVersionWithDictionary(BriefingDefinition *definition, const QVariantMap &dictionary);

    static QString localPath(const BriefingDefinition *definition);
    static QString workingFolderPath(const BriefingDefinition *definition);
    static QString mappingFilePath(const BriefingDefinition *definition);
    static bool isExpanded(const BriefingDefinition *definition);

    // Unzips the stored package and reads its mapping; false (logged) when it cannot be unzipped.
    // The error is never set: the definition keeps whatever it had.
    static bool expandArchiveWithError(BriefingDefinition *definition, OVError *error);
    static bool expandArchive(BriefingDefinition *definition);
    static bool unzipArchive(BriefingDefinition *definition);
    // Reads mapping.xml into the definition's groups, deletes every briefing section of the
    // context (briefings rebuild theirs when next shown) and saves.
    static void readArchiveContent(BriefingDefinition *definition);

    // Leaves localURL_ set.
    static bool removeArchive(BriefingDefinition *definition);
    static bool removeWorkingFolder(BriefingDefinition *definition);
    // Back to a known record: files removed, mapping groups deleted, localURL_ none, size 0.
    static void reset(BriefingDefinition *definition);
    static void prepareForDeletion(BriefingDefinition *definition);
};
