/*
 * Lays the pages of a document out in one strip, vertical or horizontal, and shows page views only
 * for those in the viewport. frameForViewAtIndex computes and caches unzoomed page frames per
 * viewport size; updatePagingContentSize sizes the strip from the last one, and tilePagesForced
 * matches the page views to the visible part and tells the controller the current page. Scrolls,
 * zooms and resizes arrive as scroll view signals and lead to tiling, which flags hold back during
 * layout. A page asked for before the strip is visible waits as the target for didBecomeVisible.
 */
#include "pdfreader/Controller/PVContinuousScrollViewController.h"

#include "pdf/Helper/PVGeometry.h"
#include "pdf/PVDocument.h"
#include "pdf/PVGlobals.h"
#include "pdf/PVPageInfo.h"
#include "pdfreader/Controller/PVContentScrollView.h"
#include "pdfreader/Controller/PVReaderHUD.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Controller/PVViewControllerView.h"
#include "pdfreader/PVHUDView.h"
#include "pdfreader/Views/PVPageView.h"
#include "platform/foundation/OVMainThread.h"

#include <algorithm>
#include <cmath>

PVContinuousScrollViewController::PVContinuousScrollViewController(PVViewController *pdfController)
    : QObject(pdfController), m_pdfController(pdfController), m_pagePadding(pdfController->documentController()->pagePadding())
{
    m_scrollView = new PVContentScrollView(pdfController->rootView());
    m_scrollView->setObjectName(QStringLiteral("PVContentScrollView"));
    m_scrollView->setPdfController(pdfController);
    m_scrollView->setScrollEnabled(pdfController->isScrollingEnabled());
    m_scrollView->updateAllowedZoomScale();
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("PVContinuousStrip"));
    m_view->setAttribute(Qt::WA_TranslucentBackground);
    m_scrollView->setHostedView(m_view);
    connect(m_scrollView, &PVContentScrollView::didScroll, this, [this] { scrollViewDidScroll(); });
    connect(m_scrollView, &PVContentScrollView::didZoom, this, [this] { scrollViewDidZoom(); });
    connect(m_scrollView, &PVContentScrollView::didEndScrollingAnimation, this, [this] { tilePagesForced(false); });
    connect(m_scrollView, &PVContentScrollView::boundsSizeChanged, this, [this] { viewWillLayoutSubviews(); });
    connect(m_scrollView, &PVContentScrollView::willBeginDragging, this, [this] {
        if (m_pdfController && m_pdfController->viewMode() == PVViewMode::Document)
            m_pdfController->hud()->hideControlsAnimated(true);
    });
    // While the content still glides, only the page mode hiding runs; the controls can come back
    // when didEndDecelerating calls this with false. The lambda is copied into both connections,
    // since it is a local of the constructor.
    auto settled = [this](bool decelerating) {
        if (!m_pdfController)
            return;
        m_pdfController->hud()->hideControlsIfPageModeAnimated(true);
        if (!decelerating && m_pdfController->hud()->shouldShowControls())
            m_pdfController->hud()->showControlsAnimated(true);
    };
    connect(m_scrollView, &PVContentScrollView::didEndDragging, this, settled);
    connect(m_scrollView, &PVContentScrollView::didEndDecelerating, this, [settled] { settled(false); });
    if (const auto &document = pdfController->document())
        document->fillPageInfoCache();
}

// The scroll view is a child of the controller's root view, not of this object, so it needs its
// own delete. If the root view went first, the guarded pointer is null and the delete does
// nothing. Recycled page views are still children of the strip and go with it.
PVContinuousScrollViewController::~PVContinuousScrollViewController()
{
    invalidateCache();
    // The page views go with the strip, in the scroll view.
    delete m_scrollView.data();
}

// ---- Settings ----

void PVContinuousScrollViewController::setPdfController(PVViewController *controller)
{
    OV_ASSERT_MAIN_THREAD();
    if (m_pdfController == controller)
        return;
    m_pdfController = controller;
    if (m_scrollView)
        m_scrollView->setPdfController(controller);
    for (PVPageView *view : std::as_const(m_visiblePages)) {
        if (!controller)
            view->prepareForReuse();
    }
    invalidateCache();
}

void PVContinuousScrollViewController::setPagePadding(double padding)
{
    if (m_pagePadding == padding)
        return;
    m_pagePadding = padding;
    // Only the computed frames are dropped; page views on screen keep their places until a forced
    // tiling sets their frames again.
    invalidateCache();
}

bool PVContinuousScrollViewController::isHorizontal() const
{
    return m_pdfController && m_pdfController->documentController()->scrollDirection() == PVScrollDirection::Horizontal;
}

void PVContinuousScrollViewController::setTargetPage(quint64 page)
{
    m_targetPage = page;
    m_targetPageSet = true;
}

QSizeF PVContinuousScrollViewController::boundsSize() const
{
    return m_scrollView ? m_scrollView->boundsSizeOfViewport() : QSizeF();
}

// The page zoom scroll view's rule: the width ratio when fitting to width, else the smaller one;
// never above 1 unless small pages are enlarged.
double PVContinuousScrollViewController::fitScale(const QSizeF &size, const QSizeF &bounds) const
{
    if (!m_pdfController)
        return 1;
    return PVScaleForSizeWithinSizeWithOptions(size, bounds, m_pdfController->documentController()->isZoomingSmallDocumentsEnabled(),
                                               m_pdfController->documentController()->isFitToWidthEnabled());
}

// ---- Page frames ----

QRectF PVContinuousScrollViewController::frameForViewAtIndex(quint64 index)
{
    const auto document = m_pdfController ? m_pdfController->document() : nullptr;
    const quint64 count = document ? document->pageCount() : 0;
    if (index >= count) {
        if (count > 0)
            PVLogWarning(QStringLiteral("Invalid pageIndex: %1").arg(index));
        return QRectF();
    }
    const QSizeF bounds = boundsSize();
    if (bounds.isEmpty())
        return QRectF();
    // Shortcut for the calls tiling makes page after page at one size. It points into
    // m_frameCache, so the two must be cleared together.
    if (m_currentCache && bounds == m_currentCacheSize)
        return (*m_currentCache)[index];
    // The key holds the size alone. Padding, scroll direction, fit settings and the document also
    // shape the frames, so a change in any of them calls for invalidateCache.
    const SizeKey key(bounds.width(), bounds.height());
    if (auto found = m_frameCache.find(key); found != m_frameCache.end()) {
        m_currentCache = &found->second;
        m_currentCacheSize = bounds;
        return found->second[index];
    }
    const bool horizontal = isHorizontal();
    std::vector<QRectF> frames(count);
    double along = 0;
    for (quint64 page = 0; page < count; ++page) {
        const auto info = document->pageInfoForPage(page);
        const QSizeF pageSize = info ? info->rotatedPageRect().size() : QSizeF();
        // A page without info or size takes no room but still adds its padding, so indexes and
        // frames stay in step.
        const double scale = pageSize.isEmpty() ? 0 : fitScale(pageSize, bounds);
        const QSizeF size(std::round(pageSize.width() * scale), std::round(pageSize.height() * scale));
        if (horizontal) {
            const double y = std::max(std::round((bounds.height() - size.height()) * 0.5), 0.0);
            frames[page] = QRectF(along, y, size.width(), size.height());
            along += size.width() + m_pagePadding;
        } else {
            // A 600 x 800 page at scale 0.5 takes 300 x 400; in a 400 point wide viewport x is
            // (400 - 300) / 2 = 50, and with a padding of 20 the next page starts 420 below this
            // one's top. A page wider than the viewport starts at 0.
            const double x = std::max(std::round((bounds.width() - size.width()) * 0.5), 0.0);
            frames[page] = QRectF(x, along, size.width(), size.height());
            along += size.height() + m_pagePadding;
        }
    }
    const QRectF frame = frames[index];
    m_frameCache.emplace(key, std::move(frames));
    return frame;
}

void PVContinuousScrollViewController::invalidateCache()
{
    m_frameCache.clear();
    m_currentCache = nullptr;
    m_currentCacheSize = QSizeF();
}

void PVContinuousScrollViewController::updatePagingContentSize()
{
    if (!m_scrollView)
        return;
    // Resizing and centring the strip can raise scroll and zoom signals while its size is half
    // set; the flag keeps them from tiling.
    m_isUpdatingPagingContentSize = true;
    const auto document = m_pdfController ? m_pdfController->document() : nullptr;
    const quint64 count = document ? document->pageCount() : 0;
    const QRectF last = count > 0 ? frameForViewAtIndex(count - 1) : QRectF();
    const QSizeF bounds = boundsSize();
    // Along the strip the size ends with the last page, with no padding after it. Across it, a
    // page edge one point past the viewport adds nothing: with bounds of 400 and an edge at 401,
    // max(400, 401 - 1) stays 400.
    QSizeF size;
    if (isHorizontal())
        size = QSizeF(last.right(), std::max(bounds.height(), last.bottom() - 1));
    else
        size = QSizeF(std::max(bounds.width(), last.right() - 1), last.bottom());
    PVLogVerbose(QStringLiteral("old contentSize: %1x%2, new: %3x%4")
                     .arg(m_scrollView->unzoomedContentSize().width()).arg(m_scrollView->unzoomedContentSize().height())
                     .arg(size.width()).arg(size.height()));
    m_scrollView->setUnzoomedContentSize(size);
    m_scrollView->ensureContentIsCentered();
    m_isUpdatingPagingContentSize = false;
}

// ---- Tiling ----

void PVContinuousScrollViewController::tilePagesForced(bool forced)
{
    // configurePage calls out to the controller while the page sets are being changed; a nested
    // call returns here.
    if (!m_scrollView || !m_view || m_isTiling)
        return;
    m_isTiling = true;
    const auto document = m_pdfController ? m_pdfController->document() : nullptr;
    const bool valid = document && document->isValid();
    const quint64 count = valid ? document->pageCount() : 0;
    const double zoom = m_scrollView->zoomScale();
    // In strip coordinates: at zoom 2 an offset of 1000 and an 800 point viewport show 500 to 900.
    const QRectF visible(m_scrollView->contentOffset() / zoom, m_scrollView->boundsSizeOfViewport() / zoom);
    const quint64 lastToConsider = count > 0 ? count - 1 : 0;

    quint64 first = 0, last = 0, current = 0;
    bool anyVisible = false, anyContained = false;
    if (valid && !visible.isEmpty()) {
        for (quint64 page = 0; page < count; ++page) {
            const QRectF frame = frameForViewAtIndex(page);
            const bool contained = visible.contains(frame);
            const bool shows = contained || visible.intersects(frame);
            if (!shows) {
                // Frames follow one another along the strip, so the first page out of view after a
                // visible one ends the search.
                if (anyVisible)
                    break;
                continue;
            }
            if (!anyVisible) {
                first = page;
                current = page;
            }
            // The current page is the first one wholly in view, else the first in view. With the
            // end of page 3 and all of page 4 showing, it is 4.
            if (contained && !anyContained) {
                current = page;
                anyContained = true;
            }
            anyVisible = true;
            last = page;
        }
        last = std::min(last, lastToConsider);
    }

    // Collected first, since removing from the set while walking it would upset the iteration.
    QList<PVPageView *> leaving;
    for (PVPageView *view : std::as_const(m_visiblePages)) {
        if (!valid || !anyVisible || view->page() < first || view->page() > last)
            leaving.append(view);
    }
    for (PVPageView *view : leaving) {
        m_visiblePages.remove(view);
        recyclePage(view);
    }
    QSet<PVPageView *> configured;
    if (valid && (anyVisible || visible.isEmpty())) {
        for (quint64 page = first; page <= last; ++page) {
            if (isDisplayingPageForIndex(page))
                continue;
            PVPageView *view = dequeueRecycledPage();
            if (!view)
                view = new PVPageView(m_view);
            view->setParent(m_view);
            m_visiblePages.insert(view);
            configurePage(view, page);
            view->show();
            configured.insert(view);
        }
    }
    // Forced tiling also sets up the views that stay, for changes in frame, fit or settings; those
    // configured just now are left out.
    if (forced) {
        for (PVPageView *view : std::as_const(m_visiblePages)) {
            if (!configured.contains(view))
                configurePage(view, view->page());
        }
    }
    // Cleared before the controller is told, so that scrolling set off by the page change can tile
    // again.
    m_isTiling = false;
    if (m_pdfController && valid && current != m_pdfController->page())
        m_pdfController->setPageInternal(current);
}

void PVContinuousScrollViewController::configurePage(PVPageView *pageView, quint64 page)
{
    const auto document = m_pdfController ? m_pdfController->document() : nullptr;
    if (!document)
        return;
    pageView->prepareForReuse();
    const auto info = document->pageInfoForPage(page);
    const QSizeF pageSize = info ? info->pageRect().size() : QSizeF();
    const double scale = pageSize.isEmpty() ? 0 : fitScale(pageSize, boundsSize());
    pageView->displayDocument(document, page, document->rectBoxForPage(page), scale, true, m_pdfController);
    pageView->setShadowEnabled(m_pdfController->documentController()->isShadowEnabled());
    pageView->setFrame(frameForViewAtIndex(page));
    // The frame is unzoomed and the zoom is handed over separately. A view joining while the strip
    // is zoomed must be given the current zoom here, as zoomScaleDidApply reaches views only when
    // a zoom is applied.
    pageView->setZoomScale(m_scrollView ? m_scrollView->zoomScale() : 1);
    m_pdfController->delegateDidLoadPageView(pageView);
}

QPointF PVContinuousScrollViewController::compensatedContentOffset()
{
    if (!m_pdfController || !m_scrollView)
        return QPointF();
    const auto document = m_pdfController->document();
    const QPointF origin = document && document->isValid() ? frameForViewAtIndex(m_pdfController->page()).topLeft() : QPointF();
    return m_scrollView->contentOffset() - origin;
}

// Does not take the view out of m_visiblePages; the caller must, or one view would be in both sets
// and could be reused or deleted while shown.
void PVContinuousScrollViewController::recyclePage(PVPageView *pageView)
{
    pageView->prepareForReuse();
    pageView->hide();
    m_recycledPages.insert(pageView);
}

PVPageView *PVContinuousScrollViewController::dequeueRecycledPage()
{
    if (m_recycledPages.isEmpty())
        return nullptr;
    PVPageView *view = *m_recycledPages.begin();
    m_recycledPages.erase(m_recycledPages.begin());
    return view;
}

bool PVContinuousScrollViewController::isDisplayingPageForIndex(quint64 page) const
{
    return std::any_of(m_visiblePages.begin(), m_visiblePages.end(),
                       [page](PVPageView *view) { return view->document() && view->page() == page; });
}

QList<quint64> PVContinuousScrollViewController::visiblePageNumbers() const
{
    QList<quint64> pages;
    for (PVPageView *view : m_visiblePages)
        pages.append(view->page());
    std::sort(pages.begin(), pages.end());
    return pages;
}

PVPageView *PVContinuousScrollViewController::pageViewForPage(quint64 page) const
{
    for (PVPageView *view : m_visiblePages) {
        if (view->page() == page && view->document())
            return view;
    }
    return nullptr;
}

QList<PVPageView *> PVContinuousScrollViewController::visiblePageViews() const
{
    QList<PVPageView *> views(m_visiblePages.begin(), m_visiblePages.end());
    std::sort(views.begin(), views.end(), [](PVPageView *a, PVPageView *b) { return a->page() < b->page(); });
    return views;
}

// ---- Showing a page ----

void PVContinuousScrollViewController::setPage(quint64 page, bool animated)
{
    PVLogVerbose(QStringLiteral("Setting page: %1 animated:%2").arg(page).arg(animated));
    // The page waits for didBecomeVisible, which sizes the strip before going there.
    if (!m_viewVisible || !m_scrollView) {
        setTargetPage(page);
        return;
    }
    m_targetPageSet = false;
    const QRectF frame = frameForViewAtIndex(page);
    const double zoom = m_scrollView->zoomScale();
    const QSizeF content = m_scrollView->contentSize();
    const QSizeF bounds = m_scrollView->boundsSizeOfViewport();
    const QSizeF unzoomed = m_scrollView->unzoomedContentSize();
    QPointF offset;
    // Along the strip the offset is the page's start times the zoom, held back at the end: a page
    // at 400 with zoom 2 gives 800, but 1400 points of content in a 700 point viewport allow only
    // 700. Across it, half the zoomed growth keeps the middle in view: content 800 wide from 400
    // unzoomed gives 200.
    if (isHorizontal())
        offset = QPointF(std::min(zoom * frame.x(), content.width() - bounds.width()),
                         std::round((content.height() - unzoomed.height()) * 0.5));
    else
        offset = QPointF(std::round((content.width() - unzoomed.width()) * 0.5),
                         std::min(zoom * frame.y(), content.height() - bounds.height()));
    m_scrollView->setContentInset(QMarginsF());
    m_scrollView->ensureContentIsCentered();
    m_scrollView->setContentOffset(m_scrollView->clampedContentOffset(offset), animated);
    // An animated move is tiled from the scroll view's signals, on its way and at its end.
    if (!animated && !m_rotationActive)
        tilePagesForced(false);
}

void PVContinuousScrollViewController::didBecomeVisible()
{
    if (m_viewVisible)
        return;
    m_viewVisible = true;
    updatePagingContentSize();
    m_lastFrameSize = boundsSize();
    if (m_targetPageSet)
        setPage(m_targetPage, false);
}

void PVContinuousScrollViewController::viewWillDisappear()
{
    m_viewVisible = false;
    // The controller's page becomes the target, so the strip opens there when it next becomes
    // visible.
    if (m_pdfController)
        setTargetPage(m_pdfController->page());
}

void PVContinuousScrollViewController::reloadData()
{
    if (!m_scrollView || !m_pdfController)
        return;
    m_scrollView->setGeometry(m_pdfController->boundsForPagingScrollView().toRect());
    m_scrollView->stackUnder(m_pdfController->HUDView());
    m_scrollView->show();
    invalidateCache();
    for (PVPageView *view : std::as_const(m_visiblePages))
        recyclePage(view);
    m_visiblePages.clear();
    // didBecomeVisible sizes the strip itself and goes to a stored target page; otherwise only the
    // size is renewed.
    if (!m_viewVisible && m_pdfController->isViewVisible())
        didBecomeVisible();
    else
        updatePagingContentSize();
    tilePagesForced(true);
}

// A new bounds size lays the strip out for it (its frames computed once) and keeps the page.
void PVContinuousScrollViewController::viewWillLayoutSubviews()
{
    if (!m_scrollView || !m_pdfController)
        return;
    // This can resize the scroll view and bring boundsSizeChanged back here. The inner call then
    // does the layout and stores the size, so the outer one finds it unchanged and returns.
    m_scrollView->setGeometry(m_pdfController->boundsForPagingScrollView().toRect());
    const QSizeF size = boundsSize();
    if (size == m_lastFrameSize || m_rotationActive)
        return;
    m_lastFrameSize = size;
    // Read before the layout, since tiling at a passing offset could change the controller's page.
    const quint64 page = m_pdfController->page();
    m_rotationActive = true;
    updatePagingContentSize();
    m_rotationActive = false;
    if (m_viewVisible)
        setPage(page, false);
    tilePagesForced(true);
}

void PVContinuousScrollViewController::didReceiveMemoryWarning()
{
    // Only recycled views go; those in m_visiblePages are kept, and tiling makes new ones when
    // none is left to reuse.
    qDeleteAll(m_recycledPages);
    m_recycledPages.clear();
}

// ---- Scroll view events ----

void PVContinuousScrollViewController::scrollViewDidScroll()
{
    // Before the strip is visible its offset does not stand for the page to show, and tiling would
    // overwrite the controller's page from it.
    if (m_viewVisible && !m_rotationActive && !m_isUpdatingPagingContentSize)
        tilePagesForced(false);
}

void PVContinuousScrollViewController::scrollViewDidZoom()
{
    // A zoom changes how much of the strip shows: an 800 point viewport covers 800 points at zoom
    // 1 and 400 at zoom 2.
    if (m_scrollView && !m_scrollView->isZoomBouncing() && !m_isUpdatingPagingContentSize)
        tilePagesForced(false);
}
