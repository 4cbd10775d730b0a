/*
 * Tests how crew notes and favourite marks on briefing documents are written to XML files and read
 * back. Small helpers find a document by section and id, add anchors to it and flatten its marks
 * into strings, so the state before and after a round trip can be compared as plain lists. The
 * tests work on briefings the fixture builds, and call order counts: a section's own file is
 * created before notes are saved or packed, and notes are read only after the sections have been
 * generated.
 */
#include "BriefingSectionFixture.h"

#include "briefings/model/BriefingDocumentOperations.h"
#include "briefings/model/BriefingNotesOperations.h"
#include "model/arinc/ArincBaseDocument.h"
#include "platform/xml/OVXMLDocument.h"

namespace {

// Section and id together form the key, since one document may stand in several sections with
// separate marks in each. The first match wins; null means that no document has both.
BriefingDocument *documentWithId(Briefing *briefing, const QString &section, const QString &arincId)
{
    for (BriefingDocument *document : briefing->allBriefingDocuments())
        if (document->section()->mappingSection()->name() == section && document->arincDocument()->id() == arincId)
            return document;
    return nullptr;
}

// The display name is the name in capitals, so an anchor "page3" shows up in marks() as
// "page3:PAGE3:note" and a mix-up of the two fields would be noticed.
BriefingDocumentFavorite *addAnchor(BriefingDocument *document, const QString &name, const QString &note)
{
    BriefingDocumentFavorite *anchor = BriefingDocumentFavorite::insertNewObjectInContext(document->managedObjectContext());
    anchor->setName(name);
    anchor->setDisplayName(name.toUpper());
    anchor->setIsFavorite(QVariant::fromValue<qint64>(1));
    anchor->setNote(note);
    document->addBriefingDocumentFavoritesObject(anchor);
    return anchor;
}

// Each registered comment document becomes "file|type". Sorting makes the result independent of
// the order of registration, and a double registration shows as a repeated entry.
QStringList commentFiles(const BriefingDocument *document)
{
    QStringList files;
    for (const ArincBaseDocument *comment : document->arincDocument()->commentDocuments())
        files << comment->file() + "|" + comment->type();
    files.sort();
    return files;
}

// Anchors as "name:note", the document favourite first as "*:favourite:note".
QStringList marks(const BriefingDocument *document)
{
    // A document without marks gives just "*:0:". An anchor gives name, display name and note, but
    // not its favourite flag, so a change of that flag alone does not show here.
    const BriefingDocumentFavorite *whole = document->documentFavorite();
    QStringList out{QStringLiteral("*:%1:%2").arg(whole->isFavorite().toInt()).arg(whole->note())};
    for (const BriefingDocumentFavorite *anchor : BriefingDocumentOperations::favoriteAnchors(document))
        out << QStringLiteral("%1:%2:%3").arg(anchor->name(), anchor->displayName(), anchor->note());
    return out;
}

} // namespace

using BriefingNotesTest = BriefingSectionFixture;

TEST_F(BriefingNotesTest, saveNotesWritesNoteFilesForPdfDocumentsAndRegistersSectionFiles)
{
    Briefing *briefing = briefingWithSections(QStringLiteral("B1"), expandedDefinition());
    const QString temporary = BriefingPackage::temporaryFolderPath(briefing);
    const QString effFolder = BriefingPackage::effWorkingFolderPath(briefing);
    BriefingDocument *plan = documentWithId(briefing, "Plans", "D1");
    // Each document gets one kind of mark: here a note without the favourite flag, below the flag
    // without a note. Either must be enough to have something saved.
    plan->documentFavorite()->setNote("check the alternate");
    BriefingDocument *metar = documentWithId(briefing, "Weather", "D4");
    metar->documentFavorite()->setIsFavorite(QVariant::fromValue<qint64>(1));
    // The section file has to be there before the notes are saved; the test later expects
    // weather.xml in the flight folder too.
    BriefingSectionOperations::createFileInWorkingFolder(metar->section(), temporary);

    BriefingNotesOperations::saveNotes(briefing);
    BriefingNotesOperations::saveNotes(briefing); // a second run registers nothing twice

    const QString noteFile = "OVComment_10_a-ofp.xml";
    EXPECT_EQ(BriefingNotesOperations::noteFileForBriefingDocument(plan), noteFile);
    EXPECT_TRUE(QFileInfo::exists(temporary + "/" + noteFile));
    EXPECT_TRUE(QFileInfo::exists(effFolder + "/" + noteFile));
    EXPECT_EQ(commentFiles(plan), QStringList{noteFile + "|text/xml"});
    const QByteArray data = FixtureBuilders::readFile(effFolder + "/" + noteFile);
    // The start alone is compared: declaration, line feed, then the root with section and document
    // id and no white space between them.
    EXPECT_TRUE(data.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Comment><Section>10</Section><Document>D1</Document>"))
        << data.toStdString();

    // An XML section document keeps its marks in the section file, registered with the section's type.
    EXPECT_FALSE(QFileInfo::exists(effFolder + "/OVComment_12_metar.xml"));
    EXPECT_EQ(commentFiles(metar), QStringList{"weather.xml|text/plain"});
    EXPECT_TRUE(QFileInfo::exists(effFolder + "/weather.xml"));
    // A document without marks gets nothing.
    EXPECT_TRUE(commentFiles(documentWithId(briefing, "Charts", "D3")).isEmpty());
}

TEST_F(BriefingNotesTest, notesAndFavouritesSurvivePackAndExpand)
{
    BriefingDefinition *definition = expandedDefinition();
    Briefing *briefing = briefingWithSections(QStringLiteral("B1"), definition);
    const QString temporary = BriefingPackage::temporaryFolderPath(briefing);
    BriefingDocument *plan = documentWithId(briefing, "Plans", "D1");
    plan->documentFavorite()->setNote("check the alternate");
    addAnchor(plan, "page3", "fuel figures");
    // Two documents of one frame file, each with its own anchor; one id carries a quote.
    BriefingDocument *metar = documentWithId(briefing, "Weather", "D4");
    metar->documentFavorite()->setIsFavorite(QVariant::fromValue<qint64>(1));
    addAnchor(metar, "wind", "gusts");
    BriefingDocument *taf = documentWithId(briefing, "Weather", "D'5");
    taf->documentFavorite()->setNote("TEMPO fog");
    addAnchor(taf, "fog", "after 04Z");
    const QStringList planMarks = marks(plan), metarMarks = marks(metar), tafMarks = marks(taf);
    BriefingSectionOperations::createFileInWorkingFolder(metar->section(), temporary);

    const QString package = scratch("packed.zip");
    OVError error;
    // saveNotes is not called in this test, so packing itself has to put the notes into the
    // package.
    ASSERT_TRUE(BriefingPackage::compressWorkingFolderAtPath(briefing, package, &error)) << error.description().toStdString();

    Briefing *copy = insertBriefing(QStringLiteral("B2"));
    ASSERT_TRUE(QFile::copy(package, BriefingPackage::localPath(copy)));
    copy->setLocalURL_(BriefingPackage::localPath(copy));
    ASSERT_TRUE(BriefingPackage::expandArchiveWithError(copy, &error)) << error.description().toStdString();
    // Notes hang on the documents of the sections, so the sections are generated from the same
    // definition before readNotes looks for documents to attach them to.
    BriefingOperations::generateSectionsWithBriefingDefinition(copy, definition);
    BriefingNotesOperations::readNotes(copy);

    EXPECT_EQ(marks(documentWithId(copy, "Plans", "D1")), planMarks);
    EXPECT_EQ(marks(documentWithId(copy, "Weather", "D4")), metarMarks);
    EXPECT_EQ(marks(documentWithId(copy, "Weather", "D'5")), tafMarks);
    // The same document in another section has marks of its own: none.
    EXPECT_EQ(marks(documentWithId(copy, "Performance", "D2")), QStringList{"*:0:"});
}

TEST_F(BriefingNotesTest, noteFilesAreReadLeniently)
{
    Briefing *briefing = briefingWithSections(QStringLiteral("B1"), expandedDefinition());
    BriefingDocument *plan = documentWithId(briefing, "Plans", "D1");
    addAnchor(plan, "page3", "old");
    const QString folder = scratch("notes");
    ASSERT_TRUE(FixtureBuilders::writeTree(folder, {
        {"not-comment.xml", R"(<Other><FavoriteAnchors><FavoriteAnchor id="x" isFavorite="true"/></FavoriteAnchors></Other>)"},
        {"broken.xml", "<Comment><FavoriteAnchors>"},
        {"good.xml", R"(<Comment><Section>10</Section><Document>D1</Document><FavoriteAnchors>)"
                     R"(<FavoriteAnchor id="" displayName="" isFavorite="TRUE" note="whole document"/>)"
                     R"(<FavoriteAnchor id="page3" displayName="P3" isFavorite="false" note="new"/>)"
                     R"(<FavoriteAnchor id="page9" displayName="P9" isFavorite="true" note=""/></FavoriteAnchors></Comment>)"},
    }));
    // The first file is well formed but has the wrong root, the second breaks off and the third
    // does not exist. After all three the anchor still has its old note.
    BriefingNotesOperations::readNoteFileAtPath(folder + "/not-comment.xml", plan);
    BriefingNotesOperations::readNoteFileAtPath(folder + "/broken.xml", plan);
    BriefingNotesOperations::readNoteFileAtPath(folder + "/missing.xml", plan);
    EXPECT_EQ(marks(plan), (QStringList{"*:0:", "page3:PAGE3:old"}));

    // "TRUE" in capitals counts as true, giving "*:1:whole document". The anchor page3 comes with
    // isFavorite "false" and yet stays in the list, with its display name and note replaced.
    BriefingNotesOperations::readNoteFileAtPath(folder + "/good.xml", plan);
    // No id: the document favourite; a known id: that anchor; an unknown one: a new anchor.
    EXPECT_EQ(marks(plan), (QStringList{"*:1:whole document", "page3:P3:new", "page9:P9:"}));
}
