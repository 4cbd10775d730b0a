/*
 * Turns positioned glyphs into words, text, line positions and selection rectangles. One geometric
 * test, pvGlyphSameLine, decides whether two frames share a line; layout order, the newlines in a
 * word's text, the rectangles of a selection and its reduction to a column all rest on it. The
 * loops over glyph lists compare neighbours only, so the lists must already be in reading order.
 * Blocks instead cut words by glyph content, on the first request, and keep them until their
 * glyphs are replaced.
 */
#include "pdf/TextParser/PVGlyph.h"

#include "pdf/TextParser/PVFontInfo.h"

#include <cmath>
#include <limits>

namespace {

double pvGlyphUnionHeight(const QRectF &a, const QRectF &b)
{
    return std::max(a.bottom(), b.bottom()) - std::min(a.top(), b.top());
}

// Frames share a line when their common vertical extent stays below 1.5 times the smaller height.
// Two frames of height 10 offset by 4 span 14 < 15 and match; offset by 5 they span 15 and don't.
// Heights 10 and 20 never match, since the span is at least 20. A frame of zero height matches
// nothing, not even itself.
bool pvGlyphSameLine(const QRectF &a, const QRectF &b)
{
    return std::fabs(pvGlyphUnionHeight(a, b)) < std::fabs(1.5 * std::min(a.height(), b.height()));
}

// Union of rects as geometry does it: empty rects still count with their origin.
QRectF pvGlyphUnion(const QRectF &a, const QRectF &b)
{
    const double left = std::min(a.left(), b.left()), top = std::min(a.top(), b.top());
    const double right = std::max(a.right(), b.right()), bottom = std::max(a.bottom(), b.bottom());
    return QRectF(left, top, right - left, bottom - top);
}

// A rotated rectangle comes back as the upright box around it, so its size can grow.
QRectF pvGlyphTransformRect(const QRectF &rect, const QTransform &transform)
{
    if (transform.isIdentity())
        return rect;
    return transform.mapRect(rect);
}

} // namespace

PVGlyph::PVGlyph(const QRectF &frame_, const QString &content_, const PVFontInfo *font_)
    : content(content_), font(font_), frame(frame_)
{
}

bool PVGlyph::isOnSameLineAs(const PVGlyph &other) const { return pvGlyphSameLine(frame, other.frame); }

// Negative means this glyph comes first. The result is never 0: on one line, equal right edges
// give -1.
int PVGlyph::compareByLayout(const PVGlyph &other) const
{
    if (isOnSameLineAs(other))
        return other.frame.right() >= frame.right() ? -1 : 1;
    // The frame with the larger y goes first, as on a page whose y axis points up; bottom() is the
    // larger y of a QRectF.
    return other.frame.bottom() < frame.bottom() ? -1 : 1;
}

int PVGlyph::compareByXPosition(const PVGlyph &other) const
{
    if (other.frame.left() < frame.left())
        return 1;
    if (other.frame.left() > frame.left())
        return -1;
    return 0;
}

// Undoes the scaling by the font's extent: with ascent 0.7 and descent -0.2, a frame 9 high gives
// 9 / 0.9 = 10. Without a font, or with an extent of zero that can't be divided by, the result is
// 0.
double PVGlyph::fontHeight() const
{
    if (!font || font->ascent == font->descent)
        return 0;
    return frame.height() / (font->ascent - font->descent);
}

// Only the first character counts for spaces, control characters and the hyphen, so "-5" in one
// glyph is a breaker; a no-break space must be the whole content. PVTextBlock::words spells out
// the same test, so both have to change together.
bool PVGlyph::isWordBreaker() const
{
    if (content.isEmpty())
        return false;
    const char16_t first = content.at(0).unicode();
    if (first <= 0x20 || first == u'-')
        return true;
    return content.size() == 1 && first == 0x00A0;
}

bool PVGlyph::isWordOrLineBreaker() const { return lineBreaker || content == u"\n" || isWordBreaker(); }

// Font, page index and the line break flag play no part.
bool PVGlyph::isEqualToGlyph(const PVGlyph &other) const { return frame == other.frame && content == other.content; }

size_t PVGlyph::hash() const
{
    const qint64 bits = qint64(frame.x()) ^ qint64(frame.width()) ^ qint64(frame.y()) ^ qint64(frame.height());
    return size_t(bits) + qHash(content);
}

QString PVGlyph::description() const
{
    // The content and both flags go through a single arg call, so a "%7" inside the content isn't
    // taken for a placeholder.
    return QStringLiteral("<PVGlyph %1 (%2, %3, %4, %5) (%6)%7%8>")
        .arg(indexOnPage)
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height())
        .arg(content, lineBreaker ? QStringLiteral(" LineBreak") : QString(),
             isWordBreaker() ? QStringLiteral(" WordBreak") : QString());
}

std::shared_ptr<PVGlyph> PVGlyph::copy() const { return std::make_shared<PVGlyph>(*this); }

// ---- Words -------------------------------------------------------------------------------------

PVWord::PVWord(const PVGlyphList &glyphs) : m_glyphs(glyphs)
{
    // Just the two outer glyphs are measured here, whereas setGlyphs measures all of them; a
    // taller glyph in the middle changes the frame only there.
    if (!glyphs.isEmpty())
        m_frame = pvGlyphUnion(glyphs.first()->frame, glyphs.last()->frame);
}

void PVWord::setGlyphs(const PVGlyphList &glyphs)
{
    m_glyphs = glyphs;
    m_frame = PVBoundingBoxFromGlyphs(glyphs, QTransform());
}

QString PVWord::stringValue() const
{
    QString text;
    const PVGlyph *previous = nullptr;
    for (const PVGlyphRef &glyph : m_glyphs) {
        // A line change becomes a newline unless the previous glyph already supplied one.
        if (previous && !glyph->isOnSameLineAs(*previous) && previous->content != u"\n")
            text += u'\n';
        text += glyph->content;
        previous = glyph.get();
    }
    return text;
}

bool PVWord::isOnSameLineAs(const PVWord &other) const { return pvGlyphSameLine(m_frame, other.m_frame); }
bool PVWord::isOnSameColumn(const PVWord &other) const { return pvGlyphSameLine(m_frame, other.m_frame); }

bool PVWord::isEqualToWord(const PVWord &other) const
{
    // Compares place and glyph count, not text.
    return m_frame == other.m_frame && m_glyphs.size() == other.m_glyphs.size();
}

size_t PVWord::hash() const
{
    const qint64 bits = qint64(m_frame.x()) ^ qint64(m_frame.width()) ^ qint64(m_frame.y()) ^ qint64(m_frame.height());
    return size_t(bits) + size_t(m_glyphs.size());
}

QString PVWord::description() const
{
    return QStringLiteral("<PVWord %1 (%2, %3, %4, %5)%6>")
        .arg(stringValue())
        .arg(m_frame.x())
        .arg(m_frame.y())
        .arg(m_frame.width())
        .arg(m_frame.height())
        .arg(lineBreaker ? QStringLiteral(" LineBreak") : QString());
}

// ---- Lines -------------------------------------------------------------------------------------

qint64 PVTextLine::borderType()
{
    // The first nonzero answer is kept, so prevLine and nextLine must be final before the first
    // call.
    if (m_borderType != 0)
        return m_borderType;
    if (!prevLine && nextLine) {
        m_borderType = 1;
    } else if (prevLine && !nextLine) {
        m_borderType = 2;
    } else if (!prevLine && !nextLine) {
        m_borderType = 3;
    } else {
        const double mp = prevLine->frame().center().y(), ms = frame().center().y(), mn = nextLine->frame().center().y();
        const double hp = prevLine->frame().height(), hs = frame().height(), hn = nextLine->frame().height();
        // Three evenly spaced lines of like height, such as centres 100, 88 and 76, give 3.
        if (std::fabs(mp - 2 * ms + mn) < double(0.2f) && std::fabs(hs - hn) < 0.25 && std::fabs(hp - hs) < 0.25)
            m_borderType = 3;
        else
            m_borderType = std::fabs(ms - mn) + 2 * std::fabs(hn - hs) < std::fabs(mp - ms) + 2 * std::fabs(hs - hp) ? 1 : 2;
    }
    return m_borderType;
}

QString PVTextLine::description() const
{
    // Prints the stored border type without working it out, so describing a line doesn't fix its
    // value early.
    return QStringLiteral("<(bid:%1,borderType:%2) PVTextLine %3>").arg(blockID).arg(m_borderType).arg(stringValue());
}

// ---- Blocks ------------------------------------------------------------------------------------

void PVTextBlock::setGlyphs(const PVGlyphList &glyphs)
{
    // Once words exist, setting the same list again keeps them, along with the frame.
    if (m_wordsMade && glyphs == m_glyphs)
        return;
    m_glyphs = glyphs;
    m_frame = QRectF();
    // The first frame is taken as it is: a union with the empty starting rectangle would stretch
    // the block to the origin.
    for (qsizetype i = 0; i < glyphs.size(); ++i)
        m_frame = i == 0 ? glyphs[i]->frame : pvGlyphUnion(m_frame, glyphs[i]->frame);
    m_words.clear();
    m_wordsMade = false;
}

QString PVTextBlock::content() const
{
    QString text;
    for (const PVGlyphRef &glyph : m_glyphs)
        text += glyph->content;
    return text;
}

// Breaker glyphs end a word and belong to none, so "well-known" gives "well" and "known". A glyph
// with empty content stays in the current word.
const QList<PVWordRef> &PVTextBlock::words()
{
    if (m_wordsMade)
        return m_words;
    m_wordsMade = true;
    PVGlyphList current;
    // Consecutive breakers make no empty words; the flag of a breaker with no word pending is
    // dropped.
    const auto endWord = [&](bool lineBreak) {
        if (current.isEmpty())
            return;
        auto word = std::make_shared<PVWord>(current);
        word->lineBreaker = lineBreak;
        m_words << word;
        current.clear();
    };
    for (const PVGlyphRef &glyph : m_glyphs) {
        const QString &content = glyph->content;
        const char16_t first = content.isEmpty() ? 0xFFFF : content.at(0).unicode();
        if (!content.isEmpty() && (first <= 0x20 || first == u'-')) {
            endWord(first == u'\n' ? true : glyph->lineBreaker);
        } else if (content.size() == 1 && first == 0x00A0) {
            endWord(glyph->lineBreaker);
        } else {
            // Unlike a breaker, an ordinary glyph that carries the line break flag is still part
            // of the word it ends.
            current << glyph;
            if (glyph->lineBreaker)
                endWord(true);
        }
    }
    endWord(false);
    return m_words;
}

bool PVTextBlock::isEqualToTextBlock(const PVTextBlock &other) const
{
    return m_frame == other.m_frame && m_glyphs.size() == other.m_glyphs.size();
}

QString PVTextBlock::description() const
{
    // The content is filled in last, so percent signs in it are not substituted by a later arg.
    return QStringLiteral("<PVTextBlock (%1, %2, %3, %4) '%5'>")
        .arg(m_frame.x())
        .arg(m_frame.y())
        .arg(m_frame.width())
        .arg(m_frame.height())
        .arg(content());
}

// ---- Free functions ----------------------------------------------------------------------------

QRectF PVBoundingBoxFromGlyphs(const PVGlyphList &glyphs, const QTransform &transform)
{
    const double big = double(std::numeric_limits<float>::max());
    double minX = big, minY = big, maxX = -big, maxY = -big;
    for (const PVGlyphRef &glyph : glyphs) {
        minX = std::min(minX, glyph->frame.left());
        minY = std::min(minY, glyph->frame.top());
        maxX = std::max(maxX, glyph->frame.right());
        maxY = std::max(maxY, glyph->frame.bottom());
    }
    if (glyphs.isEmpty())
        return QRectF();
    return pvGlyphTransformRect(QRectF(minX, minY, maxX - minX, maxY - minY), transform);
}

// Gives one rectangle for each run of neighbouring glyphs on a line. The optional box is left
// unwritten when the list is empty.
QList<QRectF> PVRectsFromGlyphs(const PVGlyphList &glyphs, const QTransform &transform, QRectF *box)
{
    QList<QRectF> rects;
    if (glyphs.isEmpty())
        return rects;
    QRectF run = glyphs.first()->frame;
    for (qsizetype i = 1; i < glyphs.size(); ++i) {
        if (glyphs[i]->isOnSameLineAs(*glyphs[i - 1])) {
            run = pvGlyphUnion(run, glyphs[i]->frame);
        } else {
            rects << pvGlyphTransformRect(run, transform);
            run = glyphs[i]->frame;
        }
    }
    rects << pvGlyphTransformRect(run, transform);
    if (box)
        *box = PVBoundingBoxFromGlyphs(glyphs, transform);
    return rects;
}

// Splits the lines at jumps in page index and keeps the segments that overlap the area spanned by
// the segments of the first and last glyph. A selection that starts and ends in the left column
// thus loses the right one; if it ends in the right column, the area covers both.
PVGlyphList PVReduceGlyphsToColumn(const PVGlyphList &selection)
{
    if (selection.isEmpty())
        return {};
    const PVGlyph *first = selection.first().get();
    const PVGlyph *last = selection.last().get();
    QList<PVGlyphList> segments;
    qsizetype firstSegment = -1, lastSegment = -1;
    qsizetype i = 0;
    while (i < selection.size()) {
        // One line.
        qsizetype end = i + 1;
        while (end < selection.size() && selection[end]->isOnSameLineAs(*selection[end - 1]))
            ++end;
        PVGlyphList segment;
        qint64 lastIndex = -1;
        for (qsizetype k = i; k < end; ++k) {
            const PVGlyphRef &glyph = selection[k];
            if (glyph->indexOnPage != -1) {
                // Indices 10, 11, 40 split before 40, while 10, 13 stay together. Glyphs with
                // index -1 join the current segment and leave lastIndex alone.
                if (lastIndex != -1 && std::llabs(glyph->indexOnPage - lastIndex) > 3 && !segment.isEmpty()) {
                    segments << segment;
                    segment.clear();
                }
                lastIndex = glyph->indexOnPage;
            }
            segment << glyph;
            // The current segment isn't appended yet, so the list's size is the position it will
            // take.
            if (glyph.get() == first)
                firstSegment = segments.size();
            if (glyph.get() == last)
                lastSegment = segments.size();
        }
        segments << segment;
        i = end;
    }
    const auto ends = [](const PVGlyphList &segment) {
        return pvGlyphUnion(segment.first()->frame, segment.last()->frame);
    };
    // Both positions are set by now, because the loop visits every glyph, and no segment is empty,
    // so ends can read first and last.
    const QRectF column = pvGlyphUnion(ends(segments[firstSegment]), ends(segments[lastSegment]));
    PVGlyphList result;
    for (const PVGlyphList &segment : segments)
        if (ends(segment).intersects(column) || column.contains(ends(segment)))
            result << segment;
    return result;
}
