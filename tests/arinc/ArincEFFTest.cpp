// The flight folder read from eff.xml and written back, against real files and a real store.
#include "ArincStoreFixture.h"
#include "support/TestPaths.h"

#include "core/XMLDateHelper.h"
#include "model/arinc/ArincAircraft.h"
#include "model/arinc/ArincBaseDocument.h"
#include "model/arinc/ArincDocument.h"
#include "model/arinc/ArincEFF.h"
#include "model/arinc/ArincFlight.h"
#include "model/arinc/ArincLegalSign.h"
#include "model/arinc/ArincM633Header.h"
#include "model/arinc/ArincM633SupplementaryHeader.h"
#include "model/arinc/ArincParameter.h"
#include "model/arinc/ArincParameterFile.h"
#include "model/arinc/ArincSignature.h"
#include "model/arinc/ArincSubFolder.h"
#include "model/arinc/ArincTopic.h"
#include "model/arinc/ArincXMLCodec.h"
#include "platform/xml/OVXMLDocument.h"
#include "platform/xml/OVXMLStreamReader.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUrl>

namespace {

// Runs the external program xmllint, which has to be on the search path, and returns the canonical
// form of the file. Canonical XML fixes details such as attribute order and quoting, so two files
// that differ only in those compare as equal. White space between elements still counts.
QByteArray canonical(const QString &file)
{
    QProcess process;
    process.start(QStringLiteral("xmllint"), {QStringLiteral("--c14n"), file});
    process.waitForFinished();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

// Gives empty data for a file that cannot be opened, just as for an empty file.
QByteArray readFile(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT needs a function that returns void, and it leaves only this helper when the file cannot
// be opened. The data is flushed when f is destroyed, so callers can read the file straight away.
void writeFile(const QString &file, const QByteArray &data)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Reads flight folders into the context of the base fixture and writes them back. readText uses
// in.xml and writeAndParse out.xml, and each call replaces what the call before left there.
class ArincEFFTest : public ArincStoreFixture
{
protected:
    // EXPECT records a failure and carries on, so the result can be null; callers assert on it
    // before they use it.
    ArincEFF *readFixture()
    {
        OVError error;
        ArincEFF *eff = ArincEFF::arincEFFWithContentsOfURL(
            QUrl::fromLocalFile(TestPaths::dataFile(QStringLiteral("arinc/eff.xml"))), context.get(), &error);
        EXPECT_NE(eff, nullptr) << error.description().toStdString();
        return eff;
    }

    // Writes XML text to a file and reads it as a flight folder.
    ArincEFF *readText(const QByteArray &xml, OVError *error = nullptr)
    {
        // Goes through a real file, so a relative reference in the XML has a place to resolve
        // against. The external entity test relies on this.
        writeFile(path(QStringLiteral("in.xml")), xml);
        return ArincEFF::arincEFFWithContentsOfURL(QUrl::fromLocalFile(path(QStringLiteral("in.xml"))), context.get(), error);
    }

    // Round trip of a small folder: the written file's root element.
    OVXMLElement writeAndParse(ArincEFF *eff)
    {
        // EXPECT is used because ASSERT cannot leave a function that returns a value. out.xml
        // stays in place afterwards, and some tests read its bytes once this has returned.
        EXPECT_TRUE(eff->writeToURL(QUrl::fromLocalFile(path(QStringLiteral("out.xml")))));
        return OVXMLDocument(readFile(path(QStringLiteral("out.xml")))).rootElement();
    }

    // Builds the smallest folder around the given parts. The headers and Aircraft are fixed and
    // empty, and the default namespace is urn:any rather than the ARINC one. The caller has to
    // supply a Flight and a SubFolder, because a folder without either is refused.
    static QByteArray minimal(const QByteArray &efusubAttributes, const QByteArray &flight, const QByteArray &folder)
    {
        return "<EFUSUB xmlns=\"urn:any\" " + efusubAttributes + "><M633Header/><M633SupplementaryHeader>" + flight
               + "<Aircraft/></M633SupplementaryHeader>" + folder + "</EFUSUB>";
    }
};

} // namespace

TEST_F(ArincEFFTest, FixtureWritesBackToTheExpectedDocumentIncludingUnknownContent)
{
    ArincEFF *eff = readFixture();
    ASSERT_NE(eff, nullptr);
    const QString written = path(QStringLiteral("written.xml"));
    OVError error;
    ASSERT_TRUE(eff->writeToURL(QUrl::fromLocalFile(written), &error)) << error.description().toStdString();

    const QByteArray bytes = readFile(written);
    // Checked on the raw bytes, because canonical XML leaves out the XML declaration and would
    // hide a change in it.
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EFUSUB xmlns=\"http://aeec.aviation-ia.net/633\" "));

    // The expected file is indented for reading; drop that white space the way the reader does.
    const OVXMLDocument expected(readFile(TestPaths::dataFile(QStringLiteral("arinc/eff-expected.xml"))));
    ASSERT_FALSE(expected.isNull());
    // Parsing the expected file and writing it out again applies the reader's white-space rule to
    // it, so both sides reach xmllint in the same state.
    writeFile(path(QStringLiteral("expected.xml")), expected.XMLData());
    EXPECT_EQ(QString::fromUtf8(canonical(written)).toStdString(),
              QString::fromUtf8(canonical(path(QStringLiteral("expected.xml")))).toStdString());
}

TEST_F(ArincEFFTest, FixtureReadsIntoTheEntityTree)
{
    ArincEFF *eff = readFixture();
    ASSERT_NE(eff, nullptr);
    EXPECT_TRUE(eff->fullPackage().toBool());
    EXPECT_EQ(eff->state(), QStringLiteral("released"));
    EXPECT_EQ(eff->m633Header()->versionNumber(), QStringLiteral("1.1"));
    EXPECT_EQ(eff->m633SupplementaryHeader()->aircraft()->aircraftRegistration(), QStringLiteral("D-AXYZ"));
    EXPECT_EQ(eff->m633SupplementaryHeader()->flight()->scheduledTimeOfDeparture(),
              QDateTime(QDate(2024, 3, 5), QTime(8, 30), Qt::UTC));

    ArincSubFolder *root = eff->subFolder();
    ASSERT_NE(root, nullptr);
    // The link to the flight folder depends on the depth: the root sub-folder has eff() and a null
    // eff_(), while the folders below it have eff_(). Code that starts from a sub-folder of
    // unknown depth has to consider both.
    EXPECT_EQ(root->eff(), eff);
    EXPECT_EQ(root->eff_(), nullptr);
    EXPECT_EQ(root->changed().toInt(), 2);
    EXPECT_EQ(root->resetReadStatus().toInt(), 3);
    EXPECT_EQ(root->resetContraint().toInt(), 0);
    ASSERT_EQ(root->subFolders().size(), 1);
    ArincSubFolder *weather = root->subFolders().first();
    // Modified has no number for this attribute, so changed() stays invalid and the text is kept
    // in changedText_(), from which it can be written back.
    EXPECT_FALSE(weather->changed().isValid());
    EXPECT_EQ(weather->changedText_(), QStringLiteral("Modified"));
    EXPECT_EQ(weather->eff_(), eff);
    EXPECT_EQ(weather->subFolders().first()->eff_(), eff);

    ArincDocument *ofp = root->documents().first();
    EXPECT_EQ(ofp->subFolder(), root);
    EXPECT_EQ(ofp->priority().toInt(), 3);
    EXPECT_EQ(ofp->changed(), QStringLiteral("Revised"));
    EXPECT_EQ(ofp->topic()->name(), QStringLiteral("OFP"));
    ASSERT_EQ(ofp->commentDocuments().size(), 1);
    EXPECT_EQ(ofp->commentDocuments().first()->parameters().size(), 1);
    EXPECT_EQ(ofp->parameterFile()->file(), QStringLiteral("ofp-parameters.xml"));
    ASSERT_EQ(ofp->signatures().size(), 1);
    EXPECT_EQ(ofp->signatures().first()->legalSign()->cert(), QStringLiteral("MIIBcert"));

    // Documents of the folders below the root only, sorted by file.
    QStringList files;
    for (ArincDocument *d : eff->allArincDocuments())
        files << d->file();
    // The document of the root read above is missing here, since allArincDocuments starts with the
    // folders below the root. The order comes from the file names, not from the XML.
    EXPECT_EQ(files, (QStringList{QStringLiteral("dest.pdf"), QStringLiteral("metar.xml")}));
    EXPECT_EQ(eff->allArincSubFolders().size(), 3);
}

TEST_F(ArincEFFTest, ReadFolderSurvivesASaveToTheStore)
{
    ArincEFF *eff = readFixture();
    ASSERT_NE(eff, nullptr);
    OVError error;
    ASSERT_TRUE(context->save(&error)) << error.description().toStdString();
    // The id is taken after the save, when it refers to the stored object. reset() then drops the
    // objects of the context, so eff must not be touched from here on and the folder has to come
    // from the store.
    const OVManagedObjectID id = eff->objectID();
    context->reset();
    auto *again = static_cast<ArincEFF *>(context->existingObjectWithID(id, &error));
    ASSERT_NE(again, nullptr) << error.description().toStdString();
    EXPECT_EQ(again->subFolder()->subFolders().first()->changedText_(), QStringLiteral("Modified"));
    EXPECT_EQ(again->allArincDocuments().size(), 2);
}

TEST_F(ArincEFFTest, FailedReadsLeaveTheContextUnchanged)
{
    // The texts fail at different stages: two are not XML, two have no EFUSUB that the reader
    // accepts, and two lack a required part. The prefixed folder is in the ARINC namespace; it is
    // refused because its elements have a prefix.
    const struct
    {
        const char *name;
        QByteArray xml;
    } cases[] = {
        {"not XML", "this is not <xml"},
        {"empty file", ""},
        {"no EFUSUB", "<Other xmlns=\"http://aeec.aviation-ia.net/633\"/>"},
        {"prefixed elements", "<a:EFUSUB xmlns:a=\"http://aeec.aviation-ia.net/633\"><a:M633Header/></a:EFUSUB>"},
        {"no sub-folder", "<EFUSUB><M633Header/><M633SupplementaryHeader><Flight/><Aircraft/></M633SupplementaryHeader></EFUSUB>"},
        {"no flight", "<EFUSUB><M633Header/><M633SupplementaryHeader><Aircraft/></M633SupplementaryHeader><SubFolder/></EFUSUB>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        OVError error;
        EXPECT_EQ(readText(c.xml, &error), nullptr);
        EXPECT_FALSE(error.text().isEmpty());
        // The cases share one context, so an object left behind by one of them would make the
        // cases after it fail as well.
        EXPECT_FALSE(context->hasChanges());
    }
    OVError error;
    EXPECT_EQ(ArincEFF::arincEFFWithContentsOfURL(QUrl::fromLocalFile(path(QStringLiteral("missing.xml"))),
                                                  context.get(), &error), nullptr);
    EXPECT_FALSE(context->hasChanges());
}

TEST_F(ArincEFFTest, AnyDefaultNamespaceIsReadAndTheArincOneIsWritten)
{
    // 23:30 UTC is close to midnight: an origin date taken in a zone an hour ahead would come out
    // as 2024-03-06 instead of the 2024-03-05 expected below.
    ArincEFF *eff = readText(minimal("", "<Flight scheduledTimeOfDeparture=\"2024-03-05T23:30:00+0000\"/>",
                                     "<SubFolder title=\"R\"/>"));
    ASSERT_NE(eff, nullptr);
    EXPECT_EQ(eff->subFolder()->title(), QStringLiteral("R"));
    // The attribute is absent from this file and reads as false, which is why the writer has a
    // value for it further down.
    EXPECT_FALSE(eff->fullPackage().toBool());

    const OVXMLElement root = writeAndParse(eff);
    EXPECT_EQ(root.URI(), ArincEFF::arincNamespaceURI());
    // No fullPackage in the file still writes one, since the folder now has a value.
    EXPECT_EQ(root.attributeValue(QStringLiteral("fullPackage")), QStringLiteral("false"));
    // Headers without attributes are written with empty values.
    const OVXMLElement header = root.elementsForName(QStringLiteral("M633Header")).first();
    EXPECT_EQ(header.attributeValue(QStringLiteral("timestamp")), QStringLiteral(""));
    EXPECT_EQ(header.attributeValue(QStringLiteral("versionNumber")), QStringLiteral(""));
    // A flight without an origin date takes the date of its departure.
    const OVXMLElement flight = root.elementsForName(QStringLiteral("M633SupplementaryHeader")).first()
                                    .elementsForName(QStringLiteral("Flight")).first();
    EXPECT_EQ(flight.attributeValue(QStringLiteral("flightOriginDate")), QStringLiteral("2024-03-05"));
}

TEST_F(ArincEFFTest, FolderAttributesOutsideTheirTablesAndSignatureChoice)
{
    ArincEFF *eff = readText(minimal(
        "", "<Flight/>",
        "<SubFolder title=\"R\" changed=\"revised\" resetContraint=\"Sometimes\">"
        "<Document id=\"1\" type=\"t\" file=\"f\"><Signature type=\"s\"><LegalSign><Cert/><Digest>x</Digest></LegalSign>"
        "<SimpleSign digest=\"a\" userID=\"b\"/></Signature></Document></SubFolder>"));
    ASSERT_NE(eff, nullptr);
    ArincSubFolder *root = eff->subFolder();
    // Neither text has a number, but the two attributes fare differently on writing: the unknown
    // changed comes back as it was read, the unknown resetContraint is dropped.
    EXPECT_FALSE(root->changed().isValid());
    EXPECT_FALSE(root->resetContraint().isValid());
    const OVXMLElement folder = writeAndParse(eff).elementsForName(QStringLiteral("SubFolder")).first();
    EXPECT_EQ(folder.attributeValue(QStringLiteral("changed")), QStringLiteral("revised"));
    EXPECT_TRUE(folder.attributeForName(QStringLiteral("resetContraint")).isNull());
    const OVXMLElement signature = folder.elementsForName(QStringLiteral("Document")).first()
                                       .elementsForName(QStringLiteral("Signature")).first();
    // With both kinds of sign present, LegalSign is written and SimpleSign is not. Inside
    // LegalSign the empty Cert is left out as well, while the Digest with content stays.
    EXPECT_EQ(signature.elementsForName(QStringLiteral("SimpleSign")).size(), 0);
    const OVXMLElement legal = signature.elementsForName(QStringLiteral("LegalSign")).first();
    EXPECT_EQ(legal.elementsForName(QStringLiteral("Cert")).size(), 0);
    EXPECT_EQ(legal.elementsForName(QStringLiteral("Digest")).size(), 1);
}

TEST_F(ArincEFFTest, WritingToAnUnwritablePlaceFailsAndLeavesNoFile)
{
    ArincEFF *eff = readFixture();
    ASSERT_NE(eff, nullptr);
    OVError error;
    // The parent folder does not exist, so no file can be created, and the write has to report
    // this instead of returning true.
    EXPECT_FALSE(eff->writeToURL(QUrl::fromLocalFile(path(QStringLiteral("no-such-folder/eff.xml"))), &error));
    EXPECT_FALSE(error.text().isEmpty());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("no-such-folder/eff.xml"))));
}

namespace {
// The content goes into both Flight and Aircraft, so one case covers both elements. The extra
// attributes go into Flight alone and have to bring their own leading space.
QByteArray withEntities(const QByteArray &declarations, const QByteArray &flightAttributes, const QByteArray &content)
{
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE EFUSUB [" + declarations
           + "]>\n<EFUSUB xmlns=\"urn:any\"><M633Header/><M633SupplementaryHeader>"
             "<Flight scheduledTimeOfDeparture=\"2024-03-05T08:30:00+0000\"" + flightAttributes + ">" + content
           + "</Flight><Aircraft aircraftRegistration=\"D-AXYZ\">" + content
           + "</Aircraft></M633SupplementaryHeader><SubFolder title=\"Root\"/></EFUSUB>";
}

// The element as text, without namespace declarations.
QString withoutNamespaces(const OVXMLNode &node)
{
    // Removes xmlns="u" and xmlns:x="u" alike, together with the space in front. Prefixes on
    // element names stay. A comparison made through this helper therefore says nothing about
    // namespaces, which need a check of their own.
    return node.XMLString().remove(QRegularExpression(QStringLiteral(" xmlns(:\\w+)?=\"[^\"]*\"")));
}
}

// References to internal entities inside Flight and Aircraft are written expanded: the element
// keeps all its content and attributes.
TEST_F(ArincEFFTest, EntityReferencesInFlightAndAircraftAreWrittenExpanded)
{
    struct Case
    {
        const char *declarations;
        const char *flightAttributes;
        const char *content;
        const char *written; // the content as written back
    };
    // The third case shows that an ampersand is escaped again on writing. In the fourth, a holds
    // x, a reference to b, and y, and b is an element, so N ends up with text, an element and
    // text. In the last, an empty entity leaves a and b joined.
    const Case cases[] = {
        {"<!ENTITY carrier \"Orvanta Air\">", "", "<Airline>&carrier;</Airline>", "<Airline>Orvanta Air</Airline>"},
        {"<!ENTITY fn \"<FlightNumber number='123'/>\">", "", "<Leg>&fn;<Gate/></Leg>", "<Leg><FlightNumber number=\"123\"/><Gate/></Leg>"},
        {"<!ENTITY carrier \"Orvanta Air\">", "", "<Airline name=\"&carrier; &amp; Co\"/>", "<Airline name=\"Orvanta Air &amp; Co\"/>"},
        {"<!ENTITY b \"<B/>\"><!ENTITY a \"x&b;y\">", "", "<N>&a;</N>", "<N>x<B/>y</N>"},
        {"<!ENTITY empty \"\">", "", "<N>a&empty;b</N>", "<N>ab</N>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content);
        OVError error;
        ArincEFF *eff = readText(withEntities(c.declarations, c.flightAttributes, c.content), &error);
        ASSERT_NE(eff, nullptr) << error.description().toStdString();
        const OVXMLElement root = writeAndParse(eff);
        // value(0) gives a default element when the list is empty, where first() would be
        // undefined. A missing part then shows up as a failed comparison and not as a crash.
        const OVXMLElement supplementary = root.elementsForName(QStringLiteral("M633SupplementaryHeader")).value(0);
        const OVXMLElement flight = supplementary.elementsForName(QStringLiteral("Flight")).value(0);
        const OVXMLElement aircraft = supplementary.elementsForName(QStringLiteral("Aircraft")).value(0);
        // flightOriginDate is not in the text that was read; the writer takes it from the
        // departure time. Everything between the tags is compared as it stands, so lost content
        // after a reference would show.
        EXPECT_EQ(withoutNamespaces(flight),
                  QStringLiteral("<Flight flightOriginDate=\"2024-03-05\" scheduledTimeOfDeparture=\"2024-03-05T08:30:00+0000\">")
                      + QString::fromUtf8(c.written) + QStringLiteral("</Flight>"));
        EXPECT_EQ(withoutNamespaces(aircraft), QStringLiteral("<Aircraft aircraftRegistration=\"D-AXYZ\">") + QString::fromUtf8(c.written)
                                                   + QStringLiteral("</Aircraft>"));
    }

    // An attribute of Flight the app does not model keeps its expanded value too.
    ArincEFF *eff = readText(withEntities("<!ENTITY carrier \"Orvanta Air\">", " operator=\"&carrier;\"", ""));
    ASSERT_NE(eff, nullptr);
    const OVXMLElement flight = writeAndParse(eff)
                                    .elementsForName(QStringLiteral("M633SupplementaryHeader")).value(0)
                                    .elementsForName(QStringLiteral("Flight")).value(0);
    EXPECT_EQ(flight.attributeValue(QStringLiteral("operator")), QStringLiteral("Orvanta Air"));
}

// An external entity is never read: its reference stands for nothing, in the kept content of
// Flight too, so the folder that reads also writes back.
TEST_F(ArincEFFTest, AnExternalEntityInsideFlightIsDroppedAndTheFolderWritesBack)
{
    // Lies beside in.xml, so the relative name in the entity would lead to it if the reader
    // followed external entities.
    writeFile(path(QStringLiteral("secret.txt")), "outside");
    OVError error;
    ArincEFF *eff = readText(withEntities("<!ENTITY ext SYSTEM \"secret.txt\">", "", "<E>a&ext;b</E>"), &error);
    ASSERT_NE(eff, nullptr) << error.description().toStdString();
    // The kept XML is parsed by itself later, without the declarations of the document. A
    // reference left in it would be undeclared there, and the write would fail.
    EXPECT_FALSE(eff->m633SupplementaryHeader()->flight()->nestedXml_().contains(QStringLiteral("ext")));
    const OVXMLElement flight = writeAndParse(eff)
                                    .elementsForName(QStringLiteral("M633SupplementaryHeader")).value(0)
                                    .elementsForName(QStringLiteral("Flight")).value(0);
    EXPECT_EQ(withoutNamespaces(flight),
              QStringLiteral("<Flight flightOriginDate=\"2024-03-05\" scheduledTimeOfDeparture=\"2024-03-05T08:30:00+0000\"><E>ab</E></Flight>"));
    EXPECT_FALSE(readFile(path(QStringLiteral("out.xml"))).contains("outside"));
}

// A part that cannot be written fails the whole write, and the file already there stays as it was.
TEST_F(ArincEFFTest, AWriteThatCannotProduceAPartFailsAndLeavesTheFileUntouched)
{
    ArincEFF *eff = readText(withEntities("", "", "<E/>"));
    ASSERT_NE(eff, nullptr);
    // Text that stops inside an element cannot be parsed, so the Flight part cannot be made when
    // the folder is written.
    eff->m633SupplementaryHeader()->flight()->setNestedXml_(QStringLiteral("<Flight><E>cut"));
    const QString target = path(QStringLiteral("eff.xml"));
    writeFile(target, "the original file");
    OVError error;
    EXPECT_FALSE(eff->writeToURL(QUrl::fromLocalFile(target), &error));
    EXPECT_FALSE(error.text().isEmpty());
    // This holds only if the file is not opened for writing, and so emptied, before the new
    // content is complete.
    EXPECT_EQ(readFile(target), QByteArray("the original file"));
}

// Every entity expansion of one document draws on one budget: a large entity in the titles of
// many documents fails the read with a clear error instead of filling memory (and a file written
// back); within the budget the titles read and write expanded.
TEST_F(ArincEFFTest, EntityExpansionOfADocumentHasOneBudget)
{
    // Gives each document the title &t;, so the expanded size is the size of the entity times the
    // number of documents, while the file itself grows only a little with each one.
    const auto folder = [](const QByteArray &entity, int documents) {
        QByteArray xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE EFUSUB [<!ENTITY t \"" + entity
                         + "\">]>\n<EFUSUB xmlns=\"urn:any\"><M633Header/><M633SupplementaryHeader><Flight/><Aircraft/>"
                           "</M633SupplementaryHeader><SubFolder title=\"Root\"><SubFolder title=\"S\">";
        for (int i = 0; i < documents; ++i)
            xml += "<Document id=\"D" + QByteArray::number(i) + "\" file=\"d" + QByteArray::number(i) + ".pdf\" title=\"&t;\"/>";
        return xml + "</SubFolder></SubFolder></EFUSUB>";
    };
    // 100 titles of 204,800 bytes come to 20,480,000 bytes, and 10,000 titles of 1,024 bytes to
    // 10,240,000. A single title is far from those totals, so a limit for each reference would let
    // both pass; the sum has to be counted.
    for (const auto &[entitySize, documents] : {std::pair{200 * 1024, 100}, std::pair{1024, 10'000}}) {
        SCOPED_TRACE(documents);
        OVError error;
        EXPECT_EQ(readText(folder(QByteArray(entitySize, 'x'), documents), &error), nullptr);
        // The message is checked because a null result alone could also come from a mistake in the
        // XML built above.
        EXPECT_TRUE(error.text().contains(QStringLiteral("entity references"))) << error.text().toStdString();
        EXPECT_FALSE(context->hasChanges());
    }

    ArincEFF *eff = readText(folder("Orvanta &amp; Air", 3));
    ASSERT_NE(eff, nullptr);
    ASSERT_EQ(eff->allArincDocuments().size(), 3);
    for (ArincDocument *document : eff->allArincDocuments())
        EXPECT_EQ(document->title(), QStringLiteral("Orvanta & Air"));
    // The comma operator calls writeAndParse first, for the file it leaves, and then reads that
    // file; the element it returns is not needed.
    const QByteArray written = (writeAndParse(eff), readFile(path(QStringLiteral("out.xml"))));
    // In memory the titles hold a plain ampersand. It is escaped once on writing, and the text
    // stands in each title in place of the reference.
    EXPECT_EQ(written.count("title=\"Orvanta &amp; Air\""), 3);
}

// The kept content of Flight reads as it does inside the folder: unprefixed paths find its
// elements, prefixes declared above it stay usable, and written back it is in the folder's
// namespace again.
TEST_F(ArincEFFTest, KeptFlightContentAnswersUnprefixedPaths)
{
    OVError error;
    // Three namespaces meet in this flight: the folder's default one, urn:x declared up on the
    // root element, and urn:o declared on Other itself.
    ArincEFF *eff = readText(minimal("xmlns:x=\"urn:x\"",
                                     "<Flight scheduledTimeOfDeparture=\"2024-03-05T08:30:00+0000\">"
                                     "<FlightIdentifier>OV123</FlightIdentifier><x:Ext><x:A/></x:Ext><Other xmlns=\"urn:o\"><B/></Other></Flight>",
                                     "<SubFolder/>"),
                             &error);
    ASSERT_NE(eff, nullptr) << error.description().toStdString();
    const OVXMLDocument kept(eff->m633SupplementaryHeader()->flight()->nestedXml_().toUtf8());
    ASSERT_FALSE(kept.isNull());
    // In XPath 1.0 an unprefixed name matches only elements without a namespace, so the kept text
    // must not carry the folder's default namespace.
    const QList<OVXMLNode> identifiers = kept.nodesForXPath(QStringLiteral("//FlightIdentifier"));
    ASSERT_EQ(identifiers.size(), 1);
    EXPECT_EQ(identifiers.first().stringValue(), QStringLiteral("OV123"));
    EXPECT_EQ(kept.nodesForXPath(QStringLiteral("//x:A"), {{QStringLiteral("x"), QStringLiteral("urn:x")}}).size(), 1);
    // B has no declaration of its own and takes urn:o from Other. Removing the folder's namespace
    // must therefore leave declarations further in as they are.
    EXPECT_EQ(kept.nodesForXPath(QStringLiteral("//o:B"), {{QStringLiteral("o"), QStringLiteral("urn:o")}}).size(), 1);

    const OVXMLElement flight = writeAndParse(eff)
                                    .elementsForName(QStringLiteral("M633SupplementaryHeader")).value(0)
                                    .elementsForName(QStringLiteral("Flight")).value(0);
    const QList<OVXMLElement> written = ArincXMLCodec::childElements(flight, QStringLiteral("FlightIdentifier"));
    ASSERT_EQ(written.size(), 1);
    // The folder was read as urn:any and is written in the ARINC namespace, and its kept elements
    // have to follow. Other and Ext belong to namespaces of their own and keep them.
    EXPECT_EQ(written.first().URI(), ArincEFF::arincNamespaceURI());
    EXPECT_EQ(flight.elementsForLocalName(QStringLiteral("Other"), QStringLiteral("urn:o")).size(), 1);
    EXPECT_EQ(flight.elementsForLocalName(QStringLiteral("Ext"), QStringLiteral("urn:x")).size(), 1);
}

TEST_F(ArincEFFTest, FileNamesFromTheFolderStayInsideThePackage)
{
    ArincDocument *document = ArincDocument::insertNewObjectInContext(context.get());
    ArincParameterFile *parameters = ArincParameterFile::insertNewObjectInContext(context.get());
    // Only a path: the folder is not created here, so urlInFolder has to give its answer for files
    // and folders that do not exist.
    const QString package = path(QStringLiteral("package"));
    // Each of these leads out of the package or to the package itself. docs/../.. goes down one
    // level and up two, an absolute path starts elsewhere, and a single dot names the folder
    // rather than a file in it.
    for (const char *bad : {"../store.sqlite", "/etc/passwd", "a/../../x", "docs/../..", "./..", "..", "."}) {
        SCOPED_TRACE(bad);
        document->setFile(QString::fromLatin1(bad));
        parameters->setFile(QString::fromLatin1(bad));
        OVError error;
        EXPECT_TRUE(document->urlInFolder(package, &error).isEmpty());
        EXPECT_TRUE(parameters->urlInFolder(package).isEmpty());
    }
    document->setFile(QStringLiteral("ofp.pdf"));
    EXPECT_EQ(document->urlInFolder(package), QUrl::fromLocalFile(package + QStringLiteral("/ofp.pdf")));
    // Steps that stay inside the package are read as steps.
    for (const auto &[file, inside] : {std::pair{"docs/../ok2.pdf", "/ok2.pdf"}, std::pair{"./docs//a.pdf", "/docs/a.pdf"}}) {
        // docs/../ok2.pdf becomes /ok2.pdf and ./docs//a.pdf becomes /docs/a.pdf, so the URL comes
        // out with its steps and double slashes resolved.
        document->setFile(QString::fromLatin1(file));
        parameters->setFile(QString::fromLatin1(file));
        EXPECT_EQ(document->urlInFolder(package), QUrl::fromLocalFile(package + QString::fromLatin1(inside))) << file;
        EXPECT_EQ(parameters->urlInFolder(package), QUrl::fromLocalFile(package + QString::fromLatin1(inside))) << file;
    }
}

namespace {

// The folder read the way it was read before folders were streamed: the whole document as one
// tree, the entities made from its EFUSUB element.
ArincEFF *effReadAsOneTree(const QByteArray &xml, OVManagedObjectContext *context)
{
    // Serves as the reference for the streamed reader. local-name() finds EFUSUB in whatever
    // namespace and with whatever prefix, and the first match becomes entities in the given
    // context. Text that does not parse gives null.
    const OVXMLDocument document(xml);
    if (document.isNull())
        return nullptr;
    const QList<OVXMLNode> folders = document.nodesForXPath(QStringLiteral("//*[local-name()='EFUSUB']"));
    return folders.isEmpty() ? nullptr : ArincEFF::insertNewObjectWithXMLElement(folders.first().toElement(), context);
}

// The folder written as one tree, the way it was written before.
QByteArray effWrittenAsOneTree(const ArincEFF *eff)
{
    // Serves as the reference for the streamed writer. Version and encoding are set here because
    // the comparison is byte for byte and includes the XML declaration.
    OVXMLDocument document(eff->xmlElementWithName(QStringLiteral("EFUSUB")));
    document.setVersion(QStringLiteral("1.0"));
    document.setCharacterEncoding(QStringLiteral("UTF-8"));
    return document.XMLData();
}

// Whether the texts are the same; where they part, a stretch of each.
testing::AssertionResult effSameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a == b)
        return testing::AssertionSuccess();
    // Ends at the first byte that differs, or at the end of the shorter text when that is the
    // beginning of the longer one.
    qsizetype at = 0;
    while (at < a.size() && at < b.size() && a.at(at) == b.at(at))
        ++at;
    // Starts up to 60 bytes early to show what leads to the difference: one at byte 100 prints
    // bytes 40 to 199 of each text, one at byte 10 starts at 0.
    const qsizetype from = std::max<qsizetype>(0, at - 60);
    return testing::AssertionFailure() << "they part at byte " << at << ":\n" << a.mid(from, 160).toStdString() << "\n"
                                       << b.mid(from, 160).toStdString();
}

// Parts in every order and place a reader can meet: documents after sub-folders, topics last,
// empty and deep folders, elements the folder does not model (also inside documents), elements
// of other namespaces and prefixed ones of its own, comments and processing instructions.
QByteArray effOfEveryShape()
{
    // A header from another namespace stands before the one that counts and a second header after
    // it, and a second root folder comes at the end. Each has values of its own, so a reader that
    // picks the wrong one gives itself away.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- operator export -->\n"
                     "<EFUSUB xmlns=\"http://aeec.aviation-ia.net/633\" xmlns:a=\"http://aeec.aviation-ia.net/633\" "
                     "xmlns:x=\"urn:x\" state=\"released\">\n"
                     "  <x:M633Header timestamp=\"1999-01-01T00:00:00+0000\"/>\n"
                     "  <M633Header timestamp=\"2024-03-05T06:15:00+0000\" versionNumber=\"1.0\"/>\n"
                     "  <M633Header timestamp=\"2000-01-01T00:00:00+0000\" versionNumber=\"second\"/>\n"
                     "  <M633SupplementaryHeader><Flight scheduledTimeOfDeparture=\"2024-03-05T08:30:00-0130\">"
                     "<x:Leg n=\"1\">\n  <Gate>A1</Gate><Note><![CDATA[a < b]]> &amp; c</Note><Blank>  </Blank></x:Leg></Flight><?pi kept?><Aircraft aircraftRegistration=\"D-AXYZ\"/>"
                     "</M633SupplementaryHeader>\n"
                     "  <SubFolder title=\"Root\" changed=\"New\">\n";
    // Each of the four folders holds thirty documents of its own and one more two levels further
    // down, which makes 4 * 31 = 124 documents in all.
    for (int f = 0; f < 4; ++f) {
        const QByteArray n = QByteArray::number(f);
        xml += "    <SubFolder title=\"S" + n + "\"><SubFolder title=\"Empty\"/>";
        xml += "<SubFolder title=\"Deep\"><SubFolder title=\"Deeper\"><Document id=\"deep" + n + "\" file=\"deep" + n
               + ".pdf\"/></SubFolder></SubFolder>";
        for (int d = 0; d < 30; ++d) {
            const QByteArray id = n + "-" + QByteArray::number(d);
            // The four dates differ in kind: an offset without a colon, one with a colon, a day in
            // the calendar change of 1582 and a thirteenth month.
            xml += "<Document id=\"D" + id + "\" file=\"d" + id + ".pdf\" title=\"T &amp; " + id
                   + " \xc3\xa9\" updateDateTime=\"2024-02-29T23:59:59+0100\" originalDateTime=\"2024-03-05T05:30:00+00:00\""
                     " expectedUpdateAt=\"1582-10-10T00:00:00+0000\" timeToLive=\"2024-13-01T00:00:00+0000\" priority=\"2\">"
                     "<Unknown>kept out</Unknown><Parameter key=\"k\" value=\"" + id + "\"/><!-- c --><Topic name=\"T" + n + "\"/>"
                     "</Document>";
            // Placed in the middle of the documents, so the reader has to pass over these elements
            // and go on with the ones that follow.
            if (d == 10)
                xml += "<x:Document id=\"other\" file=\"other.pdf\"/><a:Document id=\"prefixed\" file=\"prefixed.pdf\"/>"
                       "<Note>not a part</Note>";
        }
        xml += "<Topic name=\"T" + n + "\"/></SubFolder>\n";
    }
    xml += "  </SubFolder>\n  <SubFolder title=\"A second root, passed over\"/>\n</EFUSUB>\n<!-- end -->\n";
    return xml;
}

} // namespace

// A folder read as a stream and written as one holds what the whole tree held and writes the
// bytes the whole tree wrote: the fixture, and a folder with its parts in every order and place.
TEST_F(ArincEFFTest, StreamedFoldersReadAndWriteWhatTheWholeTreeDid)
{
    const QByteArray fixture = readFile(TestPaths::dataFile(QStringLiteral("arinc/eff.xml")));
    for (const auto &[name, xml] : {std::pair{"fixture", fixture}, std::pair{"every shape", effOfEveryShape()}}) {
        SCOPED_TRACE(name);
        OVError error;
        ArincEFF *streamed = readText(xml, &error);
        ASSERT_NE(streamed, nullptr) << error.description().toStdString();
        // A second set of entities in the same context, made from the same text, so the two
        // readings can be compared side by side.
        ArincEFF *tree = effReadAsOneTree(xml, context.get());
        ASSERT_NE(tree, nullptr);

        ASSERT_TRUE(streamed->writeToURL(QUrl::fromLocalFile(path(QStringLiteral("streamed.xml"))), &error))
            << error.description().toStdString();
        const QByteArray written = readFile(path(QStringLiteral("streamed.xml")));
        // Covers reading and writing together. The next check writes the streamed entities through
        // the tree, so when this one fails and that one passes, the difference lies in the
        // reading.
        EXPECT_TRUE(effSameBytes(written, effWrittenAsOneTree(tree)));
        EXPECT_TRUE(effSameBytes(written, effWrittenAsOneTree(streamed)));

        EXPECT_EQ(streamed->allArincDocuments().size(), tree->allArincDocuments().size());
        EXPECT_EQ(streamed->allArincSubFolders().size(), tree->allArincSubFolders().size());
        EXPECT_EQ(streamed->m633SupplementaryHeader()->flight()->nestedXml_(),
                  tree->m633SupplementaryHeader()->flight()->nestedXml_());
        EXPECT_EQ(streamed->m633Header()->timestamp(), tree->m633Header()->timestamp());
    }

    // What the shapes mean: the first header and root folder only, parts of the folder's
    // namespace without a prefix, dates with offsets and out of range as the date helper reads them.
    ArincEFF *eff = readText(effOfEveryShape());
    ASSERT_NE(eff, nullptr);
    // The file says 1.0 and the value reads as 1. Had the later header been taken, it would be
    // second.
    EXPECT_EQ(eff->m633Header()->versionNumber(), QStringLiteral("1"));
    EXPECT_EQ(eff->subFolder()->title(), QStringLiteral("Root"));
    // 08:30 at an offset of -01:30 is 10:00 UTC.
    EXPECT_EQ(eff->m633SupplementaryHeader()->flight()->scheduledTimeOfDeparture(),
              QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC));
    QStringList files;
    for (ArincDocument *document : eff->allArincDocuments())
        files << document->file();
    EXPECT_EQ(files.size(), 4 * 31);
    // other.pdf belongs to another namespace. prefixed.pdf belongs to the folder's own one but is
    // written with a prefix, and is passed over all the same.
    EXPECT_FALSE(files.contains(QStringLiteral("other.pdf")));
    EXPECT_FALSE(files.contains(QStringLiteral("prefixed.pdf")));
    ArincDocument *first = eff->subFolder()->subFolders().first()->documents().first();
    EXPECT_EQ(first->title(), QStringLiteral("T & 0-0 \u00e9"));
    // 23:59:59 at +01:00 is 22:59:59 UTC on the same leap day.
    EXPECT_EQ(first->updateDateTime(), QDateTime(QDate(2024, 2, 29), QTime(22, 59, 59), Qt::UTC));
    EXPECT_EQ(first->originalDateTime(), QDateTime(QDate(2024, 3, 5), QTime(5, 30), Qt::UTC));
    // This day lies among those skipped when the Gregorian calendar was introduced, so the
    // expected value comes from the helper itself and not from a date written out here.
    EXPECT_EQ(first->expectedUpdateAt(), XMLDateHelper::dateFromXMLDateTime(QStringLiteral("1582-10-10T00:00:00+0000")));
    EXPECT_FALSE(first->timeToLive().isValid());
}

// The file is judged whole before anything is stored: a fault at its very end, after thousands
// of documents, fails the read and leaves a context that already held changes as it was.
TEST_F(ArincEFFTest, AFaultAtTheEndOfALargeFolderStoresNothing)
{
    // An unsaved object from before the reads. With it in the context hasChanges() is true in any
    // case, so the checks below compare the list of inserted objects with this one alone.
    ArincTopic *pending = ArincTopic::insertNewObjectInContext(context.get());
    ASSERT_NE(pending, nullptr);
    // Left without its end tags, which each case adds or spoils in its own way. In the first three
    // cases the reader meets the fault only after it has been through 5000 documents. The last
    // case takes out Aircraft on a copy, because QByteArray::replace changes the array it is
    // called on.
    QByteArray body = "<EFUSUB xmlns=\"urn:any\"><M633Header/><M633SupplementaryHeader><Flight/><Aircraft/>"
                      "</M633SupplementaryHeader><SubFolder title=\"R\">";
    for (int i = 0; i < 5000; ++i)
        body += "<Document id=\"D" + QByteArray::number(i) + "\" file=\"d.pdf\"><Topic name=\"t\"/></Document>";
    const struct
    {
        const char *name;
        QByteArray xml;
        const char *error;
    } cases[] = {
        {"cut short", body + "</SubFolder></EFUS", "not a readable XML document"},
        {"a second root", body + "</SubFolder></EFUSUB><EFUSUB/>", "not a readable XML document"},
        {"an undeclared entity", body + "&nowhere;</SubFolder></EFUSUB>", "not a readable XML document"},
        {"no Aircraft", QByteArray(body).replace("<Aircraft/>", "") + "</SubFolder></EFUSUB>", "lacks the Aircraft element"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        OVError error;
        EXPECT_EQ(readText(c.xml, &error), nullptr);
        EXPECT_TRUE(error.text().contains(QLatin1String(c.error))) << error.text().toStdString();
        EXPECT_EQ(context->insertedObjects(), QList<OVManagedObject *>{pending});
    }

    // A file above the size limit is refused before it is read (a sparse file: no disk used).
    QFile huge(path(QStringLiteral("huge.xml")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // One byte over the limit is the smallest size that has to be refused. resize() sets the
    // length without any content being written.
    ASSERT_TRUE(huge.resize(OVXMLStreamReader::maximumDataSize() + 1));
    huge.close();
    OVError error;
    EXPECT_EQ(ArincEFF::arincEFFWithContentsOfURL(QUrl::fromLocalFile(huge.fileName()), context.get(), &error), nullptr);
    // A file without real content would not parse either, so the message is what shows that the
    // size was the reason.
    EXPECT_TRUE(error.text().contains(QLatin1String("larger than"))) << error.text().toStdString();
    EXPECT_EQ(context->insertedObjects(), QList<OVManagedObject *>{pending});
}


// A folder that lies in the store is read in a few queries before it is written (its documents'
// comments, parameters, signatures and topics for all of them at once); what another context
// writes from the store is byte for byte what the context that read the file writes, every
// part with its own owner and in its own order.
TEST_F(ArincEFFTest, AFolderWrittenFromTheStoreWritesWhatTheContextThatReadItWrote)
{
    QByteArray xml = readFile(TestPaths::dataFile(QStringLiteral("arinc/eff.xml")));
    QByteArray more;
    // d runs from 0 to 11. A parameter file and a signature go to documents 0, 3, 6 and 9, and d %
    // 4 comments to each, so neighbours differ and a part handed to the wrong document changes the
    // output.
    for (int d = 0; d < 12; ++d) {
        const QByteArray n = QByteArray::number(d);
        more += "<Document id=\"M" + n + "\" file=\"m" + n + ".pdf\"><Parameter key=\"k\" value=\"" + n + "\"/>";
        if (d % 3 == 0)
            more += "<ParameterFile file=\"p" + n + ".xml\"/><Signature timestamp=\"2024-03-05T06:00:00+0000\" type=\"s" + n
                    + "\"><LegalSign><Cert>C" + n + "</Cert><Digest>D" + n + "</Digest></LegalSign></Signature>";
        more += "<Topic name=\"T" + n + "\"/>";
        // Documents 0, 4 and 8 get no comment, and 3, 7 and 11 get three. The last one is c11-2,
        // which the check on the written file looks for.
        for (int c = 0; c < d % 4; ++c) {
            const QByteArray id = n + "-" + QByteArray::number(c);
            more += "<CommentDocument id=\"c" + id + "\" type=\"text/plain\" file=\"c" + id + ".txt\"><Parameter key=\"by\" value=\"" + id
                    + "\"/><Topic name=\"C" + id + "\"/></CommentDocument>";
        }
        more += "</Document>";
    }
    // Inserted as text behind the opening tag. If the fixture had no folder of this title nothing
    // would be added, and the check for c11-2 below would fail.
    xml.replace("<SubFolder title=\"Destination\">", "<SubFolder title=\"Destination\">" + more);
    OVError error;
    ArincEFF *read = readText(xml, &error);
    ASSERT_NE(read, nullptr) << error.description().toStdString();
    // The other contexts look the folder up by its object id, which needs it to be in the store
    // first.
    ASSERT_TRUE(context->save(&error)) << error.description().toStdString();
    ASSERT_TRUE(read->writeToURL(QUrl::fromLocalFile(path(QStringLiteral("read.xml"))), &error));
    const QByteArray expected = readFile(path(QStringLiteral("read.xml")));
    ASSERT_TRUE(expected.contains("<CommentDocument id=\"c11-2\""));

    // This context works directly on the coordinator, while child below has it as its parent and
    // reaches the store through it. Neither read the file, so the parts have to be fetched before
    // they can be written.
    OVManagedObjectContext fresh(OVManagedObjectContext::PrivateQueueConcurrencyType);
    fresh.setPersistentStoreCoordinator(coordinator);
    OVManagedObjectContext child(OVManagedObjectContext::PrivateQueueConcurrencyType);
    child.setParentContext(&fresh);
    for (OVManagedObjectContext *other : {&fresh, &child}) {
        SCOPED_TRACE(other == &fresh ? "beside" : "below");
        bool written = false;
        // A private-queue context may be used only on its own queue, so the work is handed over as
        // a block. The call returns when the block is done, so the locals captured by reference
        // are still there while it runs.
        other->performBlockAndWait([&] {
            auto *stored = dynamic_cast<ArincEFF *>(other->existingObjectWithID(read->objectID()));
            // ASSERT leaves only the lambda. written is still false then, and the assertion after
            // the block ends the test.
            ASSERT_NE(stored, nullptr);
            written = stored->writeToURL(QUrl::fromLocalFile(path(QStringLiteral("stored.xml"))), &error);
        });
        ASSERT_TRUE(written) << error.description().toStdString();
        EXPECT_TRUE(effSameBytes(readFile(path(QStringLiteral("stored.xml"))), expected));
    }
}


// The documents the stream writes without a tree are the bytes the tree writes, for texts with
// every character the serialiser escapes or keeps, a NUL among them, and values left out.
TEST_F(ArincEFFTest, DocumentsWrittenWithoutATreeAreTheTreesBytes)
{
    ArincEFF *eff = readFixture();
    ASSERT_NE(eff, nullptr);
    const QList<ArincDocument *> documents = eff->allArincDocuments();
    ASSERT_FALSE(documents.isEmpty());
    // Mixes characters that XML escapes, white space, a character outside the basic plane, a
    // control character and the end mark of a CDATA section. The &amp; in it is plain text here,
    // so its ampersand has to be escaped once more.
    const QString tricky = QStringLiteral("a&b<c>d\"e'f\tg\nh\ri \u00e9 \u263a \U0001F600 &amp; ]]> \x01");
    // dest.pdf: a document of the Destination folder with no comments or signatures.
    ArincDocument *plain = documents.first();
    ASSERT_EQ(plain->file(), QStringLiteral("dest.pdf"));
    plain->setTitle(tricky);
    // Text follows the NUL, so a writer that stops there and one that goes on would give different
    // bytes.
    plain->setStatus(tricky + QChar(0) + QStringLiteral("after the NUL"));
    // Set but empty, unlike the values that were never set. Both writers have to agree on what
    // becomes of each.
    plain->setAuthorName(QStringLiteral(""));
    plain->setPriority(QVariant(qlonglong(-7)));
    plain->setMandatory(QVariant(true));
    plain->setExpectedUpdateAt(QDateTime(QDate(1200, 1, 1), QTime(0, 0), Qt::UTC));
    // 08:00 at an offset of 3600 seconds is 07:00 UTC, so a writer that ignored the offset would
    // be an hour off.
    plain->setTimeToLive(QDateTime(QDate(2024, 3, 5), QTime(8, 0), QTimeZone(3600)));
    // The parameter gets a key and no value, and the topic further down nothing at all, so missing
    // values are covered in the parts of a document too.
    auto *parameter = ArincParameter::insertNewObjectInContext(context.get());
    parameter->setKey(tricky);
    plain->addParametersObject(parameter);
    auto *topic = ArincTopic::insertNewObjectInContext(context.get());
    plain->setTopic(topic);
    // A document with no values at all beside it.
    plain->subFolder()->addDocumentsObject(ArincDocument::insertNewObjectInContext(context.get()));

    OVError error;
    ASSERT_TRUE(eff->writeToURL(QUrl::fromLocalFile(path(QStringLiteral("streamed.xml"))), &error)) << error.description().toStdString();
    const QByteArray written = readFile(path(QStringLiteral("streamed.xml")));
    // The same entities go through both writers, so a difference can come only from the writing.
    EXPECT_TRUE(effSameBytes(written, effWrittenAsOneTree(eff)));
    // An XML reader turns a bare tab or line break in an attribute into a space. Written as
    // character references they are still a tab and line breaks when the file is read again.
    EXPECT_TRUE(written.contains("&#9;g&#10;h&#13;i"));
}
