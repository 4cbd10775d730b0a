#pragma once

#include "platform/foundation/OVError.h"
#include "platform/xml/OVXMLDocument.h"

#include <QString>
#include <QStringList>

#include <optional>

class Briefing;

// The copy of the crew's work from one version of a flight to another (the data transfer of the
// BriefingDescription entity): the favourite marks and notes of the briefing documents, and the
// values the crew entered into the flight-plan data files. Which values are carried over is not
// fixed here: the target version's package brings dataTransferTable.xml, whose Document elements
// name a data file (by file name or by ARINC topic) and list, as their children's texts, the XPath
// expressions of the values to copy.
//
// Everything the table names is confined to the two versions' temporary folders. Each data file is
// written atomically; files already written stay written when a later one fails.
//
// Main thread, the description's context.
class BriefingDataTransfer
{
public:
    static QString transferTableFileName() { return QStringLiteral("dataTransferTable.xml"); }

    // Notes and favourites first, then the flight-plan data; the error is the last one set.
    static void transferDataFromBriefing(Briefing *source, Briefing *target, OVError *error);
    // Never fails.
    static void transferNotesAndFavoritesFromBriefing(Briefing *source, Briefing *target, OVError *error);
    // Sets the error when something could not be transferred.
    static void transferOFPDataFromBriefing(Briefing *source, Briefing *target, OVError *error);

    // The parsed transfer table of the folder, or nothing when it is missing or no XML.
    static std::optional<OVXMLDocument> readTransferDataTableXmlInFolder(const QString &folder);
    // Copies the values the expressions select in the source file into the target file; true when
    // the target file was written.
    static bool writeXPathArray(const QStringList &xpaths, const QString &targetFile, const QString &sourceFile,
                                OVError *error);
};
