/*
 * Tests PVDocumentParser with PDFs built byte by byte in memory, with files that qpdf and the
 * fixture builder write, and with deliberately broken input. Builders for streams and
 * cross-reference streams feed the tests, which compare object texts, offsets and page lists with
 * values known from the construction. The later tests save or remove annotations, then check that
 * the old bytes stay as a prefix and let qpdf read the result as a second opinion. Offsets are
 * measured on the growing byte array, so each one has to be taken before its object is appended.
 */
#include "pdf/Model/PVDocumentParser.h"

#include "pdf/Helper/PVData.h"
#include "pdf/PVDocumentProvider.h"

#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>

#include <sys/resource.h>

#include <gtest/gtest.h>

namespace {

// The result is dereferenced without a check, so this helper suits only test data that is known to
// compress.
QByteArray deflated(const QByteArray &bytes)
{
    return *PVData::pv_zlibDeflateWithCompressionLevel(bytes, 9);
}

// /Length counts the data alone, not the line break before "endstream". The caller's entries come
// ahead of it, so a caller who passes a /Length of their own puts that one first, where a scan for
// the first occurrence finds it; the object stream length loop relies on this.
QByteArray streamObject(const QByteArray &dictionaryEntries, const QByteArray &data, const QByteArray &afterStream = "\n")
{
    return "<< " + dictionaryEntries + " /Length " + QByteArray::number(data.size()) + " >>\nstream" + afterStream + data
           + "\nendstream";
}

using PDFFixtureBuilder::classicPDF;

// Objects 1..n from the bodies, then a cross-reference stream (widths 1 4 1) as object n+1.
// rows may replace the computed rows; dictionaryExtra goes into the stream dictionary.
QByteArray xrefStreamPDF(const QList<QByteArray> &bodies, const QByteArray &dictionaryExtra = "/Root 1 0 R",
                         std::optional<QByteArray> rows = std::nullopt, const QByteArray &widths = "[1 4 1]")
{
    QByteArray out = "%PDF-1.7\n";
    QByteArray computed;
    // Each row takes 1 + 4 + 1 = 6 bytes to match the default widths, with the middle field
    // written high byte first: an offset of 300 becomes 00 00 01 2c. Passing other widths without
    // other rows would make the reader split these bytes in the wrong places.
    auto row = [&](int type, quint32 field2, int field3) {
        computed += char(type);
        for (int shift = 24; shift >= 0; shift -= 8)
            computed += char((field2 >> shift) & 0xff);
        computed += char(field3);
    };
    // Rows carry no object number and are matched by position, so entry 0 has to come first even
    // though no object 0 exists.
    row(0, 0, 0);
    for (int i = 0; i < bodies.size(); ++i) {
        // The offset is read before the object is appended. For the first body it is 9, the length
        // of the header line.
        row(1, quint32(out.size()), 0);
        out += QByteArray::number(i + 1) + " 0 obj\n" + bodies.at(i) + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    // The stream lists itself too, and its row must be in place before the rows are compressed
    // into its own data.
    row(1, quint32(xref), 0);
    // Two more than the bodies, for entry 0 and the stream itself. Eleven bodies give /Size 13 and
    // make the stream object 12.
    const int size = int(bodies.size()) + 2;
    out += QByteArray::number(size - 1) + " 0 obj\n"
           + streamObject("/Type /XRef /Size " + QByteArray::number(size) + " /W " + widths + " /Filter /FlateDecode "
                              + dictionaryExtra,
                          deflated(rows.value_or(computed)))
           + "\nendobj\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

class DocumentParserTest : public TestAppHomeFixture
{
protected:
    // Writes the bytes under the test's own home folder and returns the path for opening the file.
    QString write(const QString &name, const QByteArray &bytes)
    {
        return appHome().writeFile(name, bytes);
    }
};

TEST_F(DocumentParserTest, CutsObjectTextAndData)
{
    const QByteArray shortStream = streamObject("/Type /XObject", "q 1 0 0 1 0 0 cm Q");
    const QByteArray bigData(50000, 'x');
    const QByteArray bigStream = streamObject("/Type /XObject", bigData);
    // The length is a reference to object 4, whose whole body is " 42 ", so the number can only be
    // had by reading a second object.
    const QByteArray indirectLength = "<< /Length 4 0 R >>\nstream\n" + QByteArray(42, 'y') + "\nendstream";
    // 12 bytes before the filler, 2500 of filler and 4 after it make a dictionary of 2516 bytes.
    const QByteArray longDictionary = "<< /Filler (" + QByteArray(2500, 'z') + ") >>";
    const QByteArray crlfStream = "<< /Length 3 >>\nstream\r\nabc\nendstream";
    const QByteArray bytes = classicPDF({"<< /Type /Catalog >>", shortStream, bigStream, " 42 ", indirectLength,
                                         longDictionary, crlfStream});
    auto parser = PVDocumentParser::createWithData(bytes);
    OVError error;
    parser->parseDocument(&error);
    // Seven bodies plus the free entry 0. The parse result is not checked, since the catalog names
    // no page tree; the lookups below need just the table.
    ASSERT_EQ(parser->crossReferenceTable().size(), 8);

    // A short stream ends at "endobj" both as text and as data.
    EXPECT_EQ(parser->objectDictionaryForNumber(2), "\n" + shortStream + "\n");
    EXPECT_EQ(parser->objectDataForNumber(2), "\n" + shortStream + "\n");
    // A long stream: the text stops before "stream", the data runs 11 bytes past the stream bytes.
    EXPECT_EQ(parser->objectDictionaryForNumber(3), "\n<< /Type /XObject /Length 50000 >>\n");
    const QByteArray bigObject = parser->objectDataForNumber(3);
    // The 11 bytes are a line break, the nine letters of "endstream" and another line break. The
    // 50000 stream bytes must come through without a gap or a repeat.
    EXPECT_EQ(bigObject, "\n<< /Type /XObject /Length 50000 >>\nstream\n" + bigData + "\nendstream\n");
    EXPECT_EQ(parser->decodeStreamWithData(bigObject), bigData);
    // An indirect /Length is followed to its object.
    qint64 referenced = 0;
    // The spaces around 42 in object 4 are gone from the result, and the last argument receives
    // the number of the object that was followed.
    EXPECT_EQ(parser->scanStringForKey("/Length", parser->objectDictionaryForNumber(5), &referenced), "42");
    EXPECT_EQ(referenced, 4);
    EXPECT_EQ(parser->decodeStreamWithData(parser->objectDataForNumber(5)), QByteArray(42, 'y'));
    // An object over three chunks is found whole.
    EXPECT_EQ(parser->objectDictionaryForNumber(6), "\n" + longDictionary + "\n");
    // "stream" followed by CR LF is cut at "endobj".
    EXPECT_EQ(parser->objectDataForNumber(7), "\n" + crlfStream + "\n");
    // Both the CR and the LF belong to the "stream" line. If the LF were taken as data, the three
    // bytes would be LF, a and b.
    EXPECT_EQ(parser->decodeStreamWithData(parser->objectDataForNumber(7)), "abc");
    // Unknown numbers and offsets give nothing.
    EXPECT_TRUE(parser->objectDictionaryForNumber(99).isNull());
    EXPECT_TRUE(parser->indirectObjectWithByteOffset(bytes.size() + 10).isNull());
}

TEST_F(DocumentParserTest, ScannersReadTheFirstOccurrence)
{
    // A header is document enough here: the static scanners need no parser, and the strings given
    // to scanStringForKey hold no reference to follow.
    auto parser = PVDocumentParser::createWithData(QByteArray("%PDF-1.7\n"));
    // A name ends at the next slash as well as at white space, since PDF writers may leave out the
    // spaces.
    EXPECT_EQ(PVDocumentParser::scanNameForKey("/Type", "<</Type/Page/Parent 3 0 R>>"), "Page");
    EXPECT_TRUE(PVDocumentParser::scanNameForKey("/Type", "<</Type 5>>").isNull());
    EXPECT_TRUE(PVDocumentParser::scanNameForKey("/Type", "").isNull());
    // A missing key gives the caller's default back, negative values included, so a caller can
    // pick one that cannot be mistaken for a real count.
    EXPECT_EQ(PVDocumentParser::scanIntegerForKey("/Count", "<< /Kids [] >>", -7), -7);
    EXPECT_EQ(PVDocumentParser::scanIntegerForKey("/Count", "<< /Count\n 12 >>", 0), 12);
    // For a reference the first number is returned, which is the object number. The scanner does
    // not tell "5 0 R" from a plain 5, so the caller has to know which of the two the key holds.
    EXPECT_EQ(PVDocumentParser::scanIntegerForKey("/Parent", "<< /Parent 5 0 R >>", 0), 5);
    // A value that is not a number counts as missing and gives the default.
    EXPECT_EQ(PVDocumentParser::scanIntegerForKey("/Count", "<< /Count /Foo >>", 3), 3);
    // Trimmed before comparing, so the test does not settle whether a direct value comes with the
    // white space around it.
    EXPECT_EQ(parser->scanStringForKey("/Length", "<< /Length 12 /Filter /X >>").trimmed(), "12");
    EXPECT_TRUE(parser->scanStringForKey("/Length", "<< >>").isNull());
}

TEST_F(DocumentParserTest, DecodesFlateWithPNGPredictors)
{
    auto parser = PVDocumentParser::createWithData(QByteArray("%PDF-1.7\n"));
    // Up rows of five bytes, as a cross-reference stream with widths 1 3 1 writes them.
    const QByteArray upRows = QByteArray::fromHex("02 0100001000" "02 0000001000" "02 0000002001");
    const QByteArray up = streamObject("/Filter /FlateDecode /DecodeParms << /Columns 5 /Predictor 12 >>", deflated(upRows));
    EXPECT_EQ(parser->decodeStreamWithData(up).toHex(), "0100001000" "0100002000" "0100004001");
    // Every row names its own filter (None, Sub, Average, Paeth) under predictor 15.
    const QByteArray mixedRows = QByteArray::fromHex("00 0102" "01 0101" "03 0202" "04 0101");
    const QByteArray mixed = streamObject("/Filter [/FlateDecode] /DecodeParms << /Predictor 15 /Columns 2 >>", deflated(mixedRows));
    // Row 2: Sub 01 01 -> 01 02; row 3: Average left/up -> 02+(0+1)/2=02, 02+(2+2)/2=04; row 4: Paeth.
    EXPECT_EQ(parser->decodeStreamWithData(mixed).toHex(), "0102" "0102" "0204" "0305");
    // Unknown filters, TIFF prediction, corrupt data and a bomb give nothing.
    EXPECT_TRUE(parser->decodeStreamWithData(streamObject("/Filter /LZWDecode", "abc")).isNull());
    EXPECT_TRUE(parser->decodeStreamWithData(streamObject("/Filter /FlateDecode /Predictor 2", deflated("ab"))).isNull());
    EXPECT_TRUE(parser->decodeStreamWithData(streamObject("/Filter /FlateDecode", "not zlib")).isNull());
    // A run of zeros packs into very little input, so the size of the compressed data gives no
    // warning. The output is 1024 bytes over the limit, and the expected answer is null rather
    // than a cut-off result.
    const QByteArray bomb = deflated(QByteArray(PVDocumentParser::kMaxDecodedStreamSize + 1024, '\0'));
    EXPECT_TRUE(parser->decodeStreamWithData(streamObject("/Filter /FlateDecode", bomb)).isNull());
    // Without a /Filter the bytes come back unchanged.
    EXPECT_EQ(parser->decodeStreamWithData(streamObject("", "raw")), "raw");
}

TEST_F(DocumentParserTest, ReadsAnUpdatedFileNewestFirst)
{
    // First version: catalog 1, pages 2, page 3; the update replaces page 3 and adds object 4.
    QByteArray bytes = classicPDF({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                   "<< /Type /Page /Parent 2 0 R >>"},
                                  "/Root 1 0 R /ID [<01><02>]");
    // The "0 " after the line break picks the table's first subsection header and passes over
    // "startxref", which also ends in "xref" but is followed by an offset. The result names the
    // "x", as /Prev has to.
    const qsizetype firstXref = bytes.lastIndexOf("xref\n0 ");
    const qsizetype page = bytes.size();
    bytes += "3 0 obj\n<< /Type /Page /Parent 2 0 R /Annots 4 0 R >>\nendobj\n";
    const qsizetype annots = bytes.size();
    bytes += "4 0 obj\n[12 0 R 13 0 R]\nendobj\n";
    const qsizetype xref = bytes.size();
    // Two subsections: entry 0 alone, then two entries from number 3 on, the page and its /Annots
    // array. Offsets are padded to ten digits because a classic entry is exactly 20 bytes long.
    bytes += "xref\n0 1\n0000000000 65535 f \n3 2\n" + QByteArray::number(page).rightJustified(10, '0') + " 00000 n \n"
             + QByteArray::number(annots).rightJustified(10, '0') + " 00000 n \n";
    bytes += "trailer\n<< /Size 121 /Root 1 0 R /Prev " + QByteArray::number(firstXref) + " /ID [<01><03>] >>\nstartxref\n"
             + QByteArray::number(xref) + "\n%%EOF\n";
    const QString path = write("updated.pdf", bytes);
    auto parser = PVDocumentParser::createWithFilePath(path);
    OVError error;
    ASSERT_TRUE(parser->parseDocument(&error)) << error.text().toStdString();
    // Holds the offset of the newest table, not the older one that this trailer's own /Prev names.
    EXPECT_EQ(parser->prevXrefOffset(), quint64(xref));
    // Object 3 is listed in both tables. The newer entry has to win, or the page would come back
    // without its /Annots.
    EXPECT_EQ(parser->crossReferenceTable().value(3).byteOffset, page);
    EXPECT_TRUE(parser->crossReferenceTable().value(0).isDeleted);
    EXPECT_EQ(parser->documentID(), "[<01><03>]");
    EXPECT_EQ(parser->pageObjectNumbers(), QList<qint64>({3}));
    // Objects 12 and 13 are not in the file: the number is read from the array in object 4 and the
    // annotation itself need not exist.
    EXPECT_EQ(parser->objectNumberForAnnotationIndex(1, 0), 13);
    EXPECT_EQ(parser->objectNumberForAnnotationIndex(2, 0), PVDocumentParser::kNotFound);
    EXPECT_EQ(parser->objectNumberForPageIndex(1), PVDocumentParser::kNotFound);
    // New numbers start at the newest /Size, not only above the highest number in the table.
    EXPECT_EQ(parser->numberForNewObject(), 121);
}

TEST_F(DocumentParserTest, OnlyTheNodesOwnKeysMakeItAPageOrAnInnerNode)
{
    // Slide pages carry a transition (/Trans << /Type /Trans >>), painted ones a transparency
    // group, written before the page's own /Type in sorted-key files; strings may hold any text.
    const QList<QByteArray> leaves = {
        "<< /Parent 2 0 R /Trans << /D 1 /S /Split /Type /Trans >> /Type /Page >>",
        "<< /Group << /CS /DeviceRGB /S /Transparency /Type /Group >> /Parent 2 0 R /Type /Page >>",
        "<< /Annots [ << /Count 3 /Type /Annot >> ] /Parent 2 0 R /Type /Page >>",
        "<< /Parent 2 0 R /T (/Type /Pages \\) /Count 9) /Type /Page >>",
    };
    // The root's nested /A comes first and has its own /Count and a /Kids naming object 9, which
    // does not exist. Taking the first match in the text would lead there instead of to 3 to 6. In
    // the last leaf, the escaped bracket keeps the string open, so its /Count 9 is text as well.
    QList<QByteArray> bodies = {"<< /Type /Catalog /Pages 2 0 R >>",
                                "<< /A << /Count 1 /Kids [ 9 0 R ] >> /Count 4 /Kids [ 3 0 R 4 0 R 5 0 R 6 0 R ] /Type /Pages >>"};
    bodies << leaves;
    auto parser = PVDocumentParser::createWithData(classicPDF(bodies));
    ASSERT_TRUE(parser->parseDocument());
    EXPECT_EQ(parser->pageObjectNumbers(), QList<qint64>({3, 4, 5, 6}));
}

TEST_F(DocumentParserTest, WalksPageTreesAndReadsCrossReferenceStreams)
{
    // 1 catalog, 2 root (Count 6) with two Pages kids 3 and 4, leaves 5..10.
    QList<QByteArray> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 6 >>",
                                "<< /Type /Pages /Kids [5 0 R 6 0 R 7 0 R] /Count 3 >>",
                                "<< /Type /Pages /Kids [8 0 R 9 0 R 10 0 R] /Count 3 >>"};
    // Objects 5 to 7 name node 3 as their parent and 8 to 10 name node 4, in line with the two
    // /Kids arrays.
    for (int i = 0; i < 6; ++i)
        bodies << "<< /Type /Page /Parent " + QByteArray(i < 3 ? "3" : "4") + " 0 R >>";
    // Becomes object 11, which /Encrypt names below. No space separates /Filter from its value, so
    // the scan must cope with names that touch.
    bodies << "<< /Filter/Other/V 4 >>";
    auto parser = PVDocumentParser::createWithData(xrefStreamPDF(bodies, "/Root 1 0 R /Encrypt 11 0 R"));
    ASSERT_TRUE(parser->parseDocument());
    // Leaves are listed in reading order: the whole of node 3 before node 4.
    EXPECT_EQ(parser->pageObjectNumbers(), QList<qint64>({5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(parser->encryptionFilter(), "Other");
    // Eleven bodies and the stream as object 12 leave 13 as the next free number.
    EXPECT_EQ(parser->numberForNewObject(), 13);

    // Widths 1 2 1 with two subsections: objects 0..3 and 10..11; a type 2 row marks object streams.
    const QByteArray rows = QByteArray::fromHex("00000000" "01000a00" "01001400" "01001e00" "02000500" "01002800");
    auto sections = PVDocumentParser::createWithData(
        xrefStreamPDF({"<< /Type /Catalog >>"}, "/Index [0 4 10 2] /Root 1 0 R", rows, "[1 2 1]"));
    sections->parseDocument();
    // Four entries from the first /Index pair and two from the second. The builder writes /Size 3
    // for this file, so numbers 10 and 11 come from /Index alone.
    EXPECT_EQ(sections->crossReferenceTable().keys().size(), 6);
    EXPECT_EQ(sections->crossReferenceTable().value(3).byteOffset, 30);
    EXPECT_EQ(sections->crossReferenceTable().value(10).objectStreamNumber, 5);
    EXPECT_TRUE(sections->crossReferenceTable().value(10).isCompressed);
    EXPECT_EQ(sections->crossReferenceTable().value(11).byteOffset, 40);
    EXPECT_TRUE(sections->containsObjectStreams());
}

TEST_F(DocumentParserTest, ReadsObjectStreams)
{
    // Object stream 2 lists objects 10, 11 and 12 at 0, 15 and 30; a fourth entry points outside
    // the body and is skipped.
    const QByteArray header = QByteArray("10 0 11 15 12 30 13 900").leftJustified(24, ' ');
    const QByteArray body = QByteArray("<< /A 1 >>").leftJustified(15, ' ') + QByteArray("<< /B 2 >>").leftJustified(15, ' ')
                            + "<< /C 3 >>";
    const QByteArray objectStream = streamObject("/Type /ObjStm /N 4 /First 24 /Filter /FlateDecode", deflated(header + body));
    QByteArray rows;
    QByteArray out = "%PDF-1.7\n";
    const qsizetype catalog = out.size();
    out += "1 0 obj\n<< /Type /Catalog >>\nendobj\n";
    const qsizetype stream = out.size();
    out += "2 0 obj\n" + objectStream + "\nendobj\n";
    const qsizetype xref = out.size();
    rows += QByteArray::fromHex("000000") + char(1) + char(catalog >> 8) + char(catalog & 0xff);
    // The middle byte is wrapped in a QByteArray because char + char would add two numbers instead
    // of joining two bytes.
    rows += char(1) + QByteArray(1, char(stream >> 8)) + char(stream & 0xff);
    rows += char(1) + QByteArray(1, char(xref >> 8)) + char(xref & 0xff);
    // Objects 10 to 13, each with type 2 and stream number 2. The third width is 0, so no row
    // holds a position within the stream; what tells the four apart is the numbers in the stream's
    // header.
    for (int i = 0; i < 4; ++i)
        rows += char(2) + QByteArray(1, '\0') + char(2);
    out += "3 0 obj\n" + streamObject("/Type /XRef /Size 14 /W [1 2 0] /Index [0 4 10 4] /Root 1 0 R /Filter /FlateDecode", deflated(rows))
           + "\nendobj\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    auto parser = PVDocumentParser::createWithData(out);
    parser->parseDocument();
    // An object in a stream runs up to the offset of the next one, so the five padding spaces come
    // with it.
    EXPECT_EQ(parser->objectDictionaryForNumber(10), QByteArray("<< /A 1 >>").leftJustified(15, ' '));
    EXPECT_EQ(parser->objectDictionaryForNumber(11), QByteArray("<< /B 2 >>").leftJustified(15, ' '));
    // The last readable object ends with the body, although the next listed offset is 900.
    EXPECT_EQ(parser->objectDictionaryForNumber(12), "<< /C 3 >>");
    EXPECT_TRUE(parser->objectDictionaryForNumber(13).isNull());
}

TEST_F(DocumentParserTest, ReadsRealFilesInEveryLayout)
{
    const QString painted = QDir(appHome().rootPath()).filePath("painted.pdf");
    ASSERT_TRUE(PDFFixtureBuilder::writePaintedPDF(painted, 5));
    // One way of having qpdf rewrite the same painted file, with what the parser should report for
    // it. "compressed" is the expected answer to containsObjectStreams().
    struct Layout
    {
        const char *name;
        QStringList arguments;
        bool compressed;
        bool firstPageCompressed;  // a linearised file keeps its first page out of object streams
    };
    const QList<Layout> layouts = {
        {"classic.pdf", {"--object-streams=disable"}, false, false},
        {"objstm.pdf", {"--object-streams=generate"}, true, true},
        {"linear.pdf", {"--linearize"}, false, false},
        {"linear-objstm.pdf", {"--linearize", "--object-streams=generate"}, true, false},
    };
    for (const Layout &layout : layouts) {
        SCOPED_TRACE(layout.name);
        const QString path = QDir(appHome().rootPath()).filePath(layout.name);
        // The arguments are copied first, as the layout is const and the input and output paths
        // have to be appended.
        ASSERT_TRUE(PDFFixtureBuilder::runQpdf(QStringList(layout.arguments) << painted << path));
        auto parser = PVDocumentParser::createWithFilePath(path);
        OVError error;
        ASSERT_TRUE(parser->parseDocument(&error)) << error.text().toStdString();
        // An assertion that ends the test, because the page indexes 0 and 4 used below need five
        // pages.
        ASSERT_EQ(parser->pageObjectNumbers().size(), 5);
        EXPECT_EQ(parser->isObjectCompressedForPageIndex(0), layout.firstPageCompressed);
        // The last page is read on purpose: in a linearised file it is stored apart from the
        // first, and in the object stream layouts its text has to be unpacked.
        EXPECT_EQ(PVDocumentParser::scanNameForKey("/Type", parser->objectDictionaryForPageIndex(4)), "Page");
        EXPECT_EQ(parser->containsObjectStreams(), layout.compressed);
    }
    auto direct = PVDocumentParser::createWithFilePath(painted);
    ASSERT_TRUE(direct->parseDocument());
    EXPECT_EQ(direct->pageObjectNumbers().size(), 5);
}

TEST_F(DocumentParserTest, HybridFilesReadTheHiddenStream)
{
    // Object 3 (the page) lives only in the stream named by /XRefStm; the table marks it free.
    QByteArray out = "%PDF-1.5\n";
    const qsizetype catalog = out.size();
    out += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    const qsizetype pages = out.size();
    out += "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n";
    const qsizetype page = out.size();
    out += "3 0 obj\n<< /Type /Page /Parent 2 0 R >>\nendobj\n";
    const qsizetype stream = out.size();
    // One row of three bytes: type 1 and the page's offset. The third width is 0, so no generation
    // is written.
    const QByteArray rows = QByteArray(1, char(1)) + char(page >> 8) + char(page & 0xff);
    // /Index [3 1] means one entry starting at number 3; without it the row would be taken for
    // object 0.
    out += "4 0 obj\n" + streamObject("/Type /XRef /Size 5 /W [1 2 0] /Index [3 1] /Filter /FlateDecode", deflated(rows)) + "\nendobj\n";
    const qsizetype xref = out.size();
    // The table covers objects 0 to 3 and ends with object 3 as a free entry. If that entry won
    // over the stream's, the page tree would have a kid that cannot be read and the list would
    // stay empty.
    out += "xref\n0 4\n0000000000 65535 f \n" + QByteArray::number(catalog).rightJustified(10, '0') + " 00000 n \n"
           + QByteArray::number(pages).rightJustified(10, '0') + " 00000 n \n0000000000 00000 f \n";
    out += "trailer\n<< /Size 5 /Root 1 0 R /XRefStm " + QByteArray::number(stream) + " >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    auto parser = PVDocumentParser::createWithData(out);
    ASSERT_TRUE(parser->parseDocument());
    EXPECT_EQ(parser->pageObjectNumbers(), QList<qint64>({3}));
}

TEST_F(DocumentParserTest, HostileFilesFailClearly)
{
    const QByteArray good = PDFFixtureBuilder::handMadePDF({PDFFixtureBuilder::HandPage()});
    // The leading line break keeps the search from matching the end of "startxref"; adding 1 steps
    // over it to the "x".
    const qsizetype xref = good.lastIndexOf("\nxref\n") + 1;
    QByteArray pastEnd = good;
    pastEnd.replace("startxref\n" + QByteArray::number(xref), "startxref\n99999999");
    QByteArray prevLoop = good;
    // The table names itself as its predecessor. The text is added in the trailer, behind the
    // table, so the offset stays right and the one page should still be found once the loop is
    // noticed.
    prevLoop.replace("/Root 1 0 R", "/Root 1 0 R /Prev " + QByteArray::number(xref));
    // The root lists itself twice around the real page. Each node may be entered once, which
    // leaves one page despite the /Count of 3.
    const QByteArray treeLoop = classicPDF({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [2 0 R 3 0 R 2 0 R] /Count 3 >>",
                                            "<< /Type /Page /Parent 2 0 R >>"});
    // Widths of 9 9 9 make rows of 27 bytes, and three rows match the /Size of 3. The data is
    // therefore long enough and the case fails on the field width, not on missing bytes.
    const QByteArray wideRows = QByteArray(27 * 3, '\x01');
    const QByteArray bombRows = QByteArray(PVDocumentParser::kMaxDecodedStreamSize + 4096, '\x01');
    // The page tree is object 10 in object stream 2, whose /Length is object 10 again.
    const QByteArray lengthLoop = [] {
        QByteArray out = "%PDF-1.7\n";
        const qsizetype catalog = out.size();
        out += "1 0 obj\n<< /Type /Catalog /Pages 10 0 R >>\nendobj\n";
        const qsizetype stream = out.size();
        // The given /Length stands before the one the builder adds, so the scan meets the
        // reference first. Unpacking stream 2 then needs object 10, which is inside stream 2. The
        // header "10 0 " is five bytes long, hence /First 5.
        out += "2 0 obj\n" + streamObject("/Type /ObjStm /N 1 /First 5 /Length 10 0 R", "10 0 << /Type /Pages /Kids [] /Count 0 >>")
               + "\nendobj\n";
        const qsizetype xrefAt = out.size();
        QByteArray rows = QByteArray::fromHex("000000") + char(1) + char(catalog >> 8) + char(catalog & 0xff);
        rows += char(1) + QByteArray(1, char(stream >> 8)) + char(stream & 0xff);
        rows += char(1) + QByteArray(1, char(xrefAt >> 8)) + char(xrefAt & 0xff);
        rows += char(2) + QByteArray(1, '\0') + char(2);
        return out + "3 0 obj\n"
               + streamObject("/Type /XRef /Size 11 /W [1 2 0] /Index [0 4 10 1] /Root 1 0 R /Filter /FlateDecode", deflated(rows))
               + "\nendobj\nstartxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    }();
    // The page count doubles as the expected outcome: 0 means that parsing must fail, anything
    // higher that it must succeed.
    struct Case
    {
        const char *name;
        QByteArray bytes;
        int pages;
    };
    const QList<Case> cases = {
        {"truncated", good.left(good.size() / 2), 0},
        {"empty", QByteArray(""), 0},
        {"startxref past the end", pastEnd, 0},
        {"prev loop", prevLoop, 1},
        {"page tree loop", treeLoop, 1},
        {"widths over 8 bytes", xrefStreamPDF({"<< /Type /Catalog >>"}, "/Root 1 0 R", wideRows, "[9 9 9]"), 0},
        {"index beyond the data", xrefStreamPDF({"<< /Type /Catalog >>"}, "/Root 1 0 R /Index [0 900000000]"), 0},
        {"flate bomb", xrefStreamPDF({"<< /Type /Catalog >>"}, "/Root 1 0 R", bombRows), 0},
        {"object stream length loop", lengthLoop, 0},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto parser = PVDocumentParser::createWithData(testCase.bytes);
        OVError error;
        const bool parsed = parser->parseDocument(&error);
        EXPECT_EQ(parsed, testCase.pages > 0);
        if (!parsed) {
            // All failing cases share one error code, whichever part of the structure gave way.
            EXPECT_EQ(error.code(), PVDocumentParser::kErrorDocumentStructure);
        }
        // Checked after failures too: a failed parse must leave an empty page list, not a
        // half-filled one.
        EXPECT_EQ(parser->pageObjectNumbers().size(), testCase.pages);
    }
}

// Object numbers and sizes past what any PDF reader handles are passed over, so the numbers of
// new objects stay representable.
TEST_F(DocumentParserTest, ObjectNumbersAtTheTopOfTheRangeArePassedOver)
{
    const QList<QByteArray> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                      "<< /Type /Page /Parent 2 0 R >>"};
    QByteArray classic = classicPDF(bodies);
    // Adds two subsections before the trailer. 2147483647, the largest 32-bit signed number, is
    // still accepted. The other starts one below the 64-bit maximum and has three entries, so its
    // third number would overflow if simply counted up. The new /Size is the 64-bit maximum, which
    // would overflow as a starting point for new numbers.
    classic.replace("trailer\n<< /Size 4", "2147483647 1\n0000000009 00000 n \n9223372036854775806 3\n0000000009 00000 n \n"
                                          "0000000009 00000 n \n0000000009 00000 n \ntrailer\n<< /Size 9223372036854775807");
    // The first pair covers entry 0, and the second starts at the 64-bit maximum, so its second
    // entry has no representable number. Neither may be kept, which leaves 0 as the highest key.
    const QByteArray stream = xrefStreamPDF({"<< /Type /Catalog /Pages 2 0 R >>"}, "/Root 1 0 R /Index [0 1 9223372036854775807 2]");
    struct Case
    {
        const char *name;
        QByteArray bytes;
        qint64 highest;
    };
    for (const Case &testCase : {Case{"classic table", classic, 2147483647}, Case{"cross-reference stream", stream, 0}}) {
        SCOPED_TRACE(testCase.name);
        auto parser = PVDocumentParser::createWithData(testCase.bytes);
        parser->parseDocument();
        // A number that had wrapped round would show up here as a negative key.
        for (auto it = parser->crossReferenceTable().cbegin(); it != parser->crossReferenceTable().cend(); ++it) {
            EXPECT_GE(it.key(), 0);
            EXPECT_LE(it.key(), testCase.highest);
        }
        EXPECT_GT(parser->numberForNewObject(), testCase.highest);
        EXPECT_LE(parser->numberForNewObject(), qint64(2147483648));
    }
    auto parser = PVDocumentParser::createWithData(classic);
    ASSERT_TRUE(parser->parseDocument());
    EXPECT_EQ(parser->pageObjectNumbers(), QList<qint64>{3});
    // One above the highest accepted number. It no longer fits in 32 signed bits, so object
    // numbers have to be carried as qint64.
    EXPECT_EQ(parser->numberForNewObject(), qint64(2147483648));
}

} // namespace

// ---- Incremental updates ----

namespace {

// The least an annotation needs to be saved: its state sits in public fields, so a test can set up
// a new, changed or deleted annotation and afterwards read what the save wrote back through the
// setters.
class TestSquareAnnotation : public PVSavableAnnotation
{
public:
    bool dirty = true;
    bool deleted = false;
    // -1 stands for not on the page yet; a successful save replaces it with the position in
    // /Annots.
    qint64 index = -1;
    // -1 means there is no popup to remove along with the annotation.
    qint64 popup = -1;
    PVPDFReference reference;
    PVPDFReference popupObject;
    PVPDFReference objectReference() const override { return reference; }
    void setObjectReference(const PVPDFReference &value) override { reference = value; }
    PVPDFReference popupReference() const override { return popupObject; }
    bool isDirty() const override { return dirty; }
    void setDirty(bool value) override { dirty = value; }
    bool isDeleted() const override { return deleted; }
    qint64 indexOnPage() const override { return index; }
    void setIndexOnPage(qint64 value) override { index = value; }
    qint64 previousIndexOnPage() const override { return -1; }
    qint64 popupIndex() const override { return popup; }
    bool hasAppearanceStream() const override { return false; }
    quint64 type() const override { return 32; }
    // One entry in the list, so one new object per annotation; with no appearance stream there is
    // nothing further to write. The options are ignored.
    QList<QByteArray> pdfDataRepresentationsWithOptions(const QVariantMap &) const override
    {
        return {"<< /Type /Annot /Subtype /Square /Rect [10 10 60 60] /C [1 0 0] >>"};
    }
};

// Gives empty output if qpdf does not start, which reads as an empty JSON document further on.
QByteArray qpdfJSON(const QStringList &arguments)
{
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), QStringList{QStringLiteral("--json")} + arguments);
    qpdf.waitForFinished(60000);
    return qpdf.readAllStandardOutput();
}

// The number of /Annots entries qpdf reads on a page.
int qpdfAnnotationCount(const QString &path, int pageIndex)
{
    const QJsonArray pages = QJsonDocument::fromJson(qpdfJSON({"--json-key=pages", path})).object().value("pages").toArray();
    // Also reached when qpdf gave no output, so a failed run shows as -1 and not as a page with 0
    // annotations.
    if (pageIndex >= pages.size())
        return -1;
    // The reference is text such as "4 0 R". Its first two parts form the "4,0" of the next call,
    // and the whole forms the key "obj:4 0 R" under which qpdf files the object.
    const QStringList reference = pages.at(pageIndex).toObject().value("object").toString().split(' ');
    const QJsonArray objects = QJsonDocument::fromJson(qpdfJSON({"--json-key=qpdf", "--json-object=" + reference.at(0) + "," + reference.at(1), path}))
                                   .object().value("qpdf").toArray();
    const QJsonObject page = objects.at(1).toObject().value("obj:" + reference.join(' ')).toObject().value("value").toObject();
    // Counts an array held directly in the page. A reference to an array appears in the JSON as a
    // string and would count as 0.
    return int(page.value("/Annots").toArray().size());
}

bool qpdfCheckPasses(const QString &path)
{
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    qpdf.waitForFinished(60000);
    // qpdf exits with a code other than 0 for warnings as well as errors, so a file it merely had
    // to repair does not pass.
    return qpdf.exitStatus() == QProcess::NormalExit && qpdf.exitCode() == 0;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST_F(DocumentParserTest, AppendsUpdatesInEveryLayout)
{
    const QString painted = QDir(appHome().rootPath()).filePath("painted-update.pdf");
    ASSERT_TRUE(PDFFixtureBuilder::writePaintedPDF(painted, 3));
    const QList<std::pair<const char *, QStringList>> layouts = {
        {"classic.pdf", {"--object-streams=disable"}},
        {"objstm.pdf", {"--object-streams=generate"}},
        {"linear.pdf", {"--linearize"}},
        {"linear-objstm.pdf", {"--linearize", "--object-streams=generate"}},
    };
    for (const auto &[name, arguments] : layouts) {
        SCOPED_TRACE(name);
        const QString path = QDir(appHome().rootPath()).filePath(name);
        ASSERT_TRUE(PDFFixtureBuilder::runQpdf(QStringList(arguments) << painted << path));
        const QByteArray before = readAll(path);
        auto parser = PVDocumentParser::createWithFilePath(path);

        // Two annotations on page 2.
        auto first = std::make_shared<TestSquareAnnotation>();
        auto second = std::make_shared<TestSquareAnnotation>();
        OVError error;
        // The key is a page index from 0, so 1 is the second page. The save comes without a call
        // to parseDocument() beforehand.
        ASSERT_TRUE(parser->saveAnnotations({{1, {first, second}}}, &error)) << error.text().toStdString();
        const QByteArray afterAdd = readAll(path);
        // An update may only append: the old bytes must remain in front, or the offsets in the
        // older tables would no longer hold.
        EXPECT_TRUE(afterAdd.startsWith(before));
        EXPECT_TRUE(qpdfCheckPasses(path));
        EXPECT_EQ(qpdfAnnotationCount(path, 1), 2);
        // A successful save clears the dirty flag and stores each annotation's place in /Annots,
        // in the order they were given.
        EXPECT_FALSE(first->dirty);
        EXPECT_EQ(first->index, 0);
        EXPECT_EQ(second->index, 1);

        // Deleting the first: the second save chains to the first update.
        const quint64 firstUpdate = PVDocumentParser::scanIntegerForKey("startxref", afterAdd.mid(afterAdd.lastIndexOf("startxref")), 0);
        first->deleted = true;
        // The deletion is found through what the first save stored in the object; the dirty flag
        // is already clear. The second annotation is not passed in and has to survive on the page
        // anyway.
        ASSERT_TRUE(parser->saveAnnotations({{1, {first}}}, &error)) << error.text().toStdString();
        const QByteArray afterDelete = readAll(path);
        EXPECT_TRUE(afterDelete.startsWith(afterAdd));
        EXPECT_TRUE(qpdfCheckPasses(path));
        EXPECT_EQ(qpdfAnnotationCount(path, 1), 1);
        // Cutting off the earlier bytes leaves the second update alone, so the /Prev read here
        // cannot be that of an older trailer.
        EXPECT_EQ(PVDocumentParser::scanIntegerForKey("/Prev", afterDelete.mid(afterAdd.size()), 0), qint64(firstUpdate));
        ASSERT_TRUE(parser->parseDocument());
        EXPECT_EQ(parser->annotationObjectNumbersForPageIndex(1).size(), 1);
    }
}

TEST_F(DocumentParserTest, DeletesWithPopupAndKeepsIndirectAnnotsObject)
{
    // The page's /Annots is the indirect array 8 0 R of three square annotations 5, 6, 7.
    const QByteArray square = "<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] >>";
    const QString path = write("indirect.pdf", classicPDF({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots 8 0 R >>",
                                                           "<< >>", square, square, square, "[5 0 R 6 0 R 7 0 R]"}));
    const QByteArray before = readAll(path);
    auto parser = PVDocumentParser::createWithFilePath(path);
    auto deleted = std::make_shared<TestSquareAnnotation>();
    deleted->deleted = true;
    deleted->index = 0;
    deleted->reference = {5, 0};
    // Position 2 in the array is object 7, which goes together with annotation 5.
    deleted->popup = 2;
    deleted->popupObject = {7, 0};
    auto added = std::make_shared<TestSquareAnnotation>();
    ASSERT_TRUE(parser->saveAnnotations({{0, {deleted, added}}}));
    const QByteArray after = readAll(path);
    EXPECT_TRUE(after.startsWith(before));
    // From [5 6 7], the annotation 5 and its popup 7 are dropped, 6 stays and the new annotation
    // follows as object 9, the first number after the file's eight objects. The array is now
    // written straight into the page.
    EXPECT_TRUE(after.mid(before.size()).contains("/Annots [6 0 R 9 0 R ]"));
    // Object 8, the old array, is not written again; the page just stops pointing to it.
    EXPECT_FALSE(after.mid(before.size()).contains("\n8 0 obj"));
    // The index is the place in the new array after the removals, not the place it would have had
    // behind the old three.
    EXPECT_EQ(added->index, 1);
    EXPECT_TRUE(qpdfCheckPasses(path));
    EXPECT_EQ(qpdfAnnotationCount(path, 0), 2);
}

TEST_F(DocumentParserTest, FailedOrDeclinedSavesLeaveTheFileAsItWas)
{
    const QString path = write("plain.pdf", PDFFixtureBuilder::handMadePDF({PDFFixtureBuilder::HandPage()}));
    const QByteArray before = readAll(path);

    // A declining delegate: nothing appended, the save counts as done.
    auto declined = std::make_shared<TestSquareAnnotation>();
    auto parser = PVDocumentParser::createWithFilePath(path);
    QByteArray offered;
    // The delegate receives the finished update before anything is written, and returning false
    // stops the write.
    parser->setAppendDelegate([&](const QByteArray &bytes) { offered = bytes; return false; }, {});
    EXPECT_TRUE(parser->saveAnnotations({{0, {declined}}}));
    EXPECT_EQ(readAll(path), before);
    EXPECT_TRUE(offered.contains("/Annots [6 0 R ]"));

    // A write that stops halfway (the file size limit is hit): an error, the file cut back to
    // its old bytes, the annotation still dirty; the next save goes through.
    auto halfway = std::make_shared<TestSquareAnnotation>();
    auto second = PVDocumentParser::createWithFilePath(path);
    struct rlimit oldLimit = {};
    getrlimit(RLIMIT_FSIZE, &oldLimit);
    // Passing the limit raises SIGXFSZ, which would end the process by default. With the signal
    // ignored the write call fails instead, and the parser gets to handle the error.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = oldLimit;
    // Lets 100 bytes of the update through, so the write fails partway and there is something to
    // cut back. Only the soft limit is lowered, since a process may raise that again.
    limit.rlim_cur = rlim_t(before.size() + 100);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    OVError error;
    const bool saved = second->saveAnnotations({{0, {halfway}}}, &error);
    // Limit and handler apply to the whole process, so they are put back before the checks and
    // before the second save.
    setrlimit(RLIMIT_FSIZE, &oldLimit);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_EQ(error.code(), PVDocumentParser::kErrorWrite);
    EXPECT_EQ(readAll(path), before);
    EXPECT_TRUE(halfway->dirty);
    // The place in /Annots may be stored only after the bytes are written; otherwise a repeated
    // save would take the annotation for one already on the page.
    EXPECT_EQ(halfway->index, -1);
    ASSERT_TRUE(second->saveAnnotations({{0, {halfway}}}));
    EXPECT_FALSE(halfway->dirty);
    EXPECT_TRUE(readAll(path).startsWith(before));
    EXPECT_TRUE(qpdfCheckPasses(path));

    // A file that cannot be opened for writing fails the same way.
    const QString folder = QDir(appHome().rootPath()).filePath("not-a-file.pdf");
    // A folder of that name exists at the path, so opening it for writing fails.
    QDir().mkpath(folder);
    auto notAFile = PVDocumentParser::createWithFilePath(folder);
    EXPECT_FALSE(notAFile->saveAnnotations({{0, {std::make_shared<TestSquareAnnotation>()}}}));
}

TEST_F(DocumentParserTest, KeepsThePageGenerationAndUpdatesMemoryDocuments)
{
    // The page object 4 is of generation 1.
    QByteArray bytes = PDFFixtureBuilder::handMadePDF({PDFFixtureBuilder::HandPage()});
    // The replacement is as long as the original, here and in the next lines, so the offsets in
    // the table stay true.
    bytes.replace("4 0 obj", "4 1 obj");
    bytes.replace("/Kids [4 0 R ]", "/Kids [4 1 R ]");
    // The header "xref\n0 6\n" takes 9 bytes, so entry 4 starts at 9 + 80 = 89 and its generation
    // part at 99. The search starts at 80, one byte after the same part of entry 3 at 79, and so
    // finds the right one.
    const qsizetype entry = bytes.indexOf(" 00000 n \n", bytes.indexOf("xref\n0 ") + 20 * 4);
    bytes.replace(entry, 6, " 00001");
    const QString path = write("generation.pdf", bytes);
    // Checks the edited input first, so that a later failure can be put down to the update.
    ASSERT_TRUE(qpdfCheckPasses(path));
    auto parser = PVDocumentParser::createWithFilePath(path);
    ASSERT_TRUE(parser->saveAnnotations({{0, {std::make_shared<TestSquareAnnotation>()}}}));
    const QByteArray after = readAll(path);
    // The page must be written again under its old generation, or the reference "4 1 R" in /Kids
    // would no longer find it.
    EXPECT_TRUE(after.mid(bytes.size()).contains("\n4 1 obj\n"));
    EXPECT_TRUE(qpdfCheckPasses(path));
    EXPECT_EQ(qpdfAnnotationCount(path, 0), 1);

    auto memory = PVDocumentParser::createWithData(PDFFixtureBuilder::handMadePDF({PDFFixtureBuilder::HandPage()}));
    ASSERT_TRUE(memory->saveAnnotations({{0, {std::make_shared<TestSquareAnnotation>()}}}));
    ASSERT_TRUE(memory->parseDocument());
    // The memory document is parsed again after the save and must show the new annotation, object
    // 6, so the update has reached the parser's own bytes.
    EXPECT_EQ(memory->annotationObjectNumbersForPageIndex(0), QList<qint64>({6}));
}

TEST_F(DocumentParserTest, ClassicUpdateMatchesTheGoldenFile)
{
    // One new annotation on a one-page file whose page object is 4: the marker, the annotation
    // object 6, page object 4 with its new /Annots, a table of two one-entry subsections and the
    // trailer chained to the old table. The marker's date is replaced before comparing.
    const QByteArray original = PDFFixtureBuilder::handMadePDF({PDFFixtureBuilder::HandPage()});
    const QString path = write("golden.pdf", original);
    auto parser = PVDocumentParser::createWithFilePath(path);
    ASSERT_TRUE(parser->saveAnnotations({{0, {std::make_shared<TestSquareAnnotation>()}}}));
    QByteArray update = readAll(path).mid(original.size());
    // The marker ends at the first full stop that is followed by a line break.
    const qsizetype markerEnd = update.indexOf(".\n");
    ASSERT_TRUE(update.startsWith("\n\n%ZAZUVEda: Trailer added by ") && markerEnd > 0);
    update.replace(0, markerEnd + 2, "\n\n%ZAZUVEda: Trailer added by <marker>.\n");
    QFile golden(TestPaths::dataFile("pdf/classic-update.golden"));
    // With the variable set, the golden file is first rewritten from the current output, so the
    // comparison below then passes by construction. It is closed again because it is reopened for
    // reading.
    if (qEnvironmentVariableIsSet("ORVANTA_WRITE_GOLDEN") && golden.open(QIODevice::WriteOnly)) {
        golden.write(update);
        golden.close();
    }
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    const QByteArray expected = golden.readAll();
    // startxref names the "x" of "xref".
    const qint64 startxref = PVDocumentParser::scanIntegerForKey("startxref", update, 0);
    // The offset counts from the start of the whole file, so it is looked up there and not in the
    // update, whose marker has by now been replaced.
    EXPECT_EQ(readAll(path).mid(startxref, 5), "xref\n");
    // The update's offsets depend on the marker's length, so they are compared after the marker.
    auto withoutOffsets = [](QByteArray bytes) {
        static const QRegularExpression numbers(QStringLiteral("\\d{10} 0000"));
        return QString::fromLatin1(bytes).replace(numbers, QStringLiteral("<offset> 0000")).section(QStringLiteral("startxref"), 0, 0);
    };
    EXPECT_EQ(withoutOffsets(update), withoutOffsets(expected));
}

TEST_F(DocumentParserTest, RemovesWatermarksInOneUpdate)
{
    const QByteArray square = "<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] >>";
    const QByteArray watermark = "<< /Type /Annot /Subtype /Watermark /Rect [0 0 10 10] >>";
    // The first page has watermarks on both sides of a square, and object 7 is shared with the
    // second page, so it has to be taken out of two /Annots arrays.
    const QString path = write("watermarked.pdf",
                               classicPDF({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [5 0 R 6 0 R 7 0 R] >>",
                                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [7 0 R] >>", watermark,
                                           square, watermark}));
    const QByteArray before = readAll(path);
    auto parser = PVDocumentParser::createWithFilePath(path);
    ASSERT_TRUE(parser->removeWatermarks());
    const QByteArray after = readAll(path);
    EXPECT_TRUE(after.startsWith(before));
    // One startxref from the original and one from the update: both pages are changed in a single
    // append.
    EXPECT_EQ(after.count("startxref"), 2);
    EXPECT_TRUE(qpdfCheckPasses(path));
    EXPECT_EQ(qpdfAnnotationCount(path, 0), 1);
    EXPECT_EQ(qpdfAnnotationCount(path, 1), 0);
    // Nothing left to remove: no further update.
    ASSERT_TRUE(parser->removeWatermarks());
    // A second call succeeds but must not append an empty update, or the file would grow each
    // time.
    EXPECT_EQ(readAll(path), after);
}

TEST_F(DocumentParserTest, ProvidersTurnEmbeddingOffForFilesTheParserCannotRead)
{
    const QString painted = QDir(appHome().rootPath()).filePath("provider.pdf");
    ASSERT_TRUE(PDFFixtureBuilder::writePaintedPDF(painted, 2));
    auto good = PVDocumentProvider::createWithFileURL(QUrl::fromLocalFile(painted), nullptr);
    EXPECT_TRUE(good->canEmbedAnnotations());
    ASSERT_NE(good->documentParser(), nullptr);
    EXPECT_EQ(good->documentParser()->pageObjectNumbers().size(), 2);

    // startxref past the end: the platform recovers the page, the parser does not.
    QByteArray broken = PDFFixtureBuilder::handMadePDF({PDFFixtureBuilder::HandPage()});
    const qsizetype xref = broken.lastIndexOf("\nxref\n") + 1;
    broken.replace("startxref\n" + QByteArray::number(xref), "startxref\n99999999");
    auto provider = PVDocumentProvider::createWithData(broken, nullptr);
    EXPECT_FALSE(provider->canEmbedAnnotations());
    // The provider still hands out a parser for a broken file, so callers should ask
    // canEmbedAnnotations() rather than test the pointer.
    EXPECT_TRUE(provider->documentParser()->pageObjectNumbers().isEmpty());
}
