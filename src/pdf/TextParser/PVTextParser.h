#pragma once

#include "pdf/TextParser/PVFontInfo.h"
#include "pdf/TextParser/PVGlyph.h"
#include "pdf/TextParser/PVImageInfo.h"
#include "platform/foundation/OVError.h"
#include "platform/pdf/OVPDFObject.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class OVPDFDocumentRef;
class OVPDFContentScanner;
class OVPDFOperatorTable;
enum class OVPDFBox;

// One recorded glyph: 40 bytes, archived as they are (little-endian).
struct PVCGlyph
{
    double x;
    double y;
    double width;
    double height;
    quint16 code;
    // Bits 0-13: font slot; bit 14: a word gap stands before the glyph; bit 15: a line break.
    quint16 fontSlot;
    quint32 padding;
};
static_assert(sizeof(PVCGlyph) == 40, "glyph records are a 40-byte format");

struct PVCGlyphList
{
    quint64 num_alloc = 0;
    quint64 num_inuse = 0;
    PVCGlyph *list = nullptr;
};

// The graphics and text state a content stream changes as it is scanned.
struct PVGraphicsState
{
    const PVFontInfo *font = nullptr;
    quint16 fontIndex = 0;
    // False for a font that got no slot (more fonts than slots): its glyphs are not recorded.
    bool fontHasSlot = true;
    QTransform textMatrix;
    QTransform lineMatrix;
    QTransform ctm;
    double fontSize = 0;
    double characterSpacing = 0;
    double wordSpacing = 0;
    double horizontalScaling = 1.0;
    double leading = 0;
    double rise = 0;
    quint8 renderingMode = 0;
    QString description() const;
};

// The text of one PDF page (or of one content stream): glyph records while scanning, then the
// page text with explicit word gaps and line breaks, glyph objects (one per UTF-16 unit of the
// text, made on demand), and words, lines and text blocks in reading order (made on demand).
//
// Construction scans on the caller's thread. Afterwards any thread may read: glyph objects are
// made once under the parser's lock, block detection runs once, serialised with archiving.
class PVTextParser
{
public:
    static constexpr quint16 kSlotMask = 0x3FFF;
    static constexpr quint16 kWordBreakBit = 0x4000;
    static constexpr quint16 kLineBreakBit = 0x8000;
    static constexpr int kMaxFontSlots = 0x3FFF;
    // Work a page may cost before its scan stops with what it has.
    // No more than a page may ask to be drawn (the content scanner's budgets).
    static constexpr qint64 kMaxScannedOperators = 2'000'000;
    static constexpr qint64 kMaxRecordedGlyphs = 250'000;
    // Each entry into a form re-reads its stream: a fan-out of forms is bounded by entries too.
    static constexpr qint64 kMaxFormEntries = 50'000;
    static constexpr int kMaxXObjectDepth = 20;
    static constexpr int kMaxLinesForDetection = 1000;

    // Scans the page (0-based) of the document; fontCache (may be null) is shared by the parsers
    // of one document, one scan at a time.
    PVTextParser(const std::shared_ptr<OVPDFDocumentRef> &document, quint64 pageIndex, PVFontCache *fontCache,
                 bool hideGlyphsOutsidePageRect, OVPDFBox box);
    // Scans one stream (an appearance stream) with its own resources; mostly for its images.
    explicit PVTextParser(const OVPDFObject &stream);
    // A parse result stored as text, font keys joined by U+200B and glyph records; fonts come
    // from fillFontsFromCache.
    PVTextParser(const QString &pageText, const QString &fontList, const QByteArray &glyphData);
    virtual ~PVTextParser();
    PVTextParser(const PVTextParser &) = delete;
    PVTextParser &operator=(const PVTextParser &) = delete;

    static const OVPDFOperatorTable &operatorTable();

    // None while the scan failed.
    QString text() const { return m_text; }
    bool hasText() const { return m_hasText; }
    void setText(const QString &text)
    {
        m_text = text;
        m_hasText = true;
    }
    PVGlyphList glyphs();
    quint64 glyphCount() const;
    QString textWithGlyphs(const PVGlyphList &glyphs);
    // The text of the glyphs under the rects (page space) of a highlight, in layout order.
    QString textForHighlightRects(const QList<QRectF> &rects);
    QString transformedText() const { return m_transformedText; }
    void setTransformedText(const QString &text) { m_transformedText = text; }

    QString fontKeyList() const;
    QByteArray glyphData() const;
    bool fillFontsFromCache(const PVFontCache &cache);
    const QHash<QString, std::shared_ptr<PVFontInfo>> &fonts() const { return m_fonts; }
    const std::vector<std::shared_ptr<PVFontInfo>> &fontOrder() const { return m_fontOrder; }
    const QList<PVImageInfo> &images() const { return m_images; }
    quint64 page() const { return m_page; }
    QRectF rotatedPageRect() const { return m_rotatedPageRect; }
    QTransform pageRotationTransform() const { return m_pageRotationTransform; }
    const PVGraphicsState &graphicsState() const { return m_state; }
    const PVCGlyphList &glyphList() const { return m_glyphList; }

    // Block detection (first call runs it).
    QList<PVWordRef> words();
    QList<PVTextBlockRef> textBlocks();
    QList<PVTextLineRef> lines() const;
    bool wordAndColumnDetectionFinished() const { return m_detectionFinished.load(); }
    void ensureTextBlocksAreParsed();

    // The parse result as a property list with the keys "text", "fonts", "fontOrder",
    // "cglyphSize", "glyphList" or "glyphs", "images", "wordAndColumnDetectionFinished", and
    // "words", "lines", "textBlocks" once detection has run.
    QByteArray archivedData();
    // None (and a log line) for a damaged archive.
    static std::unique_ptr<PVTextParser> parserWithArchivedData(const QByteArray &data, OVError *error = nullptr);

    QString description();

private:
    friend class PVTextParserScan;
    PVTextParser();
    void setUp();
    void registerPageFonts(const OVPDFObject &pageDictionary);
    void parseFont(const QByteArray &name, const OVPDFObject &font);
    void parseXObjectResources(const OVPDFObject &xobject);
    bool scanContent(const OVPDFObject &pageOrStream, const OVPDFObject &resources);
    void runTextPass();
    QString contentOfRecord(const PVCGlyph &record);
    bool appendRecord(PVCGlyphList &list, const PVCGlyph &record);
    void parseTextBlocks();

    // Scan state.
    bool m_hideGlyphsOutsidePageRect = true;
    QRectF m_rotatedPageRect;
    QTransform m_pageRotationTransform;
    std::vector<PVGraphicsState> m_stateStack;
    // A form's "Q" never pops what was saved outside the form.
    size_t m_stateStackFloor = 0;
    PVGraphicsState m_state;
    OVPDFObject m_pageDictionary;
    QList<OVPDFObject> m_resourceStack;
    QList<const void *> m_xObjectStack;
    QSet<const void *> m_walkedXObjects;
    int m_xObjectDepth = 0;
    QHash<QString, std::shared_ptr<PVFontInfo>> m_fonts;
    QHash<const void *, QHash<QString, std::shared_ptr<PVFontInfo>>> m_xObjectFonts;
    std::vector<std::shared_ptr<PVFontInfo>> m_fontOrder;
    QHash<const PVFontInfo *, int> m_fontSlots;
    bool m_slotWarningWritten = false;
    PVFontCache *m_fontCache = nullptr;
    quint64 m_page = 0;
    qint64 m_scannedOperators = 0;
    qint64 m_formEntries = 0;
    bool m_budgetExceeded = false;
    QList<OVPDFContentScanner *> m_scanners;

    // Results.
    PVCGlyphList m_glyphList;
    QStringList m_fontKeys;
    QString m_text;
    bool m_hasText = false;
    QString m_transformedText;
    QList<PVImageInfo> m_images;
    PVGlyphList m_glyphs;
    std::atomic<bool> m_glyphsMade{false};
    std::mutex m_glyphsMutex;
    std::mutex m_convertedMutex;
    QHash<quint32, QString> m_convertedCharacters;

    std::mutex m_parsingMutex;
    std::atomic<bool> m_detectionFinished{false};
    QList<PVWordRef> m_words;
    QList<PVTextLineRef> m_lines;
    QList<PVTextBlockRef> m_textBlocks;
};
