#pragma once

#include <QString>

class Briefing;
class BriefingDocument;

// What the briefing detail screens show of the thing they open (a whole briefing, a section or
// one document): its title, the folder its files are in, the file, its type, the viewer and the
// topic. A plain value; made on the thread of the object's context.
struct BriefingDetail
{
    QString documentTitle;
    QString briefingFolder;
    QString documentFile;
    QString documentType;
    QString viewerType;
    QString topicName;

    // A whole briefing: "name/flight/yyMMdd HHmm" and placeholders for the rest.
    static BriefingDetail forBriefing(const Briefing *briefing);
    // One document: "section: title", the EFF working folder, the document's file and type, the
    // section's viewer and the document's topic.
    static BriefingDetail forDocument(const BriefingDocument *document);
};
