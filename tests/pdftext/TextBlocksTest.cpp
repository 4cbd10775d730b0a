/*
 * Checks how glyphs placed on a page become words, lines and text blocks, and how drawn images are
 * recorded and extracted. The first tests build glyphs by hand and call the classes directly; the
 * later ones write a short PDF content stream, parse it and read the detected result. Detection is
 * lazy and its result is shared: textBlocks() or words() starts it, while lines() only reports
 * what it left behind, so the order of calls in a test matters. Expected numbers rest on the
 * fixture's mono font, whose glyphs at size 10 are 6 wide and 10 high with their bottom 2 under
 * the baseline. Coordinates are PDF ones, with y growing upwards.
 */
#include "PDFTextFixture.h"

#include "pdf/PVGlobals.h"
#include "support/TestLogCapture.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

using namespace PDFTextFixture;

// The rectangle's y is the bottom edge, so a larger y means higher on the page. The index matters
// only to the column test; elsewhere the glyphs share index 0.
PVGlyphRef glyph(double x, double y, double w, double h, const QString &content, qint64 index = 0)
{
    auto made = std::make_shared<PVGlyph>(QRectF(x, y, w, h), content, nullptr);
    made->indexOnPage = index;
    return made;
}

TEST(PVGlyph, LinesBreakersAndOrder)
{
    // Both glyphs are 10 high, so the limit is half a height and is exclusive: an offset of 4.9
    // stays on the line, 5 does not.
    EXPECT_TRUE(glyph(0, 0, 5, 10, "a")->isOnSameLineAs(*glyph(10, 4.9, 5, 10, "b")));
    EXPECT_FALSE(glyph(0, 0, 5, 10, "a")->isOnSameLineAs(*glyph(10, 5, 5, 10, "b")));
    // A hyphen and a no-break space end a word just as a blank does. Empty content must not, or a
    // glyph without text of its own would split the word around it.
    const std::pair<QString, bool> breakers[] = {{"-", true}, {QString(QChar(0xA0)), true}, {" ", true}, {"\n", true},
                                                 {"a", false}, {"", false}};
    for (const auto &[content, breaks] : breakers)
        EXPECT_EQ(glyph(0, 0, 5, 10, content)->isWordBreaker(), breaks) << content.toStdString();
    EXPECT_LT(glyph(0, 20, 5, 10, "a")->compareByLayout(*glyph(0, 0, 5, 10, "b")), 0) << "higher first";
    EXPECT_LT(glyph(0, 0, 5, 10, "a")->compareByLayout(*glyph(10, 0, 5, 10, "b")), 0) << "left first";
    EXPECT_GT(glyph(10, 0, 5, 10, "a")->compareByLayout(*glyph(0, 0, 5, 10, "b")), 0);
}

TEST(PVWord, FramesWordsAndStrings)
{
    // The middle glyph is taller than its neighbours, spanning y from -5 to 25. The constructor's
    // frame equals the union of the first and last glyph and leaves that height out; setGlyphs()
    // takes in all three.
    const PVGlyphList glyphs{glyph(0, 0, 5, 10, "a"), glyph(10, -5, 5, 30, "b"), glyph(20, 0, 5, 10, "c")};
    PVWord word(glyphs);
    EXPECT_EQ(word.frame(), QRectF(0, 0, 25, 10));
    word.setGlyphs(glyphs);
    EXPECT_EQ(word.frame(), QRectF(0, -5, 25, 30));
    // The two glyphs lie on different lines, and the string gets a line break between them that no
    // glyph carries.
    EXPECT_EQ(PVWord(PVGlyphList{glyph(0, 20, 5, 10, "a"), glyph(0, 0, 5, 10, "b")}).stringValue(), QStringLiteral("a\nb"));

    PVGlyphList wellKnown;
    const QString text = QStringLiteral("well-known");
    for (qsizetype i = 0; i < text.size(); ++i)
        wellKnown << glyph(5 * i, 0, 5, 10, text.mid(i, 1));
    // The hyphen divides the ten glyphs into words of 4 and 5 letters and belongs to neither, yet
    // the block's content keeps it. Text rebuilt from the words alone would lose it.
    PVTextBlock block(wellKnown);
    ASSERT_EQ(block.words().size(), 2);
    EXPECT_EQ(block.words()[0]->stringValue(), QStringLiteral("well"));
    EXPECT_EQ(block.words()[1]->stringValue(), QStringLiteral("known"));
    EXPECT_EQ(block.content(), text);

    PVGlyphList spaced{glyph(0, 0, 5, 10, "a"), glyph(5, 0, 5, 10, " "), glyph(10, 0, 5, 10, "b")};
    // The flag is set on the glyph "b", and the word ending in that glyph takes it over. The first
    // word must stay unflagged, as the blank after it ends a word but not a line.
    spaced.last()->lineBreaker = true;
    PVTextBlock two(spaced);
    ASSERT_EQ(two.words().size(), 2);
    EXPECT_FALSE(two.words()[0]->lineBreaker);
    EXPECT_TRUE(two.words()[1]->lineBreaker);
}

TEST(PVTextLine, BorderTypes)
{
    PVTextLine alone(PVGlyphList{glyph(0, 100, 50, 10, "a")});
    // 3 means the line leans to neither side: it has no neighbours here, and in the paragraph test
    // below the middle line gets 3 because its neighbours are equally far away. 1 goes to a line
    // tied to the one below, 2 to a line tied to the one above.
    EXPECT_EQ(alone.borderType(), 3);
    PVTextLine above(PVGlyphList{glyph(0, 112, 50, 10, "a")});
    PVTextLine middle(PVGlyphList{glyph(0, 100, 50, 10, "b")});
    PVTextLine below(PVGlyphList{glyph(0, 70, 50, 10, "c")});
    // The neighbours are linked by the addresses of locals, so all three lines have to stay in
    // scope while borderType() runs. The gap above is 112 - 110 = 2, the gap below 100 - 80 = 20,
    // hence 2.
    middle.prevLine = &above;
    middle.nextLine = &below;
    EXPECT_EQ(middle.borderType(), 2) << "closer to the line above";
}

TEST(PVGlyphFunctions, RectsAndColumns)
{
    const PVGlyphList lines{glyph(0, 20, 5, 10, "a"), glyph(5, 20, 5, 10, "b"), glyph(0, 0, 5, 10, "c")};
    QRectF box;
    // One rectangle comes back per line: "a" and "b" merge into a strip 10 wide, "c" stays alone.
    // The box is the union of both lines, y from 0 to 30.
    const QList<QRectF> rects = PVRectsFromGlyphs(lines, QTransform(), &box);
    ASSERT_EQ(rects.size(), 2);
    EXPECT_EQ(rects[0], QRectF(0, 20, 10, 10));
    EXPECT_EQ(box, QRectF(0, 0, 10, 30));
    // With no glyphs the out parameter is not written, so a caller must give it a value first if
    // it reads it afterwards.
    QRectF untouched(1, 2, 3, 4);
    EXPECT_TRUE(PVRectsFromGlyphs({}, QTransform(), &untouched).isEmpty());
    EXPECT_EQ(untouched, QRectF(1, 2, 3, 4));

    // Two lines, each with a left-column run (indexes 0-2, 10-12) and a right one (50-52, 60-62).
    PVGlyphList selection;
    for (int line = 0; line < 2; ++line) {
        const double y = 100 - 20 * line;
        for (int i = 0; i < 3; ++i)
            selection << glyph(10 + 5 * i, y, 5, 10, "l", 10 * line + i);
        for (int i = 0; i < 3; ++i)
            selection << glyph(300 + 5 * i, y, 5, 10, "r", 50 + 10 * line + i);
    }
    // From the second glyph of the left column's first line to the last left glyph.
    const PVGlyphList left = PVReduceGlyphsToColumn(selection.mid(1, 7));
    // The seven glyphs passed in are left 1 and 2, right 50 to 52, then left 10 and 11. Dropping
    // the three from the right column leaves four.
    ASSERT_EQ(left.size(), 4);
    for (const PVGlyphRef &kept : left)
        EXPECT_EQ(kept->content, QStringLiteral("l"));
}

std::unique_ptr<PVTextParser> page(const QByteArray &content, const QByteArray &mediaBox = "[0 0 612 792]")
{
    return parse(monoPdf(content, {}, {}, mediaBox));
}

QStringList blockTexts(PVTextParser &parser)
{
    QStringList texts;
    // textBlocks() runs detection if it has not run yet, so lines() can be read after this helper
    // but not before it.
    for (const PVTextBlockRef &block : parser.textBlocks())
        texts << block->content();
    return texts;
}

TEST(PVTextBlocks, ParagraphsHeadingsColumnsAndMerges)
{
    // Td moves relative to the start of the current line, so the baselines are 700, 686 and 672.
    // Block content joins lines with nothing between them; the line end survives only as the
    // lineBreaker flag on the last word of a line, "beta" here.
    auto paragraph = page("BT /F1 10 Tf 72 700 Td (Alpha beta) Tj 0 -14 Td (gamma delta) Tj 0 -14 Td (epsilon) Tj ET");
    ASSERT_NE(paragraph, nullptr);
    EXPECT_EQ(blockTexts(*paragraph), QStringList{QStringLiteral("Alpha betagamma deltaepsilon")});
    const QList<PVTextLineRef> lines = paragraph->lines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0]->borderType(), 1);
    EXPECT_EQ(lines[1]->borderType(), 3);
    EXPECT_EQ(lines[2]->borderType(), 2);
    ASSERT_EQ(paragraph->words().size(), 5);
    EXPECT_TRUE(paragraph->words()[1]->lineBreaker);
    EXPECT_EQ(paragraph->lines().first().get(), lines.first().get()) << "detection runs once";

    // Heading of size 20 whose middle is 40 above the first paragraph line's middle.
    auto heading = page("BT /F1 20 Tf 72 737 Td (Title) Tj ET BT /F1 10 Tf 72 700 Td (one line here) Tj 0 -14 Td "
                        "(two line here) Tj 0 -14 Td (three line) Tj ET");
    EXPECT_EQ(blockTexts(*heading),
              (QStringList{QStringLiteral("Title"), QStringLiteral("one line heretwo line herethree line")}));

    // The rows are drawn left, right, left, right. "left one" ends at 72 + 8 * 6 = 120 and the
    // right column starts at 322, so blocks must follow the columns and not the drawing order.
    auto columns = page("BT /F1 10 Tf 72 700 Td (left one) Tj 250 0 Td (right one) Tj -250 -14 Td (left two) Tj 250 0 Td "
                        "(right two) Tj ET");
    EXPECT_EQ(blockTexts(*columns), (QStringList{QStringLiteral("left oneleft two"), QStringLiteral("right oneright two")}));

    // Only the body text differs between these two pages. The big W joins a line that starts with
    // the four letters "ords", but stays a block of its own before a single word of ten letters.
    auto dropCap = page("BT /F1 30 Tf 20 705 Td (W) Tj ET BT /F1 10 Tf 72 700 Td (ords and more words) Tj ET");
    EXPECT_EQ(blockTexts(*dropCap), QStringList{QStringLiteral("Words and more words")});
    auto tenLetters = page("BT /F1 30 Tf 20 705 Td (W) Tj ET BT /F1 10 Tf 72 700 Td (abcdefghij) Tj ET");
    EXPECT_EQ(blockTexts(*tenLetters), (QStringList{QStringLiteral("W"), QStringLiteral("abcdefghij")}));

    auto empty = page("");
    EXPECT_TRUE(empty->textBlocks().isEmpty());
    EXPECT_TRUE(empty->words().isEmpty());
}

TEST(PVTextBlocks, ReadersOnSeveralThreadsShareOneResult)
{
    auto parser = page("BT /F1 10 Tf 72 700 Td (Alpha beta) Tj 0 -14 Td (gamma delta) Tj 0 -14 Td (epsilon) Tj ET");
    ASSERT_NE(parser, nullptr);
    std::vector<std::thread> readers;
    // Both vectors get their full size before the threads start. Each reader writes only its own
    // slot, so no lock is needed and nothing reallocates under a running thread.
    std::vector<const PVGlyph *> firstGlyphs(4, nullptr);
    std::vector<qsizetype> wordCounts(4, 0);
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&, i] {
            firstGlyphs[size_t(i)] = parser->glyphs().first().get();
            wordCounts[size_t(i)] = parser->words().size();
        });
    // The results may be read only after the joins, and a std::thread destroyed while still
    // joinable would end the program.
    for (std::thread &reader : readers)
        reader.join();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(firstGlyphs[size_t(i)], parser->glyphs().first().get()) << "glyph objects are made once";
        EXPECT_EQ(wordCounts[size_t(i)], 5);
    }
}

TEST(PVTextBlocks, TooManyLinesGiveOneBlock)
{
    const auto lines = [](int count) {
        QByteArray content = "BT /F1 10 Tf 10 19990 Td (a) Tj ";
        for (int i = 1; i < count; ++i)
            content += "0 -19 Td (a) Tj ";
        return content + "ET";
    };
    TestLogCapture log;
    auto thousand = page(lines(1000), "[0 0 400 20000]");
    // This has to come before textBlocks(), which fills the lines. Asking for them does not start
    // detection.
    EXPECT_EQ(thousand->lines().size(), 0) << "not before detection";
    EXPECT_EQ(thousand->textBlocks().size(), 1);
    EXPECT_EQ(thousand->lines().size(), 1000);
    EXPECT_FALSE(log.contains(QStringLiteral("Block detection stopping early")));
    auto more = page(lines(1001), "[0 0 400 20000]");
    // One line over the limit of 1000, detection gives up on lines: a single block holds the page
    // and the line list stays empty, but the words are still there.
    EXPECT_EQ(more->textBlocks().size(), 1);
    EXPECT_TRUE(more->lines().isEmpty());
    EXPECT_EQ(more->words().size(), 1001);
    EXPECT_TRUE(log.contains(QStringLiteral("detected lines seem way too high: 1001")));
}

TEST(PVImageInfo, CornersResolutionHitsAndExtraction)
{
    const QByteArray image = stream("/Type /XObject /Subtype /Image /Width 200 /Height 100 /BitsPerComponent 8 "
                                    "/ColorSpace /DeviceGray",
                                    QByteArray(200 * 100, char(0x80)));
    // The first matrix maps the unit square to x 10 to 110 and y 20 to 70. The second turns it by
    // 90 degrees: a point (x, y) goes to (300 - 100y, 300 + 50x), which covers x 200 to 300 and y
    // 300 to 350. /Nope is not in the resources and adds no image.
    auto parser = parse(monoPdf("q 100 0 0 50 10 20 cm /Im1 Do Q q 0 50 -100 0 300 300 cm /Im1 Do Q /Nope Do", {image}, {},
                                "[0 0 612 792]", "/XObject << /Im1 6 0 R >>"));
    ASSERT_NE(parser, nullptr);
    ASSERT_EQ(parser->images().size(), 2);
    const PVImageInfo &info = parser->images()[0];
    EXPECT_EQ(info.imageID, QStringLiteral("Im1"));
    EXPECT_EQ(info.vertices()[0], QPointF(10, 20));
    EXPECT_EQ(info.vertices()[1], QPointF(110, 20));
    EXPECT_EQ(info.vertices()[2], QPointF(110, 70));
    EXPECT_EQ(info.vertices()[3], QPointF(10, 70));
    EXPECT_EQ(info.displayWidth, 100);
    EXPECT_EQ(info.displayHeight, 50);
    // Pixels per inch at 72 units to the inch: 200 / 100 * 72 = 144 across and 100 / 50 * 72 = 144
    // down.
    EXPECT_EQ(info.horizontalResolution, 144);
    EXPECT_EQ(info.verticalResolution, 144);
    EXPECT_EQ(info.bitsPerComponent, 8);
    EXPECT_EQ(info.boundingBox(), QRectF(10, 20, 100, 50));
    EXPECT_TRUE(info.isPointInImage(QPointF(110, 40))) << "right edge inside";
    EXPECT_FALSE(info.isPointInImage(QPointF(10, 40))) << "left edge outside";
    EXPECT_TRUE(info.isPointInImage(QPointF(50, 45)));
    EXPECT_FALSE(info.isPointInImage(QPointF(50, 71)));

    const PVImageInfo &turned = parser->images()[1];
    EXPECT_TRUE(turned.isPointInImage(QPointF(260, 320)));
    EXPECT_FALSE(turned.isPointInImage(QPointF(260, 290)));
    EXPECT_EQ(turned.boundingBox(), QRectF(200, 300, 100, 50));

    // The archive carries the geometry, resolution and name, but not the page dictionary, so a
    // restored record describes an image without being tied to a page.
    const PVImageInfo restored = PVImageInfo::fromArchive(info.archive());
    EXPECT_EQ(restored.vertices()[2], info.vertices()[2]);
    EXPECT_EQ(restored.ctm, info.ctm);
    EXPECT_EQ(restored.horizontalResolution, 144);
    EXPECT_EQ(restored.imageID, info.imageID);
    EXPECT_FALSE(restored.pageDictionary.isValid());

    const QImage grey = info.imageWithError();
    // The size is in the image's own pixels, not the 100 by 50 units it covers on the page.
    EXPECT_EQ(grey.size(), QSize(200, 100));
    const QImage rgb = info.imageInRGBColorSpaceWithError();
    EXPECT_EQ(rgb.size(), QSize(200, 100));
    EXPECT_EQ(rgb.format(), QImage::Format_RGB32);
    // A parser over one stream (an appearance stream) finds the images it draws.
    const QByteArray appearance = stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << "
                                         "/Im1 6 0 R >> >>",
                                         "q 20 0 0 10 5 5 cm /Im1 Do Q");
    const std::shared_ptr<OVPDFDocumentRef> document =
        open(monoPdf("", {image, appearance}, {}, "[0 0 612 792]", "/XObject << /Ap 7 0 R >>"));
    // The page's resources name only /Ap, so /Im1 can be found only through the resources of the
    // stream itself.
    PVTextParser streamParser(document->page(1).dictionaryValue("Resources").dictionaryValue("XObject").dictionaryValue("Ap"));
    ASSERT_EQ(streamParser.images().size(), 1);
    EXPECT_EQ(streamParser.images()[0].boundingBox(), QRectF(5, 5, 20, 10));

    // The copy keeps its geometry and page and changes just the name. Extraction looks the image
    // up by that name, so it yields a null image and fills in the error.
    PVImageInfo missing = info;
    missing.imageID = QStringLiteral("Other");
    OVError error;
    EXPECT_TRUE(missing.imageWithError(&error).isNull());
    EXPECT_EQ(error.code(), 220);
}

} // namespace
