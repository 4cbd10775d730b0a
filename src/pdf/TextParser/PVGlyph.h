#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <QVariantMap>

#include <memory>

class PVFontInfo;

// One drawn character of a page: its box (page space, y up), its text and its font. Separator
// glyphs (" ", "\n") and the fillers after a ligature's first unit have indexOnPage -1.
class PVGlyph
{
public:
    PVGlyph() = default;
    PVGlyph(const QRectF &frame, const QString &content, const PVFontInfo *font);

    bool lineBreaker = false;
    QString content;
    const PVFontInfo *font = nullptr; // owned by the parser and the font cache
    qint64 indexOnPage = 0;
    QRectF frame;

    bool isOnSameLineAs(const PVGlyph &other) const;
    // Negative: this glyph comes first in reading order (top to bottom, left to right).
    int compareByLayout(const PVGlyph &other) const;
    int compareByXPosition(const PVGlyph &other) const;
    // The font size in page units.
    double fontHeight() const;
    bool isWordBreaker() const;
    bool isWordOrLineBreaker() const;
    bool isEqualToGlyph(const PVGlyph &other) const;
    size_t hash() const;
    QString description() const;
    std::shared_ptr<PVGlyph> copy() const;
};

using PVGlyphRef = std::shared_ptr<PVGlyph>;
using PVGlyphList = QList<PVGlyphRef>;

// A run of glyphs.
class PVWord
{
public:
    PVWord() = default;
    // Over the given glyphs; frame = union of the first and the last glyph's frames.
    explicit PVWord(const PVGlyphList &glyphs);
    explicit PVWord(const QRectF &frame) : m_frame(frame) {}
    virtual ~PVWord() = default;

    bool lineBreaker = false;
    const PVGlyphList &glyphs() const { return m_glyphs; }
    // Frame = bounding box of all glyph frames.
    void setGlyphs(const PVGlyphList &glyphs);
    QRectF frame() const { return m_frame; }

    QString stringValue() const;
    bool isOnSameLineAs(const PVWord &other) const;
    bool isOnSameColumn(const PVWord &other) const;
    // Words and lines arrive in glyph layout order; the comparison keeps it under a stable sort.
    int compareByLayout(const PVWord &) const { return 0; }
    bool isEqualToWord(const PVWord &other) const;
    size_t hash() const;
    virtual QString description() const;

protected:
    PVGlyphList m_glyphs;
    QRectF m_frame;
};

using PVWordRef = std::shared_ptr<PVWord>;

// A line segment of block detection, linked to the nearest lines above and below.
class PVTextLine : public PVWord
{
public:
    explicit PVTextLine(const PVGlyphList &glyphs) : PVWord(glyphs) {}

    // 1 top border, 2 bottom border, 3 inner or alone; fixed at the first read.
    qint64 borderType();
    PVTextLine *prevLine = nullptr;
    PVTextLine *nextLine = nullptr;
    qint64 blockID = -1;
    QString description() const override;

private:
    qint64 m_borderType = 0;
};

using PVTextLineRef = std::shared_ptr<PVTextLine>;

// Lines read together: a paragraph or a piece of a column.
class PVTextBlock
{
public:
    explicit PVTextBlock(const PVGlyphList &glyphs) { setGlyphs(glyphs); }

    const PVGlyphList &glyphs() const { return m_glyphs; }
    void setGlyphs(const PVGlyphList &glyphs);
    QRectF frame() const { return m_frame; }
    QString content() const;
    // The block cut into words at spaces, controls, hyphens and no-break spaces.
    const QList<PVWordRef> &words();
    bool isEqualToTextBlock(const PVTextBlock &other) const;
    QString description() const;

private:
    PVGlyphList m_glyphs;
    QRectF m_frame;
    QList<PVWordRef> m_words;
    bool m_wordsMade = false;
};

using PVTextBlockRef = std::shared_ptr<PVTextBlock>;

// One rect per run of consecutive glyphs on one line, transformed; box gets the transformed
// bounding box of all glyphs (untouched for no glyphs).
QList<QRectF> PVRectsFromGlyphs(const PVGlyphList &glyphs, const QTransform &transform, QRectF *box);
QRectF PVBoundingBoxFromGlyphs(const PVGlyphList &glyphs, const QTransform &transform);
// The glyphs of a selection that lie in the column spanned by its first and last glyph.
PVGlyphList PVReduceGlyphsToColumn(const PVGlyphList &selection);
