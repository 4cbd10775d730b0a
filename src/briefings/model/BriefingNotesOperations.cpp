/*
 * Moves a briefing's notes and favourites between the store and XML files in its flight folder.
 * Saving writes a file into the temporary folder, copies it to the EFF working folder and
 * registers it as a comment document. Reading starts from those registrations, so a file that
 * merely lies in the folder is not looked at. One test on the section's type index decides whether
 * a document has its own note file or uses its section's frame file. Saving and reading share that
 * test and the naming rule for note files, so a change to either has to suit both directions.
 */
#include "briefings/model/BriefingNotesOperations.h"

#include "briefings/model/BriefingDocumentOperations.h"
#include "briefings/model/BriefingPackage.h"
#include "briefings/model/BriefingSectionOperations.h"
#include "core/OVUtilities.h"
#include "model/Briefing.h"
#include "model/BriefingDocument.h"
#include "model/BriefingDocumentFavorite.h"
#include "model/BriefingSection.h"
#include "model/arinc/ArincBaseDocument.h"
#include "model/arinc/ArincDocument.h"
#include "model/arinc/ArincEFF.h"
#include "model/arinc/ArincMappingSection.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/logging/OVLog.h"
#include "platform/xml/OVXMLDocument.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Note files are kept for PDF and image sections and for sections of another type.
bool briefingNotesUsesNoteFile(const BriefingDocument *document)
{
    // An index of 3 gives a note file, an index of 2 does not. Without a mapping section the
    // answer is false, and readNotes then looks for the marks in the section's file.
    const ArincMappingSection *mapping = BriefingDocumentOperations::mappingSection(document);
    return mapping && mapping->mimeTypeIndex() > 2;
}

// With fewer than two entries, the document favourite must carry a note or be flagged. Two entries
// count as marks whatever they hold.
bool briefingNotesHasMarks(const BriefingDocument *document)
{
    const BriefingDocumentFavorite *favorite = document->documentFavorite();
    if (favorite && (!favorite->note().isEmpty() || favorite->isFavorite().toBool()))
        return true;
    return document->briefingDocumentFavorites().size() >= 2;
}

// The copy is made under a .part name first, so a copy that fails leaves the old target as it was.
void briefingNotesCopy(const QString &source, const QString &target)
{
    if (source.isEmpty() || target.isEmpty())
        return;
    const QString partial = target + QStringLiteral(".part");
    // QFile::copy does not overwrite, so a .part file left by an interrupted run would block the
    // copy.
    QFile::remove(partial);
    if (QFile::copy(source, partial)) {
        // QFile::rename does not overwrite either, so the old target has to go first.
        QFile::remove(target);
        if (!QFile::rename(partial, target))
            QFile::remove(partial);
    }
}

// Gives a null document for an empty path or one that is not a file; both readers test for that
// and then change nothing.
OVXMLDocument briefingNotesRead(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    return OVXMLDocument::xmlDocumentWithContentsOfFile(path);
}

// The anchors of an element into the document's favourites: an anchor with an id updates or adds
// the favourite of that name, one without an id updates the document favourite.
void briefingNotesApplyAnchors(const QList<OVXMLNode> &anchors, BriefingDocument *document)
{
    for (const OVXMLNode &node : anchors) {
        const OVXMLElement element = node.toElement();
        if (element.isNull())
            continue;
        const QString id = element.attributeValue(QStringLiteral("id"));
        BriefingDocumentFavorite *favorite = nullptr;
        // A missing and an empty id are treated alike.
        if (id.isEmpty()) {
            favorite = document->documentFavorite();
        } else {
            favorite = BriefingDocumentOperations::favoriteByName(document, id);
            if (!favorite) {
                favorite = BriefingDocumentFavorite::insertNewObjectInContext(document->managedObjectContext());
                if (favorite)
                    document->addBriefingDocumentFavoritesObject(favorite);
            }
        }
        if (favorite)
            favorite->updateWithXMLElement(element);
    }
}

} // namespace

// Section 12 and the file charts/WX.Europe.pdf give OVComment_12_WX.Europe.xml: the folder and
// only the last suffix are dropped. As the section id is part of the name, a document shown in two
// sections gets two note files. The result is empty without a mapping section or a flight-folder
// document.
QString BriefingNotesOperations::noteFileForBriefingDocument(const BriefingDocument *document)
{
    const ArincMappingSection *mapping = BriefingDocumentOperations::mappingSection(document);
    const ArincDocument *arinc = document ? document->arincDocument() : nullptr;
    if (!mapping || !arinc)
        return {};
    return QStringLiteral("OVComment_%1_%2.xml").arg(mapping->sectionID().toLongLong()).arg(QFileInfo(arinc->file()).completeBaseName());
}

// Compares the whole name, case included. saveNotes asks this before it registers a file, so
// repeated saves do not add a second entry.
bool BriefingNotesOperations::noteFileExistsForArincDocument(const QString &file, const ArincDocument *arincDocument)
{
    if (!arincDocument)
        return false;
    for (const ArincBaseDocument *comment : arincDocument->commentDocuments()) {
        if (comment->file() == file)
            return true;
    }
    return false;
}

bool BriefingNotesOperations::createNoteXmlAtPath(const QString &path, const BriefingDocument *document)
{
    const ArincMappingSection *mapping = BriefingDocumentOperations::mappingSection(document);
    if (path.isEmpty() || !mapping || !document->arincDocument())
        return false;
    // The root must be named Comment, because readNoteFileAtPath ignores a file with any other
    // root.
    OVXMLElement root = OVXMLElement::elementWithName(QStringLiteral("Comment"));
    root.addChild(OVXMLElement::elementWithName(QStringLiteral("Section"), QString::number(mapping->sectionID().toLongLong())));
    root.addChild(OVXMLElement::elementWithName(QStringLiteral("Document"), document->arincDocument()->id()));
    OVXMLElement anchors = root.addChildElementWithName(QStringLiteral("FavoriteAnchors"));
    for (const BriefingDocumentFavorite *favorite : document->briefingDocumentFavorites())
        anchors.addChild(favorite->xmlElement());
    OVXMLDocument xml(root);
    xml.setCharacterEncoding(QStringLiteral("UTF-8"));
    const QByteArray data = xml.XMLData();
    QFile file(path);
    // A short write counts as failure, and saveNotes then neither copies nor registers the file.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// Adds comment documents to the flight folder's model but does not write eff.xml.
void BriefingNotesOperations::saveNotes(Briefing *briefing)
{
    const QString temporary = BriefingPackage::temporaryFolderPath(briefing);
    const QString effFolder = BriefingPackage::effWorkingFolderPath(briefing);
    if (!briefing || temporary.isEmpty() || effFolder.isEmpty())
        return;

    // Section files: the XML ones are rebuilt with the marks of now, PDF ones stay as they are.
    for (BriefingSection *section : briefing->sections()) {
        const ArincMappingSection *mapping = section->mappingSection();
        const QString file = BriefingSectionOperations::sectionFileName(section);
        const QString inTemporary = file.isEmpty() ? QString() : OVSafePath::childPath(temporary, file);
        // A section whose file is not yet in the temporary folder is skipped, not created.
        if (!mapping || inTemporary.isEmpty() || !QFileInfo(inTemporary).isFile())
            continue;
        // The rebuild has to precede the copy, or the EFF folder would receive the marks of an
        // earlier state.
        BriefingSectionOperations::createFileInWorkingFolder(section, temporary);
        briefingNotesCopy(inTemporary, OVSafePath::childPath(effFolder, file));
        for (BriefingDocument *document : section->documents()) {
            ArincDocument *arinc = document->arincDocument();
            // The frame file serves the whole section, so each of its documents gets the
            // registration: five documents, five entries for one file.
            if (arinc && !noteFileExistsForArincDocument(file, arinc))
                arinc->insertCommentDocumentForFile(file, file, mapping->type());
        }
    }

    // Note files of the documents of PDF and image sections that carry a mark.
    // The flight folder's documents as they stand in memory, unsaved ones included.
    const QList<ArincDocument *> documents = briefing->arincEFF() ? briefing->arincEFF()->allArincDocuments()
                                                                  : QList<ArincDocument *>();
    // One flight-folder document can stand in several sections, and each of those briefing
    // documents has its own marks and note file.
    for (ArincDocument *arinc : documents) {
        for (BriefingDocument *document : arinc->briefingDocuments()) {
            if (!briefingNotesUsesNoteFile(document) || !briefingNotesHasMarks(document))
                continue;
            const QString file = noteFileForBriefingDocument(document);
            const QString inTemporary = OVSafePath::childPath(temporary, file);
            // A failure costs only this document its note file; the loop goes on with the others.
            if (inTemporary.isEmpty() || !createNoteXmlAtPath(inTemporary, document)) {
                OVLog::error(QStringLiteral("Could not write the note file %1").arg(file));
                continue;
            }
            briefingNotesCopy(inTemporary, OVSafePath::childPath(effFolder, file));
            if (!noteFileExistsForArincDocument(file, arinc))
                arinc->insertCommentDocumentForFile(file, file, QStringLiteral("text/xml"));
        }
    }
}

// Needs the flight folder and the sections in place: the section gives the expected file name, and
// the comment documents tell whether the package has that file.
void BriefingNotesOperations::readNotes(Briefing *briefing)
{
    if (!briefing || !briefing->arincEFF())
        return;
    const QString effFolder = BriefingPackage::effWorkingFolderPath(briefing);
    for (BriefingDocument *document : briefing->allBriefingDocuments()) {
        const ArincDocument *arinc = document->arincDocument();
        if (!arinc)
            continue;
        const bool noteFile = briefingNotesUsesNoteFile(document);
        const QString wanted = noteFile ? noteFileForBriefingDocument(document)
                                        : BriefingSectionOperations::sectionFileName(document->section());
        if (wanted.isEmpty())
            continue;
        QString found;
        for (const ArincBaseDocument *comment : arinc->commentDocuments()) {
            if (comment->file() == wanted) {
                found = wanted;
                break;
            }
        }
        // A note written under a section the definition has since renumbered: the same document's
        // note file of any section.
        if (found.isEmpty() && noteFile) {
            // With OVComment_12_WX.xml wanted and only OVComment_7_WX.xml registered, the latter
            // is taken. The base name is escaped because a dot, as in WX.Europe, would otherwise
            // match any character and could pick another document's file.
            const QRegularExpression anySection(QStringLiteral("^OVComment_-?\\d+_%1\\.xml$")
                                                    .arg(QRegularExpression::escape(QFileInfo(arinc->file()).completeBaseName())));
            for (const ArincBaseDocument *comment : arinc->commentDocuments()) {
                if (anySection.match(comment->file()).hasMatch()) {
                    found = comment->file();
                    break;
                }
            }
        }
        if (found.isEmpty())
            continue;
        const QString path = OVSafePath::childPath(effFolder, found);
        if (noteFile)
            readNoteFileAtPath(path, document);
        else
            readFrameFileAtPath(path, document);
    }
}

// Anchors update or add favourites; a favourite that the file does not mention stays as it is.
void BriefingNotesOperations::readNoteFileAtPath(const QString &path, BriefingDocument *document)
{
    const OVXMLDocument xml = briefingNotesRead(path);
    if (xml.isNull() || !document || xml.rootElement().name() != QLatin1String("Comment"))
        return;
    briefingNotesApplyAnchors(xml.nodesForXPath(QStringLiteral("//FavoriteAnchor")), document);
}

// The document's entry is the first BriefingDocument element with a descendant whose id equals
// that of the flight-folder document. A document with an empty id is not looked up.
void BriefingNotesOperations::readFrameFileAtPath(const QString &path, BriefingDocument *document)
{
    const OVXMLDocument xml = briefingNotesRead(path);
    const ArincDocument *arinc = document ? document->arincDocument() : nullptr;
    if (xml.isNull() || !arinc || arinc->id().isEmpty())
        return;
    // The id comes from the flight folder: it is compared here, never put into the expression.
    OVXMLElement match;
    for (const OVXMLNode &candidate : xml.nodesForXPath(QStringLiteral("//BriefingDocument"))) {
        for (const OVXMLNode &node : candidate.nodesForXPath(QStringLiteral(".//*[@id]"))) {
            if (node.toElement().attributeValue(QStringLiteral("id")) == arinc->id()) {
                match = candidate.toElement();
                break;
            }
        }
        // The inner break ends only the search within one candidate, so a hit has to end this loop
        // too.
        if (!match.isNull())
            break;
    }
    if (match.isNull())
        return;
    if (BriefingDocumentFavorite *favorite = document->documentFavorite()) {
        // Only the word true, in any letter case, sets the flag: TRUE gives 1, while yes or a
        // missing attribute gives 0.
        const bool isFavorite = match.attributeValue(QStringLiteral("isFavorite")).toLower() == QLatin1String("true");
        favorite->setIsFavorite(QVariant::fromValue<qint64>(isFavorite ? 1 : 0));
        favorite->setNote(match.attributeValue(QStringLiteral("note")));
    }
    // The leading dot keeps the search inside the matched entry; without it, anchors of the
    // section's other documents would be applied to this one.
    briefingNotesApplyAnchors(match.nodesForXPath(QStringLiteral(".//FavoriteAnchor")), document);
}
