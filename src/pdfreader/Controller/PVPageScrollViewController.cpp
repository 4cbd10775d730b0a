/*
 * Lays the pages of a document out as equal slots in one row or column and shows them through one
 * inner scroll view per slot in sight. The paging scroll view turns drags, wheel steps and keys
 * into offsets that rest on whole slots, and reports movement by signals. The page controller
 * answers those signals by tiling: it works out the slots in view from the offset, recycles the
 * views that left, fills new ones and tells the reader which page is current. Slot numbers and
 * page numbers differ in double page mode, so the reader's actualPage and landscapePage convert
 * between them. Content size and page length have to be set before a page can be scrolled to.
 */
#include "pdfreader/Controller/PVPageScrollViewController.h"

#include "pdf/PVDocument.h"
#include "pdf/PVGlobals.h"
#include "pdfreader/Controller/PVReaderHUD.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Controller/PVViewControllerView.h"
#include "pdfreader/Views/PVPageView.h"
#include "pdfreader/Views/PVScrollView.h"

#include <QKeyEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

PVPagingScrollView::PVPagingScrollView(QWidget *parent) : PVBaseScrollView(parent)
{
    // The page views are parented to this container, so they move together when the content is
    // scrolled.
    m_container = new QWidget(viewport());
    m_container->setAttribute(Qt::WA_TranslucentBackground);
    setContentWidget(m_container);
    setFocusPolicy(Qt::StrongFocus);
}

// The container is brought to the content size first, so the base class places a widget that
// already has its final size.
void PVPagingScrollView::layoutContentWidget()
{
    const QSize size = contentSize().toSize();
    if (m_container->size() != size)
        m_container->resize(size);
    PVBaseScrollView::layoutContentWidget();
}

// The animation is stopped before the offset is stored, so a drag that catches a moving page
// starts from where the page was caught. endDrag compares against this start to tell a short flick
// from a page already turned.
void PVPagingScrollView::beginDrag()
{
    stopScrollAnimation();
    m_dragStartOffset = contentOffset();
    setDragging(true);
    Q_EMIT willBeginDragging();
}

void PVPagingScrollView::dragBy(const QPointF &delta)
{
    if (!isScrollEnabled())
        return;
    // Movement across the paging axis is dropped; a purely sideways delta leaves nothing to do.
    const QPointF along = m_horizontal ? QPointF(delta.x(), 0) : QPointF(0, delta.y());
    if (along.isNull())
        return;
    // A little rubber band past both ends, as a touch screen gives.
    const QPointF wanted = contentOffset() + along;
    // The part of the move beyond the content counts at 30 percent. From offset 0, a delta of -40
    // wants -40, clamps to 0 and sets -12; inside the range wanted equals clamped and the move is
    // taken whole.
    const QPointF clamped = clampedContentOffset(wanted);
    setContentOffset(clamped + (wanted - clamped) * 0.3, false);
}

// Snaps to the nearest slot when the drag ends. With a page length of 400, a drag from 800 to 880
// rounds to index 2 and returns to 800, but at a speed of 500 it goes on to index 3, offset 1200.
// A drag that already rounds to another index gets no extra page from its speed.
void PVPagingScrollView::endDrag(const QPointF &velocity)
{
    setDragging(false);
    // Without a page length there is nothing to snap to, and the divisions below would have no
    // usable divisor.
    if (m_pageLength <= 0) {
        Q_EMIT didEndDragging(false);
        return;
    }
    const double offset = m_horizontal ? contentOffset().x() : contentOffset().y();
    const double start = m_horizontal ? m_dragStartOffset.x() : m_dragStartOffset.y();
    const double speed = m_horizontal ? velocity.x() : velocity.y();
    const double startIndex = std::round(start / m_pageLength);
    double index = std::round(offset / m_pageLength);
    // A flick turns one page in its direction even when the drag was short.
    if (std::abs(speed) > 300 && index == startIndex)
        index += speed > 0 ? 1 : -1;
    // Index of the last slot: a content length of 2000 with pages of 400 gives 4. The lower bound
    // of 0 covers empty content, where the formula gives -1 and std::clamp would get its limits in
    // the wrong order.
    const double last = std::max(0.0, std::round(((m_horizontal ? contentSize().width() : contentSize().height()) - m_pageLength) / m_pageLength));
    index = std::clamp(index, 0.0, last);
    const QPointF target = m_horizontal ? QPointF(index * m_pageLength, contentOffset().y())
                                        : QPointF(contentOffset().x(), index * m_pageLength);
    // When the content already rests on the target no animation starts, so didEndDecelerating is
    // emitted here directly; listeners that wait for the end of the scroll still hear of it.
    const bool decelerate = target != contentOffset();
    Q_EMIT didEndDragging(decelerate);
    if (decelerate)
        decelerateToContentOffset(target);
    else
        Q_EMIT didEndDecelerating();
}

// Keeps a running drag at the same fraction of a page after the page length changed. From 400 to
// 500, an offset of 880 becomes 1100, still 2.2 pages. The drag start is scaled as well, because
// endDrag divides it by the new length. The new length must be set before the call, and the old
// one passed in.
void PVPagingScrollView::keepDragAfterLengthChange(double previousLength)
{
    if (previousLength <= 0 || m_pageLength <= 0)
        return;
    const double scale = m_pageLength / previousLength;
    const auto scaled = [&](const QPointF &offset) { return m_horizontal ? QPointF(offset.x() * scale, 0) : QPointF(0, offset.y() * scale); };
    m_dragStartOffset = scaled(m_dragStartOffset);
    setContentOffset(scaled(contentOffset()), false);
}

void PVPagingScrollView::wheelEvent(QWheelEvent *event)
{
    // The wheel turns whole pages once the page under it cannot scroll further.
    const int steps = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    // Wheel events that arrive during a page turn are dropped, so a burst of them does not skip
    // over several pages.
    if (steps == 0 || m_pageLength <= 0 || isScrollAnimating())
        return;
    const double offset = m_horizontal ? contentOffset().x() : contentOffset().y();
    // The sign alone counts: a negative delta goes to the next page and a positive one to the
    // previous, one page per event however large the delta. The horizontal delta is used when the
    // vertical one is 0.
    const double index = std::round(offset / m_pageLength) + (steps < 0 ? 1 : -1);
    const double last = std::max(0.0, std::round(((m_horizontal ? contentSize().width() : contentSize().height()) - m_pageLength) / m_pageLength));
    const double clamped = std::clamp(index, 0.0, last);
    const QPointF target = m_horizontal ? QPointF(clamped * m_pageLength, 0) : QPointF(0, clamped * m_pageLength);
    if (target != contentOffset())
        setContentOffset(target, true);
    event->accept();
}

// Arrow keys of both axes turn pages whatever the paging direction is. Other keys, and all keys
// while no page length is set, go to the base class.
void PVPagingScrollView::keyPressEvent(QKeyEvent *event)
{
    if (m_pageLength <= 0)
        return PVBaseScrollView::keyPressEvent(event);
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_PageDown:
    case Qt::Key_Space:
        step = 1;
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_PageUp:
        step = -1;
        break;
    default:
        return PVBaseScrollView::keyPressEvent(event);
    }
    const double offset = m_horizontal ? contentOffset().x() : contentOffset().y();
    const double last = std::max(0.0, std::round(((m_horizontal ? contentSize().width() : contentSize().height()) - m_pageLength) / m_pageLength));
    const double index = std::clamp(std::round(offset / m_pageLength) + step, 0.0, last);
    setContentOffset(m_horizontal ? QPointF(index * m_pageLength, 0) : QPointF(0, index * m_pageLength), true);
    event->accept();
}

// The reader must not be null here: its padding, root view and scrolling setting are read at once.
// The padding is copied, and the layout below works with that copy.
PVPageScrollViewController::PVPageScrollViewController(PVViewController *pdfController)
    : QObject(pdfController), m_pdfController(pdfController), m_pagePadding(pdfController->documentController()->pagePadding())
{
    m_pagingScrollView = new PVPagingScrollView(pdfController->rootView());
    m_pagingScrollView->setScrollEnabled(pdfController->isScrollingEnabled());
    m_pagingScrollView->setHorizontal(isHorizontal());
    // Scrolling drives the tiling, except while the offset is in transition. During a frame change
    // or an unanimated rotation phase, offset and page length may not match yet, and tiling would
    // pick a wrong page. The tiling flag blocks a nested pass, which would alter m_visiblePages
    // while the outer one iterates over it.
    connect(m_pagingScrollView, &PVPagingScrollView::didScroll, this, [this] {
        if (m_frameChangeActive || (m_rotationActive && !m_rotationAnimationActive))
            return;
        if (!m_isTilingActive)
            tilePagesForced(false);
    });
    connect(m_pagingScrollView, &PVPagingScrollView::willBeginDragging, this, [this] {
        if (m_pdfController && m_pdfController->viewMode() == PVViewMode::Document)
            m_pdfController->hud()->hideControlsAnimated(true);
    });
    // If the page still has to settle, showing the controls is left to the didEndDecelerating
    // handler below.
    connect(m_pagingScrollView, &PVPagingScrollView::didEndDragging, this, [this](bool decelerate) {
        if (!m_pdfController)
            return;
        m_pdfController->hud()->hideControlsIfPageModeAnimated(true);
        if (!decelerate && m_pdfController->hud()->shouldShowControls())
            m_pdfController->hud()->showControlsAnimated(true);
    });
    connect(m_pagingScrollView, &PVPagingScrollView::didEndDecelerating, this, [this] {
        if (!m_pdfController)
            return;
        m_pdfController->hud()->hideControlsIfPageModeAnimated(true);
        if (m_pdfController->hud()->shouldShowControls())
            m_pdfController->hud()->showControlsAnimated(true);
    });
    connect(m_pagingScrollView, &PVPagingScrollView::didEndScrollingAnimation, this, [this] {
        if (m_pdfController)
            m_pdfController->delegateDidEndPageScrollingAnimation(m_pagingScrollView);
    });
}

PVPageScrollViewController::~PVPageScrollViewController()
{
    // The scroll views are children of the paging scroll view and go with it.
    if (m_pagingScrollView) {
        // The documents are released while the views still exist; deleting the paging scroll view
        // takes its child views along and leaves the pointers in this set dangling.
        for (PVScrollView *scrollView : std::as_const(m_visiblePages))
            scrollView->releaseDocument();
        // Its parent is the reader's root view, not this object, so destroying the controller
        // would not delete it by itself.
        delete m_pagingScrollView.data();
    }
}

bool PVPageScrollViewController::isHorizontal() const
{
    return !m_pdfController || m_pdfController->documentController()->scrollDirection() == PVScrollDirection::Horizontal;
}

void PVPageScrollViewController::setPdfController(PVViewController *controller)
{
    if (m_pdfController == controller)
        return;
    m_pdfController = controller;
    for (PVScrollView *scrollView : std::as_const(m_visiblePages))
        scrollView->setPdfController(controller);
}

// The frame of one slot: the parent's area less the margins, widened by the padding at both ends
// of the paging axis. A 400 wide parent without margins and a padding of 10 gives x -10 and width
// 420. That width is the distance from one page to the next.
QRectF PVPageScrollViewController::frameForPageInScrollView() const
{
    const QWidget *superview = m_pagingScrollView->parentWidget();
    const QRectF bounds = superview ? QRectF(superview->rect()) : QRectF(m_pagingScrollView->rect());
    const QMarginsF margin = m_pdfController ? m_pdfController->documentController()->margin() : QMarginsF();
    QRectF frame(bounds.x() + margin.left(), bounds.y() + margin.top(), bounds.width() - margin.left() - margin.right(),
                 bounds.height() - margin.top() - margin.bottom());
    if (isHorizontal())
        frame.adjust(-m_pagePadding, 0, m_pagePadding, 0);
    else
        frame.adjust(0, -m_pagePadding, 0, m_pagePadding);
    return frame;
}

// Takes a slot index, not a page number. With a slot width of 420 and a padding of 10, index 2
// starts at 10 + 840 = 850 and is 400 wide; index 1 ends at 830, so neighbours lie twice the
// padding apart. Rounding puts each start on a whole pixel.
QRectF PVPageScrollViewController::frameForViewAtIndex(quint64 index) const
{
    const QRectF frame = frameForPageInScrollView();
    QRectF result;
    if (isHorizontal())
        result = QRectF(m_pagePadding + std::round(frame.width() * double(index)), frame.y(), frame.width() - 2 * m_pagePadding,
                        frame.height());
    else
        result = QRectF(frame.x(), m_pagePadding + std::round(frame.height() * double(index)), frame.width(),
                        frame.height() - 2 * m_pagePadding);
    return result;
}

QRectF PVPageScrollViewController::boundsForPagingScrollView() const
{
    QRectF bounds(m_pagingScrollView->rect());
    if (isHorizontal())
        bounds.adjust(-m_pagePadding, 0, m_pagePadding, 0);
    else
        bounds.adjust(0, -m_pagePadding, 0, m_pagePadding);
    return bounds;
}

void PVPageScrollViewController::updatePagingContentSize()
{
    if (!m_pdfController)
        return;
    const QRectF frame = frameForPageInScrollView();
    const quint64 pageCount = m_pdfController->document() ? m_pdfController->document()->pageCount() : 0;
    // Counts slots, not pages. In double page mode a last page without a partner needs a slot of
    // its own: five pages paired from the first give 1-2, 3-4 and 5, and six with the first one
    // alone give 1, 2-3, 4-5 and 6.
    quint64 used = m_pdfController->actualPage(pageCount);
    if (m_pdfController->isDoublePageMode()) {
        const bool firstPaired = m_pdfController->documentController()->isDoublePageModeOnFirstPage();
        if ((pageCount % 2 == 1 && firstPaired) || (pageCount % 2 == 0 && !firstPaired))
            ++used;
    }
    const QSizeF size = isHorizontal() ? QSizeF(frame.width() * double(used), frame.height())
                                       : QSizeF(frame.width(), frame.height() * double(used));
    PVLogVerbose(QStringLiteral("pageCount:%1, used page Count:%2").arg(pageCount).arg(used));
    m_pagingScrollView->setHorizontal(isHorizontal());
    // Dragging, wheel and keys divide by this length, so it has to be the same slot length that
    // frameForViewAtIndex multiplies by; otherwise snapping would come to rest between pages.
    m_pagingScrollView->setPageLength(isHorizontal() ? frame.width() : frame.height());
    m_pagingScrollView->setContentSize(size);
}

// Brings a new, recycled or kept view to the reader's current settings, so nothing from its
// earlier use of these settings remains. The index is the slot index, and the document is handed
// over last, after the mode and geometry are set. The reader must be set.
void PVPageScrollViewController::configureScrollView(PVScrollView *scrollView, quint64 index)
{
    PVViewController *reader = m_pdfController;
    scrollView->setPdfController(reader);
    scrollView->setDoublePageMode(reader->isDoublePageMode());
    scrollView->setDoublePageModeOnFirstPage(reader->documentController()->isDoublePageModeOnFirstPage());
    scrollView->setGeometry(frameForViewAtIndex(index).toRect());
    scrollView->setZoomingSmallDocumentsEnabled(reader->documentController()->isZoomingSmallDocumentsEnabled());
    scrollView->setShadowEnabled(reader->documentController()->isShadowEnabled());
    scrollView->setScrollOnTapPageEndEnabled(reader->documentController()->isScrollOnTapPageEndEnabled());
    // Fitting to the width applies to horizontal paging alone.
    scrollView->setFitToWidthEnabled(isHorizontal() && reader->documentController()->isFitToWidthEnabled());
    scrollView->setVisible(bool(reader->document()));
    scrollView->displayDocument(reader->document(), index);
}

// Renumbers a kept view when the reader switched between single and double pages, so that it can
// be matched against the new slot range. A view's number is a slot index in the mode it was last
// set to; views already in the reader's mode are left alone.
void PVPageScrollViewController::convertPageOnDualModeChange(PVScrollView *scrollView, quint64 currentPage)
{
    const bool readerDouble = m_pdfController->isDoublePageMode();
    if (scrollView->isDoublePageMode() == readerDouble)
        return;
    if (scrollView->isDoublePageMode())
        scrollView->setPage(m_pdfController->landscapePage(scrollView->page(), true));
    else
        scrollView->setPage(m_pdfController->actualPage(scrollView->page(), true));
    // Leaving double page mode, a spread is first numbered by its left page. If the right one is
    // current, say 5 in the spread 4 and 5, the view is switched over and numbered 5, so it can
    // stay on as the view of the current page.
    if (scrollView->isDoublePageMode() && currentPage == scrollView->page() + 1) {
        scrollView->switchPages();
        scrollView->setPage(currentPage);
    }
    // The view's own mode is updated last, because the tests above need the old one.
    scrollView->setDoublePageMode(readerDouble);
}

// Matches the views to the slots in sight. A forced pass also configures the views that stay and
// reports the page to the reader even when it has not changed; an unforced pass leaves kept views
// as they are, apart from a change of page mode.
void PVPageScrollViewController::tilePagesForced(bool forced)
{
    if (!m_pdfController)
        return;
    m_isTilingActive = true;
    // Remembered so that viewWillLayoutSubviews does nothing until the geometry differs from the
    // one tiled here.
    m_renderedRect = QRectF(m_pagingScrollView->geometry());
    const QRectF bounds = m_pagingScrollView->bounds();
    const bool horizontal = isHorizontal();
    // Trims up to 3 units off both ends, so a neighbour that merely touches the edge is not
    // loaded. At offset 840 with length 420 the end is 1260, which alone would give slot 3; less 3
    // it gives slot 2.
    const double d = std::min(m_pagePadding, 3.0);
    const double length = horizontal ? bounds.width() : bounds.height();
    const double minimum = horizontal ? bounds.left() : bounds.top();
    const double maximum = horizontal ? bounds.right() : bounds.bottom();
    // Without a valid document or with empty bounds all three stay 0, so slot 0 is still handled
    // below.
    qint64 first = 0, last = 0, current = 0;
    const std::shared_ptr<PVDocument> document = m_pdfController->document();
    if (document && document->isValid() && !bounds.isEmpty() && length > 0) {
        first = qint64(std::floor((minimum + d) / length));
        last = qint64(std::floor((maximum - d) / length));
        current = qint64(std::round(minimum / length));
        const quint64 pageCount = document->pageCount();
        // In double page mode five pages give 2 as the last slot and six give 3, which is needed
        // when the first page stands alone. An empty document in single page mode gives -1: the
        // loop below then runs for no slot, and the clamp of current keeps 0 as its upper limit.
        const qint64 lastValid = m_pdfController->isDoublePageMode() ? qint64(pageCount / 2) : qint64(pageCount) - 1;
        last = std::min(last, lastValid);
        first = std::max<qint64>(first, 0);
        current = std::clamp<qint64>(current, 0, std::max<qint64>(lastValid, 0));
    }
    // Read before any view is recycled, since the current page's view may be among those released
    // below.
    double fitY = 0;
    if (PVPageView *pageView = m_pdfController->pageViewForPage(m_pdfController->page())) {
        if (PVScrollView *scrollView = pageView->scrollView())
            fitY = scrollView->contentOffset().y();
    }
    // Views recycled in this pass stay visible for now. One that is taken up again leaves this
    // set, and the rest are hidden at the end, so a reused view is not hidden and shown in
    // between.
    QSet<PVScrollView *> removed;
    const quint64 currentPage = m_pdfController->landscapePage(quint64(current));
    for (PVScrollView *scrollView : std::as_const(m_visiblePages)) {
        convertPageOnDualModeChange(scrollView, currentPage);
        if (qint64(scrollView->page()) < first || qint64(scrollView->page()) > last) {
            recyclePage(scrollView);
            removed.insert(scrollView);
        }
    }
    // Done after the loop because the set must not change while it is iterated.
    m_visiblePages.subtract(removed);
    QSet<PVScrollView *> configured;
    for (qint64 index = first; index <= last; ++index) {
        if (isDisplayingPageForIndex(quint64(index)))
            continue;
        PVScrollView *scrollView = dequeueRecycledPage();
        if (scrollView)
            removed.remove(scrollView);
        else
            scrollView = new PVScrollView(m_pagingScrollView->container());
        scrollView->setParent(m_pagingScrollView->container());
        m_visiblePages.insert(scrollView);
        configureScrollView(scrollView, quint64(index));
        scrollView->show();
        scrollView->setVisible(bool(document));
        configured.insert(scrollView);
        if (m_pdfController->documentController()->isFitToWidthEnabled() && horizontal) {
            // Opens the new page at the height the reader was at, limited to its own content. With
            // a content height of 900 in a view of 600, an offset of 400 becomes 300; content
            // shorter than the view gives a negative value, which the next line raises to 0.
            const double y = m_pdfController->documentController()->fixedVerticalPositionForFitToWidthEnabledMode()
                                 ? std::min(fitY, scrollView->contentSize().height() - scrollView->height())
                                 : 0;
            scrollView->setContentOffset(QPointF(0, std::max(0.0, y)), false);
            scrollView->ensureContentIsCentered();
        }
    }
    for (PVScrollView *scrollView : std::as_const(removed))
        scrollView->hide();
    if (forced) {
        for (PVScrollView *scrollView : std::as_const(m_visiblePages)) {
            // Views filled in the loop above already have the current settings and are skipped.
            if (!configured.contains(scrollView))
                configureScrollView(scrollView, scrollView->page());
        }
    }
    // Here scrolling changes the reader's page. As current is rounded, the change comes about
    // halfway between two slots. The tiling flag is still set, so a scroll caused by this call
    // does not tile again.
    const quint64 page = m_pdfController->landscapePage(quint64(current));
    if (page != m_pdfController->page() || forced)
        m_pdfController->setPageInternal(page);
    m_isTilingActive = false;
}

// The caller has to take the view out of m_visiblePages and hide it if it is not reused; it
// remains a child of the container.
void PVPageScrollViewController::recyclePage(PVScrollView *scrollView)
{
    scrollView->releaseDocument();
    m_recycledPages.insert(scrollView);
}

// Any recycled view will do, as configureScrollView sets it up again. Null means the caller must
// create one.
PVScrollView *PVPageScrollViewController::dequeueRecycledPage()
{
    if (m_recycledPages.isEmpty())
        return nullptr;
    PVScrollView *scrollView = *m_recycledPages.begin();
    m_recycledPages.remove(scrollView);
    return scrollView;
}

bool PVPageScrollViewController::isDisplayingPageForIndex(quint64 index) const
{
    return std::any_of(m_visiblePages.begin(), m_visiblePages.end(),
                       [index](const PVScrollView *scrollView) { return scrollView->page() == index; });
}

// While this is on without a running rotation animation, scrolling and setPage do not tile, and a
// layout pass records the new geometry but goes no further.
void PVPageScrollViewController::setRotationActive(bool active)
{
    m_rotationActive = active;
    for (PVScrollView *scrollView : std::as_const(m_visiblePages))
        scrollView->setRotationActive(active);
}

void PVPageScrollViewController::setPage(quint64 page, bool animated)
{
    if (!m_pdfController)
        return;
    PVLogVerbose(QStringLiteral("Setting page: %1 animated:%2").arg(page).arg(animated));
    if (m_pagingScrollView->contentSize().isEmpty())
        updatePagingContentSize();
    // The page number becomes a slot index, and the padding is taken off again because the offset
    // belongs to the slot, not to the page inside it: a frame starting at 850 with a padding of 10
    // gives 840.
    QPointF offset = frameForViewAtIndex(m_pdfController->actualPage(page)).topLeft();
    if (isHorizontal())
        offset = QPointF(offset.x() - m_pagePadding, 0);
    else
        offset = QPointF(0, offset.y() - m_pagePadding);
    PVLogVerbose(QStringLiteral("Scrolling to offset: %1,%2").arg(offset.x()).arg(offset.y()));
    m_pagingScrollView->setContentOffset(offset, animated);
    // An animated scroll tiles through didScroll as it moves. A direct jump tiles here, which also
    // works when the offset did not change or the didScroll handler is held back by a frame
    // change.
    if (!animated && (!m_rotationActive || m_rotationAnimationActive))
        tilePagesForced(false);
}

QList<PVPageView *> PVPageScrollViewController::visiblePageViews() const
{
    QList<PVScrollView *> ordered(m_visiblePages.begin(), m_visiblePages.end());
    // The set has no order, so the views are sorted to give the pages in reading order.
    std::sort(ordered.begin(), ordered.end(), [](PVScrollView *a, PVScrollView *b) { return a->page() < b->page(); });
    QList<PVPageView *> views;
    for (PVScrollView *scrollView : ordered) {
        // A view that has not laid out its pages yet is made to do so, otherwise its pages would
        // be missing from the list.
        if (!scrollView->leftPage()->document())
            scrollView->layoutPages();
        if (scrollView->leftPage()->document())
            views.append(scrollView->leftPage());
        if (scrollView->isShowingRightPage() && scrollView->rightPage()->document())
            views.append(scrollView->rightPage());
    }
    return views;
}

QList<quint64> PVPageScrollViewController::visiblePageNumbers() const
{
    QList<quint64> numbers;
    for (const PVPageView *view : visiblePageViews())
        numbers.append(view->page());
    return numbers;
}

// Left pages of all views are searched before any right page. Null means the page is not on
// display; unlike visiblePageViews, this does not lay out pending views.
PVPageView *PVPageScrollViewController::pageViewForPage(quint64 page) const
{
    for (PVScrollView *scrollView : m_visiblePages) {
        if (scrollView->leftPage()->document() && scrollView->leftPage()->page() == page)
            return scrollView->leftPage();
    }
    for (PVScrollView *scrollView : m_visiblePages) {
        if (scrollView->isShowingRightPage() && scrollView->rightPage()->document() && scrollView->rightPage()->page() == page)
            return scrollView->rightPage();
    }
    return nullptr;
}

// Every view is given back first, so the forced pass fills all slots anew. They are hidden here
// because that pass hides just the views it recycled itself.
void PVPageScrollViewController::reloadData()
{
    for (PVScrollView *scrollView : std::as_const(m_visiblePages)) {
        recyclePage(scrollView);
        scrollView->hide();
    }
    m_visiblePages.clear();
    updatePagingContentSize();
    tilePagesForced(true);
}

// Frees the spare views and leaves the visible ones alone. The set is emptied at once, so a view
// awaiting deletion cannot be dequeued.
void PVPageScrollViewController::didReceiveMemoryWarning()
{
    for (PVScrollView *scrollView : std::as_const(m_recycledPages))
        scrollView->deleteLater();
    m_recycledPages.clear();
}

void PVPageScrollViewController::viewWillLayoutSubviews()
{
    if (!m_pdfController || QRectF(m_pagingScrollView->geometry()) == m_renderedRect)
        return;
    m_renderedRect = QRectF(m_pagingScrollView->geometry());
    if (m_rotationActive)
        return;
    // Holds back tiling from didScroll while the old offset meets the new page length. Page 5 at
    // length 400 lies at 2000, which at length 500 would read as page 4 and be reported to the
    // reader. The page and the old length are read before the size changes for the same reason.
    m_frameChangeActive = true;
    const quint64 page = m_pdfController->page();
    const double previousLength = m_pagingScrollView->pageLength();
    updatePagingContentSize();
    // Pages resized under the fingers (the bars go as a drag begins) stay where the fingers hold
    // them: snapping them back to the current page would undo the drag so far.
    if (m_pagingScrollView->isDragging())
        m_pagingScrollView->keepDragAfterLengthChange(previousLength);
    else
        setPage(page, false);
    m_frameChangeActive = false;
    // Forced, because views that stay in sight also need frames for the new size.
    tilePagesForced(true);
}
