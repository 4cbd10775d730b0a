/*
 * Checks the text parser from content stream to stored archive. The scan tests cover glyph
 * positions, text state, form XObjects and font slots; the pass tests cover how recorded glyphs
 * become text with spaces, line breaks, ligatures and right-to-left order; the archive tests cover
 * writing, reading back and refusing damaged data. A parser first holds compact glyph records,
 * makes glyph objects when glyphs() is called, and detects words and blocks on demand. Several
 * tests depend on that order, since the glyph count and the archived form change with it. Embedded
 * objects are numbered from 5, the first usually being the font /F1.
 */
#include "PDFTextFixture.h"

#include "pdf/PVGlobals.h"
#include "platform/foundation/OVPropertyList.h"
#include "support/TestLogCapture.h"

#include <gtest/gtest.h>

namespace {

using namespace PDFTextFixture;

// The frames of the real (recorded) glyphs of a parser.
QList<QRectF> realFrames(PVTextParser &parser)
{
    QList<QRectF> frames;
    // A space the parser inserts between words is in the glyph list too, with index -1. Skipping
    // negative indexes leaves the glyphs the page really drew.
    for (const PVGlyphRef &glyph : parser.glyphs())
        if (glyph->indexOnPage >= 0)
            frames << glyph->frame;
    return frames;
}

TEST(PVTextParserScan, GlyphFramesAndAdvance)
{
    // The array needs 105 - 72 + 1 = 34 entries: 722 for H (72), 32 times 500 for codes 73 to 104,
    // and 278 for i (105). One entry too few would shift the width of i.
    QByteArray widths = "722 ";
    for (int i = 73; i < 105; ++i)
        widths += "500 ";
    widths += "278";
    const QByteArray font = "<< /Type /Font /Subtype /Type1 /BaseFont /Test /FirstChar 72 /LastChar 105 /Widths [" + widths
                            + "] /FontDescriptor << /Ascent 718 /Descent -207 >> >>";
    // The text object is left open, so the matrix read below stands at the end of "Hi": 100 + 12 *
    // (0.722 + 0.278) = 112. The i starts at 100 + 12 * 0.722 = 108.664. Height and bottom come
    // from the descriptor: (718 + 207) / 1000 = 0.925 of the size, with 0.207 of it under the
    // baseline.
    auto parser = parse(pdf("BT /F1 12 Tf 100 700 Td (Hi) Tj", "<< /Font << /F1 5 0 R >> >>", {font}));
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(parser->text(), QStringLiteral("Hi"));
    EXPECT_NEAR(parser->graphicsState().textMatrix.dx(), 112, 1e-9);
    const QList<QRectF> frames = realFrames(*parser);
    ASSERT_EQ(frames.size(), 2);
    EXPECT_NEAR(frames[0].x(), 100, 1e-9);
    EXPECT_NEAR(frames[1].x(), 108.664, 1e-9);
    EXPECT_NEAR(frames[0].height(), 12 * 0.925, 1e-9);
    EXPECT_NEAR(frames[0].y(), 700 - 12 * 0.207, 1e-9);
}

TEST(PVTextParserScan, TextStateOperators)
{
    struct Case
    {
        QByteArray content;
        // Character spacing follows each glyph and word spacing is added at the blank: a at 0, the
        // blank at 6 + 2 = 8, b at 8 + 6 + 2 + 10 = 26. Numbers in a TJ array are subtracted in
        // thousandths of the size, so -500 moves 5 to the right (11) and 500 moves 5 back (1).
        QList<double> xs; // x of every real glyph
        // Both 50 Tz and a doubled text matrix change the width itself, to 3 and 12, and the next
        // glyph's start moves with it.
        double firstWidth;
        // For the leading case: Td puts the baseline at 5, T* at -7 and the ' operator at -19, so
        // the bottom of A is -21. A rise of 3 lifts the bottom from -2 to 1, and the doubled
        // matrix gives 100 - 2 * 2 = 96.
        double firstY;
    };
    // Mono font at size 10: glyphs 6 wide, 10 high, bottom 2 under the baseline.
    const Case cases[] = {
        {"BT /F1 10 Tf 2 Tc 10 Tw (a b) Tj ET", {0, 8, 26}, 6, -2},
        {"BT /F1 10 Tf [(A) -500 (B)] TJ ET", {0, 11}, 6, -2},
        {"BT /F1 10 Tf [(A) 500 (B)] TJ ET", {0, 1}, 6, -2},
        {"BT /F1 10 Tf 50 Tz (AB) Tj ET", {0, 3}, 3, -2},
        {"BT /F1 10 Tf 3 Ts (AB) Tj ET", {0, 6}, 6, 1},
        {"BT /F1 10 Tf 12 TL 5 5 Td T* (A) ' 0.5 1 (B) \" ET", {5, 5}, 6, -21},
        {"BT /F1 10 Tf 2 0 0 2 100 100 Tm (AB) Tj ET", {100, 112}, 12, 96},
        {"q 1 0 0 1 40 0 cm BT /F1 10 Tf (A) Tj ET Q BT /F1 10 Tf (B) Tj ET", {40, 0}, 6, -2},
    };
    for (const Case &c : cases) {
        auto parser = parse(monoPdf(c.content), false);
        ASSERT_NE(parser, nullptr);
        const QList<QRectF> frames = realFrames(*parser);
        // Stops the test before frames[0] and the loop index into a list of the wrong length.
        ASSERT_EQ(frames.size(), c.xs.size()) << c.content.constData();
        for (qsizetype i = 0; i < frames.size(); ++i)
            EXPECT_NEAR(frames[i].x(), c.xs[i], 1e-9) << c.content.constData() << " glyph " << i;
        EXPECT_NEAR(frames[0].width(), c.firstWidth, 1e-9) << c.content.constData();
        EXPECT_NEAR(frames[0].y(), c.firstY, 1e-9) << c.content.constData();
    }
}

TEST(PVTextParserScan, RotatedPagesAndHiddenGlyphs)
{
    auto rotated = parse(monoPdf("", {}, "/Rotate 90", "[10 20 612 792]"));
    ASSERT_NE(rotated, nullptr);
    // The box is 602 wide and 772 high with its corner at (10, 20). The matrix sends (x, y) to (y,
    // 622 - x), so the corners land on (20, 612) and (792, 10). Width and height swap, and so do
    // the corner's offsets.
    EXPECT_EQ(rotated->graphicsState().ctm, QTransform(0, -1, 1, 0, 0, 2 * 10 + 602));
    EXPECT_EQ(rotated->rotatedPageRect(), QRectF(20, 10, 772, 602));

    // The hidden glyph is not recorded but still moves the one after it.
    auto hidden = parse(monoPdf("BT /F1 10 Tf 0 -100 Td (A) Tj 105 Ts (B) Tj ET"));
    ASSERT_NE(hidden, nullptr);
    // A stands on baseline -100, wholly below the page. The rise of 105 lifts B to baseline 5,
    // back onto the page, without changing its x.
    EXPECT_EQ(hidden->text(), QStringLiteral("B"));
    ASSERT_EQ(realFrames(*hidden).size(), 1);
    EXPECT_NEAR(realFrames(*hidden)[0].x(), 6, 1e-9);
}

TEST(PVTextParserScan, FormXObjects)
{
    // The form brings its own font resources and selects the font itself. Its matrix shifts B by
    // 50, and C at x 0 shows that the page's state is put back when the form ends.
    const QByteArray form = stream("/Type /XObject /Subtype /Form /BBox [0 0 600 800] /Matrix [1 0 0 1 50 0] "
                                   "/Resources << /Font << /F1 5 0 R >> >>",
                                   "BT /F1 10 Tf 0 200 Td (B) Tj ET");
    auto parser = parse(monoPdf("BT /F1 10 Tf 0 100 Td (A) Tj ET /Fm1 Do BT /F1 10 Tf 0 300 Td (C) Tj ET", {form}, {},
                                "[0 0 612 792]", "/XObject << /Fm1 6 0 R >>"));
    ASSERT_NE(parser, nullptr);
    const QList<QRectF> frames = realFrames(*parser);
    ASSERT_EQ(frames.size(), 3);
    EXPECT_EQ(frames[0].x(), 0);
    EXPECT_EQ(frames[1].x(), 50) << "the form's matrix applies inside";
    EXPECT_EQ(frames[2].x(), 0) << "and not after it";
}

TEST(PVTextParserScan, FormRestoresNoMoreThanItSaved)
{
    // The form restores three times without saving: that must not undo the page's own "q" (its
    // 2x scale) nor what the form's entry saved.
    const QByteArray form = stream("/Type /XObject /Subtype /Form /BBox [0 0 600 800] /Resources << /Font << /F1 5 0 R >> >>",
                                   "Q Q Q BT /F1 10 Tf 0 200 Td (B) Tj ET");
    auto parser = parse(monoPdf("q 2 0 0 2 0 0 cm /Fm1 Do BT /F1 10 Tf 30 100 Td (C) Tj ET Q", {form}, {},
                                "[0 0 612 792]", "/XObject << /Fm1 6 0 R >>"));
    ASSERT_NE(parser, nullptr);
    const QList<QRectF> frames = realFrames(*parser);
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0].x(), 0);
    // C is placed at 30 and doubled to 60. It would read 30 if one of the form's three Q operators
    // had reached the page's q.
    EXPECT_EQ(frames[1].x(), 60) << "the page's scale still applies after the form";
}

// Forms 6.. each show one glyph on a line of their own and draw the next; the last draws none.
QByteArray nestedFormsPdf(int count)
{
    QList<QByteArray> forms;
    for (int i = 0; i < count; ++i) {
        // Form i is object 6 + i and names object 7 + i as its /X, so the order of the list is the
        // order of nesting.
        const int number = 6 + i;
        const QByteArray next = i + 1 < count ? "/X Do" : "";
        const QByteArray resources = i + 1 < count ? "/XObject << /X " + QByteArray::number(number + 1) + " 0 R >>" : "";
        // Baselines rise by 20 per form. With 22 forms the last would be at 440, well inside the
        // page, so a missing glyph means the form was not entered rather than that it was hidden
        // or overlapped.
        forms << stream("/Type /XObject /Subtype /Form /BBox [0 0 600 800] /Resources << /Font << /F1 5 0 R >> "
                            + resources + " >>",
                        "BT /F1 10 Tf 10 " + QByteArray::number(20 * i + 20) + " Td (A) Tj ET " + next);
    }
    return monoPdf("/X Do", forms, {}, "[0 0 612 792]", "/XObject << /X 6 0 R >>");
}

TEST(PVTextParserScan, NestingSelfDrawingFormsAndFanOut)
{
    // One page above and one at the limit: 21 levels are drawn in full, and with 22 the deepest is
    // left out while the rest stays. The count is of glyph records, so line breaks in the text do
    // not add to it.
    auto nested = parse(nestedFormsPdf(22));
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->glyphCount(), 21u) << "the 22nd form is not entered";
    auto allowed = parse(nestedFormsPdf(21));
    EXPECT_EQ(allowed->glyphCount(), 21u);

    // Starts capturing only now, so the messages checked below cannot come from the nested pages
    // above.
    TestLogCapture log;
    // A form drawing itself, and two forms drawing each other.
    const QByteArray self = stream("/Type /XObject /Subtype /Form /BBox [0 0 600 800] /Resources << /Font << /F1 5 0 R >> "
                                   "/XObject << /X 6 0 R >> >>",
                                   "BT /F1 10 Tf 10 10 Td (A) Tj ET /X Do");
    auto looping = parse(monoPdf("/X Do /X Do", {self}, {}, "[0 0 612 792]", "/XObject << /X 6 0 R >>"));
    ASSERT_NE(looping, nullptr);
    EXPECT_EQ(looping->text(), QStringLiteral("A")) << "drawn twice at one place: once in the text";
    EXPECT_TRUE(log.contains(QStringLiteral("draws itself")));
    const QByteArray ping = stream("/Type /XObject /Subtype /Form /BBox [0 0 600 800] /Resources << /XObject << /Y 7 0 R >> >>",
                                   "/Y Do");
    const QByteArray pong = stream("/Type /XObject /Subtype /Form /BBox [0 0 600 800] /Resources << /XObject << /X 6 0 R >> >>",
                                   "/X Do");
    // Neither form draws a glyph, so there is no text to compare; the check is that the parse ends
    // and returns a parser.
    EXPECT_NE(parse(monoPdf("/X Do", {ping, pong}, {}, "[0 0 612 792]", "/XObject << /X 6 0 R >>")), nullptr);

    // Forty levels of forms, each reaching the next ten times over: walked once each.
    QList<QByteArray> levels;
    for (int level = 0; level < 40; ++level) {
        QByteArray names;
        // Ten names all lead to the same next level, and the last level gets none. Following every
        // name anew would mean 10 to the power of 39 paths to the bottom.
        for (int i = 0; i < 10 && level + 1 < 40; ++i)
            names += "/N" + QByteArray::number(i) + " " + QByteArray::number(7 + level) + " 0 R ";
        levels << stream("/Type /XObject /Subtype /Form /BBox [0 0 600 800] /Resources << /Font << /F1 5 0 R >> "
                         "/XObject << " + names + ">> >>",
                         "BT /F1 10 Tf 10 10 Td (A) Tj ET");
    }
    auto wide = parse(monoPdf("/X Do", levels, {}, "[0 0 612 792]", "/XObject << /X 6 0 R >>"));
    ASSERT_NE(wide, nullptr);
    // No level's content draws another form, so only the first form's A shows. The deeper levels
    // are reached through the resource dictionaries alone.
    EXPECT_EQ(wide->text(), QStringLiteral("A"));

    // A thousand times a thousand: the page stops at its budget with what it has.
    QByteArray thousandY, thousandZ;
    // X draws Y a thousand times and each Y draws Z a thousand times, a million in all. No form
    // draws itself here and the nesting is only three deep, so neither of those limits can end it;
    // a budget for the whole page has to.
    for (int i = 0; i < 1000; ++i) {
        thousandY += "/Y Do ";
        thousandZ += "/Z Do ";
    }
    const QByteArray x = stream("/Type /XObject /Subtype /Form /BBox [0 0 600 800] /Resources << /XObject << /Y 7 0 R >> >>",
                                thousandY);
    const QByteArray y = stream("/Type /XObject /Subtype /Form /BBox [0 0 600 800] /Resources << /XObject << /Z 8 0 R >> >>",
                                thousandZ);
    const QByteArray z = stream("/Type /XObject /Subtype /Form /BBox [0 0 600 800] /Resources << /Font << /F1 5 0 R >> >>",
                                "BT /F1 10 Tf 10 10 Td (A) Tj ET");
    auto fanOut = parse(monoPdf("/X Do", {x, y, z}, {}, "[0 0 612 792]", "/XObject << /X 6 0 R >>"));
    ASSERT_NE(fanOut, nullptr);
    // The repeated letters fall on one spot and fold into a single A, so the text does not depend
    // on how many were drawn before the stop.
    EXPECT_EQ(fanOut->text(), QStringLiteral("A"));
    EXPECT_TRUE(log.contains(QStringLiteral("too many")));
}

TEST(PVTextParserScan, TwoByteFontsAndFontSlots)
{
    const QByteArray cid = "<< /Type /Font /Subtype /Type0 /BaseFont /Cid /Encoding /Identity-H /DescendantFonts [<< "
                           "/Subtype /CIDFontType2 /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) >> /DW 500 >>] >>";
    // The second string has three bytes: 0043 is a code and the lone 00 after it is dropped. The
    // font has no ToUnicode map, so the text follows from the codes themselves.
    auto parser = parse(pdf("BT /F1 10 Tf 10 10 Td <00410042> Tj <004300> Tj ET", "<< /Font << /F1 5 0 R >> >>", {cid}));
    ASSERT_NE(parser, nullptr);
    ASSERT_EQ(parser->glyphList().num_inuse, 3u) << "an odd last byte is dropped";
    EXPECT_EQ(parser->glyphList().list[0].code, 0x41);
    EXPECT_EQ(parser->glyphList().list[1].code, 0x42);
    EXPECT_EQ(parser->text(), QStringLiteral("ABC"));

    const QByteArray japanese = "<< /Type /Font /Subtype /Type0 /BaseFont /Mincho /Encoding /UniJIS-UCS2-H /DescendantFonts "
                                "[<< /Subtype /CIDFontType0 /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) "
                                "/Supplement 6 >> >>] >>";
    auto jp = parse(pdf("BT /F1 10 Tf 10 10 Td <65E5672C8A9E> Tj ET", "<< /Font << /F1 5 0 R >> >>", {japanese}));
    ASSERT_NE(jp, nullptr);
    // This encoding takes UCS-2 codes, so 65E5, 672C and 8A9E are already the characters' Unicode
    // values.
    EXPECT_EQ(jp->text(), QStringLiteral("日本語"));

    // One font under two names keeps one slot; fonts beyond the last slot record nothing.
    QByteArray fonts = "/A 5 0 R /B 5 0 R ";
    // The font shared by /A and /B takes one slot and kMaxFontSlots + 3 others follow, so exactly
    // four are left without one.
    const int count = PVTextParser::kMaxFontSlots + 3;
    for (int i = 0; i < count; ++i)
        fonts += "/G" + QByteArray::number(i) + " << /Type /Font /Subtype /Type1 /BaseFont /N" + QByteArray::number(i)
                 + " /Encoding /WinAnsiEncoding >> ";
    TestLogCapture log;
    // Slots go in name order: G9996 to G9999 come last and get none.
    PVFontCache cache;
    // /G9999 is drawn on purpose with a font that gets no slot: its letter c is missing from the
    // text, while a and b come from one font under two names.
    const std::shared_ptr<OVPDFDocumentRef> document = open(
        pdf("BT /A 10 Tf 10 10 Td (a) Tj /B 10 Tf (b) Tj /G9999 10 Tf (c) Tj ET", "<< /Font << " + fonts + " >> >>", {monoFont()}));
    auto many = std::make_unique<PVTextParser>(document, 0, &cache, true, OVPDFBox::Crop);
    ASSERT_NE(many, nullptr);
    EXPECT_EQ(many->fontOrder().size(), size_t(PVTextParser::kMaxFontSlots));
    EXPECT_EQ(many->text(), QStringLiteral("ab"));
    EXPECT_TRUE(log.contains(QStringLiteral("more than 16383 fonts")));
}

TEST(PVTextParserPass, SpacesBreaksAndDoubles)
{
    struct Case
    {
        QByteArray content;
        // The word gap is measured from the end of one glyph to the start of the next. A ends at
        // 106, so B at 107 leaves 1 and joins, while B at 108 leaves 2, more than 1.5, and gets a
        // space. A gap of 200 gives a line break instead.
        QString text;
    };
    // Mono font at size 10: A is 6 wide, so E = 1.5 for the word-gap test.
    const Case cases[] = {
        {"BT /F1 10 Tf 100 100 Td (A) Tj 7 0 Td (B) Tj ET", QStringLiteral("AB")},
        {"BT /F1 10 Tf 100 100 Td (A) Tj 8 0 Td (B) Tj ET", QStringLiteral("A B")},
        // Far apart on one line (a page number set off to the right): read apart.
        {"BT /F1 10 Tf 100 100 Td (A) Tj 206 0 Td (B) Tj ET", QStringLiteral("A\nB")},
        {"BT /F1 10 Tf 100 100 Td (A) Tj 0 -20 Td (B) Tj ET", QStringLiteral("A\nB")},
        // Wide glyphs (18 wide, 10 high): an interword gap of 2.5 parts them though it is less
        // than a quarter of their width.
        {"BT /F1 10 Tf 300 Tz 100 100 Td (A) Tj 20.5 0 Td (B) Tj ET", QStringLiteral("A B")},
        {"BT /F1 10 Tf 300 Tz 100 100 Td (A) Tj 18.5 0 Td (B) Tj ET", QStringLiteral("AB")},
        // Drawn right to left on one line (a table filled column by column): two words.
        {"BT /F1 10 Tf 100 100 Td (B) Tj -20 0 Td (A) Tj ET", QStringLiteral("B A")},
        {"BT /F1 10 Tf 100 100 Td (A ) Tj 7 0 Td (B) Tj ET", QStringLiteral("AB")},
        {"BT /F1 10 Tf 100 100 Td (H) Tj 0.3 0 Td (H) Tj 5.7 0 Td (i) Tj 0.3 0 Td (i) Tj ET", QStringLiteral("Hi")},
        {"BT /F1 10 Tf 100 100 Td (A\tB\\000C) Tj ET", QStringLiteral("A B C")},
    };
    // Three further cases: a drawn blank that B overlaps (blank from 106, B at 107) is dropped;
    // letters drawn again 0.3 further on, as for fake bold, count once; and a tab or a zero byte
    // reads as a space.
    for (const Case &c : cases) {
        auto parser = parse(monoPdf(c.content));
        ASSERT_NE(parser, nullptr);
        EXPECT_EQ(parser->text(), c.text) << c.content.constData();
        const PVGlyphList glyphs = parser->glyphs();
        // Glyph list and text run in step, one entry per text position, so a position in one is
        // valid in the other. Inserted spaces and line breaks therefore need glyphs of their own.
        ASSERT_EQ(glyphs.size(), parser->text().size()) << c.content.constData();
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            if (!glyphs[i]->content.isEmpty()) {
                EXPECT_EQ(glyphs[i]->content, parser->text().mid(i, glyphs[i]->content.size()));
            }
    }
}

// Glyphs a font gives no width: every advance between them is far wider than they are, so the
// gap alone parts no words there.
TEST(PVTextParserPass, GlyphsWithoutWidthsGetNoGapsFromTheirAdvances)
{
    // 256 zeros cover codes 0 to 255. A then ends where it starts, at 100, and B at 107 leaves a
    // gap of 7 against a width of 0, which any limit based on width alone would take for a new
    // word.
    const QByteArray zeroWidths = "<< /Type /Font /Subtype /Type1 /BaseFont /TestZero /Encoding /WinAnsiEncoding /FirstChar 0 "
                                  "/LastChar 255 /Widths [" + QByteArray("0 ").repeated(256)
                                  + "] /FontDescriptor << /Type /FontDescriptor /Ascent 800 /Descent -200 >> >>";
    auto parser = parse(pdf("BT /F1 10 Tf 100 100 Td (A) Tj 7 0 Td (B) Tj 7 0 Td (C) Tj ET", "<< /Font << /F1 5 0 R >> >>", {zeroWidths}));
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(parser->text(), QStringLiteral("ABC"));
}

TEST(PVTextParserPass, LigaturesAndTextOfGlyphs)
{
    const QByteArray font = "<< /Type /Font /Subtype /TrueType /BaseFont /Lig /FirstChar 0 /LastChar 255 /Widths [" +
                            QByteArray("500 ").repeated(256) + "] /ToUnicode 6 0 R >>";
    // Code 1 maps to the single character U+FB01, the fi ligature, which the parser spells out as
    // two letters. The first string ends at 110 and "world" starts at 120, so a space is inserted.
    const QByteArray map = stream({}, "2 beginbfchar <01> <FB01> <62> <0062> endbfchar 1 beginbfrange <20> <7E> <0020> endbfrange");
    auto parser = parse(pdf("BT /F1 10 Tf 100 100 Td (\001b) Tj 20 0 Td (world) Tj ET", "<< /Font << /F1 5 0 R >> >>",
                            {font, map}));
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(parser->text(), QStringLiteral("fib world"));
    // Must come before glyphs(): 2 + 5 drawn glyphs are 7 records. Making the objects adds one for
    // the second letter of the ligature and one for the space, giving 9, the length of "fib
    // world".
    EXPECT_EQ(parser->glyphCount(), 7u) << "records before glyph objects";
    const PVGlyphList glyphs = parser->glyphs();
    EXPECT_EQ(parser->glyphCount(), 9u);
    EXPECT_EQ(glyphs[0]->content, QStringLiteral("fi"));
    // The ligature's glyph holds both letters, and an empty, nearly zero-wide glyph takes the
    // position of the i. This keeps positions in step with the text, and code walking the list
    // must expect empty contents.
    EXPECT_EQ(glyphs[1]->content, QString());
    EXPECT_NEAR(glyphs[1]->frame.width(), 0.001, 1e-7);
    EXPECT_EQ(glyphs[3]->content, QStringLiteral(" "));
    EXPECT_EQ(glyphs[3]->indexOnPage, -1);
    const qsizetype at = parser->text().indexOf(QStringLiteral("world"));
    EXPECT_EQ(parser->textWithGlyphs(glyphs.mid(at, 5)), QStringLiteral("world"));
    EXPECT_EQ(parser->textWithGlyphs({}), QString());
    EXPECT_EQ(parser->textWithGlyphs({std::make_shared<PVGlyph>()}), QString()) << "a stranger glyph is ignored";
    // The rectangle covers w and o exactly. The r begins on its right edge, and merely touching
    // does not select it.
    const QRectF under = glyphs[at]->frame.united(glyphs[at + 1]->frame);
    EXPECT_EQ(parser->textForHighlightRects({under}), QStringLiteral("wo"));
}

TEST(PVTextParserPass, RightToLeftRunsInReadingOrder)
{
    // Codes a to e stand for the Hebrew letters alef to he; every glyph is 6 wide at size 10.
    const QByteArray font = "<< /Type /Font /Subtype /TrueType /BaseFont /Heb /FirstChar 0 /LastChar 255 /Widths [" +
                            QByteArray("600 ").repeated(256) + "] /ToUnicode 6 0 R >>";
    // The ranges overlap, and for a to e the second one has to win. Capitals, digits and
    // punctuation keep their own characters through the first, which the mixed cases need.
    const QByteArray map = stream({}, "2 beginbfrange <20> <7E> <0020> <61> <65> <05D0> endbfrange");
    const QString alef(QChar(0x05D0)), bet(QChar(0x05D1)), gimel(QChar(0x05D2)), dalet(QChar(0x05D3));
    struct Case
    {
        QByteArray content;
        // The expected text is in reading order: the letters of a Hebrew run are turned round, but
        // the digits of 12 are not, and a full stop drawn at the left end is read last. Turning
        // stops at the line end, so the upper line still comes first.
        QString text;
    };
    const Case cases[] = {
        // Drawn from left to right, as typesetters write it: the last letter first.
        {"BT /F1 10 Tf 100 100 Td (dcba) Tj ET", alef + bet + gimel + dalet},
        {"BT /F1 10 Tf 100 100 Td [(dc) -1000 (ba)] TJ ET", alef + bet + u' ' + gimel + dalet},
        {"BT /F1 10 Tf 100 100 Td (b 12 a) Tj ET", alef + QStringLiteral(" 12 ") + bet},
        {"BT /F1 10 Tf 100 100 Td (.ba) Tj ET", alef + bet + u'.'},
        {"BT /F1 10 Tf 100 100 Td (ba) Tj 0 -20 Td (dc) Tj ET", alef + bet + u'\n' + gimel + dalet},
        // Drawn from right to left: in reading order already.
        {"BT /F1 10 Tf 100 100 Td (a) Tj -6 0 Td (b) Tj -6 0 Td (c) Tj ET", alef + bet + gimel},
        // Left-to-right text around it stays as it is.
        {"BT /F1 10 Tf 100 100 Td (AB ba CD) Tj ET", QStringLiteral("AB ") + alef + bet + QStringLiteral(" CD")},
    };
    for (const Case &c : cases) {
        auto parser = parse(pdf(c.content, "<< /Font << /F1 5 0 R >> >>", {font, map}));
        ASSERT_NE(parser, nullptr);
        EXPECT_EQ(parser->text(), c.text) << c.content.constData();
        // Every glyph keeps its own place on the page and its text.
        const PVGlyphList glyphs = parser->glyphs();
        ASSERT_EQ(glyphs.size(), parser->text().size()) << c.content.constData();
        // Reordering must move the glyph objects along with the characters. If only the text were
        // turned, its length would still match but contents and positions would disagree.
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            if (!glyphs[i]->content.isEmpty()) {
                EXPECT_EQ(glyphs[i]->content, parser->text().mid(i, glyphs[i]->content.size())) << c.content.constData();
            }
    }
    // The first letter read is the rightmost one drawn.
    auto parser = parse(pdf("BT /F1 10 Tf 100 100 Td (dcba) Tj ET", "<< /Font << /F1 5 0 R >> >>", {font, map}));
    ASSERT_NE(parser, nullptr);
    // The a is drawn fourth, at 100 + 3 * 6 = 118, and keeps that place even though it is now
    // first in the list.
    EXPECT_NEAR(parser->glyphs().first()->frame.x(), 118, 1e-9);

    // Words and blocks read the same way, whichever way the glyphs were drawn.
    // (A gap of 2.5: a word gap, within the line.)
    for (const QByteArray &content : {QByteArray("BT /F1 10 Tf 100 100 Td [(dc) -250 (ba)] TJ ET"),
                                      QByteArray("BT /F1 10 Tf 130 100 Td (a) Tj -6 0 Td (b) Tj -8.5 0 Td (c) Tj -6 0 Td (d) Tj ET")}) {
        // Both drawings leave the same gap. In the first, "dc" ends at 112 and "ba" starts at
        // 114.5; in the second, c covers 115.5 to 121.5 and b starts at 124.
        auto words = parse(pdf(content, "<< /Font << /F1 5 0 R >> >>", {font, map}));
        ASSERT_NE(words, nullptr);
        EXPECT_EQ(words->text(), alef + bet + u' ' + gimel + dalet) << content.constData();
        QStringList read;
        for (const PVWordRef &word : words->words())
            read << word->stringValue();
        // The word drawn on the right is the first one read, so the order of the words is turned
        // as well as the letters inside them.
        EXPECT_EQ(read, QStringList({alef + bet, gimel + dalet})) << content.constData();
        ASSERT_EQ(words->textBlocks().size(), 1) << content.constData();
        EXPECT_EQ(words->textBlocks().first()->content().trimmed(), alef + bet + u' ' + gimel + dalet) << content.constData();
    }
}

TEST(PVTextParserArchive, RoundTripsAndRefusesDamage)
{
    auto parser = parse(monoPdf("BT /F1 10 Tf 100 100 Td (Alpha beta) Tj 0 -14 Td (gamma) Tj ET"));
    ASSERT_NE(parser, nullptr);
    // The key is built from the font's name, type and metrics and not from an object number, so
    // the same font in another document has the same key and can be found in a cache.
    EXPECT_EQ(parser->fontKeyList(), QStringLiteral("TestMono_Type1_800_-200_256_0"));

    // Taken before any word detection, so this archive stores the glyph records. The call to
    // words() below changes what archivedData() writes, and both forms have to read back.
    auto records = PVTextParser::parserWithArchivedData(parser->archivedData());
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(records->text(), parser->text());
    EXPECT_EQ(records->glyphs().size(), parser->glyphs().size());
    EXPECT_EQ(records->glyphs()[3]->frame, parser->glyphs()[3]->frame);

    const int words = int(parser->words().size());
    auto detected = PVTextParser::parserWithArchivedData(parser->archivedData());
    ASSERT_NE(detected, nullptr);
    // Checked before words() is called on the restored parser, which would run detection itself
    // and hide a missing result.
    EXPECT_TRUE(detected->wordAndColumnDetectionFinished());
    EXPECT_EQ(detected->words().size(), words);
    EXPECT_EQ(detected->textBlocks().size(), parser->textBlocks().size());

    // Text and records with the fonts from a cache: a missing key keeps its slot.
    PVFontCache cache;
    cache.insert(parser->fontOrder()[0]->fontKey, parser->fontOrder()[0]);
    auto fresh = parse(monoPdf("BT /F1 10 Tf 100 100 Td (Alpha) Tj ET"));
    // Font keys are joined by U+200B, a zero-width space. The first key is unknown to the cache
    // and the second is the font inserted above.
    PVTextParser stored(fresh->text(), QStringLiteral("missing") + QChar(0x200B) + fresh->fontKeyList(),
                        QByteArray());
    EXPECT_FALSE(stored.fillFontsFromCache(cache));
    // Records refer to a font by its position in this list. Dropping the missing font would move
    // the known one from slot 1 to slot 0 and give glyphs the wrong font, so a null entry holds
    // the place.
    EXPECT_EQ(stored.fontOrder().size(), 2u);
    EXPECT_EQ(stored.fontOrder()[0], nullptr);

    TestLogCapture log;
    // The archive is opened as a property list so that single entries can be changed and written
    // back. Each damaged copy differs from a good one only in the named entries, so its refusal
    // can be traced to them.
    QVariantMap archive = OVPropertyList::read(parser->archivedData())->toMap();
    QVariantMap wrongSize = archive;
    // 48 bytes at 48 per record agree with each other, so only the comparison with the size of the
    // parser's own record can refuse this one.
    wrongSize.insert(QStringLiteral("cglyphSize"), 48);
    wrongSize.insert(QStringLiteral("glyphList"), QByteArray(48, 0));
    EXPECT_EQ(PVTextParser::parserWithArchivedData(OVPropertyList::write(wrongSize, OVPropertyList::Format::Binary)), nullptr);
    EXPECT_TRUE(log.contains(QStringLiteral("PVCGlyph has a different size than the serialized object. Cannot unpack!")));
    QVariantMap badSlot = archive;
    QByteArray record(40, 0);
    record[34] = 7; // slot 7 of one font
    badSlot.insert(QStringLiteral("cglyphSize"), 40);
    badSlot.insert(QStringLiteral("glyphList"), record);
    // This archive was written after detection and holds glyph objects. With them removed, the
    // loader has to use the records and meets the slot that does not exist.
    badSlot.remove(QStringLiteral("glyphs"));
    EXPECT_EQ(PVTextParser::parserWithArchivedData(OVPropertyList::write(badSlot, OVPropertyList::Format::Binary)), nullptr);
    QVariantMap cut = badSlot;
    // 41 bytes are one record of 40 and a stray byte, not a whole number of records.
    cut.insert(QStringLiteral("glyphList"), QByteArray(41, 0));
    EXPECT_EQ(PVTextParser::parserWithArchivedData(OVPropertyList::write(cut, OVPropertyList::Format::Binary)), nullptr);
    EXPECT_EQ(PVTextParser::parserWithArchivedData(QByteArray("garbage")), nullptr);

    // Records whose slot has no font give empty texts, not a stop.
    PVTextParser orphan(QStringLiteral("x"), QStringLiteral("missing"), QByteArray(record));
    // The result is not checked because the only key is not in the cache. The record still points
    // to slot 7 of a one-entry list, which glyphs() has to survive.
    orphan.fillFontsFromCache(cache);
    EXPECT_TRUE(orphan.glyphs().isEmpty());
}

// A font whose CMap maps every two-byte code and whose widths cover them all: the stored result
// of a page drawn with it follows the page's text, not the font (before, two glyphs archived
// into megabytes and seconds), and reads back to the same text.
TEST(PVTextParserArchive, StaysTheSizeOfThePageText)
{
    // The range maps code n to 0x41 + n, so codes 7 and 8 read as 0x48 and 0x49, "HI".
    const QByteArray toUnicode = stream({}, "begincmap\n1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                                            "1 beginbfrange <0000> <FFFF> <0041> endbfrange\nendcmap");
    const QByteArray cidFont = "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Wide /CIDSystemInfo << /Registry (Adobe) "
                               "/Ordering (Identity) /Supplement 0 >> /W [0 65535 500] >>";
    const QByteArray font = "<< /Type /Font /Subtype /Type0 /BaseFont /Wide /Encoding /Identity-H /DescendantFonts [7 0 R] "
                            "/ToUnicode 6 0 R >>";
    // The second round draws nothing but still names the font in its resources, so the archive
    // must stay small when the font is there and unused.
    for (const QByteArray &content : {QByteArray("BT /F2 12 Tf 72 700 Td <00070008> Tj ET"), QByteArray()}) {
        SCOPED_TRACE(content.toStdString());
        auto parser = parse(pdf(content, "<< /Font << /F2 5 0 R >> >>", {font, toUnicode, cidFont}));
        ASSERT_NE(parser, nullptr);
        ASSERT_EQ(parser->text(), content.isEmpty() ? QString() : QStringLiteral("HI"));
        const QByteArray records = parser->archivedData();
        // The font maps 65536 codes, so storing its map or widths would pass this limit even at
        // one byte per code.
        EXPECT_LT(records.size(), 4096);
        auto fromRecords = PVTextParser::parserWithArchivedData(records);
        ASSERT_NE(fromRecords, nullptr);
        EXPECT_EQ(fromRecords->text(), parser->text());
        EXPECT_EQ(fromRecords->textWithGlyphs(fromRecords->glyphs()), parser->textWithGlyphs(parser->glyphs()));

        // Called for its effect: once words are detected, archivedData() writes the glyph objects
        // instead of the records, and that form must stay as small and read back to the same text.
        parser->words();
        const QByteArray detected = parser->archivedData();
        EXPECT_LT(detected.size(), 4096);
        auto fromGlyphs = PVTextParser::parserWithArchivedData(detected);
        ASSERT_NE(fromGlyphs, nullptr);
        EXPECT_EQ(fromGlyphs->textWithGlyphs(fromGlyphs->glyphs()), parser->textWithGlyphs(parser->glyphs()));
    }
}

} // namespace
