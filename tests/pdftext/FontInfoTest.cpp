/*
 * Checks what PVFontInfo makes of a PDF font: its kind, name and key, its encoding table, its
 * glyph widths and its map from codes to text. Dictionaries are written as PDF source and go
 * through fontFrom, which wraps them in a one-page document and reads the font back from the
 * page's resources. The CMap tests skip the document and feed parseToUnicodeMapWithString
 * directly, with cmap supplying the frame around the sections under test. Widths, ascent and
 * descent come out as fractions of the font size, so 500 in a dictionary of thousandths reads 0.5.
 */
#include "PDFTextFixture.h"

#include "pdf/PVGlobals.h"
#include "support/TestLogCapture.h"

#include <gtest/gtest.h>

namespace {

using namespace PDFTextFixture;

// The font info of a dictionary given as /F1 of a page.
std::shared_ptr<PVFontInfo> fontFrom(const QByteArray &dictionary, const QList<QByteArray> &more = {})
{
    // The dictionary becomes object 5 and the entries of more follow from 6 on, which is why
    // dictionaries below point to their ToUnicode stream as 6 0 R.
    const std::shared_ptr<OVPDFDocumentRef> document = open(pdf("", "<< /Font << /F1 5 0 R >> >>", QList<QByteArray>{dictionary} + more));
    const OVPDFObject font = fontF1(document);
    // The result is null for a subtype that is not supported, so callers assert on it before they
    // read it.
    return PVFontInfo::fontInfoWithDictionary(font, PVFontInfo::fontKeyForDictionary(font));
}

QString cmap(const QByteArray &sections)
{
    // Only the sections differ from test to test; the lines around them are the usual PostScript
    // frame of a CMap.
    return QString::fromLatin1("/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n" + sections
                               + "\nendcmap CMapName currentdict /CMap defineresource pop end end");
}

TEST(PVFontInfo, KindsNamesAndKeys)
{
    // The capture has to exist before the fonts are built, since the message checked below is
    // logged while one of them is being made.
    TestLogCapture log;
    const auto composite = fontFrom("<< /Type /Font /Subtype /Type0 /BaseFont /Cid /Encoding /Identity-H >>");
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(composite->kind(), PVFontInfo::Kind::Composite);
    EXPECT_TRUE(composite->isMultiByteFont());
    // Two-byte codes run from 0 to 0xFFFF, so there is room for 65536 widths.
    EXPECT_EQ(composite->widthSize(), 65536u);

    // Type 3 widths are in the font's own glyph space and scale by the FontMatrix instead of by a
    // thousandth: 50 × 0.01 = 0.5.
    const auto type3 = fontFrom("<< /Type /Font /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /FirstChar 65 "
                                "/LastChar 65 /Widths [50] /Encoding << /Differences [65 /A] >> >>");
    ASSERT_NE(type3, nullptr);
    EXPECT_DOUBLE_EQ(type3->widthForCharacter('A'), 0.5);
    EXPECT_FALSE(type3->isMultiByteFont());

    // A CIDFont is only valid as the descendant of a Type0 font; given on its own it yields no
    // font info, and the log names the subtype.
    EXPECT_EQ(fontFrom("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /X >>"), nullptr);
    EXPECT_TRUE(log.contains(QStringLiteral("Font type not implemented: CIDFontType2")));

    // Without a BaseFont the name is put together from the subtype.
    const auto unnamed = fontFrom("<< /Type /Font /Subtype /TrueType >>");
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->name, QStringLiteral("Unnamed_TrueType"));

    const std::shared_ptr<OVPDFDocumentRef> document = open(monoPdf(""));
    // The 800 and -200 are the ascent and descent of the fixture's descriptor, so fonts that share
    // a name but differ in these get different keys.
    EXPECT_EQ(PVFontInfo::fontKeyForDictionary(fontF1(document)), QStringLiteral("TestMono_Type1_800_-200_256_0"));
}

TEST(PVFontInfo, EncodingsAndDifferences)
{
    const auto win = fontFrom("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    const auto standard = fontFrom("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /StandardEncoding >>");
    ASSERT_TRUE(win && standard);
    // Both names lead to the same table. The euro sign at 0x80 belongs to WinAnsiEncoding;
    // StandardEncoding leaves that code unassigned.
    EXPECT_EQ(win->encodingArray(), standard->encodingArray());
    EXPECT_EQ(win->encodingArray().at(0x80), QStringLiteral("€"));
    EXPECT_EQ(win->encodingArray().size(), 256);

    // The stream maps 0x41 to "b", against the "A" of the named encoding, so the two sources
    // really disagree.
    const QByteArray toUnicode = stream({}, "1 beginbfchar\n<41> <0062>\nendbfchar");
    const auto namedWithMap =
        fontFrom("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /ToUnicode 6 0 R >>", {toUnicode});
    ASSERT_NE(namedWithMap, nullptr);
    EXPECT_TRUE(namedWithMap->toUnicodeMap.isEmpty()) << "a named encoding wins over ToUnicode";

    // A number in Differences sets the code and each name after it takes the next one: 32 space,
    // 33 exclam, then 65 A, 66 uni00E9, 67 ffi. The 300 lies beyond the 256 entries of the table,
    // so parsing has to get past it without a place to store its name.
    const auto differences = fontFrom("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences "
                                      "[32 /space /exclam 65 /A /uni00E9 /ffi 200 /one 300 /two] >> >>");
    ASSERT_NE(differences, nullptr);
    const QStringList &array = differences->encodingArray();
    EXPECT_EQ(array.at(32), QStringLiteral(" "));
    EXPECT_EQ(array.at(33), QStringLiteral("!"));
    EXPECT_EQ(array.at(65), QStringLiteral("A"));
    EXPECT_EQ(array.at(66), QString(QChar(0x00C8))) << "byte 0xE9 read as Mac Roman";
    EXPECT_EQ(array.at(67), QStringLiteral("ffi")) << "ligatures are split";
    EXPECT_EQ(array.at(200), QStringLiteral("1"));
    // Helvetica's own widths through the standard metrics (no Widths array).
    EXPECT_NEAR(differences->widthForCharacter(65), 0.667, 1e-9);

    // With no Encoding entry the Symbol font uses its built-in encoding, where 0x61 is a Greek
    // letter and not "a".
    const auto symbol = fontFrom("<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>");
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->encodingArray().at(0x61), QString(QChar(0x03B1))) << "alpha";
}

TEST(PVFontInfo, WidthsFromTheArrayOrTheStandardMetrics)
{
    QByteArray widths;
    // FirstChar 32 to LastChar 126 is 126 - 32 + 1 = 95 codes, exactly as many as the widths
    // written here.
    for (int i = 0; i < 95; ++i)
        widths += "250 ";
    const auto matching = fontFrom("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 126 "
                                   "/Widths [" + widths + "] >>");
    ASSERT_NE(matching, nullptr);
    EXPECT_DOUBLE_EQ(matching->widthForCharacter(32), 0.25);
    EXPECT_DOUBLE_EQ(matching->widthForCharacter(126), 0.25);
    // Codes just outside FirstChar and LastChar get the default of 0.5, not Helvetica's standard
    // width.
    EXPECT_DOUBLE_EQ(matching->widthForCharacter(31), 0.5);
    EXPECT_DOUBLE_EQ(matching->widthForCharacter(127), 0.5);
    EXPECT_DOUBLE_EQ(matching->ascent, 1.0) << "no descriptor";

    // LastChar 127 calls for 96 widths but the array still has 95. The whole array is then dropped
    // in favour of the standard metrics: even the space, which has an entry of 250, reads 0.278.
    const auto mismatched = fontFrom("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 127 "
                                     "/Widths [" + widths + "] >>");
    ASSERT_NE(mismatched, nullptr);
    EXPECT_NEAR(mismatched->widthForCharacter('A'), 0.667, 1e-9);
    EXPECT_NEAR(mismatched->widthForCharacter(' '), 0.278, 1e-9);
    // The standard metrics supply the vertical extent too, with the descent negative, below the
    // baseline.
    EXPECT_GT(mismatched->ascent, 0.5);
    EXPECT_LT(mismatched->descent, 0);

    // With neither a Widths array nor standard metrics for the name, every code falls back to 0.5.
    const auto unknown = fontFrom("<< /Type /Font /Subtype /TrueType /BaseFont /NoSuchFont >>");
    ASSERT_NE(unknown, nullptr);
    EXPECT_DOUBLE_EQ(unknown->widthForCharacter('A'), 0.5);

    // W has two forms, both used here: "1 [500 600]" lists widths from code 1 on, and "10 12 250"
    // gives one width to codes 10 through 12. Codes in neither take DW, here 1000.
    const auto cid = fontFrom("<< /Type /Font /Subtype /Type0 /BaseFont /Cid /Encoding /Identity-H /DescendantFonts "
                              "[<< /Type /Font /Subtype /CIDFontType2 /DW 1000 /W [1 [500 600] 10 12 250] >>] >>");
    ASSERT_NE(cid, nullptr);
    // The codes sit on both sides of each run's edges: 0 and 3 around the list, 13 just after the
    // range.
    const std::pair<quint16, double> cases[] = {{0, 1.0}, {1, 0.5}, {2, 0.6}, {3, 1.0}, {10, 0.25}, {12, 0.25}, {13, 1.0}};
    for (const auto &[code, width] : cases)
        EXPECT_DOUBLE_EQ(cid->widthForCharacter(code), width) << code;
}

TEST(PVFontInfo, CMapParser)
{
    TestLogCapture log;
    PVFontInfo font;
    // Sections of both kinds alternate and the last one stands on a single line; all of them add
    // to the same map.
    font.parseToUnicodeMapWithString(cmap("4 beginbfchar\n<41> <0061>\n<42> <00660069>\n<43> <0000>\n<44> <FB01>\nendbfchar\n"
                                          "2 beginbfrange\n<0020> <0022> <0041>\n<0030> <0033> [<0041> <0042>]\n"
                                          "endbfrange\n1 beginbfchar <45> <00E9> endbfchar"));
    EXPECT_EQ(font.toUnicodeMap.value(0x41), QStringLiteral("a"));
    // A destination may hold several UTF-16 units: 0066 0069 is "f" and "i".
    EXPECT_EQ(font.toUnicodeMap.value(0x42), QStringLiteral("fi"));
    // A destination of U+0000 stands for no text, so the code gets no entry at all.
    EXPECT_FALSE(font.toUnicodeMap.contains(0x43));
    EXPECT_EQ(font.toUnicodeMap.value(0x44), QStringLiteral("fi"));
    EXPECT_EQ(font.toUnicodeMap.value(0x45), QString(QChar(0x00E9)));
    EXPECT_EQ(font.toUnicodeMap.value(0x20), QStringLiteral("A"));
    // The destination counts up with the code: 0x20 is 0x41 "A", so 0x22 is 0x43 "C".
    EXPECT_EQ(font.toUnicodeMap.value(0x22), QStringLiteral("C"));
    // With an array each code takes its own element: 0x30 "A", 0x31 "B". The codes after the last
    // element stay unmapped.
    EXPECT_EQ(font.toUnicodeMap.value(0x31), QStringLiteral("B"));
    EXPECT_FALSE(font.toUnicodeMap.contains(0x32));
    EXPECT_TRUE(log.contains(QStringLiteral("Not enough tokens in range <0030><0033>, skipping 1 values.")));

    // A whole-range mapping repeated many times costs time and memory once per code, no more.
    QByteArray hostile = "50 beginbfrange\n";
    for (int i = 0; i < 50; ++i)
        hostile += "<0000> <FFFF> <0000>\n";
    // The last section uses four-byte codes that end at the largest 32-bit value, where a 32-bit
    // loop counter would wrap around. None of them may add an entry.
    font.parseToUnicodeMapWithString(cmap(hostile + "endbfrange\n1 beginbfrange <FFFF0000> <FFFFFFFF> <0041> endbfrange"));
    // Code 0 maps to U+0000 and is left out, so 65536 codes leave 65535 entries.
    EXPECT_EQ(font.toUnicodeMap.size(), 65535);
}

TEST(PVFontInfo, DestinationsBeyondTheBasicMultilingualPlane)
{
    PVFontInfo font;
    // Mathematical italic x (U+1D465) and its successors, a ligature range and a pair in bfchar.
    font.parseToUnicodeMapWithString(cmap("2 beginbfrange\n<0010> <0012> <D835DC65>\n<0020> <0021> <00660066>\n"
                                          "<0030> <0031> <D83DDE00>\nendbfrange\n"
                                          "1 beginbfchar\n<0040> <D835DC00>\nendbfchar"));
    const auto point = [](char32_t c) { return QString::fromUcs4(&c, 1); };
    // D835 DC65 is a surrogate pair: 0x10000 + 0x35 × 0x400 + 0x65 = 0x1D465. The range counts up
    // in whole code points, not in single units.
    EXPECT_EQ(font.toUnicodeMap.value(0x10), point(0x1D465));
    EXPECT_EQ(font.toUnicodeMap.value(0x11), point(0x1D466));
    EXPECT_EQ(font.toUnicodeMap.value(0x12), point(0x1D467));
    EXPECT_EQ(font.toUnicodeMap.value(0x20), QStringLiteral("ff"));
    // When the destination is several characters only the last one counts up, so "ff" is followed
    // by "fg".
    EXPECT_EQ(font.toUnicodeMap.value(0x21), QStringLiteral("fg"));
    EXPECT_EQ(font.toUnicodeMap.value(0x31), point(0x1F601));
    EXPECT_EQ(font.toUnicodeMap.value(0x40), point(0x1D400)) << "kept, not folded into a plain A";
    for (const QString &text : font.toUnicodeMap)
        for (qsizetype i = 0; i < text.size(); ++i)
            if (text.at(i).isHighSurrogate()) {
                EXPECT_TRUE(i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) << "no lone surrogate";
            }

    // A range that would run past the last character ends there.
    PVFontInfo last;
    // DBFF DFFE is U+10FFFE. Code 1 takes it, code 2 takes U+10FFFF, the last code point there is,
    // and code 3 gets nothing.
    last.parseToUnicodeMapWithString(cmap("1 beginbfrange\n<0001> <0003> <DBFFDFFE>\nendbfrange"));
    EXPECT_EQ(last.toUnicodeMap.size(), 2);
}

TEST(PVFontInfo, NamedCMapsReadThroughTheCollection)
{
    // The registry and ordering name the character collection, Adobe-Japan1, through which CIDs
    // are turned into text.
    const QByteArray descendant = "[<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Mincho /CIDSystemInfo << /Registry "
                                  "(Adobe) /Ordering (Japan1) /Supplement 6 >> >>]";
    const auto unicode = fontFrom("<< /Type /Font /Subtype /Type0 /BaseFont /Mincho /Encoding /UniJIS-UCS2-H "
                                  "/DescendantFonts " + descendant + " >>");
    ASSERT_NE(unicode, nullptr);
    // The codes of a UCS2 CMap are Unicode values themselves, so each should come back as its own
    // character: 0x65E5 is 日.
    EXPECT_EQ(unicode->toUnicodeMap.value(0x65E5), QStringLiteral("日"));
    EXPECT_EQ(unicode->toUnicodeMap.value(0x672C), QStringLiteral("本"));
    EXPECT_EQ(unicode->toUnicodeMap.value(0x0041), QStringLiteral("A"));

    const auto identity = fontFrom("<< /Type /Font /Subtype /Type0 /BaseFont /Mincho /Encoding /Identity-H "
                                   "/DescendantFonts " + descendant + " >>");
    ASSERT_NE(identity, nullptr);
    EXPECT_FALSE(identity->toUnicodeMap.isEmpty()) << "CIDs read through Adobe-Japan1-UCS2";

    // No CMap can be read under this name, so the map ends up the same size as with Identity-H.
    const auto missing = fontFrom("<< /Type /Font /Subtype /Type0 /BaseFont /Mincho /Encoding /..-..-passwd "
                                  "/DescendantFonts " + descendant + " >>");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->toUnicodeMap.size(), identity->toUnicodeMap.size()) << "an unreadable name falls back";
}

TEST(PVFontInfo, NormalisationCopyEqualityAndArchive)
{
    EXPECT_EQ(PVNormalizeGlyphText(QString(QChar(0))), QString());
    EXPECT_EQ(PVNormalizeGlyphText(QStringLiteral("A")), QStringLiteral("A"));
    EXPECT_EQ(PVNormalizeGlyphText(QString(QChar(0xFB01))), QStringLiteral("fi"));
    // An accented letter stays one composed character and is not split into a letter and a mark.
    EXPECT_EQ(PVNormalizeGlyphText(QString(QChar(0x00E9))), QString(QChar(0x00E9)));
    const char32_t italicX = 0x1D465;
    // Compatibility normalisation would turn this into a plain "x"; the mathematical letter has to
    // survive.
    EXPECT_EQ(PVNormalizeGlyphText(QString::fromUcs4(&italicX, 1)), QString::fromUcs4(&italicX, 1));

    // The descriptor hangs on the descendant, and the composite font takes its ascent and descent
    // from there.
    const auto font = fontFrom("<< /Type /Font /Subtype /Type0 /BaseFont /Cid /Encoding /Identity-H /ToUnicode 6 0 R "
                               "/DescendantFonts [<< /Subtype /CIDFontType2 /W [1 [500]] /FontDescriptor << /Ascent 900 "
                               "/Descent 150 >> >>] >>",
                               {stream({}, "1 beginbfchar <0001> <0041> endbfchar")});
    ASSERT_NE(font, nullptr);
    EXPECT_DOUBLE_EQ(font->ascent, 0.9);
    EXPECT_DOUBLE_EQ(font->descent, -0.15) << "a positive descent is negated";
    const auto copy = font->copy();
    EXPECT_TRUE(copy->isEqualToFontInfo(*font));
    EXPECT_EQ(copy->hash(), font->hash());
    // The copy carries no font key, so equality and hash must hold without it.
    EXPECT_TRUE(copy->fontKey.isEmpty());

    const auto decoded = PVFontInfo::fromArchive(font->archive());
    EXPECT_EQ(decoded->name, font->name);
    EXPECT_EQ(decoded->fontKey, font->fontKey);
    EXPECT_DOUBLE_EQ(decoded->ascent, 0.9);
    EXPECT_EQ(decoded->toUnicodeMap, font->toUnicodeMap);
    EXPECT_EQ(decoded->widths, font->widths);
    // The archive does not bring back the multi-byte property: the font is a Type0 font, yet its
    // decoded form reports single-byte codes.
    EXPECT_FALSE(decoded->isMultiByteFont());
    EXPECT_TRUE(font->description().contains(QStringLiteral("toUnicodeMap:#1")));
}

} // namespace
