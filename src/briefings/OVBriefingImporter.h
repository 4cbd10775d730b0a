#pragma once

#include "platform/foundation/OVError.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class Briefing;
class BriefingDefinition;
class BriefingDescription;
class OVManagedObjectContext;

// Turns a briefing package file that reached the device without the server (a file of the
// transfer area, a package from another device of the crew) into a briefing of the object store,
// attached to its flight's description and to a briefing definition.
//
// The package is outside input: its hash is always computed from its bytes (a hash announced by a
// sender must match it), the file becomes the stored package only once it expanded and verified
// against its own hash list, and a refused package leaves nothing behind, neither a record nor a
// file, while the file offered for import stays where it was. A device without any briefing
// definition refuses the import before anything is changed.
//
// Main thread, main context (or the context given).
class OVBriefingImporter
{
public:
    enum ErrorCode { ErrorAlreadyExists = 4002 };

    using CompletionHandler = std::function<void(Briefing *briefing, std::optional<OVError> error)>;
    // Asks the user to pick one of several definitions and calls back with the one picked (main thread).
    using DefinitionChooser = std::function<void(const QList<BriefingDefinition *> &definitions,
                                                 std::function<void(BriefingDefinition *chosen)> choice)>;

    // The transfer area's import: completion called once on the main thread.
    static void importBriefingFromTransferAtPath(const QString &path, CompletionHandler completionHandler);

    // The briefing for the package file (a new one, or the not yet downloaded one that already
    // stands for this package), or null and the error. packageHash, when given, is the hash the
    // sender announced: a package whose bytes give another hash is refused.
    static Briefing *importEFFFromPath(const QString &path, const std::optional<QString> &packageHash,
                                       OVManagedObjectContext *context, OVError *error);
    // A new expanded briefing for a package already in the briefings folder, or null (the record
    // and the package file are removed) and the error.
    static Briefing *createBriefingObjectFromFile(const QString &path, OVManagedObjectContext *context, OVError *error);
    // Fills in the bookkeeping of a briefing just expanded and makes it its flight's current version.
    static void configureBriefingWithEFFAttributes(Briefing *briefing);
    // The description of the briefing's flight, found or created; the briefing is added to it.
    static BriefingDescription *briefingDescriptionForBriefing(Briefing *briefing);

    // The standard alert asks by default (tests answer themselves); with none the briefing stays
    // without a definition.
    static void setDefinitionChooser(DefinitionChooser chooser);
    static DefinitionChooser definitionChooser();
};
