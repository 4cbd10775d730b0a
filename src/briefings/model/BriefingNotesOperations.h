#pragma once

#include <QString>

class ArincDocument;
class Briefing;
class BriefingDocument;

// The notes and favourites of a briefing as files of its flight folder, so that they travel with
// its package (upload, hand-over to another device). A document of a PDF or image section gets one
// note file ("OVComment_<section id>_<file name without extension>.xml"); a document of an XML
// section keeps its marks in the section file itself (the frame file). Both are registered as
// comment documents of their flight-folder document.
//
// Files are read as outside input: an unreadable or malformed file is skipped, and a document is
// found in a frame file by comparing ids in code, never by splicing an id into an XPath.
//
// Runs on the thread of the briefing's context; the favourites it inserts belong to that context,
// which the caller saves.
class BriefingNotesOperations
{
public:
    // Rebuilds the section files and writes the note files into the temporary and the EFF working
    // folder, registering both with their flight-folder documents.
    static void saveNotes(Briefing *briefing);
    // Reads the note and frame files of every section document back into the store.
    static void readNotes(Briefing *briefing);

    static QString noteFileForBriefingDocument(const BriefingDocument *document);
    static bool noteFileExistsForArincDocument(const QString &file, const ArincDocument *arincDocument);
    // Writes one note file; false when it could not be written.
    static bool createNoteXmlAtPath(const QString &path, const BriefingDocument *document);
    static void readNoteFileAtPath(const QString &path, BriefingDocument *document);
    static void readFrameFileAtPath(const QString &path, BriefingDocument *document);
};
