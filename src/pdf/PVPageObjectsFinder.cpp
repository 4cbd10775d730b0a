// What lies at a rect of a page: glyphs, text, words, text blocks, annotations and images.
#include "pdf/PVPageObjectsFinder.h"

#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/PVDocument.h"
#include "pdf/PVGlobals.h"
#include "pdf/TextParser/PVTextParser.h"

#include <algorithm>
#include <cmath>

namespace {

// Decides whether a frame counts as found: by touching the query in intersection mode, otherwise
// by lying wholly inside it. The query must already be normalized, as the edge comparisons rely on
// left <= right and top <= bottom.
struct PVDocumentObjectsTest
{
    QRectF query;
    bool intersection = false;

    bool passes(const QRectF &frame) const
    {
        const QRectF normal = frame.normalized();
        if (intersection) {
            // A zero-width frame still counts when it touches the query.
            if (!normal.isEmpty() && !query.isEmpty())
                return normal.intersects(query);
            // A frame without area still counts where it touches the query.
            return normal.left() <= query.right() && normal.right() >= query.left() && normal.top() <= query.bottom()
                   && normal.bottom() >= query.top();
        }
        // Shared edges still count as inside, but QRectF never contains a rect of zero width or
        // height, so such frames can pass in intersection mode only.
        return query.contains(normal);
    }
};

// Sum of the horizontal and vertical distances between the centres, used for ordering only:
// centres 3 apart across and 4 down give 7.
double pvDocumentObjectsDistance(const QRectF &frame, const QPointF &centre)
{
    const QPointF c = frame.center();
    return std::abs(c.x() - centre.x()) + std::abs(c.y() - centre.y());
}

// Nearest first. The sort is stable, so items equally far from the centre keep the order in which
// they were found.
template<typename T, typename FrameOf>
void pvDocumentObjectsSortByDistance(QList<T> &list, const QPointF &centre, FrameOf frameOf)
{
    std::stable_sort(list.begin(), list.end(), [&](const T &a, const T &b) {
        return pvDocumentObjectsDistance(frameOf(a), centre) < pvDocumentObjectsDistance(frameOf(b), centre);
    });
}

}

PVPageObjects PVPageObjectsFinder::objectsAtPDFPoint(const QPointF &point, quint64 page, const QVariantMap &options)
{
    QVariantMap effective = options;
    // Empty options are passed on empty: adding the test key would make objectsAtPDFRect take them
    // for a real request and lose its default of returning glyphs. A test mode set by the caller
    // is kept.
    if (!options.isEmpty() && !options.contains(kPVObjectsTestIntersection))
        effective.insert(kPVObjectsTestIntersection, true);
    return objectsAtPDFRect(QRectF(point, QSizeF(1, 1)), page, effective);
}

// Runs one pass per kind asked for, all with the same test. The glyph pass comes first because the
// word pass can build on its result in collected, which is also what ends up as the glyph list.
PVPageObjects PVPageObjectsFinder::objectsAtPDFRect(const QRectF &rect, quint64 page, const QVariantMap &options)
{
    PVPageObjects result;
    const bool noOptions = options.isEmpty();
    const bool wantText = options.value(kPVObjectsText).toBool();
    const bool wantGlyphs = noOptions || options.value(kPVObjectsGlyphs).toBool();
    const bool fullWords = options.value(kPVObjectsFullWords).toBool();
    const bool textBlocks = options.value(kPVObjectsTextBlocks).toBool();
    const bool ignoreLarge = options.value(kPVObjectsTextBlocksIgnoreLarge).toBool();
    const bool images = options.value(kPVObjectsImages).toBool();
    const quint64 annotationTypes = options.value(kPVObjectsAnnotationTypes).toULongLong();
    const bool firstOnly = options.value(kPVObjectsFindFirstOnly).toBool();
    // Find-first overrides smart sort. The loops stop at the first hit in their own order, which
    // need not be the one nearest the centre.
    const bool smartSort = options.value(kPVObjectsSmartSort).toBool() && !firstOnly;
    const bool textFlow = options.value(kPVObjectsTextFlow).toBool();
    const PVDocumentObjectsTest test{rect.normalized(), options.value(kPVObjectsTestIntersection).toBool()};
    const QPointF centre = test.query.center();
    if (noOptions)
        PVLogVerbose(QStringLiteral("No options set - will return glyphs."));

    const std::shared_ptr<const PVPageInfo> pageInfo = m_document.pageInfoForPage(page);
    // Glyph and word frames are mapped through this transform before the test; block, annotation
    // and image frames are tested as they come. Without page info it is the identity.
    const QTransform glyphTransform = pageInfo ? pageInfo->pageRotationTransform() : QTransform();
    std::shared_ptr<PVTextParser> parser;
    // Fetches the parser on first use, so a request for annotations alone never asks for one. The
    // shared pointer keeps it alive until the call ends.
    const auto textParser = [&]() -> PVTextParser * {
        if (!parser)
            parser = m_document.textParserForPage(page);
        return parser.get();
    };

    PVGlyphList collected;
    // Whole words in text flow need this pass even when no glyphs were asked for, because the
    // words are then cut from the collected glyphs.
    const bool glyphPass = noOptions || wantText || wantGlyphs || (fullWords && textFlow);
    if (glyphPass) {
        if (PVTextParser *text = textParser()) {
            const PVGlyphList all = text->glyphs();
            for (const PVGlyphRef &glyph : all) {
                if (!test.passes(glyphTransform.mapRect(glyph->frame)))
                    continue;
                collected << glyph;
                if (firstOnly)
                    break;
            }
            // Text flow turns scattered hits into one run in parser order, including glyphs
            // outside the rect: hits at 12 and 40 give all 29 glyphs from 12 to 40.
            if (textFlow && !collected.isEmpty()) {
                qsizetype start = all.indexOf(collected.first());
                qsizetype end = all.indexOf(collected.last());
                if (fullWords && start >= 0 && end >= 0) {
                    // Walks back to the start of the word. In "the quick fox" a first hit on the
                    // "u" at 5 stops at the space at 3, so start becomes 4. A hit that is itself a
                    // breaker stays put.
                    if (!all.at(start)->isWordOrLineBreaker()) {
                        qsizetype i = start;
                        while (i >= 0 && !all.at(i)->isWordOrLineBreaker())
                            --i;
                        start = i + 1;
                    }
                    // Walks forward to the end of the word: from the "i" at 6 it reaches "k" at 8
                    // and stops before the space at 9. A line breaker is included and ends the
                    // run. A word breaker at the last hit itself doesn't stop the walk, which then
                    // goes on through the next word.
                    for (qsizetype i = end; i < all.size(); ++i) {
                        const PVGlyphRef &glyph = all.at(i);
                        if (glyph->lineBreaker) {
                            end = i;
                            break;
                        }
                        if (glyph->isWordBreaker() && i != end)
                            break;
                        end = i;
                    }
                }
                if (start >= 0 && end >= start)
                    collected = all.mid(start, end - start + 1);
            }
            if (wantText)
                result.text = text->textWithGlyphs(collected);
        }
    }

    if (fullWords) {
        QList<PVWordRef> words;
        // In text flow the words come from the run collected above. Otherwise each word is tested
        // by its own frame, and collected is rebuilt from the glyphs of the words that pass.
        if (textFlow && glyphPass) {
            PVTextBlock block(collected);
            words = block.words();
        } else if (PVTextParser *text = textParser()) {
            collected.clear();
            for (const PVWordRef &word : text->words()) {
                if (!test.passes(glyphTransform.mapRect(word->frame())))
                    continue;
                words << word;
                collected += word->glyphs();
                if (firstOnly)
                    break;
            }
        }
        // Words are ordered by height, smallest first, not by distance like the other kinds.
        if (smartSort)
            std::stable_sort(words.begin(), words.end(),
                             [](const PVWordRef &a, const PVWordRef &b) { return a->frame().height() < b->frame().height(); });
        result.words = words;
    }
    // Stored only here because the word pass may have replaced collected with the glyphs of whole
    // words.
    if (wantGlyphs)
        result.glyphs = collected;

    if (textBlocks) {
        QList<PVTextBlockRef> blocks;
        if (PVTextParser *text = textParser()) {
            const QRectF pageRect = pageInfo ? pageInfo->rotatedPageRect() : QRectF();
            for (const PVTextBlockRef &block : text->textBlocks()) {
                const QRectF frame = block->frame();
                // A block over 90% of the rotated page in either direction is skipped: on a page
                // 612 wide, one wider than 550.8. Without page info the limits are 0, so any block
                // with a positive width or height is skipped.
                if (ignoreLarge && (frame.width() > 0.9 * pageRect.width() || frame.height() > 0.9 * pageRect.height()))
                    continue;
                if (!test.passes(frame))
                    continue;
                blocks << block;
                if (firstOnly)
                    break;
            }
        }
        if (smartSort)
            pvDocumentObjectsSortByDistance(blocks, centre, [](const PVTextBlockRef &block) { return block->frame(); });
        result.textBlocks = blocks;
    }

    if (annotationTypes != 0) {
        QList<PVAnnotationRef> found;
        for (const PVAnnotationRef &annotation : m_document.annotationsForPage(page, annotationTypes).value_or(QList<PVAnnotationRef>())) {
            if (!annotation)
                continue;
            const QRectF hitBox = annotation->boundingBox();
            if (!test.passes(hitBox))
                continue;
            // A highlight's bounding box also spans the gaps between its rects, so passing with
            // the box isn't enough: at least one of its rects must pass too.
            if (std::dynamic_pointer_cast<PVHighlightAnnotation>(annotation)) {
                const QList<QRectF> &rects = annotation->rects();
                if (!std::any_of(rects.cbegin(), rects.cend(), [&](const QRectF &r) { return test.passes(r); }))
                    continue;
            }
            found << annotation;
            if (firstOnly)
                break;
        }
        if (smartSort)
            pvDocumentObjectsSortByDistance(found, centre, [](const PVAnnotationRef &annotation) { return annotation->boundingBox(); });
        result.annotations = found;
    }

    if (images) {
        QList<PVImageInfo> found;
        if (PVTextParser *text = textParser()) {
            const QList<PVImageInfo> &all = text->images();
            // Goes from the last image to the first, so find-first yields the last match in the
            // parser's list, and in a smart sort the later of two equally distant images stays
            // ahead.
            for (qsizetype i = all.size() - 1; i >= 0; --i) {
                if (!test.passes(all.at(i).boundingBox()))
                    continue;
                found << all.at(i);
                if (firstOnly)
                    break;
            }
        }
        if (smartSort)
            pvDocumentObjectsSortByDistance(found, centre, [](const PVImageInfo &image) { return image.boundingBox(); });
        result.images = found;
    }
    return result;
}
