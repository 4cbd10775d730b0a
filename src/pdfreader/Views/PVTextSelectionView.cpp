/*
 * Selects text or a picture on a page by long press, lets two handles adjust a text selection, and
 * paints the result. A press finds the word or picture under the finger, and its release turns
 * that into the selection; a press on a handle goes through moveHandle() instead. Selected glyphs
 * lead to line rectangles, and those to handle frames, so a change of selection has to pass
 * through updateSelectionFrame() before painting. The rectangles are in unzoomed view coordinates
 * and are scaled when drawn. Text and picture exclude each other.
 */
#include "pdfreader/Views/PVTextSelectionView.h"

#include "pdf/Helper/PVGeometry.h"
#include "pdf/PVDocument.h"
#include "pdf/PVGlobals.h"
#include "pdf/PVPageInfo.h"
#include "pdf/TextParser/PVTextParser.h"
#include "pdfreader/Controller/PVReaderLocks.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Views/PVLoupeView.h"
#include "pdfreader/Views/PVPageView.h"
#include "pdfreader/Views/PVScrollView.h"
#include "platform/foundation/OVNotificationCenter.h"

#include <QEvent>
#include <QPainter>

#include <cfloat>
#include <cmath>

namespace {

// The selection's colour and alpha, and the delimiters' blue.
const QColor kTextSelectionColor(0, 122, 255);
constexpr double kTextSelectionAlpha = 0.2;
const QColor kTextSelectionDelimiterColor = QColor::fromRgbF(0.259f, 0.42f, 0.949f, 0.75f);
// A handle is this tall on screen at any zoom.
constexpr double kTextSelectionHandleSize = 32;
// The glyph under a dragged handle shows this tall in the magnifier.
constexpr double kTextSelectionLoupeGlyphHeight = 28;

// The selected text as a look-up or a search takes it: ends trimmed, runs of white space one space.
QString textSelectionTrimmed(const QString &text)
{
    return text.simplified();
}

// A glyph frame with an infinite or undefined edge would spoil the minimum and maximum taken over
// the selection.
bool textSelectionFinite(const QRectF &rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width()) && std::isfinite(rect.height());
}

}

// Lies over the page view as its child and lets mouse events through; presses reach it through
// longPress() and pressRecognizerShouldHandlePressImmediately(). An event filter keeps it as large
// as the page view.
PVTextSelectionView::PVTextSelectionView(PVPageView *pageView)
    : QWidget(pageView)
    , m_pageView(pageView)
{
    setObjectName(QStringLiteral("PVTextSelectionView"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    if (pageView) {
        setGeometry(pageView->rect());
        pageView->installEventFilter(this);
    }
    OVNotificationCenter::defaultCenter()->addObserver(this, PVViewController::hidePageHUDElementsNotification(),
                                                       [this](const OVNotification &) { discardSelection(); });
    show();
    raise();
}

PVTextSelectionView::~PVTextSelectionView()
{
    // The observer's callback captures this view, so it has to be removed before the view is gone.
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

// The constructor makes the view a direct child of the page view, so a later call finds the same
// one. Without the create flag this is a pure look-up that may return null.
PVTextSelectionView *PVTextSelectionView::selectionViewForPageView(PVPageView *pageView, bool create)
{
    if (!pageView)
        return nullptr;
    if (auto *view = pageView->findChild<PVTextSelectionView *>(QString(), Qt::FindDirectChildrenOnly))
        return view;
    return create ? new PVTextSelectionView(pageView) : nullptr;
}

bool PVTextSelectionView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_pageView && event->type() == QEvent::Resize) {
        setGeometry(m_pageView->rect());
        raise();
        // Zooming can come with the resize, and the handles' size in page units depends on the
        // zoom.
        updateSelectionHandleSize();
    }
    return QWidget::eventFilter(watched, event);
}

// The scroll view's zoom, or the page view's when there is none. Zero, negative and non-finite
// values become 1, because callers divide by the result.
double PVTextSelectionView::scrollZoomScale() const
{
    PVScrollView *scroll = m_pageView ? m_pageView->scrollView() : nullptr;
    const double zoom = scroll ? scroll->zoomScale() : (m_pageView ? m_pageView->zoomScale() : 1);
    return zoom > 0 && std::isfinite(zoom) ? zoom : 1;
}

QRectF PVTextSelectionView::viewRectForGlyph(const PVGlyph &glyph) const
{
    if (!m_pageView || !m_pageView->pageInfo())
        return QRectF();
    // The zero goes with rotatedPageRect(). The picture branch of updateSelectionFrame() pairs the
    // page's own rotation with pageRect() instead, so the two arguments belong together.
    return PVConvertPDFRectToViewRect(0, glyph.frame, m_pageView->pageInfo()->rotatedPageRect(), m_pageView->bounds());
}

// Converts the page's glyphs to view rectangles once, since a handle drag searches them all on
// every move. Glyphs, rectangles and indexes share one order, so an index into one is valid for
// the others. Returns false for a page without glyphs or a parser.
bool PVTextSelectionView::prepareCachedViewRects()
{
    if (!m_cachedViewRects.empty())
        return true;
    if (!m_pageView || !m_pageView->document())
        return false;
    const auto parser = m_pageView->document()->textParserForPage(m_pageView->page());
    if (!parser)
        return false;
    m_cachedGlyphs = parser->glyphs();
    m_cachedViewRects.reserve(size_t(m_cachedGlyphs.size()));
    m_cachedIndexes.clear();
    m_cachedIndexes.reserve(m_cachedGlyphs.size());
    for (qsizetype i = 0; i < m_cachedGlyphs.size(); ++i) {
        m_cachedViewRects.push_back(viewRectForGlyph(*m_cachedGlyphs.at(i)));
        // Glyphs are looked up by address. An equal glyph held in a different object is not found,
        // and updateSelectionFrame() then converts its frame directly.
        m_cachedIndexes.insert(m_cachedGlyphs.at(i).get(), i);
    }
    // The old range referred to the previous cache, so it must not make moveHandle() believe that
    // nothing changed.
    m_lastHandleRange = {-1, -1};
    return !m_cachedViewRects.empty();
}

// ---- The press ----

bool PVTextSelectionView::longPress(PressState state, const QPointF &viewPoint, QWidget *loupeReference, const QPointF &referencePoint)
{
    // The result is false while text selection is locked or no reader exists, and no state has
    // been touched by then.
    PVViewController *reader = m_pageView ? m_pageView->pdfController() : nullptr;
    if (!reader || !reader->locks()->isTextSelectionEnabled())
        return false;
    // Kept because placeLoupeOnGlyph() later needs the same reference widget to convert its point.
    m_loupeReference = loupeReference;
    PVLoupeView *loupe = PVLoupeView::sharedLoupe();
    if (loupeReference)
        loupe->setReferenceView(loupeReference);
    switch (state) {
    case PressState::Began:
        PVMenuController::sharedMenuController()->setMenuVisible(false, true);
        // -1 means no handle, 0 the start handle and 1 the end handle. A grabbed handle was set
        // before the press began, and the selection it belongs to must survive, so the old
        // selection is discarded just for a fresh press.
        if (m_draggingHandle < 0) {
            discardSelection();
            updateWordSelectionWithLocation(viewPoint);
            loupe->setMode(PVLoupeView::ModeRound);
            loupe->setMagnification(PVLoupeView::defaultMagnification());
            loupe->setTouchPoint(referencePoint);
            loupe->showLoupeAnimated(true);
        }
        // Rebuilt at the start of each press, so a drag does not work with rectangles from an
        // earlier page layout.
        clearCachedViewRects();
        prepareCachedViewRects();
        return false;
    case PressState::Changed:
        if (m_draggingHandle < 0) {
            loupe->setTouchPoint(referencePoint);
            updateWordSelectionWithLocation(viewPoint);
        } else {
            moveHandle(viewPoint);
            m_selectedWord.reset();
        }
        return true;
    case PressState::Ended:
    // A cancelled press is treated like a finished one: whatever was found so far becomes the
    // selection.
    case PressState::Cancelled:
        if (m_draggingHandle > 1)
            return false;
        if (m_draggingHandle < 0) {
            loupe->hideLoupeAnimated(true);
            m_wordVisible = false;
            // The word under the finger was a preview; its glyphs now become the selection proper,
            // with handles. With neither word nor picture the repaint removes the preview.
            if (m_selectedWord)
                setSelectedGlyphs(m_selectedWord->glyphs());
            else if (m_selectedImage)
                updateSelectionFrame(); // the picture under the finger becomes the selection
            else
                update();
            m_selectedWord.reset();
        } else {
            loupe->hideLoupeAnimated(true);
            // Released before the menu is built, so the next press starts without a handle.
            m_draggingHandle = -1;
        }
        return updateMenuAnimated(true);
    }
    return false;
}

// Decides whether a press grabs a handle, which then moves without waiting for the long press. The
// start handle is tested first and wins where the two frames overlap, as they can on a very short
// selection.
bool PVTextSelectionView::pressRecognizerShouldHandlePressImmediately(const QPointF &viewPoint)
{
    if (m_selectedGlyphs.isEmpty() || !m_handlesVisible)
        return false;
    if (m_startHandleFrame.contains(viewPoint))
        m_draggingHandle = 0;
    else if (m_endHandleFrame.contains(viewPoint))
        m_draggingHandle = 1;
    else
        return false;
    clearCachedViewRects();
    prepareCachedViewRects();
    // Building the cache has reset the last range, so this first move can bring up the magnifier
    // even if the glyph range stays the same.
    moveHandle(viewPoint);
    return true;
}

void PVTextSelectionView::updateWordSelectionWithLocation(const QPointF &viewPoint)
{
    // Cleared first, so that moving the finger onto an empty spot leaves nothing selected.
    m_selectedImage.reset();
    m_selectedWord.reset();
    m_wordVisible = false;
    if (m_pageView && m_pageView->document() && m_pageView->pageInfo()) {
        const QPointF pdf = PVConvertViewPointToPDFPoint(0, viewPoint, m_pageView->pageInfo()->rotatedPageRect(), m_pageView->bounds());
        const QVariantMap options{{kPVObjectsFullWords, true}, {kPVObjectsImages, true}, {kPVObjectsSmartSort, true},
                                  {kPVObjectsFindFirstOnly, true}};
        const PVPageObjects objects = m_pageView->document()->objectsAtPDFPoint(pdf, m_pageView->page(), options);
        if (objects.words && !objects.words->isEmpty())
            m_selectedWord = objects.words->first();
        // A word takes precedence over a picture beneath it. The picture counts where no word was
        // found and picture selection is enabled.
        if (m_selectedWord) {
            m_wordVisible = true;
            m_wordRect = PVConvertPDFRectToViewRect(0, m_selectedWord->frame(), m_pageView->pageInfo()->rotatedPageRect(),
                                                    m_pageView->bounds());
        } else if (m_pageView->pdfController() && m_pageView->pdfController()->documentController()->isImageSelectionEnabled() && objects.images
                   && !objects.images->isEmpty()) {
            m_selectedImage = objects.images->first();
            PVLogVerbose(QStringLiteral("Image id: %1\r\nWidth: %2\r\nHeight: %3\r\nHres: %4\r\nVres: %5")
                             .arg(m_selectedImage->imageID)
                             .arg(m_selectedImage->pixelWidth)
                             .arg(m_selectedImage->pixelHeight)
                             .arg(m_selectedImage->horizontalResolution)
                             .arg(m_selectedImage->verticalResolution));
        }
    }
    update();
}

void PVTextSelectionView::moveHandle(const QPointF &touch)
{
    // The end that is not being dragged keeps its point from updateSelectionFrame().
    QPointF start = m_startPoint;
    QPointF end = m_endPoint;
    // The finger rests on the handle, not on the text corner. The start handle's centre lies 0.2
    // of its height above the corner: with a corner at y 100 and a handle 32 tall the centre is at
    // 93.6, and adding 6.4 gives 100 again. The end handle mirrors this.
    if (m_draggingHandle == 0)
        start = QPointF(touch.x(), touch.y() + 0.2 * m_startHandleFrame.height());
    else
        end = QPointF(touch.x(), touch.y() - 0.2 * m_endHandleFrame.height());
    if (!prepareCachedViewRects())
        return;
    const qsizetype count = qsizetype(m_cachedViewRects.size());
    // Squared distances order as the distances do.
    const double farthest = double(FLT_MAX) * double(FLT_MAX);
    // The first glyph is the one nearest to the start point among those whose centres lie to its
    // right and below it. On equal distances the earlier glyph wins.
    qsizetype startIndex = -1;
    double best = farthest;
    for (qsizetype i = 0; i < count; ++i) {
        const QPointF center = m_cachedViewRects[size_t(i)].center();
        if (center.x() > start.x() && center.y() > start.y()) {
            const double distance = (center.x() - start.x()) * (center.x() - start.x()) + (center.y() - start.y()) * (center.y() - start.y());
            if (distance < best) {
                best = distance;
                startIndex = i;
            }
        }
    }
    // The mirror image for the last glyph: centres to the left of and above the end point.
    // Scanning backwards makes the later glyph win a tie.
    qsizetype endIndex = -1;
    best = farthest;
    for (qsizetype i = count - 1; i >= 0; --i) {
        const QPointF center = m_cachedViewRects[size_t(i)].center();
        if (center.x() < end.x() && center.y() < end.y()) {
            const double distance = (center.x() - end.x()) * (center.x() - end.x()) + (center.y() - end.y()) * (center.y() - end.y());
            if (distance < best) {
                best = distance;
                endIndex = i;
            }
        }
    }
    // No glyph on one side, or ends that have crossed, leaves the selection as it was, so a handle
    // cannot be dragged past the other.
    if (startIndex < 0 || endIndex < 0 || endIndex < startIndex)
        return;
    // A move within the same glyphs changes nothing.
    if (std::pair(startIndex, endIndex) == m_lastHandleRange && !m_selectedGlyphs.isEmpty())
        return;
    m_lastHandleRange = {startIndex, endIndex};
    // Both ends are included: indexes 4 to 9 take 6 glyphs. The run is then reduced to a column
    // before it becomes the selection.
    setSelectedGlyphs(PVReduceGlyphsToColumn(m_cachedGlyphs.mid(startIndex, endIndex - startIndex + 1)));
    const bool endHandle = m_draggingHandle == 1;
    placeLoupeOnGlyph(*m_cachedGlyphs.at(endHandle ? endIndex : startIndex), endHandle);
}

// Makes glyphs of different sizes look equally tall in the magnifier. A glyph 10 high at zoom 2 is
// 20 on screen and gets 28 / 20 = 1.4; one without a usable height gets the default.
double PVTextSelectionView::loupeMagnificationForGlyph(double glyphViewHeight, double zoomScale)
{
    const double height = glyphViewHeight * zoomScale;
    return height > 0 && std::isfinite(height) ? kTextSelectionLoupeGlyphHeight / height : PVLoupeView::defaultMagnification();
}

// Applies the zoom to get widget coordinates, then adds the page view's offset within the
// reference widget. Without a reference the widget coordinates are returned.
QPointF PVTextSelectionView::viewPointToLoupeReference(const QPointF &viewPoint) const
{
    const double zoom = m_pageView ? m_pageView->zoomScale() : 1;
    const QPointF inWidget = viewPoint * (zoom > 0 ? zoom : 1);
    if (!m_loupeReference || !m_pageView)
        return inWidget;
    return QPointF(m_pageView->mapTo(m_loupeReference, QPoint(0, 0))) + inWidget;
}

void PVTextSelectionView::placeLoupeOnGlyph(const PVGlyph &glyph, bool endHandle)
{
    const QRectF rect = viewRectForGlyph(glyph);
    PVLoupeView *loupe = PVLoupeView::sharedLoupe();
    // The magnifier points at the outer edge of the selection: the right side of the last glyph or
    // the left side of the first.
    const QPointF at(endHandle ? rect.right() : rect.left(), rect.top());
    loupe->setMode(endHandle ? PVLoupeView::ModeRangedEnd : PVLoupeView::ModeRangedStart);
    loupe->setMagnification(loupeMagnificationForGlyph(rect.height(), scrollZoomScale()));
    loupe->setTouchPoint(viewPointToLoupeReference(at));
    loupe->showLoupeAnimated(true);
}

// ---- The selection ----

QString PVTextSelectionView::selectedText() const
{
    // Worked out on first use. An unset value means not yet computed, which differs from a
    // computed empty text, so whatever changes the glyphs has to reset it.
    if (!m_selectedText)
        m_selectedText = m_selectedGlyphs.isEmpty() ? QString() : PVWord(m_selectedGlyphs).stringValue();
    return *m_selectedText;
}

QString PVTextSelectionView::trimmedSelectedText() const
{
    return textSelectionTrimmed(selectedText());
}

void PVTextSelectionView::setSelectedGlyphs(const PVGlyphList &glyphs)
{
    // Setting the same glyphs again neither asks nor informs the delegate.
    if (glyphs == m_selectedGlyphs)
        return;
    // The reader's delegate may keep the selection as it was; it hears what was selected.
    PVViewController *reader = m_pageView ? m_pageView->pdfController() : nullptr;
    const bool asks = reader && reader->delegate();
    QString text;
    QRectF rect;
    // Text and rectangle are prepared just for the delegate. An empty list is not put to the
    // delegate for approval, but it is reported afterwards with an empty text and rectangle.
    if (asks && !glyphs.isEmpty() && m_pageView->pageInfo()) {
        text = PVWord(glyphs).stringValue();
        rect = PVConvertPDFRectToViewRect(0, PVBoundingBoxFromGlyphs(glyphs, QTransform()), m_pageView->pageInfo()->rotatedPageRect(),
                                          m_pageView->bounds());
        // On refusal the earlier glyphs stay, and the frame is laid out again from them.
        if (!reader->delegateShouldSelectText(text, glyphs, rect, m_pageView)) {
            m_selectedText.reset();
            updateSelectionFrame();
            return;
        }
    }
    m_selectedGlyphs = glyphs;
    if (!glyphs.isEmpty())
        m_selectedImage.reset();
    m_selectedText.reset();
    // Laid out before the delegate is told, so it finds the new rectangles if it asks this view
    // for them.
    updateSelectionFrame();
    if (asks)
        reader->delegateDidSelectText(text, m_selectedGlyphs, rect, m_pageView);
}

void PVTextSelectionView::setSelectedImage(const std::optional<PVImageInfo> &image)
{
    // Clearing a picture that is not there returns early and so leaves a text selection alone.
    if (!image && !m_selectedImage)
        return;
    if (image)
        m_selectedGlyphs.clear();
    m_selectedText.reset();
    m_selectedImage = image;
    updateSelectionFrame();
}

// Resets the selection, the previewed word and any handle drag, and empties the rectangles. The
// glyph cache is kept. The delegate is not told, unlike in setSelectedGlyphs(), and an open menu
// is not closed here.
void PVTextSelectionView::discardSelection()
{
    m_selectedGlyphs.clear();
    m_selectedText.reset();
    m_selectedWord.reset();
    m_selectedImage.reset();
    m_wordVisible = false;
    m_handlesVisible = false;
    m_bodyHidden = m_lastLineHidden = m_firstLineHidden = true;
    m_draggingHandle = -1;
    m_startHandleFrame = m_endHandleFrame = QRectF();
    m_firstLineRect = m_lastLineRect = m_selectionRect = QRectF();
    m_startDelimiterFrame = m_endDelimiterFrame = QRectF();
    update();
}

void PVTextSelectionView::updateSelectionFrame()
{
    if (!m_pageView || !m_pageView->pageInfo())
        return;
    if (!m_selectedGlyphs.isEmpty()) {
        // The first and the last glyph are found in the cache by their index on the page.
        const auto cachedRect = [this](const PVGlyphRef &glyph) {
            const auto found = m_cachedIndexes.constFind(glyph.get());
            if (found != m_cachedIndexes.constEnd() && size_t(*found) < m_cachedViewRects.size())
                return m_cachedViewRects[size_t(*found)];
            return viewRectForGlyph(*glyph);
        };
        const QRectF first = cachedRect(m_selectedGlyphs.first());
        const QRectF last = cachedRect(m_selectedGlyphs.last());
        // The outer corners of the selection, from which the handles are placed and a drag starts.
        m_startPoint = first.topLeft();
        m_endPoint = last.bottomRight();
        double minX = INFINITY;
        double maxX = -INFINITY;
        double maxY = -INFINITY;
        for (const PVGlyphRef &glyph : std::as_const(m_selectedGlyphs)) {
            const QRectF rect = cachedRect(glyph);
            if (!textSelectionFinite(rect))
                continue;
            minX = std::min(minX, rect.left());
            maxX = std::max(maxX, rect.right());
            maxY = std::max(maxY, rect.bottom());
        }
        // If no glyph had a finite rectangle the limits are still infinite, so the first and last
        // glyph supply them.
        if (!std::isfinite(minX)) {
            minX = first.left();
            maxX = last.right();
            maxY = last.bottom();
        }
        // Three rectangles cover the text. Take a first glyph at x 50, y 10 to 20, a last one
        // ending at x 30, y 40 to 50, and glyphs spanning x 0 to 100. The first line is then x 50
        // to 100, the last x 0 to 30, and the body x 0 to 100, y 20 to 40.
        m_firstLineRect = QRectF(first.left(), first.top(), maxX - first.left(), first.height());
        m_lastLineRect = QRectF(minX, maxY - last.height(), last.right() - minX, last.height());
        const QRectF both = m_firstLineRect.united(m_lastLineRect);
        m_selectionRect = QRectF(minX, m_firstLineRect.bottom(), both.width(), m_lastLineRect.top() - m_firstLineRect.bottom());
        m_firstLineHidden = false;
        // There is no body when the two lines overlap, as on a single line, or when they touch and
        // leave no height between them.
        m_bodyHidden = m_firstLineRect.intersects(m_lastLineRect) || m_selectionRect.height() <= 0;
        // Where both rectangles coincide just one is painted; the fill is translucent and would
        // look darker twice over.
        m_lastLineHidden = m_firstLineRect == m_lastLineRect;
        m_handlesVisible = true;
        updateSelectionHandleSize();
    } else if (m_selectedImage) {
        const auto info = m_pageView->pageInfo();
        m_selectionRect = PVConvertPDFRectToViewRect(int(info->pageRotation()), m_selectedImage->boundingBox(), info->pageRect(),
                                                     m_pageView->bounds());
        // A picture is shown by the body rectangle alone, without line rectangles or handles.
        m_bodyHidden = false;
        m_firstLineHidden = m_lastLineHidden = true;
        m_handlesVisible = false;
        m_draggingHandle = -1;
    } else {
        // Nothing is selected any more, so the leftover rectangles and handles are cleared too;
        // that call also repaints.
        discardSelection();
        return;
    }
    update();
}

void PVTextSelectionView::updateSelectionHandleSize()
{
    if (m_selectedGlyphs.isEmpty() || !m_pageView)
        return;
    // Dividing by the zoom keeps the handles the same size on screen: at zoom 2 they are 16 units,
    // drawn as 32.
    const double s = kTextSelectionHandleSize / scrollZoomScale();
    // One device pixel in page units. At screen scale 2 and zoom 2 it is 0.25, so 10.1 is rounded
    // to 10.0 and the frames fall on whole pixels.
    const double pixel = 1.0 / (PVScreenScale() * scrollZoomScale());
    const auto round = [pixel](double value) { return std::round(value / pixel) * pixel; };
    // The end handle hangs mostly below its corner, 0.3 above and 0.7 below, and the start handle
    // is the reverse. moveHandle() relies on these shares for its 0.2 offset, so they have to
    // change together.
    m_endHandleFrame = QRectF(round(m_endPoint.x() - s / 2), round(m_endPoint.y() - 0.3 * s), round(s), round(s));
    m_startHandleFrame = QRectF(round(m_startPoint.x() - s / 2), round(m_startPoint.y() - 0.7 * s), round(s), round(s));
    const double h = m_startHandleFrame.height();
    const QRectF first = viewRectForGlyph(*m_selectedGlyphs.first());
    const QRectF last = viewRectForGlyph(*m_selectedGlyphs.last());
    // A delimiter is 3/32 of the handle's height wide and begins 1/32 before the glyph's edge.
    // With a handle of 32 that is 3 wide, starting 1 to the left.
    m_startDelimiterFrame = QRectF(first.left() - h / 32, first.top(), 3 * h / 32, first.height());
    m_endDelimiterFrame = QRectF(last.right() - h / 32, last.top(), 3 * h / 32, last.height());
    update();
}

// ---- Drawing ----

void PVTextSelectionView::paintEvent(QPaintEvent *)
{
    if (!m_pageView)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double zoom = m_pageView->zoomScale() > 0 ? m_pageView->zoomScale() : 1;
    // From here on the stored unzoomed rectangles can be drawn as they are.
    painter.scale(zoom, zoom);
    QColor fill = kTextSelectionColor;
    fill.setAlphaF(kTextSelectionAlpha);
    if (!m_firstLineHidden)
        painter.fillRect(m_firstLineRect, fill);
    if (!m_lastLineHidden)
        painter.fillRect(m_lastLineRect, fill);
    if (!m_bodyHidden)
        painter.fillRect(m_selectionRect, fill);
    // The previewed word of a press still under way, before it becomes a selection.
    if (m_wordVisible)
        painter.fillRect(m_wordRect, fill);
    if (!m_handlesVisible)
        return;
    painter.fillRect(m_startDelimiterFrame, kTextSelectionDelimiterColor);
    painter.fillRect(m_endDelimiterFrame, kTextSelectionDelimiterColor);
    // The handles: a knob above the start and below the end, on the delimiter's line.
    QColor knob = kTextSelectionDelimiterColor;
    // Opaque, unlike the delimiter, so the line does not show through where the two overlap.
    knob.setAlphaF(1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(knob);
    // A handle 32 wide gives a radius of about 7. Each centre is 0.8 of the radius beyond the
    // delimiter's end, so the knob overlaps the line a little and no gap appears.
    const double radius = m_startHandleFrame.width() * 0.22;
    painter.drawEllipse(QPointF(m_startDelimiterFrame.center().x(), m_startDelimiterFrame.top() - radius * 0.8), radius, radius);
    painter.drawEllipse(QPointF(m_endDelimiterFrame.center().x(), m_endDelimiterFrame.bottom() + radius * 0.8), radius, radius);
}
