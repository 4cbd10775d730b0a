// The annotation toolbar's selection modes: highlights dragged over text, notes and free text
// tapped onto the page, signatures and pictures placed where the page is tapped.

#include "pdfreader/Controller/PVReaderLocks.h"
#include "pdfreader/Toolbar/PVAnnotationToolbar.h"

#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Annotations/PVFreeTextAnnotation.h"
#include "pdf/Helper/PVGeometry.h"
#include "pdf/Helper/PVUtilities.h"
#include "pdf/PVDocument.h"
#include "pdf/PVGlobals.h"
#include "pdf/PVPageInfo.h"
#include "pdf/TextParser/PVGlyph.h"
#include "pdf/TextParser/PVTextParser.h"
#include "pdfreader/Annotations/PVFreeTextAnnotationView.h"
#include "pdfreader/Controller/PVAnnotationViewCache.h"
#include "pdfreader/Controller/PVNoteAnnotationController.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Selection/PVAnnotationMenu.h"
#include "pdfreader/Views/PVPageView.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"

#include <QPlainTextEdit>

#include <cmath>

namespace {

// A drag narrower and lower than this is a tap.
constexpr double kSelectionTapSize = 5;
// New notes and text boxes keep this far inside the page.
constexpr double kSelectionPageMargin = 5;
constexpr QSizeF kSelectionNoteSize(32, 32);
constexpr QSizeF kSelectionFreeTextSize(150, 80);

int selectionHighlightTypeForMode(quint32 mode)
{
    switch (mode) {
    case PVAnnotationToolbar::ModeHighlight: return PVHighlightAnnotation::Highlight;
    case PVAnnotationToolbar::ModeStrikeOut: return PVHighlightAnnotation::StrikeOut;
    case PVAnnotationToolbar::ModeUnderline: return PVHighlightAnnotation::Underline;
    default: return PVHighlightAnnotation::Unknown;
    }
}

// The page's unzoomed view coordinates of a point of the page view's widget.
QPointF selectionViewPoint(const PVPageView *pageView, const QPointF &widgetPoint)
{
    const double zoom = pageView->zoomScale() > 0 ? pageView->zoomScale() : 1;
    return widgetPoint / zoom;
}

// The words whose frames meet a rect of the page view's widget, in reading order.
QList<PVWordRef> selectionWordsInRect(PVPageView *pageView, const QRectF &widgetRect)
{
    const auto info = pageView->pageInfo();
    const auto document = pageView->document();
    if (!info || !document)
        return {};
    const auto parser = document->textParserForPage(pageView->page());
    if (!parser)
        return {};
    const double zoom = pageView->zoomScale() > 0 ? pageView->zoomScale() : 1;
    const QRectF inView(widgetRect.topLeft() / zoom, widgetRect.size() / zoom);
    // Glyph frames are in the page's shown orientation, as the search highlights read them.
    const QRectF inPDF = PVConvertViewRectToPDFRect(0, inView, info->pageRect(), pageView->bounds()).normalized();
    QList<PVWordRef> found;
    for (const PVWordRef &word : parser->words()) {
        const QRectF frame = word->frame().normalized();
        if (frame.intersects(inPDF) || inPDF.contains(frame.center()) || frame.contains(inPDF.center()))
            found.append(word);
    }
    return found;
}

}

// ---- The views ----

void PVAnnotationToolbar::addSelectionAnnotationView()
{
    if (!m_selectionViews.isEmpty() || !m_pdfController)
        return;
    if (!m_lockedReader && !m_selectionLockedReader) {
        m_pdfController->locks()->lockController();
        m_selectionLockedReader = true;
    }
    updateSelectionViewsAnimated(true);
}

void PVAnnotationToolbar::updateSelectionViewsAnimated(bool)
{
    if (!m_pdfController)
        return;
    for (PVPageView *pageView : m_pdfController->visiblePageViews()) {
        if (!pageView)
            continue;
        // The page's own view of this round; one of an earlier round may still wait for its
        // deletion there, and is not taken up again.
        PVSelectionView *view = m_selectionViews.value(pageView->page());
        if (!view || view->parentWidget() != pageView)
            view = new PVSelectionView(this, pageView);
        view->setDelegate(this);
        view->setGeometry(pageView->rect());
        view->show();
        view->raise();
        m_selectionViews.insert(pageView->page(), view);
    }
}

void PVAnnotationToolbar::removeSelectionAnnotationViewAnimated(bool)
{
    for (const QPointer<PVSelectionView> &view : std::as_const(m_selectionViews)) {
        if (!view)
            continue;
        view->setDelegate(nullptr);
        view->deleteLater();
        view->hide();
    }
    m_selectionViews.clear();
    m_selectionViewRectCache.clear();
    if (m_selectionLockedReader && m_pdfController)
        m_pdfController->locks()->unlockController();
    m_selectionLockedReader = false;
}

quint64 PVAnnotationToolbar::pageOfSelectionView(const PVSelectionView *view, bool *found) const
{
    for (auto it = m_selectionViews.cbegin(); it != m_selectionViews.cend(); ++it) {
        if (it.value() == view) {
            *found = true;
            return it.key();
        }
    }
    *found = false;
    return 0;
}

// ---- Dragging ----

bool PVAnnotationToolbar::selectionViewShouldStartSelectionAtPoint(PVSelectionView *, const QPointF &)
{
    m_selectionViewRectCache.clear();
    return isHighlightAnnotationMode(m_toolbarMode);
}

void PVAnnotationToolbar::selectionViewUpdateSelectedRect(PVSelectionView *view, const QRectF &rect)
{
    if (!isHighlightAnnotationMode(m_toolbarMode) || !m_pdfController)
        return;
    bool found = false;
    const quint64 page = pageOfSelectionView(view, &found);
    PVPageView *pageView = found ? m_pdfController->pageViewForPage(page) : nullptr;
    if (!pageView)
        return;
    const QList<PVWordRef> words = selectionWordsInRect(pageView, rect);
    // Painted anew only when the words under the finger change.
    if (m_selectionViewRectCache.contains(page) && m_selectionViewRectCache.value(page) == words)
        return;
    m_selectionViewRectCache.insert(page, words);
    QList<QRectF> rects;
    const auto info = pageView->pageInfo();
    const double zoom = pageView->zoomScale() > 0 ? pageView->zoomScale() : 1;
    for (const PVWordRef &word : words) {
        const QRectF inView = PVConvertPDFRectToViewRect(0, word->frame(), info->pageRect(), pageView->bounds());
        rects << QRectF(inView.topLeft() * zoom, inView.size() * zoom);
    }
    view->setRawRects(std::move(rects));
}

void PVAnnotationToolbar::selectionViewFinishedWithSelectedRect(PVSelectionView *view, const QRectF &rect)
{
    if (m_toolbarMode == ModeNote || m_toolbarMode == ModeFreeText || m_toolbarMode == ModeImage) {
        // A drag is no tap: the mode ends and nothing is made.
        removeSelectionAnnotationViewAnimated(true);
        setToolbarMode(ModeNone);
        return;
    }
    if (!isHighlightAnnotationMode(m_toolbarMode))
        return;
    view->clearRects();
    bool found = false;
    const quint64 page = pageOfSelectionView(view, &found);
    if (found)
        checkForExistingAnnotationsOrAddNewHighlightOnPage(page, rect);
}

void PVAnnotationToolbar::selectionViewCancelledWithSelectedRect(PVSelectionView *view, const QRectF &)
{
    view->clearRects();
}

// ---- Highlights ----

std::shared_ptr<PVAnnotation> PVAnnotationToolbar::checkForExistingAnnotationsOrAddNewHighlightOnPage(quint64 page, const QRectF &rect)
{
    OV_ASSERT_MAIN_THREAD();
    m_selectionViewRectCache.clear();
    if (!isHighlightAnnotationMode(m_toolbarMode)) {
        PVLogWarning(QStringLiteral("Invalid toolbar mode."));
        return nullptr;
    }
    PVPageView *pageView = m_pdfController ? m_pdfController->pageViewForPage(page) : nullptr;
    if (!pageView || !pageView->document() || !pageView->pageInfo())
        return nullptr;
    const auto document = pageView->document();
    const auto info = pageView->pageInfo();
    if (rect.width() < kSelectionTapSize && rect.height() < kSelectionTapSize) {
        // A tap on an annotation is the annotation's, not a new highlight's.
        const QPointF viewPoint = selectionViewPoint(pageView, rect.topLeft());
        const QPointF pdfPoint = PVConvertViewPointToPDFPoint(int(info->pageRotation()), viewPoint, info->pageRect(), pageView->bounds());
        for (const PVAnnotationRef &annotation : document->annotationsForPage(page, PVAnnotationTypeAll).value_or(QList<PVAnnotationRef>())) {
            if (annotation && !annotation->isDeleted() && annotation->hitTest(pdfPoint)) {
                // A link takes it as a link; any other mark is selected with its menu, as a
                // tap on it while reading does.
                if (!pageView->singleTappedAtViewPoint(viewPoint))
                    PVAnnotationMenu::showMenuForAnnotationAtPoint(pageView, viewPoint);
                return nullptr;
            }
        }
    }
    PVGlyphList glyphs;
    for (const PVWordRef &word : selectionWordsInRect(pageView, rect))
        glyphs += word->glyphs();
    QRectF box;
    const QList<QRectF> rects = PVRectsFromGlyphs(glyphs, info->pageRotationTransform(), &box);
    if (rects.isEmpty())
        return nullptr;
    auto highlight = PVMakeAnnotationOfClass<PVHighlightAnnotation>(QStringLiteral("PVHighlightAnnotation"), document->overrideClassNames());
    if (!highlight)
        return nullptr;
    highlight->setTypeWithDefaultColor(selectionHighlightTypeForMode(m_toolbarMode), true);
    highlight->setBoundingBox(box);
    highlight->setRects(rects);
    if (const QColor color = lastUsedColorForAnnotationTypeString(highlight->typeString()); color.isValid())
        highlight->setColor(color);
    document->addAnnotations({highlight}, page);
    pageView->addAnnotation(highlight, true);
    // Highlights are drawn into the page image.
    pageView->updateView();
    return highlight;
}

// ---- Taps ----

void PVAnnotationToolbar::selectionViewSingleTapped(PVSelectionView *view, const QPointF &point)
{
    view->clearRects();
    bool found = false;
    const quint64 page = pageOfSelectionView(view, &found);
    if (!found)
        return;
    // A tap in these modes lets the selected mark go first.
    if (PVPageView *tapped = m_pdfController ? m_pdfController->pageViewForPage(page) : nullptr)
        tapped->setSelectedAnnotation(nullptr);
    if (m_toolbarMode == ModeNote || m_toolbarMode == ModeFreeText) {
        addNoteOrFreeTextAtPoint(page, point, m_toolbarMode);
    } else if (m_toolbarMode == ModeSignature) {
        // The page's signature menu opens where it was tapped, and the mode ends.
        const QPointer<PVPageView> pageView = m_pdfController ? m_pdfController->pageViewForPage(page) : nullptr;
        if (pageView)
            PVAnnotationMenu::showNewSignatureMenuAtPoint(pageView, selectionViewPoint(pageView, point));
        setToolbarMode(ModeNone);
    } else if (m_toolbarMode == ModeImage) {
        // The picture goes where the page was tapped; the mode ends first, as the album opens.
        const QPointer<PVPageView> pageView = m_pdfController ? m_pdfController->pageViewForPage(page) : nullptr;
        setToolbarMode(ModeNone);
        if (pageView)
            PVAnnotationMenu::showNewImageMenuAtPoint(pageView, selectionViewPoint(pageView, point));
    } else if (isHighlightAnnotationMode(m_toolbarMode))
        checkForExistingAnnotationsOrAddNewHighlightOnPage(page, QRectF(point, QSizeF(1, 1)));
}

std::shared_ptr<PVAnnotation> PVAnnotationToolbar::addNoteOrFreeTextAtPoint(quint64 page, const QPointF &point, quint32 mode)
{
    PVPageView *pageView = m_pdfController ? m_pdfController->pageViewForPage(page) : nullptr;
    if (!pageView || !pageView->document() || !pageView->pageInfo() || (mode != ModeNote && mode != ModeFreeText))
        return nullptr;
    const auto info = pageView->pageInfo();
    const QPointF pdf = PVConvertViewPointToPDFPoint(int(info->pageRotation()), selectionViewPoint(pageView, point), info->pageRect(),
                                                     pageView->bounds());
    // The nominal size turned with the page.
    const QTransform &turn = info->pageRotationTransform();
    const QSizeF nominal = mode == ModeNote ? kSelectionNoteSize : kSelectionFreeTextSize;
    const QSizeF size(std::abs(turn.m11() * nominal.width() + turn.m21() * nominal.height()),
                      std::abs(turn.m12() * nominal.width() + turn.m22() * nominal.height()));
    const PVOverrideClassNames overrides = pageView->document()->overrideClassNames();
    PVAnnotationRef annotation;
    QPointF origin;
    if (mode == ModeNote) {
        annotation = PVMakeAnnotationOfClass<PVNoteAnnotation>(QStringLiteral("PVNoteAnnotation"), overrides);
        origin = pdf - QPointF(16, 16);
    } else {
        annotation = PVMakeAnnotationOfClass<PVFreeTextAnnotation>(QStringLiteral("PVFreeTextAnnotation"), overrides);
        origin = QPointF(pdf.x(), pdf.y() - 80);
    }
    if (!annotation)
        return nullptr;
    if (const QColor color = lastUsedColorForAnnotationTypeString(annotation->typeString()); color.isValid())
        annotation->setColor(color);
    annotation->setBoundingBox(PVPositionRectInBounds(QRectF(origin, size), info->pageRect(), kSelectionPageMargin));
    pageView->document()->addAnnotations({annotation}, page);
    pageView->addAnnotation(annotation, false);
    if (mode == ModeNote) {
        showNoteControllerForAnnotation(annotation, pageView);
    } else if (PVAnnotationViewCache *cache = m_pdfController->annotationViewCache()) {
        const QRectF frame = annotation->rectForPageRect(QRectF(pageView->annotationContainerView()->rect()));
        if (auto *view = qobject_cast<PVFreeTextAnnotationView *>(cache->prepareAnnotationView(annotation, frame, pageView))) {
            view->setZoomScale(pageView->zoomScale());
            view->setPDFScale(pageView->PDFScale());
            view->show();
            view->beginEditing();
        }
    }
    setToolbarMode(ModeNone);
    return annotation;
}

void PVAnnotationToolbar::showNoteControllerForAnnotation(const PVAnnotationRef &annotation, PVPageView *pageView)
{
    auto *editor = new PVNoteAnnotationController(annotation);
    m_noteController = editor;
    // The card hangs by the note: its rect in the reader, the reader as sender (a widget sender
    // would be taken for a bar button, and the card would hang below the whole page).
    const QRectF inPage = annotation->rectForPageRect(QRectF(pageView->rect()));
    const QRectF rect(QPointF(pageView->mapTo(m_pdfController, QPoint(0, 0))) + inPage.topLeft(), inPage.size());
    QWidget *shown = m_pdfController->presentViewControllerModalOrPopover(editor, true, true, true, m_pdfController,
                                                                          {{QStringLiteral("PVPresentOptionRect"), rect}});
    if (!shown) {
        delete editor;
        return;
    }
    editor->textView()->setFocus();
}
