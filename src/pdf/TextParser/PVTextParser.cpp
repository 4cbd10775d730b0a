/*
 * Turns the drawing operators of a page or a form into character records, and these into text,
 * glyph objects, lines, blocks and words. A constructor that scans first registers the fonts in
 * numbered slots; the operator callbacks then find the parser through a thread-local pointer and
 * append records, and runTextPass filters them and marks word gaps and line breaks in spare bits
 * of fontSlot. glyphs() later trades the records for glyph objects, once, and block detection
 * works on those when words or blocks are first asked for. Where both locks are needed,
 * m_parsingMutex is taken before m_glyphsMutex. An archive holds either the records or the glyph
 * objects, depending on how far the parser had come.
 */
#include "pdf/TextParser/PVTextParser.h"

#include "pdf/Helper/PVGeometry.h"
#include "pdf/PVGlobals.h"
#include "platform/foundation/OVPropertyList.h"
#include "platform/pdf/OVPDFContentScanner.h"
#include "platform/pdf/OVPDFDocumentRef.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Parser and scanner each count on their own, so their limits have to agree; changing just one of
// the constants stops the build.
static_assert(PVTextParser::kMaxScannedOperators == OVPDFContentScanner::kOperationBudget);
static_assert(PVTextParser::kMaxRecordedGlyphs == OVPDFContentScanner::kGlyphBudget);

namespace {

// Number of records by which appendRecord enlarges a list: room for 2500, then 5000, then 7500.
constexpr quint64 kPVTextParserGrowth = 2500;
// fontKeyList joins the keys with this character and the constructor for stored text splits at it,
// so it must not occur inside a key.
constexpr QChar kPVTextParserFontKeySeparator = QChar(0x200B);

// The parser whose content stream the operator callbacks of this thread are scanning.
thread_local PVTextParser *pvTextParserCurrent = nullptr;

bool pvTextParserIsStream(const OVPDFObject &object)
{
    return object.isValid() && object.type() == OVPDFObjectType::Stream;
}
bool pvTextParserIsDictionary(const OVPDFObject &object)
{
    return object.isValid() && object.type() == OVPDFObjectType::Dictionary;
}

// [a b c d e f] of six numbers; none when any is missing.
std::optional<QTransform> pvTextParserMatrix(const OVPDFObject &array)
{
    // An array whose count cannot be read is treated as one of length 0 and refused like any other
    // wrong length.
    if (array.type() != OVPDFObjectType::Array || array.count().value_or(0) != 6)
        return std::nullopt;
    double m[6];
    for (int i = 0; i < 6; ++i) {
        const std::optional<double> value = array.arrayItem(i).numberValue();
        if (!value)
            return std::nullopt;
        m[i] = *value;
    }
    // QTransform multiplies row vectors as PDF does, so the six numbers go in unchanged: x' = a*x
    // + c*y + e and y' = b*x + d*y + f.
    return QTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
}

// The width of the intersection of two rects; 0 when they do not meet.
double pvTextParserOverlapWidth(const QRectF &a, const QRectF &b)
{
    // Page space has y running up, so top() is the lower edge here. Rects that merely touch in
    // height pass this test and give their shared width: 0 to 10 and 8 to 20 share 2.
    if (std::min(a.bottom(), b.bottom()) < std::max(a.top(), b.top()))
        return 0;
    return std::max(0.0, std::min(a.right(), b.right()) - std::max(a.left(), b.left()));
}

// Unlike QRectF::united, this also counts the position of a rect without any size.
QRectF pvTextParserUnion(const QRectF &a, const QRectF &b)
{
    const double left = std::min(a.left(), b.left()), top = std::min(a.top(), b.top());
    const double right = std::max(a.right(), b.right()), bottom = std::max(a.bottom(), b.bottom());
    return QRectF(left, top, right - left, bottom - top);
}

// Looks at the first UTF-16 unit only and does not join surrogate pairs, unlike
// pvTextParserDirection. runTextPass uses it to decide on which side of a glyph the gap lies.
bool pvTextParserIsRightToLeft(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QChar::Direction direction = text.at(0).direction();
    return direction == QChar::DirR || direction == QChar::DirAL;
}

// The direction of a glyph's text for putting right-to-left runs in reading order: its first
// strong character decides; digits without one count as numbers, anything else as neutral.
enum class PVTextParserDirection { Neutral, LeftToRight, RightToLeft, Number };

PVTextParserDirection pvTextParserDirection(const QString &text)
{
    bool number = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        // The two halves of a pair are joined before the lookup, because a half alone has no
        // useful direction; the extra step then skips the low half.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        switch (QChar::direction(c)) {
        case QChar::DirR:
        case QChar::DirAL:
            return PVTextParserDirection::RightToLeft;
        case QChar::DirL:
            return PVTextParserDirection::LeftToRight;
        case QChar::DirEN:
        case QChar::DirAN:
            // A digit is only remembered, since a letter further on still decides: "1a" is
            // left-to-right, "12." is a number and "." alone is neutral.
            number = true;
            break;
        default:
            break;
        }
    }
    return number ? PVTextParserDirection::Number : PVTextParserDirection::Neutral;
}

// A quick test that spares the reordering for most text. Surrogates count as possible
// right-to-left characters without being decoded, so it may say yes too often;
// pvTextParserPutRightToLeftInReadingOrder then looks closely and may still move nothing.
bool pvTextParserHasRightToLeft(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x0590 && (c.isSurrogate() || c.direction() == QChar::DirR || c.direction() == QChar::DirAL))
            return true;
    return false;
}

// Reverses the records [start, end) with their texts; the word gaps between them go along, the
// gap or line break before the first stays where it is.
void pvTextParserReverseRecords(PVCGlyph *records, QStringList &contents, QList<PVTextParserDirection> &directions,
                                qsizetype start, qsizetype end)
{
    constexpr quint16 separators = PVTextParser::kWordBreakBit | PVTextParser::kLineBreakBit;
    const qsizetype n = end - start;
    if (n < 2)
        return;
    // A break bit describes the gap before its glyph. After the reversal that gap lies before the
    // other neighbour, so the bits are saved first and dealt out again by position.
    QList<quint16> bits(n);
    for (qsizetype k = 0; k < n; ++k)
        bits[k] = records[start + k].fontSlot & separators;
    std::reverse(records + start, records + end);
    std::reverse(contents.begin() + start, contents.begin() + end);
    std::reverse(directions.begin() + start, directions.begin() + end);
    // Records A B C with bits b0 b1 b2 become C B A with b0 b2 b1. The gap between B and C was b2
    // and still stands between them, while b0 stays at the front as the border to whatever comes
    // before the run.
    for (qsizetype j = 0; j < n; ++j) {
        PVCGlyph &record = records[start + j];
        record.fontSlot = quint16((record.fontSlot & ~separators) | (j == 0 ? bits[0] : bits[n - j]));
    }
}

// Right-to-left text drawn from left to right (the glyphs in the order they stand on the line, as
// most typesetters write it) turned into reading order: each run of a line from its first to its
// last right-to-left glyph, with the spaces, digits and punctuation between them, is reversed,
// numbers in it keep their own order. Runs drawn from right to left are in reading order already.
// Answers whether anything moved.
bool pvTextParserPutRightToLeftInReadingOrder(PVCGlyph *records, qsizetype count, QStringList &contents)
{
    // Runs parallel to records and contents. Every move goes through pvTextParserReverseRecords,
    // which turns all three together; moving one alone would pair glyphs with the wrong text.
    QList<PVTextParserDirection> directions;
    directions.reserve(count);
    bool any = false;
    for (qsizetype i = 0; i < count; ++i) {
        directions << pvTextParserDirection(contents.at(i));
        any = any || directions.last() == PVTextParserDirection::RightToLeft;
    }
    if (!any)
        return false;
    bool moved = false;
    qsizetype lineStart = 0;
    while (lineStart < count) {
        // The line break bit sits on the first record of a line, so the search starts one past
        // lineStart; testing lineStart itself would end the line at once.
        qsizetype lineEnd = lineStart + 1;
        while (lineEnd < count && !(records[lineEnd].fontSlot & PVTextParser::kLineBreakBit))
            ++lineEnd;
        for (qsizetype k = lineStart; k < lineEnd;) {
            if (directions.at(k) != PVTextParserDirection::RightToLeft) {
                ++k;
                continue;
            }
            // The run is searched up to the next left-to-right glyph, but ends at the last
            // right-to-left one found. Spaces and digits after that one stay outside.
            qsizetype last = k;
            qsizetype j = k + 1;
            for (; j < lineEnd && directions.at(j) != PVTextParserDirection::LeftToRight; ++j)
                if (directions.at(j) == PVTextParserDirection::RightToLeft)
                    last = j;
            const qsizetype first = k;
            k = last + 1;
            // A single glyph needs no turning. If the first glyph stands at or right of the last,
            // the run was drawn from right to left and its records are already in reading order.
            if (last == first || records[first].x >= records[last].x)
                continue;
            // Punctuation touching the run (no gap between) belongs to it, unless it touches a
            // left-to-right letter on its other side.
            const auto attached = [&](qsizetype index) {
                return directions.at(index) == PVTextParserDirection::Neutral && !contents.at(index).trimmed().isEmpty();
            };
            qsizetype start = first;
            while (start > lineStart && attached(start - 1) && !(records[start].fontSlot & PVTextParser::kWordBreakBit))
                --start;
            // Takes the punctuation back when it touches a left-to-right letter. For a, "(", R1,
            // R2 without gaps, start first moves to "(", finds a directly before it, and returns
            // to R1.
            if (start < first && start > lineStart && directions.at(start - 1) == PVTextParserDirection::LeftToRight
                && !(records[start].fontSlot & PVTextParser::kWordBreakBit))
                start = first;
            // The same at the far end. The gap bit belongs to the later record, so here it is read
            // from records[end] and not from the last glyph of the run.
            qsizetype end = last + 1;
            while (end < lineEnd && attached(end) && !(records[end].fontSlot & PVTextParser::kWordBreakBit))
                ++end;
            if (end > last + 1 && end < lineEnd && directions.at(end) == PVTextParserDirection::LeftToRight
                && !(records[end].fontSlot & PVTextParser::kWordBreakBit))
                end = last + 1;
            // Continues after the punctuation that was taken in, so that nothing already reversed
            // is looked at again.
            k = end;
            pvTextParserReverseRecords(records, contents, directions, start, end);
            moved = true;
            // Numbers read from left to right inside right-to-left text: back into their order.
            for (qsizetype p = start; p < end;) {
                if (directions.at(p) != PVTextParserDirection::Number) {
                    ++p;
                    continue;
                }
                // Digits drawn as 1 . 5 stand as 5 . 1 after the reversal, and turning p to
                // lastDigit again gives 1 . 5. The point is included because a digit follows it;
                // punctuation after the last digit is left out. A word gap ends the number, so two
                // numbers side by side are each turned on their own.
                qsizetype q = p + 1, lastDigit = p;
                for (; q < end && !(records[q].fontSlot & PVTextParser::kWordBreakBit); ++q) {
                    if (directions.at(q) == PVTextParserDirection::Number)
                        lastDigit = q;
                    else if (directions.at(q) != PVTextParserDirection::Neutral || contents.at(q).trimmed().isEmpty())
                        break;
                }
                pvTextParserReverseRecords(records, contents, directions, p, lastDigit + 1);
                p = lastDigit + 1;
            }
        }
        lineStart = lineEnd;
    }
    return moved;
}

QVariantList pvTextParserRectList(const QRectF &rect)
{
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

QRectF pvTextParserRectFromList(const QVariant &value)
{
    const QVariantList list = value.toList();
    // A list that does not hold four numbers gives an empty rect, which is how a glyph without a
    // stored frame is read back.
    if (list.size() != 4)
        return {};
    return QRectF(list[0].toDouble(), list[1].toDouble(), list[2].toDouble(), list[3].toDouble());
}

} // namespace

// The operator callbacks, the font and XObject walks and the glyph recording of a scan.
class PVTextParserScan
{
public:
    // Called before each operator body; false means the body must not run. The count goes up
    // before the test, so the operator that reaches the limit still runs and the next one does
    // not. Once the budget is spent it stays spent for this parser.
    static bool countOperator(PVTextParser &parser)
    {
        if (parser.m_budgetExceeded)
            return false;
        if (++parser.m_scannedOperators > PVTextParser::kMaxScannedOperators) {
            exceedBudget(parser, QStringLiteral("operators"));
            return false;
        }
        return true;
    }

    // Forms are scanned inside the scan of their parent, so all scanners on the stack are stopped
    // and not just the innermost. The flag is set after the log test, which keeps it to one
    // warning; records made so far are kept.
    static void exceedBudget(PVTextParser &parser, const QString &what)
    {
        if (!parser.m_budgetExceeded)
            PVLogWarning(QStringLiteral("Page %1 draws too many %2; its text stops there.").arg(parser.m_page).arg(what));
        parser.m_budgetExceeded = true;
        for (OVPDFContentScanner *scanner : parser.m_scanners)
            scanner->stop();
    }

    // Records the box of one character code and moves the text position past it. The move also
    // happens for a glyph that is hidden or whose font has no slot, since the glyphs after it are
    // placed relative to it. Without a font there is no width to move by, and the method returns
    // before that.
    static void addGlyph(PVTextParser &parser, quint16 code)
    {
        PVGraphicsState &state = parser.m_state;
        const PVFontInfo *font = state.font;
        if (!font) {
            PVLogWarning(QStringLiteral("No font defined - skipping glyph generation."));
            return;
        }
        // Width, ascent and descent are fractions of the font size, as the matrix below scales
        // them by size directly. A code beyond the width table has width 0.
        const double w = code < font->widths.size() ? font->widths[code] : 0;
        const double a = font->ascent, d = font->descent;
        const double size = state.fontSize, scaling = state.horizontalScaling;
        // The leftmost matrix applies first: font size, scaling and rise, then the text matrix,
        // then the page. At size 12 with width 0.5, ascent 0.75, descent -0.25 and nothing else
        // set, the frame is x 0 to 6 and y -3 to 9.
        const QTransform m = QTransform(size * scaling, 0, 0, size, 0, state.rise) * state.textMatrix * state.ctm;
        // A font with equal ascent and descent gets a height of one font size, as a flat box would
        // spoil the line and gap tests that compare heights.
        const double h = a - d == 0 ? 1 : a - d;
        const QRectF frame = m.mapRect(QRectF(0, d, w, h));
        // A glyph counts as hidden only when it lies wholly outside; one that overlaps or touches
        // the page's edge is kept.
        const bool hidden = parser.m_hideGlyphsOutsidePageRect
            && !(frame.left() <= parser.m_rotatedPageRect.right() && frame.right() >= parser.m_rotatedPageRect.left()
                 && frame.top() <= parser.m_rotatedPageRect.bottom() && frame.bottom() >= parser.m_rotatedPageRect.top());
        if (hidden) {
            PVLogVerbose(QStringLiteral("skipping glyph at (%1, %2, %3, %4)")
                             .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()));
        } else if (state.fontHasSlot) {
            if (parser.m_glyphList.num_inuse >= quint64(PVTextParser::kMaxRecordedGlyphs)) {
                exceedBudget(parser, QStringLiteral("glyphs"));
            } else {
                // The mask leaves the two break bits clear; runTextPass sets them once the
                // neighbours are known.
                const PVCGlyph record{frame.x(), frame.y(), frame.width(), frame.height(), code,
                                      quint16(state.fontIndex & PVTextParser::kSlotMask), 0};
                parser.appendRecord(parser.m_glyphList, record);
            }
        }
        // Both spacings are added before the horizontal scaling. At size 10, a space of width 0.5
        // with character spacing 1 and word spacing 2 moves on by 5 + 1 + 2 = 8.
        const double tx = (size * w + state.characterSpacing + (code == 32 ? state.wordSpacing : 0)) * scaling;
        // The shift stands left of the matrix, so it is measured in text space and follows the
        // direction in which turned or scaled text runs.
        state.textMatrix = QTransform::fromTranslate(tx, 0) * state.textMatrix;
    }

    static void showString(PVTextParser &parser, const QByteArray &bytes)
    {
        // Multi-byte fonts take two bytes per code, high byte first: 0x01 0x41 is code 321.
        if (parser.m_state.font && parser.m_state.font->isMultiByteFont()) {
            // An odd last byte is no whole code and is dropped.
            for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
                addGlyph(parser, quint16((quint8(bytes[i]) << 8) | quint8(bytes[i + 1])));
        } else {
            // char may be signed, so without the quint8 cast a byte such as 0xE9 would widen to a
            // wrong 16-bit code.
            for (const char byte : bytes)
                addGlyph(parser, quint8(byte));
        }
    }

    // Starts from the line matrix and not from the text matrix, so the widths of the glyphs shown
    // on the old line have no effect on where the new one begins.
    static void nextLine(PVGraphicsState &state)
    {
        state.lineMatrix = QTransform::fromTranslate(0, -state.leading) * state.lineMatrix;
        state.textMatrix = state.lineMatrix;
    }

    // Looks the name up among the fonts of the form being scanned and then in the parser's general
    // table, because a form and its page may use one name for different fonts. It finds only fonts
    // that parseFont registered before the scan.
    static void setFont(PVTextParser &parser, const QByteArray &name, double size)
    {
        const QString key = QString::fromLatin1(name);
        std::shared_ptr<PVFontInfo> font;
        if (!parser.m_xObjectStack.isEmpty()) {
            const auto table = parser.m_xObjectFonts.constFind(parser.m_xObjectStack.last());
            if (table != parser.m_xObjectFonts.constEnd())
                font = table->value(key);
        }
        if (!font)
            font = parser.m_fonts.value(key);
        // The state holds a bare pointer; parseFont keeps the font alive in the slot list or in
        // the extra table. An unknown name sets the pointer to null, and text is then passed over
        // until another font is chosen.
        parser.m_state.font = font.get();
        if (!font)
            return;
        const auto slot = parser.m_fontSlots.constFind(font.get());
        // A font past the last slot is still used for measuring, so positions stay right, but its
        // glyphs are not recorded.
        parser.m_state.fontHasSlot = slot != parser.m_fontSlots.constEnd();
        parser.m_state.fontIndex = parser.m_state.fontHasSlot ? quint16(slot.value()) : 0;
        parser.m_state.fontSize = size;
    }

    // Resolves a name in the innermost resources. An image is only described in m_images; a form
    // is entered by a nested scanContent, with the graphics state saved around it. Names that lead
    // to no stream and other subtypes are ignored.
    static void doXObject(PVTextParser &parser, const QByteArray &name)
    {
        const OVPDFObject resources = parser.m_resourceStack.isEmpty() ? OVPDFObject() : parser.m_resourceStack.last();
        const OVPDFObject xobjects = pvTextParserIsDictionary(resources) ? resources.dictionaryValue("XObject") : OVPDFObject();
        const OVPDFObject xobject = pvTextParserIsDictionary(xobjects) ? xobjects.dictionaryValue(name) : OVPDFObject();
        if (!pvTextParserIsStream(xobject))
            return;
        const std::optional<QByteArray> subtype = xobject.dictionaryValue("Subtype").nameValue();
        if (!subtype)
            return;
        PVGraphicsState &state = parser.m_state;
        if (*subtype == "Image") {
            PVImageInfo info;
            info.imageID = QString::fromLatin1(name);
            // An image fills the unit square, so its corners follow from the matrix entries. For
            // [200 0 0 100 50 60] they are (50,60), (250,60), (250,160) and (50,160), which gives
            // a display size of 200 by 100.
            const QTransform n = state.ctm * parser.m_pageRotationTransform;
            const double a = n.m11(), b = n.m12(), c = n.m21(), d = n.m22(), tx = n.dx(), ty = n.dy();
            QPointF *corners = info.vertices();
            corners[0] = QPointF(tx, ty);
            corners[1] = QPointF(tx + a, ty + b);
            corners[2] = QPointF(tx + a + c, ty + b + d);
            corners[3] = QPointF(tx + c, ty + d);
            info.pixelWidth = xobject.dictionaryValue("Width").integerValue().value_or(0);
            info.pixelHeight = xobject.dictionaryValue("Height").integerValue().value_or(0);
            info.bitsPerComponent = xobject.dictionaryValue("BitsPerComponent").integerValue().value_or(0);
            // Measures along the edges instead of along the axes, so a turned image keeps its true
            // width and height.
            info.displayWidth = std::hypot(corners[1].x() - corners[0].x(), corners[1].y() - corners[0].y());
            info.displayHeight = std::hypot(corners[2].x() - corners[1].x(), corners[2].y() - corners[1].y());
            // There are 72 units to an inch: 600 pixels over 144 units give 300. A length of 0
            // leads to infinity or NaN and is reported as 0. The clamp keeps the value within what
            // qint32 can hold before the fraction is cut off.
            const auto dpi = [](qint64 pixels, double length) {
                const double value = double(pixels) * 72.0 / length;
                return std::isfinite(value) ? double(std::abs(qint32(std::clamp(value, -2e9, 2e9)))) : 0.0;
            };
            info.horizontalResolution = dpi(info.pixelWidth, info.displayWidth);
            info.verticalResolution = dpi(info.pixelHeight, info.displayHeight);
            // This is the matrix before m_pageRotationTransform, while the corners above have gone
            // through it.
            info.ctm = state.ctm;
            info.page = parser.m_page;
            info.pageDictionary = parser.m_pageDictionary;
            parser.m_images << info;
            return;
        }
        if (*subtype != "Form")
            return;
        const void *identity = xobject.identity();
        // A form that draws itself, directly or through others, is drawn once.
        if (parser.m_xObjectStack.contains(identity)) {
            PVLogWarning(QStringLiteral("Form %1 draws itself; not entered again.").arg(QString::fromLatin1(name)));
            return;
        }
        // A stream of that name inside the form's own dictionary (or the resources it reaches)
        // stands for the form's content; usually there is none and the form is its own stream.
        int findDepth = 0;
        QSet<const void *> searched;
        OVPDFObject content = findXObject(xobject.streamDictionary(), name, findDepth, searched);
        if (!content.isValid())
            content = xobject;
        // This test and the next one come before anything is pushed, so these early returns have
        // nothing to undo.
        if (parser.m_xObjectDepth > PVTextParser::kMaxXObjectDepth) {
            PVLogVerbose(QStringLiteral("XObject recursion too deep, stopping."));
            return;
        }
        // Counts entries over the whole scan. The depth limit alone would not help against forms
        // that each draw several others, where the number of entries multiplies at every level.
        if (++parser.m_formEntries > PVTextParser::kMaxFormEntries) {
            exceedBudget(parser, QStringLiteral("forms"));
            return;
        }
        // The floor keeps a Q inside the form from popping states that belong to the caller. With
        // 2 states saved before, this push makes 3 and the floor is 3, so the form can pop only
        // what it pushed itself.
        parser.m_stateStack.push_back(state);
        const size_t outerFloor = parser.m_stateStackFloor;
        const size_t saved = parser.m_stateStack.size();
        parser.m_stateStackFloor = saved;
        // The form's matrix goes on the left, so it maps form space into the caller's space before
        // the caller's matrix applies.
        if (const std::optional<QTransform> matrix = pvTextParserMatrix(xobject.dictionaryValue("Matrix")))
            state.ctm = *matrix * state.ctm;
        ++parser.m_xObjectDepth;
        // A form without a resource dictionary uses the resources of the content that draws it.
        OVPDFObject formResources = xobject.dictionaryValue("Resources");
        if (!pvTextParserIsDictionary(formResources))
            formResources = resources;
        // While the form is on this stack, setFont prefers its fonts and a Do that leads back to
        // it is refused. It must come off again directly after the scan.
        parser.m_xObjectStack << identity;
        parser.scanContent(content, formResources);
        parser.m_xObjectStack.removeLast();
        --parser.m_xObjectDepth;
        // What the form saved and never restored goes with it.
        parser.m_stateStack.erase(parser.m_stateStack.begin() + qsizetype(saved), parser.m_stateStack.end());
        // The caller's floor returns, and the state pushed before the form is taken back, so the
        // form's font, matrices and spacing do not leak into what follows.
        parser.m_stateStackFloor = outerFloor;
        state = parser.m_stateStack.back();
        parser.m_stateStack.pop_back();
    }

    // Each stream is searched once, so that forms reaching each other many ways cost no more.
    static OVPDFObject findXObject(const OVPDFObject &dictionary, const QByteArray &name, int &depth,
                                   QSet<const void *> &searched)
    {
        // Searches depth first through streams and their XObject resources. The depth is passed by
        // reference and must be lowered again on each way out, which is why the found entry is
        // returned only after the decrement.
        if (!pvTextParserIsDictionary(dictionary))
            return {};
        for (const QByteArray &key : dictionary.dictionaryKeys()) {
            const OVPDFObject entry = dictionary.dictionaryValue(key);
            if (!pvTextParserIsStream(entry))
                continue;
            // The name is compared before the searched set is asked, so a stream already visited
            // under another key can still be the answer.
            if (key == name)
                return entry;
            if (searched.contains(entry.identity()))
                continue;
            searched.insert(entry.identity());
            const OVPDFObject resources = entry.dictionaryValue("Resources");
            const OVPDFObject xobjects = pvTextParserIsDictionary(resources) ? resources.dictionaryValue("XObject") : OVPDFObject();
            if (!pvTextParserIsDictionary(xobjects))
                continue;
            ++depth;
            OVPDFObject found;
            if (depth <= PVTextParser::kMaxXObjectDepth)
                found = findXObject(xobjects, name, depth, searched);
            else
                PVLogVerbose(QStringLiteral("XObject recursion too deep, stopping."));
            --depth;
            if (found.isValid())
                return found;
        }
        return {};
    }

    // Builds the operator table. The callbacks capture no parser but read pvTextParserCurrent when
    // they run, which lets one table serve all parsers and threads.
    static OVPDFOperatorTable makeTable()
    {
        OVPDFOperatorTable storage;
        OVPDFOperatorTable *table = &storage;
        // Takes a plain function pointer, so bodies given to it cannot capture anything. Each
        // operator is counted before its body runs.
        const auto add = [table](const char *op, void (*body)(PVTextParser &, OVPDFContentScanner &)) {
            table->setCallback(op, [body](OVPDFContentScanner &scanner) {
                PVTextParser *parser = pvTextParserCurrent;
                if (parser && countOperator(*parser))
                    body(*parser, scanner);
            });
        };
        add("q", [](PVTextParser &p, OVPDFContentScanner &) { p.m_stateStack.push_back(p.m_state); });
        add("Q", [](PVTextParser &p, OVPDFContentScanner &) {
            // An unmatched Q is ignored, as is one that would reach below the floor set by
            // doXObject.
            if (p.m_stateStack.size() > p.m_stateStackFloor) {
                p.m_state = p.m_stateStack.back();
                p.m_stateStack.pop_back();
            }
        });
        add("cm", [](PVTextParser &p, OVPDFContentScanner &s) {
            double m[6];
            bool ok = true;
            // Operands come off the stack last first, hence the loop from f down to a. The pop
            // stands left of && so that it still takes place after an earlier one has failed.
            for (int i = 5; i >= 0; --i)
                ok = s.popNumber(&m[i]) && ok;
            // Bad operands give the identity, so this cm changes nothing.
            const QTransform matrix = ok ? QTransform(m[0], m[1], m[2], m[3], m[4], m[5]) : QTransform();
            p.m_state.ctm = matrix * p.m_state.ctm;
        });
        const auto resetText = [](PVTextParser &p, OVPDFContentScanner &) {
            p.m_state.textMatrix = QTransform();
            p.m_state.lineMatrix = QTransform();
        };
        add("BT", resetText);
        add("ET", resetText);
        add("Tc", [](PVTextParser &p, OVPDFContentScanner &s) { s.popNumber(&p.m_state.characterSpacing); });
        add("Tw", [](PVTextParser &p, OVPDFContentScanner &s) { s.popNumber(&p.m_state.wordSpacing); });
        add("Tz", [](PVTextParser &p, OVPDFContentScanner &s) {
            // The operand is a percentage: 100 becomes 1 and 50 halves the advance. Without a
            // number the old scaling stays.
            double value = 0;
            if (s.popNumber(&value))
                p.m_state.horizontalScaling = value * 0.01;
        });
        add("TL", [](PVTextParser &p, OVPDFContentScanner &s) { s.popNumber(&p.m_state.leading); });
        add("Tf", [](PVTextParser &p, OVPDFContentScanner &s) {
            double size = 0;
            QByteArray name;
            // The size is the last operand and comes off first; if either is missing, the font in
            // use stays.
            if (s.popNumber(&size) && s.popName(&name))
                setFont(p, name, size);
        });
        add("Tr", [](PVTextParser &p, OVPDFContentScanner &s) {
            qint64 mode = 0;
            if (s.popInteger(&mode))
                p.m_state.renderingMode = quint8(mode & 0xFF);
        });
        add("Ts", [](PVTextParser &p, OVPDFContentScanner &s) { s.popNumber(&p.m_state.rise); });
        // Td and TD differ in one flag only. The lambda needs that flag, so both are registered
        // directly and repeat the check that add makes for the other operators.
        const auto moveText = [](PVTextParser &p, OVPDFContentScanner &s, bool setLeading) {
            double tx = 0, ty = 0;
            if (!s.popNumber(&ty) || !s.popNumber(&tx))
                return;
            // The offset counts from the start of the current line and not from the end of the
            // text shown on it. With "0 -14 TD" the position moves down by 14 and the leading
            // becomes 14, so a following T* moves down by the same amount.
            p.m_state.lineMatrix = QTransform::fromTranslate(tx, ty) * p.m_state.lineMatrix;
            p.m_state.textMatrix = p.m_state.lineMatrix;
            if (setLeading)
                p.m_state.leading = -ty;
        };
        table->setCallback("Td", [moveText](OVPDFContentScanner &s) {
            if (pvTextParserCurrent && countOperator(*pvTextParserCurrent))
                moveText(*pvTextParserCurrent, s, false);
        });
        table->setCallback("TD", [moveText](OVPDFContentScanner &s) {
            if (pvTextParserCurrent && countOperator(*pvTextParserCurrent))
                moveText(*pvTextParserCurrent, s, true);
        });
        add("Tm", [](PVTextParser &p, OVPDFContentScanner &s) {
            double m[6];
            bool ok = true;
            for (int i = 5; i >= 0; --i)
                ok = s.popNumber(&m[i]) && ok;
            // Tm replaces both matrices instead of adding to them; with bad operands they become
            // the identity.
            const QTransform matrix = ok ? QTransform(m[0], m[1], m[2], m[3], m[4], m[5]) : QTransform();
            p.m_state.textMatrix = matrix;
            p.m_state.lineMatrix = matrix;
        });
        add("T*", [](PVTextParser &p, OVPDFContentScanner &) { nextLine(p.m_state); });
        add("Tj", [](PVTextParser &p, OVPDFContentScanner &s) {
            QByteArray bytes;
            if (s.popString(&bytes) && p.m_state.font)
                showString(p, bytes);
        });
        add("'", [](PVTextParser &p, OVPDFContentScanner &s) {
            QByteArray bytes;
            const bool have = s.popString(&bytes);
            // The line moves on even when no string could be read, so later text keeps its place.
            nextLine(p.m_state);
            if (have && p.m_state.font)
                showString(p, bytes);
        });
        add("\"", [](PVTextParser &p, OVPDFContentScanner &s) {
            QByteArray bytes;
            double ac = 0, aw = 0;
            const bool have = s.popString(&bytes);
            // The operands are word spacing, character spacing and string, so they come off in the
            // opposite order. A spacing that cannot be read is set to 0.
            s.popNumber(&ac);
            s.popNumber(&aw);
            p.m_state.wordSpacing = aw;
            p.m_state.characterSpacing = ac;
            nextLine(p.m_state);
            if (have && p.m_state.font)
                showString(p, bytes);
        });
        add("TJ", [](PVTextParser &p, OVPDFContentScanner &s) {
            OVPDFObject array;
            if (!s.popArray(&array))
                return;
            // The budget is checked for each item because stopping the scanner does not end this
            // loop, and a single array can hold a great many strings.
            for (qint64 i = 0, n = array.count().value_or(0); i < n && !p.m_budgetExceeded; ++i) {
                const OVPDFObject item = array.arrayItem(i);
                if (const std::optional<QByteArray> bytes = item.stringBytes()) {
                    showString(p, *bytes);
                } else if (const std::optional<double> number = item.numberValue()) {
                    // Numbers are thousandths of the font size and are subtracted: -250 at size 12
                    // moves 3 units to the right. Nothing is recorded for such a shift;
                    // runTextPass later sees it as a gap between two frames.
                    const double tx = -*number * 0.001 * p.m_state.fontSize * p.m_state.horizontalScaling;
                    p.m_state.textMatrix = QTransform::fromTranslate(tx, 0) * p.m_state.textMatrix;
                }
            }
        });
        add("Do", [](PVTextParser &p, OVPDFContentScanner &s) {
            QByteArray name;
            if (s.popName(&name))
                doXObject(p, name);
        });
        return storage;
    }
};

QString PVGraphicsState::description() const
{
    return QString::asprintf("<PVGraphicsState: %p fontSize:%.2f charSpacing:%.2f wordSpacing:%.2f, leading:%.2f "
                             "rise:%.2f ctm:[%g %g %g %g %g %g] textMatrix:[%g %g %g %g %g %g] lineMatrix:[%g %g %g %g "
                             "%g %g] renderingMode:%d>",
                             static_cast<const void *>(this), fontSize, characterSpacing, wordSpacing, leading, rise,
                             ctm.m11(), ctm.m12(), ctm.m21(), ctm.m22(), ctm.dx(), ctm.dy(), textMatrix.m11(),
                             textMatrix.m12(), textMatrix.m21(), textMatrix.m22(), textMatrix.dx(), textMatrix.dy(),
                             lineMatrix.m11(), lineMatrix.m12(), lineMatrix.m21(), lineMatrix.m22(), lineMatrix.dx(),
                             lineMatrix.dy(), int(renderingMode));
}

// The language makes the set-up of a local static safe for threads, so parsers on several threads
// may ask for the table first at the same time.
const OVPDFOperatorTable &PVTextParser::operatorTable()
{
    // Made once, kept for the process.
    static const OVPDFOperatorTable table = PVTextParserScan::makeTable();
    return table;
}

// ---- Construction ------------------------------------------------------------------------------

PVTextParser::PVTextParser() { setUp(); }

void PVTextParser::setUp()
{
    // The reserved sizes are first guesses and not limits.
    m_stateStack.reserve(5);
    m_state = PVGraphicsState();
    m_fonts.reserve(10);
}

// The order matters: the start matrix and page rect must stand before the first operator runs, and
// the fonts must be registered before the scan, which only looks them up. If the scan fails, no
// text is made and the raw records stay as they are.
PVTextParser::PVTextParser(const std::shared_ptr<OVPDFDocumentRef> &document, quint64 pageIndex,
                           PVFontCache *fontCache, bool hideGlyphsOutsidePageRect, OVPDFBox box)
{
    setUp();
    m_fontCache = fontCache;
    m_hideGlyphsOutsidePageRect = hideGlyphsOutsidePageRect;
    m_page = pageIndex;
    PVAssert(document != nullptr, QStringLiteral("pageRef != nil"));
    // Page indexes count from 0, the document's page numbers from 1.
    const qint64 pageNumber = qint64(pageIndex) + 1;
    m_pageDictionary = document->page(pageNumber);
    const QRectF boxRect = document->boxRect(pageNumber, box);
    const int rotation = PVNormalizeRotation(document->rotationAngle(pageNumber));
    m_rotatedPageRect = PVApplyRotationToSize(rotation, boxRect);
    m_pageRotationTransform = PVPageTransformForRotation(rotation, m_rotatedPageRect);
    // The start matrix turns the page so that frames lie as the reader sees them and lines run
    // level. For a box of 600 by 800 at the origin, 90 degrees maps (x, y) to (y, 600 - x), so the
    // lower left corner lands at (0, 600); 270 degrees maps it to (800 - y, x).
    if (rotation == 270)
        m_state.ctm = QTransform(0, 1, -1, 0, 2 * boxRect.y() + boxRect.height(), 0);
    else if (rotation == 90)
        m_state.ctm = QTransform(0, -1, 1, 0, 0, 2 * boxRect.x() + boxRect.width());
    if (!m_pageDictionary.isValid()) {
        PVLogError(QStringLiteral("parseContentStream failed! page %1 does not exist").arg(pageIndex));
        return;
    }
    registerPageFonts(m_pageDictionary);
    // The resources the page's content uses: its own or the nearest ancestor's.
    OVPDFObject resources;
    // Remembers the nodes passed, so that a chain of Parent entries that loops back ends the walk.
    QSet<const void *> seen;
    for (OVPDFObject node = m_pageDictionary; pvTextParserIsDictionary(node) && !seen.contains(node.identity());
         node = node.dictionaryValue("Parent")) {
        seen.insert(node.identity());
        resources = node.dictionaryValue("Resources");
        if (pvTextParserIsDictionary(resources))
            break;
    }
    if (scanContent(m_pageDictionary, resources))
        runTextPass();
}

PVTextParser::PVTextParser(const OVPDFObject &stream)
{
    setUp();
    m_hideGlyphsOutsidePageRect = true;
    const OVPDFObject dictionary = stream.isValid() ? stream.streamDictionary() : OVPDFObject();
    m_pageDictionary = dictionary;
    // A stream has no page box: its BBox stands in, else no rect limits it.
    const OVPDFObject bboxArray = dictionary.isValid() ? dictionary.dictionaryValue("BBox") : OVPDFObject();
    // The two corners may be given in any order: [100 200 0 0] yields x from 0 to 100 and y from 0
    // to 200. An entry that is no number counts as 0.
    if (bboxArray.type() == OVPDFObjectType::Array && bboxArray.count().value_or(0) == 4) {
        double v[4];
        for (int i = 0; i < 4; ++i)
            v[i] = bboxArray.arrayItem(i).numberValue().value_or(0);
        m_rotatedPageRect = QRectF(QPointF(std::min(v[0], v[2]), std::min(v[1], v[3])),
                                   QPointF(std::max(v[0], v[2]), std::max(v[1], v[3])));
    } else {
        // With no rect to compare against, the test in addGlyph would hide nearly everything, so
        // it is switched off.
        m_hideGlyphsOutsidePageRect = false;
    }
    if (!pvTextParserIsStream(stream))
        return;
    const OVPDFObject resources = dictionary.dictionaryValue("Resources");
    if (pvTextParserIsDictionary(resources)) {
        const OVPDFObject fonts = resources.dictionaryValue("Font");
        if (pvTextParserIsDictionary(fonts))
            for (const QByteArray &key : fonts.dictionaryKeys())
                parseFont(key, fonts.dictionaryValue(key));
        const OVPDFObject xobjects = resources.dictionaryValue("XObject");
        if (pvTextParserIsDictionary(xobjects)) {
            m_xObjectDepth = 0;
            for (const QByteArray &key : xobjects.dictionaryKeys())
                parseXObjectResources(xobjects.dictionaryValue(key));
        }
    }
    if (scanContent(stream, resources))
        runTextPass();
}

// Restores a parser from its stored text, font keys and records. The keys are only noted here:
// until fillFontsFromCache has supplied the fonts, contentOfRecord finds none and gives empty
// text.
PVTextParser::PVTextParser(const QString &pageText, const QString &fontList, const QByteArray &glyphData)
{
    setUp();
    setText(pageText);
    m_fontKeys = fontList.isEmpty() ? QStringList() : fontList.split(kPVTextParserFontKeySeparator);
    // Rounds down, so a last record that is cut short is left out.
    const quint64 count = quint64(glyphData.size()) / sizeof(PVCGlyph);
    if (count > 0) {
        // The list must come from malloc, because appendRecord enlarges it with realloc and the
        // destructor and glyphs() release it with free.
        m_glyphList.list = static_cast<PVCGlyph *>(std::malloc(count * sizeof(PVCGlyph)));
        if (m_glyphList.list) {
            std::memcpy(m_glyphList.list, glyphData.constData(), count * sizeof(PVCGlyph));
            m_glyphList.num_alloc = m_glyphList.num_inuse = count;
        } else {
            PVLogWarning(QStringLiteral("malloc failed!"));
        }
    }
}

// The list pointer is null once glyphs() has given the records up, and free accepts that.
PVTextParser::~PVTextParser() { std::free(m_glyphList.list); }

// Walks the page and all its ancestors and registers the fonts found at every level, whereas the
// constructor's search for resources stops at the first dictionary.
void PVTextParser::registerPageFonts(const OVPDFObject &pageDictionary)
{
    QSet<const void *> seen;
    for (OVPDFObject node = pageDictionary; pvTextParserIsDictionary(node) && !seen.contains(node.identity());
         node = node.dictionaryValue("Parent")) {
        seen.insert(node.identity());
        const OVPDFObject resources = node.dictionaryValue("Resources");
        if (!pvTextParserIsDictionary(resources))
            continue;
        const OVPDFObject xobjects = resources.dictionaryValue("XObject");
        // Forms come before the dictionary's own fonts. parseFont writes both into m_fonts, where
        // the later entry of a name replaces the earlier one.
        if (pvTextParserIsDictionary(xobjects)) {
            m_xObjectDepth = 0;
            for (const QByteArray &key : xobjects.dictionaryKeys())
                parseXObjectResources(xobjects.dictionaryValue(key));
        }
        const OVPDFObject fonts = resources.dictionaryValue("Font");
        if (pvTextParserIsDictionary(fonts))
            for (const QByteArray &key : fonts.dictionaryKeys())
                parseFont(key, fonts.dictionaryValue(key));
    }
    m_xObjectDepth = 0;
}

// Finds or makes the font and files it under its resource name, in a slot and, while a form is
// being walked, in that form's own table. setFont relies on all three.
void PVTextParser::parseFont(const QByteArray &name, const OVPDFObject &font)
{
    if (name.isEmpty()) {
        PVLogWarning(QStringLiteral("Font key cannot be nil"));
        return;
    }
    if (!pvTextParserIsDictionary(font))
        return;
    const QString key = PVFontInfo::fontKeyForDictionary(font);
    std::shared_ptr<PVFontInfo> info;
    // Only fonts met outside a form are taken from the cache. Fonts of forms are made anew, but
    // are stored in the cache all the same.
    if (m_xObjectStack.isEmpty() && m_fontCache)
        info = m_fontCache->value(key);
    if (!info) {
        info = PVFontInfo::fontInfoWithDictionary(font, key);
        if (!info)
            return;
        if (m_fontCache)
            m_fontCache->insert(key, info);
    }
    const QString resourceName = QString::fromLatin1(name);
    m_fonts.insert(resourceName, info);
    // A font keeps its first slot; past the last slot new fonts record nothing.
    if (!m_fontSlots.contains(info.get())) {
        // The slot is the font's position in m_fontOrder. Records and archives refer to fonts by
        // this number, so entries are only ever added at the end; removing or moving one would
        // give text the wrong font.
        if (m_fontOrder.size() < size_t(kMaxFontSlots)) {
            m_fontSlots.insert(info.get(), int(m_fontOrder.size()));
            m_fontOrder.push_back(info);
        } else {
            if (!m_slotWarningWritten)
                PVLogWarning(QStringLiteral("Page %1 has more than %2 fonts; the text of further fonts is not kept.")
                                 .arg(m_page).arg(kMaxFontSlots));
            m_slotWarningWritten = true;
            // Kept alive for the parser's lifetime all the same.
            m_xObjectFonts[nullptr].insert(QString::number(quintptr(info.get())), info);
        }
    }
    // Files the font under the form as well, so that setFont finds the right one when the page
    // uses the same name for another.
    if (!m_xObjectStack.isEmpty())
        m_xObjectFonts[m_xObjectStack.last()].insert(resourceName, info);
}

// Registers the fonts of a form and of the forms it reaches, ahead of any drawing.
void PVTextParser::parseXObjectResources(const OVPDFObject &xobject)
{
    if (!pvTextParserIsStream(xobject))
        return;
    const void *identity = xobject.identity();
    // A form's fonts are registered once, however many ways the resources reach it.
    if (m_walkedXObjects.contains(identity))
        return;
    // Marked before going deeper, so forms that refer to each other in a circle end here. The push
    // that follows tells parseFont whose fonts it is reading, and the matching removal at the end
    // must happen on every path past this point.
    m_walkedXObjects.insert(identity);
    m_xObjectStack << identity;
    const OVPDFObject resources = xobject.dictionaryValue("Resources");
    if (pvTextParserIsDictionary(resources)) {
        const OVPDFObject fonts = resources.dictionaryValue("Font");
        if (pvTextParserIsDictionary(fonts))
            for (const QByteArray &key : fonts.dictionaryKeys())
                parseFont(key, fonts.dictionaryValue(key));
        const OVPDFObject xobjects = resources.dictionaryValue("XObject");
        if (pvTextParserIsDictionary(xobjects)) {
            ++m_xObjectDepth;
            if (m_xObjectDepth <= kMaxXObjectDepth) {
                for (const QByteArray &key : xobjects.dictionaryKeys())
                    parseXObjectResources(xobjects.dictionaryValue(key));
            } else {
                PVLogVerbose(QStringLiteral("XObject recursion too deep, stopping."));
            }
            --m_xObjectDepth;
        }
    }
    m_xObjectStack.removeLast();
}

// Scans one content stream and is called again from within itself through doXObject. The thread's
// current parser, the scanner list and the resource stack are therefore set before and put back
// after, in pairs.
bool PVTextParser::scanContent(const OVPDFObject &pageOrStream, const OVPDFObject &resources)
{
    // Answers true although nothing is read, so that a spent budget does not count as a failed
    // scan and the text found so far still goes through runTextPass.
    if (m_budgetExceeded)
        return true;
    PVTextParser *outer = pvTextParserCurrent;
    pvTextParserCurrent = this;
    OVPDFContentScanner scanner(operatorTable());
    m_scanners << &scanner;
    m_resourceStack << resources;
    const bool scanned = scanner.scan(pageOrStream);
    m_resourceStack.removeLast();
    // The list holds the address of a local object, so the entry has to go before this call
    // returns.
    m_scanners.removeLast();
    pvTextParserCurrent = outer;
    // Contents that ask for more than a page can show are not read at all: the page (and the
    // drawing of it) goes without them, said once for the page.
    if (scanner.skippedForBudget() && !m_budgetExceeded) {
        const OVPDFContentScanner::Measure &asked = scanner.skippedMeasure();
        PVLogWarning(QStringLiteral("Page %1 asks for more than a page can show (%2 operations, %3 glyphs%4): it is drawn empty and its text left out.")
                         .arg(m_page)
                         .arg(asked.operations)
                         .arg(asked.glyphs)
                         .arg(asked.overBytes ? QStringLiteral(", beyond the bytes a page may take") : QString()));
        m_budgetExceeded = true;
    }
    // The scanner of this call is already off the list; those left belong to the contents that
    // drew this form, and they must not go on either.
    if (m_budgetExceeded)
        for (OVPDFContentScanner *other : m_scanners)
            other->stop();
    return scanned;
}

// Answers false when there is no memory, and then the list is unchanged and still usable.
bool PVTextParser::appendRecord(PVCGlyphList &list, const PVCGlyph &record)
{
    if (list.num_inuse == list.num_alloc) {
        const quint64 capacity = list.num_alloc + kPVTextParserGrowth;
        // The result goes into a separate pointer first: realloc leaves the old block alone when
        // it fails, and overwriting list.list with null would lose it.
        auto *grown = static_cast<PVCGlyph *>(std::realloc(list.list, capacity * sizeof(PVCGlyph)));
        if (!grown) {
            if (list.num_alloc == 0)
                PVLogWarning(QStringLiteral("malloc failed!"));
            return false;
        }
        list.list = grown;
        list.num_alloc = capacity;
    }
    list.list[list.num_inuse++] = record;
    return true;
}

// ---- Page text ---------------------------------------------------------------------------------

QString PVTextParser::contentOfRecord(const PVCGlyph &record)
{
    // Finds the text of a code in three steps: the font's Unicode map, then its encoding array,
    // then the code itself read as a UTF-16 unit. Code 0 has no text. The result may be longer
    // than one unit, as for a ligature.
    const size_t slot = record.fontSlot & kSlotMask;
    // A slot without a font (a stored result whose font is missing) has no text.
    const PVFontInfo *font = slot < m_fontOrder.size() ? m_fontOrder[slot].get() : nullptr;
    if (!font || record.code == 0)
        return {};
    const auto mapped = font->toUnicodeMap.constFind(record.code);
    if (mapped != font->toUnicodeMap.constEnd())
        return mapped.value();
    if (record.code < font->encodingArrayCount())
        return font->encodingArray().at(record.code);
    // One table serves all fonts, since this last step depends on the code alone. The lock is
    // needed because several threads may ask for text at the same time.
    std::lock_guard<std::mutex> lock(m_convertedMutex);
    const auto cached = m_convertedCharacters.constFind(record.code);
    if (cached != m_convertedCharacters.constEnd())
        return cached.value();
    const QString text = PVNormalizeGlyphText(QString(QChar(char16_t(record.code))));
    m_convertedCharacters.insert(record.code, text);
    return text;
}

// Goes through the records in drawing order, drops those without text and repeated ones, marks
// word gaps and line breaks, and builds the page text alongside. The rule kept throughout is that
// a break bit on a record stands for exactly one character in the text before that record;
// glyphs() depends on it to line up with the text.
void PVTextParser::runTextPass()
{
    PVCGlyphList kept;
    QString text;
    text.reserve(qsizetype(m_glyphList.num_inuse) + 50);
    bool havePrev = false;
    QRectF p;
    QString pt;
    // Counts the characters beyond one per kept record: one for each separator and the surplus of
    // longer texts, so "ffi" adds 2. The check at the end compares this sum with the real length.
    qint64 extra = 0;
    for (quint64 i = 0; i < m_glyphList.num_inuse; ++i) {
        PVCGlyph r = m_glyphList.list[i];
        r.fontSlot &= kSlotMask;
        const QString t = contentOfRecord(r);
        if (t.isEmpty())
            continue;
        // Lone control and format characters, such as a tab or a soft hyphen, are left out of both
        // the text and the records.
        if (t.size() == 1 && (t.at(0).category() == QChar::Other_Control || t.at(0).category() == QChar::Other_Format))
            continue;
        const QRectF f(r.x, r.y, r.width, r.height);
        bool lineBreak = false;
        bool prevSpace = false;
        if (havePrev) {
            const QRectF u = pvTextParserUnion(f, p);
            const double overlap = pvTextParserOverlapWidth(f, p);
            // The same text drawn again almost in place, as for a bold or shadow effect, is
            // dropped: a glyph 6 wide shifted by 0.5 overlaps by 5.5, more than half its width.
            // The frame is still taken over, so a third copy is compared with the second.
            if (overlap > 0.5 * f.width() && std::fabs(f.height() - p.height()) < 4 && t == pt) {
                p = f;
                continue;
            }
            prevSpace = pt.size() == 1 && pt.at(0).isSpace();
            // A space that this glyph covers by more than a third of its own width does not
            // separate anything, so its record is removed again.
            if (prevSpace && overlap > f.width() / 3 && kept.num_inuse > 0) {
                const PVCGlyph &last = kept.list[kept.num_inuse - 1];
                const qsizetype lastLength = contentOfRecord(last).size();
                text.chop(lastLength);
                extra -= lastLength - 1;
                // The removed record may have had a separator before it, which leaves the text
                // with it. extra is lowered for both so that the final sum still holds.
                if (last.fontSlot & (kLineBreakBit | kWordBreakBit)) {
                    text.chop(1);
                    extra -= 1;
                }
                --kept.num_inuse;
            }
            // Two boxes that together are at least 1.5 times as high as the lower of them stand on
            // different lines. With heights of 10, a drop of 12 gives 22 against 15 and breaks the
            // line, while a superscript raised by 4 gives 14 and stays on it.
            if (std::fabs(u.height()) >= std::fabs(1.5 * std::min(f.height(), p.height()))) {
                text += u'\n';
                r.fontSlot = quint16((r.fontSlot & ~kWordBreakBit) | kLineBreakBit);
                ++extra;
                lineBreak = true;
            }
            if (!lineBreak && !prevSpace) {
                // Right-to-left scripts are drawn from right to left: their gap is on the other side.
                const bool rightToLeft = pvTextParserIsRightToLeft(t) && pvTextParserIsRightToLeft(pt) && f.right() <= p.left();
                // A left-to-right glyph drawn wholly left of the one before (a table filled column
                // by column, a margin note) starts a word too: the gap is on its other side.
                const bool backwards = !rightToLeft && f.right() < p.left();
                // Measures from the side on which the new glyph lies; an overlap gives a negative
                // value, which can never pass the threshold.
                const double gap = rightToLeft || backwards ? p.left() - f.right() : f.left() - p.right();
                // A quarter of the wider glyph, but no more than a sixth of the line's height: next
                // to a wide letter (m, w) an interword space of justified text is narrower than a
                // quarter of it. Nor less than a tenth of the font size in left-to-right text:
                // between two narrow letters (an italic "ll") a quarter is smaller than the kern
                // a font sets there.
                const double lineHeight = std::min(f.height(), p.height());
                const size_t slot = r.fontSlot & kSlotMask;
                const PVFontInfo *font = slot < m_fontOrder.size() ? m_fontOrder[slot].get() : nullptr;
                // Dividing a frame's height by this gives back the font size in page units; a
                // height of 12 with a font height of 1 leads to a kern of 1.2. Without a usable
                // font a height of 1 is assumed.
                const double fontHeight = font && font->ascent - font->descent > 0 ? font->ascent - font->descent : 1.0;
                const bool leftToRight = !pvTextParserIsRightToLeft(t) && !pvTextParserIsRightToLeft(pt);
                const double kern = leftToRight ? f.height() / fontHeight / 10 : 0;
                const double quarter = 0.25 * std::max(f.width(), p.width());
                // A gap far wider than the glyphs (a page number set off to the right, a table's
                // next column) parts words too, as a break of the line: the two sides are read
                // apart (and stay apart as columns). Only glyphs without a real width (next to
                // nothing against their height) have no such gaps: beside them every advance
                // looks huge.
                const bool realWidths = std::min(quarter, lineHeight / 6) >= 0.02 * lineHeight;
                // Two glyphs 6 wide and 12 high with a font height of 1 have quarter 1.5, kern 1.2
                // and an upper limit of 2, so e is 1.5. A gap of 3 then becomes a space, and one
                // of 160 is more than 100 times e and becomes a line break.
                const double e = std::min(realWidths ? std::max(quarter, kern) : quarter, lineHeight / 6);
                if (gap > e && !(r.fontSlot & (kLineBreakBit | kWordBreakBit))) {
                    if (gap / e <= 100) {
                        text += u' ';
                        r.fontSlot |= kWordBreakBit;
                        ++extra;
                    } else if (realWidths) {
                        // Glyphs of width 0 make e 0 and the quotient infinite. realWidths is
                        // false for them, so they get neither a space nor a break.
                        text += u'\n';
                        r.fontSlot |= kLineBreakBit;
                        ++extra;
                    }
                }
            }
        }
        if (!appendRecord(kept, r))
            continue;
        text += t;
        extra += t.size() - 1;
        // Only kept glyphs become the previous one, so a record without text between two letters
        // does not hide the gap between them.
        p = f;
        pt = t;
        havePrev = true;
    }
    std::free(m_glyphList.list);
    if (kept.num_inuse < kept.num_alloc && kept.num_inuse > 0) {
        // Gives back the unused end of the block. If that fails, the larger block simply stays in
        // use.
        if (auto *shrunk = static_cast<PVCGlyph *>(std::realloc(kept.list, kept.num_inuse * sizeof(PVCGlyph)))) {
            kept.list = shrunk;
            kept.num_alloc = kept.num_inuse;
        }
    }
    m_glyphList = kept;
    QStringList contents;
    // The texts are looked up again only when the page may hold right-to-left characters; other
    // pages skip the whole step.
    if (pvTextParserHasRightToLeft(text)) {
        contents.reserve(qsizetype(kept.num_inuse));
        for (quint64 i = 0; i < kept.num_inuse; ++i)
            contents << contentOfRecord(kept.list[i]);
    }
    if (!contents.isEmpty() && pvTextParserPutRightToLeftInReadingOrder(kept.list, qsizetype(kept.num_inuse), contents)) {
        // The records have moved, so the text is rebuilt from them and their break bits. Their
        // number and the number of separators are the same as before, so extra is still right.
        text.clear();
        for (quint64 i = 0; i < kept.num_inuse; ++i) {
            if (kept.list[i].fontSlot & kLineBreakBit)
                text += u'\n';
            else if (kept.list[i].fontSlot & kWordBreakBit)
                text += u' ';
            text += contents.at(qsizetype(i));
        }
    }
    // If the lengths differ, a position in the text no longer names the glyph at the same position
    // in glyphs(), and textWithGlyphs would cut out the wrong part.
    if (text.size() != qint64(kept.num_inuse) + extra)
        PVLogWarning(QStringLiteral("Discrepancy between glyph count (%1) and text (%2) found. This is not good...")
                         .arg(kept.num_inuse).arg(text.size()));
    setText(text);
}

// Makes the glyph objects on the first call, one for each UTF-16 unit and separator of the text,
// so that list positions and text positions agree. The flag is read without the lock first and
// again under it, so only one thread does the work.
PVGlyphList PVTextParser::glyphs()
{
    if (m_glyphsMade.load())
        return m_glyphs;
    std::lock_guard<std::mutex> lock(m_glyphsMutex);
    if (m_glyphsMade.load())
        return m_glyphs;
    PVGlyphList made;
    made.reserve(qsizetype(m_glyphList.num_inuse) + m_text.size());
    QRectF q;
    for (quint64 i = 0; i < m_glyphList.num_inuse; ++i) {
        const PVCGlyph &r = m_glyphList.list[i];
        const QRectF f(r.x, r.y, r.width, r.height);
        const QString t = contentOfRecord(r);
        const size_t slot = r.fontSlot & kSlotMask;
        const PVFontInfo *font = slot < m_fontOrder.size() ? m_fontOrder[slot].get() : nullptr;
        // A page whose scan failed keeps raw records: they give glyphs without separators.
        if (m_hasText) {
            if (r.fontSlot & kWordBreakBit) {
                // In the gap: after the glyph before it, on its left when reading goes leftwards.
                const bool leftwards = f.right() <= q.left() && f.y() < q.bottom() && q.y() < f.bottom();
                // The made-up space is a third as wide as the glyph before it. After a glyph at x
                // 100 with width 9 it covers 109 to 112, or 97 to 100 when reading goes leftwards.
                const QRectF gap = leftwards ? QRectF(q.left() - q.width() / 3, q.y(), q.width() / 3, q.height())
                                             : QRectF(q.right(), q.y(), q.width() / 3, q.height());
                auto glyph = std::make_shared<PVGlyph>(gap, QStringLiteral(" "), font);
                glyph->indexOnPage = -1;
                made << glyph;
            } else if (r.fontSlot & kLineBreakBit) {
                auto glyph = std::make_shared<PVGlyph>(QRectF(q.right(), q.y(), 0, q.height()), QStringLiteral("\n"), font);
                glyph->indexOnPage = -1;
                made << glyph;
            }
        }
        if (!t.isEmpty()) {
            auto glyph = std::make_shared<PVGlyph>(f, t, font);
            // This is the number of the record, not the position in the list, which also counts
            // separators and fillers.
            glyph->indexOnPage = qint64(i);
            made << glyph;
        }
        // A text of several units needs as many list entries: "ffi" gives one glyph with the whole
        // text and two empty fillers at its right edge.
        for (qsizetype k = 1; k < t.size(); ++k) {
            auto filler = std::make_shared<PVGlyph>(QRectF(f.right(), f.y(), double(0.001f), f.height()), QString(), font);
            filler->indexOnPage = -1;
            made << filler;
        }
        q = f;
    }
    m_glyphs = made;
    // The records are released here, so from now on glyphData() is empty. The flag is set last,
    // since a thread that sees it reads m_glyphs without taking the lock.
    std::free(m_glyphList.list);
    m_glyphList = PVCGlyphList();
    m_glyphsMade.store(true);
    return m_glyphs;
}

// The number grows once glyphs() has run: before that it counts records, afterwards also
// separators and fillers.
quint64 PVTextParser::glyphCount() const
{
    return m_glyphsMade.load() ? quint64(m_glyphs.size()) : m_glyphList.num_inuse;
}

// Returns the page text from the first to the last selected glyph, including whatever lies between
// them unselected: positions 3 and 7 give the five characters from 3 to 7. Glyphs are matched by
// address, so a copy of a glyph is not recognised.
QString PVTextParser::textWithGlyphs(const PVGlyphList &selection)
{
    const PVGlyphList all = glyphs();
    QHash<const PVGlyph *, qsizetype> index;
    index.reserve(all.size());
    for (qsizetype i = 0; i < all.size(); ++i)
        index.insert(all[i].get(), i);
    qsizetype low = -1, high = -1;
    for (const PVGlyphRef &glyph : selection) {
        const auto found = index.constFind(glyph.get());
        if (found == index.constEnd())
            continue; // not a glyph of this page
        low = low < 0 ? found.value() : std::min(low, found.value());
        high = std::max(high, found.value());
    }
    // Covers an empty or foreign selection and a page whose glyphs exist without text.
    if (low < 0 || low >= m_text.size())
        return {};
    return m_text.mid(low, high - low + 1);
}

// Gathers the glyphs that any of the rects overlaps and joins their text in layout order. Unlike
// textWithGlyphs it returns nothing from outside the rects. The strict comparisons leave out
// glyphs that only touch an edge.
QString PVTextParser::textForHighlightRects(const QList<QRectF> &rects)
{
    PVGlyphList under;
    QSet<const PVGlyph *> seen;
    for (const PVGlyphRef &glyph : glyphs()) {
        if (seen.contains(glyph.get()))
            continue;
        for (const QRectF &rect : rects) {
            const QRectF &f = glyph->frame;
            if (f.left() < rect.right() && f.right() > rect.left() && f.top() < rect.bottom() && f.bottom() > rect.top()) {
                under << glyph;
                seen.insert(glyph.get());
                break;
            }
        }
    }
    // A pair counts as ordered only if compareByLayout says so both ways round. Otherwise the two
    // are taken as equal, and the stable sort keeps them in page order.
    std::stable_sort(under.begin(), under.end(),
                     [](const PVGlyphRef &a, const PVGlyphRef &b) { return a->compareByLayout(*b) < 0 && b->compareByLayout(*a) > 0; });
    QString text;
    for (const PVGlyphRef &glyph : under)
        text += glyph->content;
    return text;
}

QString PVTextParser::fontKeyList() const
{
    QStringList keys;
    // A slot without a font adds an empty key, so the keys after it keep their slot numbers.
    for (const auto &font : m_fontOrder)
        keys << (font ? font->fontKey : QString());
    return keys.join(kPVTextParserFontKeySeparator);
}

// The bytes are not copied: the array points into the record list and is valid only until glyphs()
// or the destructor frees it. A caller who needs them longer must make a real copy first.
QByteArray PVTextParser::glyphData() const
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(m_glyphList.list),
                                   qsizetype(m_glyphList.num_inuse * sizeof(PVCGlyph)));
}

// Supplies the fonts whose keys the constructor for stored text noted, and answers false if any is
// missing. It has to run before glyphs(), because glyph objects take their text and font when they
// are made and are not made again.
bool PVTextParser::fillFontsFromCache(const PVFontCache &cache)
{
    std::lock_guard<std::mutex> lock(m_glyphsMutex);
    bool all = true;
    QHash<QString, std::shared_ptr<PVFontInfo>> fonts;
    std::vector<std::shared_ptr<PVFontInfo>> order;
    for (const QString &key : m_fontKeys) {
        const std::shared_ptr<PVFontInfo> font = cache.value(key);
        if (font)
            fonts.insert(font->name, font);
        else
            all = false;
        // A missing font keeps its slot so that the following fonts keep theirs.
        order.push_back(font);
    }
    m_fonts = fonts;
    m_fontOrder = order;
    return all;
}

// ---- Block detection ---------------------------------------------------------------------------

QList<PVWordRef> PVTextParser::words()
{
    // Detection has to finish before the lock is taken, because parseTextBlocks locks the same
    // mutex and std::mutex cannot be locked twice by one thread.
    ensureTextBlocksAreParsed();
    std::lock_guard<std::mutex> lock(m_parsingMutex);
    return m_words;
}

QList<PVTextBlockRef> PVTextParser::textBlocks()
{
    ensureTextBlocksAreParsed();
    std::lock_guard<std::mutex> lock(m_parsingMutex);
    return m_textBlocks;
}

// Does not start detection itself: the list is empty until words() or textBlocks() has run, and it
// stays empty on pages with too many lines.
QList<PVTextLineRef> PVTextParser::lines() const { return m_lines; }

void PVTextParser::ensureTextBlocksAreParsed()
{
    // Only a shortcut without the lock; parseTextBlocks asks again once it holds it.
    if (!m_detectionFinished.load())
        parseTextBlocks();
}

namespace {

// Runs of glyphs that continue each other (in layout order): the lines of block detection.
// A "\n" glyph only marks the glyph before it as a line end.
QList<PVGlyphList> pvTextParserLineRuns(const PVGlyphList &sorted)
{
    // Starts with one empty run, so even a page without glyphs yields a run. It leads to a line
    // without glyphs, and pvTextParserBlocksFromLines makes no block of it.
    QList<PVGlyphList> runs{PVGlyphList()};
    PVGlyph *previous = nullptr;
    for (const PVGlyphRef &glyph : sorted) {
        if (glyph->content == u"\n") {
            if (previous)
                previous->lineBreaker = true;
            continue;
        }
        if (previous) {
            const QRectF &g = glyph->frame, &p = previous->frame;
            const double unionHeight = std::max(g.bottom(), p.bottom()) - std::min(g.top(), p.top());
            // The union height minus the differences of the edges is the shared height. Boxes from
            // 0 to 10 and 2 to 12 give 12 - 4 = 8, above the 4 required; boxes that lie apart give
            // a negative number.
            bool continues = unionHeight - (std::fabs(g.top() - p.top()) + std::fabs(g.bottom() - p.bottom()))
                > double(0.4f) * std::min(g.height(), p.height());
            // After a separator or filler only the shared height counts, since its made-up frame
            // says nothing about gaps. Between real glyphs a change of font size by 0.4 or more
            // starts a new run, and so does a wide gap: with widths 5 and 8 a gap of 4 exceeds 0.6
            // * 5 = 3.
            if (continues && previous->indexOnPage != -1) {
                const double gap = std::max(g.left(), p.left()) - std::min(g.right(), p.right());
                continues = std::fabs(glyph->fontHeight() - previous->fontHeight()) < double(0.4f)
                    && !(gap >= 0 && gap >= double(0.6f) * std::min(g.width(), p.width()));
            }
            if (!continues)
                runs << PVGlyphList();
        }
        runs.last() << glyph;
        previous = glyph.get();
    }
    return runs;
}

// Links every line to the nearest horizontally overlapping line below and above it.
void pvTextParserLinkLines(const QList<PVTextLineRef> &lines)
{
    for (const PVTextLineRef &e : lines) {
        for (const PVTextLineRef &f : lines) {
            if (e == f)
                continue;
            const QRectF ef = e->frame(), ff = f->frame();
            const double unionWidth = std::max(ef.right(), ff.right()) - std::min(ef.left(), ff.left());
            // The same arithmetic as for the shared height, here across: lines with no common
            // stretch of x are never linked.
            if (!(unionWidth > std::fabs(ef.right() - ff.right()) + std::fabs(ef.left() - ff.left())))
                continue;
            // y runs up, so a positive d means that e lies above f. With centres at 100, 88 and
            // 76, the first line meets distances 12 and 24 and keeps the one at 88. The links need
            // not be mutual: two lines side by side can both have the same wide line as their
            // next.
            const double d = ef.center().y() - ff.center().y();
            if (d > 0 && (!e->nextLine || d < ef.center().y() - e->nextLine->frame().center().y()))
                e->nextLine = f.get();
            if (d > 0 && (!f->prevLine || d < f->prevLine->frame().center().y() - ff.center().y()))
                f->prevLine = e.get();
        }
    }
}

// Gives linked lines that belong together (by their border types) one block number, in the
// order in which their first line comes.
void pvTextParserNumberBlocks(const QList<PVTextLineRef> &lines)
{
    QHash<const PVTextLine *, qsizetype> indexOf;
    for (qsizetype i = 0; i < lines.size(); ++i)
        indexOf.insert(lines[i].get(), i);
    // Lets an upper line go on into a lower one unless a border lies between them: inner to inner,
    // top to inner, inner to bottom, and top straight to bottom. A bottom line never continues
    // downwards, nor a top line upwards.
    const auto join = [](PVTextLine *upper, PVTextLine *lower) {
        const qint64 u = upper->borderType(), l = lower->borderType();
        if (u == 3 && l == 3)
            return true;
        if (u == 3 || l == 3)
            return u == 1 || l == 2;
        return u == 1 && l == 2;
    };
    qint64 n = 0;
    for (const PVTextLineRef &line : lines) {
        if (line->blockID != -1)
            continue;
        line->blockID = n;
        // Because links are not always mutual, following them from the first line alone can miss
        // some. Each line reached is queued and followed both ways in turn; its number is set
        // before it is queued, so no line enters twice.
        QList<qsizetype> queue{indexOf.value(line.get())};
        while (!queue.isEmpty()) {
            const qsizetype k = queue.takeFirst();
            for (PVTextLine *c = lines[k].get(); c->nextLine && c->nextLine->blockID == -1 && join(c, c->nextLine);
                 c = c->nextLine) {
                c->nextLine->blockID = n;
                queue << indexOf.value(c->nextLine);
            }
            for (PVTextLine *c = lines[k].get(); c->prevLine && c->prevLine->blockID == -1 && join(c->prevLine, c);
                 c = c->prevLine) {
                c->prevLine->blockID = n;
                queue << indexOf.value(c->prevLine);
            }
        }
        ++n;
    }
}

// One block per block number over the lines sorted by it; each line's last glyph ends a line.
// The glyphs of a line (in layout order, left to right) in reading order: each right-to-left run,
// from its first to its last right-to-left glyph, is reversed, numbers in it keep their order.
PVGlyphList pvTextParserLineInReadingOrder(const PVGlyphList &glyphs)
{
    // Does for glyph objects what pvTextParserPutRightToLeftInReadingOrder does for records. The
    // glyphs arrive sorted from left to right, so no comparison of x is needed to see how a run
    // was drawn.
    QList<PVTextParserDirection> directions;
    directions.reserve(glyphs.size());
    bool any = false;
    for (const PVGlyphRef &glyph : glyphs) {
        directions << pvTextParserDirection(glyph->content);
        any = any || directions.last() == PVTextParserDirection::RightToLeft;
    }
    if (!any)
        return glyphs;
    // Works on a copy of the list, which shares the glyph objects; the line itself keeps its
    // layout order.
    PVGlyphList ordered = glyphs;
    const auto reverse = [&](qsizetype start, qsizetype end) {
        std::reverse(ordered.begin() + start, ordered.begin() + end);
        std::reverse(directions.begin() + start, directions.begin() + end);
    };
    for (qsizetype k = 0; k < ordered.size();) {
        if (directions.at(k) != PVTextParserDirection::RightToLeft) {
            ++k;
            continue;
        }
        qsizetype last = k;
        for (qsizetype j = k + 1; j < ordered.size() && directions.at(j) != PVTextParserDirection::LeftToRight; ++j)
            if (directions.at(j) == PVTextParserDirection::RightToLeft)
                last = j;
        const qsizetype start = k;
        const qsizetype end = last + 1;
        k = end;
        if (end - start < 2)
            continue;
        reverse(start, end);
        for (qsizetype p = start; p < end;) {
            if (directions.at(p) != PVTextParserDirection::Number) {
                ++p;
                continue;
            }
            // Digits 1 2 stand as 2 1 after the run was turned and are turned back here. With no
            // break bits at hand, a blank glyph marks the end of the number.
            qsizetype q = p + 1, lastDigit = p;
            for (; q < end; ++q) {
                if (directions.at(q) == PVTextParserDirection::Number)
                    lastDigit = q;
                else if (directions.at(q) != PVTextParserDirection::Neutral || ordered.at(q)->content.trimmed().isEmpty())
                    break;
            }
            reverse(p, lastDigit + 1);
            p = lastDigit + 1;
        }
    }
    return ordered;
}

// Expects lines sorted by block number, because a change of number closes the block collected so
// far. The numbers start at 0, like current, so the first line does not close an empty block.
QList<PVTextBlockRef> pvTextParserBlocksFromLines(const QList<PVTextLineRef> &lines)
{
    QList<PVTextBlockRef> blocks;
    qint64 current = 0;
    PVGlyphList collection;
    for (const PVTextLineRef &line : lines) {
        if (line->blockID != current) {
            blocks << std::make_shared<PVTextBlock>(collection);
            collection.clear();
            current = line->blockID;
        }
        const PVGlyphList glyphs = pvTextParserLineInReadingOrder(line->glyphs());
        // Set after the reordering, so that the mark sits on the glyph that is read last and not
        // on the one furthest right.
        if (!glyphs.isEmpty())
            glyphs.last()->lineBreaker = true;
        collection << glyphs;
    }
    // The last block has no following line to close it, so it is added here.
    if (!collection.isEmpty())
        blocks << std::make_shared<PVTextBlock>(collection);
    return blocks;
}

// A lone letter before a long block starts that block (a drop capital).
void pvTextParserMergeLoneLetters(QList<PVTextBlockRef> &blocks)
{
    for (qsizetype j = 0; j < blocks.size(); ++j) {
        // The next block must hold more than 10 characters; shorter neighbours, such as table
        // cells with one letter each, stay apart.
        if (j + 1 < blocks.size() && blocks[j]->content().size() == 1 && blocks[j + 1]->content().size() > 10) {
            PVLogVerbose(QStringLiteral("(Column Find Optimizations) Merged block %1 with %2.")
                             .arg(blocks[j]->description(), blocks[j + 1]->description()));
            blocks[j] = std::make_shared<PVTextBlock>(blocks[j]->glyphs() + blocks[j + 1]->glyphs());
            blocks.removeAt(j + 1);
        }
    }
}

// A block lying inside another's frame joins it (pairs of blocks: only for fewer than 100).
void pvTextParserMergeContainedBlocks(QList<PVTextBlockRef> &blocks)
{
    constexpr qsizetype kMaxBlocks = 100;
    if (blocks.size() >= kMaxBlocks)
        return;
    // Of a size fixed here, not by the list: a size the optimiser cannot bound makes it fear a
    // fill of any length.
    std::array<bool, kMaxBlocks> absorbed{};
    for (qsizetype j = 0; j < blocks.size(); ++j) {
        for (qsizetype k = 0; k < blocks.size(); ++k) {
            // A block already absorbed neither takes in others nor is taken in again, so no glyph
            // ends up in two blocks. Of two equal frames the earlier block keeps both.
            if (k == j || absorbed[j] || absorbed[k])
                continue;
            const QRectF outer = blocks[j]->frame(), inner = blocks[k]->frame();
            if (outer.left() <= inner.left() && outer.right() >= inner.right() && outer.top() <= inner.top()
                && outer.bottom() >= inner.bottom()) {
                blocks[j]->setGlyphs(blocks[j]->glyphs() + blocks[k]->glyphs());
                absorbed[k] = true;
            }
        }
    }
    // Goes from the back, so a removal does not shift the indexes still to be looked at.
    for (qsizetype j = blocks.size() - 1; j >= 0; --j)
        if (absorbed[j])
            blocks.removeAt(j);
}

} // namespace

// Runs once, under the lock: sort the glyphs, cut them into lines, link and number these, collect
// blocks, merge some of them and cut the result into words. The second test of the flag catches a
// thread that waited here while another did the work.
void PVTextParser::parseTextBlocks()
{
    std::lock_guard<std::mutex> lock(m_parsingMutex);
    if (m_detectionFinished.load())
        return;
    // A copy is sorted; the list in glyphs() must keep the order of the text, which textWithGlyphs
    // and the archive rely on.
    PVGlyphList sorted = glyphs();
    std::stable_sort(sorted.begin(), sorted.end(), [](const PVGlyphRef &a, const PVGlyphRef &b) {
        return a->compareByLayout(*b) < 0 && b->compareByLayout(*a) > 0;
    });
    const QList<PVGlyphList> runs = pvTextParserLineRuns(sorted);
    QList<PVTextBlockRef> blocks;
    QList<PVTextLineRef> lines;
    // Linking compares every line with every other, so its cost grows with the square of their
    // number. Above the limit the page becomes one block in page order and no lines are reported.
    if (runs.size() > kMaxLinesForDetection) {
        PVLogWarning(QStringLiteral("Block detection stopping early, detected lines seem way too high: %1").arg(runs.size()));
        blocks << std::make_shared<PVTextBlock>(glyphs());
    } else {
        // Runs come in glyph layout order, which the lines' own comparison keeps.
        for (const PVGlyphList &run : runs)
            lines << std::make_shared<PVTextLine>(run);
        pvTextParserLinkLines(lines);
        pvTextParserNumberBlocks(lines);
        // A stable sort keeps the lines of one block in layout order, which becomes the reading
        // order inside the block.
        std::stable_sort(lines.begin(), lines.end(),
                         [](const PVTextLineRef &a, const PVTextLineRef &b) { return a->blockID < b->blockID; });
        blocks = pvTextParserBlocksFromLines(lines);
        pvTextParserMergeLoneLetters(blocks);
        pvTextParserMergeContainedBlocks(blocks);
    }
    QList<PVWordRef> words;
    for (const PVTextBlockRef &block : blocks)
        words << block->words();
    // The results are in place before the flag is set, since ensureTextBlocksAreParsed trusts the
    // flag without the lock.
    m_textBlocks = blocks;
    m_lines = lines;
    m_words = words;
    m_detectionFinished.store(true);
}

// ---- Archive -----------------------------------------------------------------------------------

QByteArray PVTextParser::archivedData()
{
    std::lock_guard<std::mutex> parsing(m_parsingMutex);
    QVariantMap map;
    map.insert(QStringLiteral("text"), m_text);
    QHash<const PVGlyph *, qint64> glyphIndex;
    {
        std::lock_guard<std::mutex> lock(m_glyphsMutex);
        // The fonts go in with what the page's records need of them: a page result stays the size
        // of the page's text. Glyph objects carry their text, so once they are made no code is needed.
        std::vector<QSet<quint32>> codesOfSlot(m_fontOrder.size());
        if (!m_glyphsMade.load()) {
            for (quint64 i = 0; i < m_glyphList.num_inuse; ++i) {
                const size_t slot = m_glyphList.list[i].fontSlot & kSlotMask;
                if (slot < codesOfSlot.size())
                    codesOfSlot[slot].insert(m_glyphList.list[i].code);
            }
        }
        QHash<const PVFontInfo *, qint64> slotOf;
        QVariantList order;
        for (size_t i = 0; i < m_fontOrder.size(); ++i) {
            // A missing font is written as an empty map, which keeps the slot numbers of the
            // others and which the reader accepts as missing and not as damaged.
            order << (m_fontOrder[i] ? QVariant(m_fontOrder[i]->archiveForCodes(codesOfSlot[i])) : QVariant(QVariantMap()));
            slotOf.insert(m_fontOrder[i].get(), qint64(i));
        }
        QVariantMap fonts;
        for (auto it = m_fonts.constBegin(); it != m_fonts.constEnd(); ++it) {
            // A font that has a name but no slot cannot occur in any record, so it is stored with
            // no codes.
            const qint64 slot = slotOf.value(it.value().get(), -1);
            fonts.insert(it.key(), it.value()->archiveForCodes(slot >= 0 ? codesOfSlot[size_t(slot)] : QSet<quint32>()));
        }
        map.insert(QStringLiteral("fonts"), fonts);
        map.insert(QStringLiteral("fontOrder"), order);
        if (!m_glyphsMade.load()) {
            // The records are stored as raw memory; their size goes along so that a reader with a
            // different layout refuses them.
            map.insert(QStringLiteral("cglyphSize"), qint64(sizeof(PVCGlyph)));
            map.insert(QStringLiteral("glyphList"), QByteArray(glyphData()));
        } else {
            QVariantList glyphs;
            for (qsizetype i = 0; i < m_glyphs.size(); ++i) {
                const PVGlyph &glyph = *m_glyphs[i];
                glyphIndex.insert(&glyph, i);
                QVariantMap entry;
                entry.insert(QStringLiteral("font"), slotOf.value(glyph.font, -1));
                entry.insert(QStringLiteral("lineBreaker"), glyph.lineBreaker);
                entry.insert(QStringLiteral("indexOnPage"), glyph.indexOnPage);
                entry.insert(QStringLiteral("frame"), pvTextParserRectList(glyph.frame));
                entry.insert(QStringLiteral("content"), glyph.content);
                glyphs << entry;
            }
            map.insert(QStringLiteral("glyphs"), glyphs);
        }
    }
    QVariantList images;
    for (const PVImageInfo &image : m_images)
        images << image.archive();
    map.insert(QStringLiteral("images"), images);
    // Words, lines and blocks are stored as indexes into the glyph objects, so they can be written
    // only when those objects are in the archive too.
    const bool finished = m_detectionFinished.load() && m_glyphsMade.load();
    map.insert(QStringLiteral("wordAndColumnDetectionFinished"), finished);
    if (finished) {
        // Words, lines and blocks refer to the page's glyphs by their index.
        const auto indexes = [&glyphIndex](const PVGlyphList &glyphs) {
            QVariantList list;
            for (const PVGlyphRef &glyph : glyphs)
                list << glyphIndex.value(glyph.get(), -1);
            return list;
        };
        QVariantList words, lines, blocks;
        for (const PVWordRef &word : m_words)
            words << QVariantMap{{QStringLiteral("glyphs"), indexes(word->glyphs())},
                                 {QStringLiteral("lineBreaker"), word->lineBreaker}};
        for (const PVTextLineRef &line : m_lines)
            lines << QVariantMap{{QStringLiteral("glyphs"), indexes(line->glyphs())},
                                 {QStringLiteral("lineBreaker"), line->lineBreaker}};
        for (const PVTextBlockRef &block : m_textBlocks)
            blocks << QVariantMap{{QStringLiteral("glyphs"), indexes(block->glyphs())}};
        map.insert(QStringLiteral("words"), words);
        map.insert(QStringLiteral("lines"), lines);
        map.insert(QStringLiteral("textBlocks"), blocks);
    }
    return OVPropertyList::write(map, OVPropertyList::Format::Binary);
}

// Rebuilds a parser from archivedData, or returns null if the data is no map, a font is damaged or
// the raw records do not fit. Contents are checked before they are used, since records name their
// fonts by slot number.
std::unique_ptr<PVTextParser> PVTextParser::parserWithArchivedData(const QByteArray &data, OVError *error)
{
    const std::optional<QVariant> root = OVPropertyList::read(data, error);
    if (!root || root->typeId() != QMetaType::QVariantMap) {
        PVLogWarning(QStringLiteral("Not a text parser archive."));
        return nullptr;
    }
    const QVariantMap map = root->toMap();
    std::unique_ptr<PVTextParser> parser(new PVTextParser());
    parser->setText(map.value(QStringLiteral("text")).toString());
    const auto decodeFont = [](const QVariant &value) -> std::shared_ptr<PVFontInfo> {
        const QVariantMap fontMap = value.toMap();
        if (fontMap.isEmpty())
            return nullptr;
        const QByteArray widthData = fontMap.value(QStringLiteral("widthData")).toByteArray();
        // Widths take 8 bytes each and a code has 16 bits, so the data must be a multiple of 8 and
        // at most 65536 * 8 = 524288 bytes long.
        if (widthData.size() % 8 != 0 || widthData.size() > 65536 * 8)
            return nullptr;
        return PVFontInfo::fromArchive(fontMap);
    };
    for (const QVariant &value : map.value(QStringLiteral("fontOrder")).toList()) {
        std::shared_ptr<PVFontInfo> font = decodeFont(value);
        // An empty map means a slot without a font and is allowed; a map with content that cannot
        // be decoded makes the whole archive unusable.
        if (!font && !value.toMap().isEmpty()) {
            PVLogWarning(QStringLiteral("A font of the archive is damaged."));
            return nullptr;
        }
        parser->m_fontOrder.push_back(font);
    }
    // The name table refers to the fonts of the slots when they are equal.
    const QVariantMap fonts = map.value(QStringLiteral("fonts")).toMap();
    for (auto it = fonts.constBegin(); it != fonts.constEnd(); ++it) {
        std::shared_ptr<PVFontInfo> font = decodeFont(it.value());
        if (!font)
            continue;
        // Uses the object of the slot when key and name agree, so the name table and the slots
        // share one font instead of holding two equal ones.
        for (const auto &slotFont : parser->m_fontOrder)
            if (slotFont && slotFont->fontKey == font->fontKey && slotFont->name == font->name)
                font = slotFont;
        parser->m_fonts.insert(it.key(), font);
    }
    const qint64 fontCount = qint64(parser->m_fontOrder.size());
    if (map.contains(QStringLiteral("glyphList"))) {
        if (map.value(QStringLiteral("cglyphSize")).toLongLong() != qint64(sizeof(PVCGlyph))) {
            PVLogError(QStringLiteral("PVCGlyph has a different size than the serialized object. Cannot unpack!"));
            return nullptr;
        }
        const QByteArray records = map.value(QStringLiteral("glyphList")).toByteArray();
        if (records.size() % qsizetype(sizeof(PVCGlyph)) != 0) {
            PVLogWarning(QStringLiteral("The glyph records of the archive are cut short."));
            return nullptr;
        }
        const quint64 count = quint64(records.size()) / sizeof(PVCGlyph);
        if (count > 0) {
            auto *list = static_cast<PVCGlyph *>(std::malloc(count * sizeof(PVCGlyph)));
            if (!list) {
                PVLogWarning(QStringLiteral("malloc failed!"));
                return nullptr;
            }
            std::memcpy(list, records.constData(), count * sizeof(PVCGlyph));
            // Each record must name an existing slot. The list does not belong to the parser until
            // the lines after this loop, so it has to be freed here before giving up.
            for (quint64 i = 0; i < count; ++i)
                if ((list[i].fontSlot & kSlotMask) >= fontCount) {
                    PVLogWarning(QStringLiteral("A glyph record of the archive names font slot %1 of %2.")
                                     .arg(list[i].fontSlot & kSlotMask).arg(fontCount));
                    std::free(list);
                    return nullptr;
                }
            parser->m_glyphList.list = list;
            parser->m_glyphList.num_alloc = parser->m_glyphList.num_inuse = count;
        }
    } else {
        PVGlyphList glyphs;
        for (const QVariant &value : map.value(QStringLiteral("glyphs")).toList()) {
            const QVariantMap entry = value.toMap();
            // A slot of -1 or beyond the list gives a glyph without a font; it still has its text
            // and frame, so it is kept.
            const qint64 slot = entry.value(QStringLiteral("font"), -1).toLongLong();
            auto glyph = std::make_shared<PVGlyph>(pvTextParserRectFromList(entry.value(QStringLiteral("frame"))),
                                                   entry.value(QStringLiteral("content")).toString(),
                                                   slot >= 0 && slot < fontCount ? parser->m_fontOrder[size_t(slot)].get()
                                                                                 : nullptr);
            glyph->lineBreaker = entry.value(QStringLiteral("lineBreaker")).toBool();
            glyph->indexOnPage = entry.value(QStringLiteral("indexOnPage")).toLongLong();
            glyphs << glyph;
        }
        parser->m_glyphs = glyphs;
        parser->m_glyphsMade.store(true);
    }
    for (const QVariant &value : map.value(QStringLiteral("images")).toList())
        parser->m_images << PVImageInfo::fromArchive(value.toMap());
    // Indexes mean nothing without glyph objects. An archive with raw records leaves the flag
    // unset, and detection runs when words or blocks are first asked for.
    if (map.value(QStringLiteral("wordAndColumnDetectionFinished")).toBool() && parser->m_glyphsMade.load()) {
        const PVGlyphList &all = parser->m_glyphs;
        const auto pick = [&all](const QVariant &value) {
            PVGlyphList list;
            for (const QVariant &index : value.toMap().value(QStringLiteral("glyphs")).toList()) {
                const qint64 i = index.toLongLong();
                // Indexes outside the list, including the -1 written for an unknown glyph, are
                // dropped.
                if (i >= 0 && i < all.size())
                    list << all[i];
            }
            return list;
        };
        for (const QVariant &value : map.value(QStringLiteral("words")).toList()) {
            auto word = std::make_shared<PVWord>(pick(value));
            word->lineBreaker = value.toMap().value(QStringLiteral("lineBreaker")).toBool();
            parser->m_words << word;
        }
        for (const QVariant &value : map.value(QStringLiteral("lines")).toList()) {
            // Only glyphs and the line end mark come back. The links between lines and their block
            // numbers are not stored; the finished blocks follow from the archive and do not need
            // them.
            auto line = std::make_shared<PVTextLine>(pick(value));
            line->lineBreaker = value.toMap().value(QStringLiteral("lineBreaker")).toBool();
            parser->m_lines << line;
        }
        for (const QVariant &value : map.value(QStringLiteral("textBlocks")).toList())
            parser->m_textBlocks << std::make_shared<PVTextBlock>(pick(value));
        parser->m_detectionFinished.store(true);
    }
    return parser;
}

// Reports the current state without starting any work, so words and blocks show 0 until detection
// has run.
QString PVTextParser::description()
{
    return QString::asprintf("<PVTextParser: %p page:%lu fonts:%lld glyphs:#%lu words:#%lld textBlocks:#%lld images:%lld>",
                             static_cast<const void *>(this), static_cast<unsigned long>(m_page),
                             static_cast<long long>(m_fonts.size()), static_cast<unsigned long>(glyphCount()),
                             static_cast<long long>(m_words.size()), static_cast<long long>(m_textBlocks.size()),
                             static_cast<long long>(m_images.size()));
}
