/*
 * Shows one page, or a pair side by side, in a zoomable scroll view, and turns mouse, wheel and
 * pinch input into scrolling, zooming, page turns, link presses, text selection and menus.
 * displayDocument resets the zoom to 1, layoutPages scales the page views and places them in the
 * compound view, and later changes of scale go through applyZoomScale. Flags decide who owns a
 * running press: the release handler tests for an edit, a frame drag, a selection press, a page
 * drag, a spent long press and then a tap. Points are mapped into a page view and divided by the
 * zoom to become page coordinates.
 */
#include "pdfreader/Views/PVScrollView.h"
#include "pdfreader/Annotations/PVLinkAnnotationView.h"
#include "pdfreader/Controller/PVReaderHUD.h"
#include "pdfreader/Controller/PVReaderLocks.h"

#include "core/OVDeviceIdiom.h"
#include "pdf/Helper/PVGeometry.h"
#include "pdf/PVDocument.h"
#include "pdf/PVGlobals.h"
#include "pdf/PVPageInfo.h"
#include "pdf/TextParser/PVGlyph.h"
#include "pdfreader/Controller/PVPageScrollViewController.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Controller/PVViewControllerView.h"
#include "pdfreader/Views/PVPageView.h"
#include "pdfreader/Selection/PVAnnotationMenu.h"
#include "pdfreader/Views/PVLoupeView.h"
#include "pdfreader/Views/PVMenuController.h"
#include "pdfreader/Views/PVResizableView.h"
#include "pdfreader/Views/PVTextSelectionView.h"
#include "platform/foundation/OVClockTimer.h"
#include "platform/foundation/OVNotificationCenter.h"

#include <QApplication>
#include <QGestureEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPinchGesture>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>

namespace {

// A press that moves further than this is a drag, not a tap.
constexpr double kScrollViewTapSlop = 6;

// Snaps a length to whole device pixels: at a screen scale of 2, 10.3 becomes 20.6, rounds to 21
// and comes back as 10.5. With no usable scale (zero or less) it rounds to a whole point instead
// of dividing by zero.
double scrollViewDeviceRound(double value)
{
    const double scale = PVScreenScale();
    return scale > 0 ? std::round(value * scale) / scale : std::round(value);
}

}

PVCompoundView::PVCompoundView(QWidget *parent) : QWidget(parent)
{
    // The attribute covers the children too, so the page views inside get no mouse events. The
    // scroll view handles every press itself and finds the page under it with pageViewForPoint.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

PVScrollView::PVScrollView(QWidget *parent) : PVKeyboardAvoidingScrollView(parent)
{
    m_compoundView = new PVCompoundView(viewport());
    setContentWidget(m_compoundView);
    // ensureContentIsCentered does nothing while the keyboard is visible, so the centring it
    // skipped is made up for when the keyboard goes.
    setKeyboardWillHideBlock([this] { ensureContentIsCentered(); });
    m_tapTimer = new OVClockTimer(this);
    // A tap is reported from this timer and not from the release, which leaves time for a second
    // click to cancel it. The place of the tap waits in m_tapPoint.
    connect(m_tapTimer, &OVClockTimer::timeout, this, [this] { singleTapped(m_tapPoint); });
    m_longPressTimer = new OVClockTimer(this);
    connect(m_longPressTimer, &OVClockTimer::timeout, this, [this] { longPressed(); });
    // The gesture is grabbed on the viewport, so its events arrive in viewportEvent and not in the
    // event handlers of this widget.
    viewport()->grabGesture(Qt::PinchGesture);
    setFocusPolicy(Qt::NoFocus);
}

PVScrollView::~PVScrollView()
{
    // The animation is a child and is deleted by the base destructor, after this class's own part
    // is gone. Stopping it here ends its ticks, which call applyZoomScale, while the members are
    // still there.
    if (m_zoomAnimation)
        m_zoomAnimation->stop();
}

// Creates a page view inside the compound view. Called lazily by leftPage and rightPage, so either
// pointer can be null until the first layout, and code that does not go through those two must
// check.
PVPageView *PVScrollView::makePageView(bool left)
{
    PVPageView *view = left ? static_cast<PVPageView *>(new PVLeftPageView(m_compoundView))
                            : static_cast<PVPageView *>(new PVRightPageView(m_compoundView));
    // No size until a page is shown: a page that cannot be laid out covers nothing.
    view->setFrame(QRectF());
    // applyZoomScale hands the scale to the views that exist at that moment, so one made later has
    // to pick up the current scale here.
    view->setZoomScale(m_zoomScale);
    // The right view stays hidden until layoutPages finds a second page to put in it.
    if (!left)
        view->hide();
    return view;
}

PVPageView *PVScrollView::leftPage()
{
    if (!m_leftPage)
        m_leftPage = makePageView(true);
    return m_leftPage;
}

PVPageView *PVScrollView::rightPage()
{
    if (!m_rightPage)
        m_rightPage = makePageView(false);
    return m_rightPage;
}

// Exchanges the roles of the two views without touching what they show. Pointers taken from
// leftPage or rightPage before the call are stale in role afterwards and must be fetched again, as
// layoutPages does.
void PVScrollView::switchPages()
{
    std::swap(m_leftPage, m_rightPage);
}

void PVScrollView::setShadowEnabled(bool on)
{
    if (m_shadowEnabled == on)
        return;
    m_shadowEnabled = on;
    // Views not yet made are skipped; layoutPages hands the flag to both views at the end of each
    // full layout.
    if (m_leftPage)
        m_leftPage->setShadowEnabled(on);
    if (m_rightPage)
        m_rightPage->setShadowEnabled(on);
}

// While a rotation is active, layoutPages leaves the right view on screen even when there is no
// second page. When the rotation ends, a right view that no longer belongs to a pair is hidden
// here, and the pages are laid out again in either case.
void PVScrollView::setRotationActive(bool active)
{
    m_rotationActive = active;
    if (!active && m_rightPage && !m_isShowingRightPage)
        m_rightPage->hide();
    layoutPages();
}

// Starts afresh on a page, or on a pair position in double page mode (layoutPages turns that into
// page numbers). The scale goes back to 1 and the insets to zero before the layout, so nothing of
// the last page's zoom or offset carries over.
void PVScrollView::displayDocument(const std::shared_ptr<PVDocument> &document, quint64 page)
{
    PVLogVerbose(QStringLiteral("%1 - %2").arg(document ? document->title() : QString()).arg(page));
    // While this is set, setZoomScale does not announce a coming zoom to the page views. It must
    // be cleared on the way out.
    m_isSettingUpPage = true;
    m_document = document;
    m_page = page;
    updateAllowedZoomScale();
    applyZoomScale(1, QPointF(0, 0));
    setContentInset(QMarginsF());
    layoutPages();
    ensureContentIsCentered();
    m_isSettingUpPage = false;
}

// Empties both page views before the document reference is dropped. With the controller gone too,
// visiblePageViews returns an empty list and layoutPages merely hides the views until both are set
// again.
void PVScrollView::releaseDocument()
{
    if (m_leftPage)
        m_leftPage->prepareForReuse();
    if (m_rightPage)
        m_rightPage->prepareForReuse();
    m_document.reset();
    m_pdfController = nullptr;
}

void PVScrollView::updateAllowedZoomScale()
{
    // A maximum of zero or less from the configuration counts as unset and becomes 5. Without a
    // controller the range is 1 to 5.
    m_maximumZoomScale = m_pdfController && m_pdfController->documentController()->maximumZoomScale() > 0 ? m_pdfController->documentController()->maximumZoomScale() : 5.0;
    m_minimumZoomScale = m_pdfController ? m_pdfController->documentController()->minimumZoomScale() : 1.0;
    // std::clamp is undefined when its lower limit exceeds the upper, so a maximum below the
    // minimum is raised to it: 2 and 1.5 give the range 2 to 2. The other clamps of the scale do
    // the same.
    const double upper = std::max(m_minimumZoomScale, m_maximumZoomScale);
    const double clamped = std::clamp(m_zoomScale, m_minimumZoomScale, upper);
    if (clamped != m_zoomScale)
        applyZoomScale(clamped, contentOffset());
}

// The room a page may fill at zoom 1, less the margins. It is measured on the reader's root view
// for the two scrolling transitions and on the parent widget for the others, not on this view, and
// is empty without a controller.
QSizeF PVScrollView::boundsSize() const
{
    if (!m_pdfController)
        return QSizeF();
    QSizeF size;
    if (m_pdfController->documentController()->pageTransition() == PVPageTransition::PageScroll || m_pdfController->documentController()->pageTransition() == PVPageTransition::ContinuousScroll)
        size = QSizeF(m_pdfController->rootView()->size());
    else
        size = parentWidget() ? QSizeF(parentWidget()->size()) : QSizeF();
    const QMarginsF margin = m_pdfController->documentController()->margin();
    return QSizeF(size.width() - margin.left() - margin.right(), size.height() - margin.top() - margin.bottom());
}

// Works out which pages belong here, scales them to fit, and sets the page frames and the compound
// frame in unzoomed units. The zoom comes last, through applyZoomScale. It may be called again at
// any time: a view that already shows its page is not reported to the delegate as newly loaded.
void PVScrollView::layoutPages()
{
    if (!m_pdfController || !m_document) {
        if (m_leftPage)
            m_leftPage->hide();
        if (m_rightPage)
            m_rightPage->hide();
        return;
    }
    PVPageView *left = leftPage();
    PVPageView *right = rightPage();
    left->updateRenderView();
    right->updateRenderView();

    const quint64 pageCount = m_document->pageCount();
    // In double page mode m_page counts pairs. With m_page 2, pairs starting on the first page
    // give pages 4 and 5; otherwise page 0 stands alone and m_page 2 gives pages 3 and 4. A right
    // index of -1 means there is no second page.
    qint64 leftIndex = 0;
    qint64 rightIndex = -1;
    if (!m_doublePageMode) {
        leftIndex = qint64(m_page);
    } else if (m_doublePageModeOnFirstPage) {
        leftIndex = 2 * qint64(m_page);
        rightIndex = leftIndex + 1;
    } else if (m_page == 0) {
        leftIndex = 0;
    } else {
        leftIndex = 2 * qint64(m_page) - 1;
        rightIndex = 2 * qint64(m_page);
    }
    // When the left view already holds the page that now belongs on the right, the views trade
    // places so that it keeps its page. Going from single page 4 to the pair 3 and 4, for example,
    // only page 3 is new.
    if (left->document() && rightIndex >= 0 && left->page() == quint64(rightIndex)) {
        switchPages();
        left = m_leftPage;
        right = m_rightPage;
    }
    // Positions past the document's end (a bounce beyond the last pair) show nothing.
    if (leftIndex < 0 || quint64(leftIndex) >= pageCount) {
        left->prepareForReuse();
        left->hide();
        right->hide();
        m_compoundFrame = QRectF();
        m_compoundView->resize(0, 0);
        // An empty content size along with the empty compound frame leaves nothing to scroll or
        // zoom, and the missing frame also keeps the shadow from being painted.
        setContentSize(QSizeF());
        return;
    }
    const QRectF leftRect = m_document->rectBoxForPage(quint64(leftIndex));
    // The last pair may lack its right page: in a document of 4 pages with page 0 alone, position
    // 2 asks for pages 3 and 4 and gets page 3 by itself.
    const bool hasRight = m_doublePageMode && rightIndex >= 0 && quint64(rightIndex) < pageCount;
    const QRectF rightRect = hasRight ? m_document->rectBoxForPage(quint64(rightIndex)) : QRectF();
    // The two pages overlap by one unit so that no gap shows between them: two pages 600 wide make
    // 1199, not 1200. The same unit comes off again in the compound width and in the right page's
    // x below.
    QSizeF combined = leftRect.size();
    if (hasRight)
        combined = QSizeF(std::floor(leftRect.width() + rightRect.width() - 1),
                          std::floor(std::max(leftRect.height(), rightRect.height())));

    const QSizeF padding = m_pdfController->documentController()->padding();
    const QSizeF available(boundsSize().width() - padding.width(), boundsSize().height() - padding.height());
    double scale = 1;
    // A page with no area keeps scale 1, which avoids a division by zero. Otherwise the tighter
    // side decides: 800 by 1000 of room and a 600 by 800 page give min(1.33, 1.25) = 1.25. That is
    // cut to 1 unless small documents may be enlarged. Fitting to the width ignores the height, so
    // the page may be taller than the room.
    if (combined.width() > 0 && combined.height() > 0) {
        scale = m_fitToWidthEnabled ? available.width() / combined.width()
                                    : std::min(available.width() / combined.width(), available.height() / combined.height());
        if (scale > 1 && !m_zoomingSmallDocumentsEnabled)
            scale = 1;
    }
    const bool delay = !m_pdfController->isViewWillAppearing();
    // Asked before displayDocument, after which the view already shows the new page and the
    // difference could no longer be seen.
    const bool leftNew = !left->document() || left->page() != quint64(leftIndex);
    left->displayDocument(m_document, quint64(leftIndex), leftRect, scale, delay, m_pdfController);

    // The limits come from the paging scroll view that holds this one (its frame reaches past the
    // reader by the page padding on both sides).
    const QWidget *holder = pagingScrollView();
    if (!holder)
        holder = parentWidget() ? parentWidget() : this;
    // Takes a frame that reaches past the reader on both sides back to the visible size: x = -10
    // and width 820 give a limit of 800.
    const double limitWidth = 2 * holder->geometry().x() + holder->width();
    const double limitHeight = 2 * holder->geometry().y() + holder->height();
    // Overshoots of less than 3 are cut to the limit, so that rounding does not make a fitted page
    // scrollable by a point or two. With a limit of 800, 802 becomes 800, while 803 counts as
    // really larger and stays.
    auto clampSize = [](double value, double limit) {
        const double over = value - limit;
        return over > 0 && over < 3 ? limit : value;
    };
    bool rightNew = false;
    m_isShowingRightPage = hasRight;
    QRectF compound;
    if (hasRight) {
        rightNew = !right->document() || right->page() != quint64(rightIndex);
        right->displayDocument(m_document, quint64(rightIndex), rightRect, scale, delay, m_pdfController);
        const double w = std::round(left->frame().width() - 1 + right->frame().width());
        const double h = std::floor(std::max(left->frame().height(), right->frame().height()));
        compound = QRectF(0, 0, clampSize(w, limitWidth), clampSize(h, limitHeight));
        right->show();
    } else {
        compound = QRectF(0, 0, clampSize(left->frame().width(), limitWidth), clampSize(left->frame().height(), limitHeight));
        // A view without a page of its own has its updates suspended, whether or not it is hidden,
        // since during a rotation it stays visible.
        right->setSuspendUpdate(true);
        if (!m_rotationActive)
            right->hide();
    }
    compound = QRectF(scrollViewDeviceRound(compound.x()), scrollViewDeviceRound(compound.y()),
                      scrollViewDeviceRound(compound.width()), scrollViewDeviceRound(compound.height()));
    m_compoundFrame = compound;
    left->setFrame(QRectF(0, 0, left->frame().width(), left->frame().height()));
    if (hasRight)
        right->setFrame(QRectF(left->frame().width() - 1, 0, right->frame().width(), right->frame().height()));
    for (PVPageView *view : {left, right}) {
        const QRectF frame = view->frame();
        // The shorter page of a pair is centred against the taller one: heights of 800 and 600 put
        // the second page at y = 100.
        view->setFrame(QRectF(frame.x(), std::round((compound.height() - frame.height()) / 2), frame.width(), frame.height()));
        view->setShadowEnabled(m_shadowEnabled);
    }
    // The scale has not changed, but this call carries the new compound frame into the widget
    // size, the content size, the insets and a valid offset.
    applyZoomScale(m_zoomScale, contentOffset());
    // The delegate hears of new pages once frames and zoom are in place, so a handler that reads
    // the geometry sees the new layout.
    if (leftNew)
        m_pdfController->delegateDidLoadPageView(left);
    if (rightNew)
        m_pdfController->delegateDidLoadPageView(right);
    ensureContentIsCentered();
}

void PVScrollView::resizeEvent(QResizeEvent *event)
{
    PVKeyboardAvoidingScrollView::resizeEvent(event);
    // The pages are fitted again only at zoom 1. A zoomed page keeps its layout and scale when the
    // view changes size.
    if (m_zoomScale == 1 && m_document) {
        layoutPages();
        ensureContentIsCentered();
    }
}

// Centres content smaller than the viewport by equal insets: 300 wide in 400 gives 50 on either
// side. A side that is larger gets none.
void PVScrollView::ensureContentIsCentered()
{
    if (isKeyboardVisible())
        return;
    const QSizeF bounds = boundsSizeOfViewport();
    const QSizeF content = contentSize();
    const double h = content.width() < bounds.width() ? (bounds.width() - content.width()) * 0.5 : 0;
    const double v = content.height() < bounds.height() ? (bounds.height() - content.height()) * 0.5 : 0;
    setContentInset(QMarginsF(h, v, h, v));
    const QPointF clamped = clampedContentOffset(contentOffset());
    // The base class's version is called on purpose, as the override here would also make the
    // visible pages update their rendering.
    if (clamped != contentOffset())
        PVBaseScrollView::setContentOffset(clamped, false);
}

// These are the visible pages of the whole reader, which may include pages held by other scroll
// views. Code that needs a page of this one has to filter, as pageViewForPoint does.
QList<PVPageView *> PVScrollView::visiblePageViews() const
{
    return m_pdfController ? m_pdfController->visiblePageViews() : QList<PVPageView *>();
}

// The point is in this view's coordinates. Returns null between pages, outside them, and without a
// controller, so callers must check.
PVPageView *PVScrollView::pageViewForPoint(const QPointF &point) const
{
    for (PVPageView *view : visiblePageViews()) {
        // The reader's other positions hold page views of their own scroll views.
        if (!isAncestorOf(view))
            continue;
        const QRect rect(view->mapTo(const_cast<PVScrollView *>(this), QPoint(0, 0)), view->size());
        if (rect.contains(point.toPoint()))
            return view;
    }
    return nullptr;
}

QPointF PVScrollView::compoundOriginOfPageView(const PVPageView *pageView) const
{
    // Page frames are kept unzoomed, hence the factor: a page at y = 10 in the compound view
    // starts at y = 20 at zoom 2.
    return pageView->frame().topLeft() * m_zoomScale;
}

void PVScrollView::zoomOut()
{
    if (m_zoomScale > 1)
        setZoomScale(1, true);
}

// ---- Zoom ----

void PVScrollView::applyZoomScale(double scale, const QPointF &offset)
{
    // The step that really changes the scale: layout, animation, pinch and wheel all end here. It
    // does not clamp the scale, so callers must pass one within the limits, and it does not
    // announce a zoom to the controller.
    m_zoomScale = scale;
    const QSizeF zoomed = m_compoundFrame.size() * scale;
    m_compoundView->resize(QSizeF(std::round(zoomed.width()), std::round(zoomed.height())).toSize());
    zoomScaleDidApply(scale);
    // The content size and then the insets are set before the offset is clamped, so that the
    // offset is judged by the new zoom and not the old one.
    setContentSize(zoomed);
    // The insets centre small content; a larger zoom needs none.
    const QSizeF bounds = boundsSizeOfViewport();
    const double h = zoomed.width() < bounds.width() ? (bounds.width() - zoomed.width()) * 0.5 : 0;
    const double v = zoomed.height() < bounds.height() ? (bounds.height() - zoomed.height()) * 0.5 : 0;
    setContentInset(QMarginsF(h, v, h, v));
    PVBaseScrollView::setContentOffset(clampedContentOffset(offset), false);
    layoutContentWidget();
    viewport()->update();
}

void PVScrollView::zoomScaleDidApply(double scale)
{
    for (PVPageView *view : {m_leftPage, m_rightPage}) {
        if (view)
            view->setZoomScale(scale);
    }
}

// The frame is in unzoomed units; the current scale is applied again to bring the widget and the
// content size into line with it.
void PVScrollView::setCompoundFrame(const QRectF &frame)
{
    m_compoundFrame = frame;
    applyZoomScale(m_zoomScale, contentOffset());
}

void PVScrollView::layoutContentWidget()
{
    PVBaseScrollView::layoutContentWidget();
    if (m_shadowEnabled)
        viewport()->update();
}

// Opens a zoom and tells the controller and the visible pages once. A second call before
// endZooming does nothing, so a zoom that replaces a running animation continues the same session.
// Each start needs an endZooming, or later zooms go unannounced.
void PVScrollView::beginZooming()
{
    if (m_zooming)
        return;
    m_zooming = true;
    if (m_pdfController) {
        m_pdfController->delegateDidBeginZooming(this);
        m_pdfController->hud()->hideControlsAnimated(true);
    }
    for (PVPageView *view : visiblePageViews())
        view->scrollViewWillBeginZooming(this);
}

void PVScrollView::endZooming()
{
    if (!m_zooming)
        return;
    // Cleared before the callbacks, so a handler that starts another zoom opens a new session and
    // is not swallowed by the guard in beginZooming.
    m_zooming = false;
    m_animatingZoomIn = false;
    for (PVPageView *view : visiblePageViews())
        view->scrollViewDidEndZooming(this, m_zoomScale);
    if (m_pdfController)
        m_pdfController->delegateDidEndZooming(this, m_zoomScale);
}

bool PVScrollView::isZoomAnimating() const
{
    return m_zoomAnimation && m_zoomAnimation->state() == QAbstractAnimation::Running;
}

// Brings a rectangle, given in unzoomed compound coordinates, to the middle of the viewport as
// large as it fits. The target scale and offset are settled first, then applied at once or over a
// quarter of a second. An empty rectangle is ignored, as it would be divided by.
void PVScrollView::zoomToRect(const QRectF &rect, bool animated)
{
    if (rect.isEmpty())
        return;
    const QSizeF bounds = boundsSizeOfViewport();
    const double visibleArea = bounds.width() * bounds.height() / (m_zoomScale * m_zoomScale);
    // Compares areas in unzoomed units: a 400 by 800 viewport at zoom 2 shows 200 by 400, or
    // 80000, so a target of 100 by 100 (10000) is a zoom in.
    m_animatingZoomIn = std::abs(visibleArea) > std::abs(rect.width() * rect.height());
    const double upper = std::max(m_minimumZoomScale, m_maximumZoomScale);
    // The tighter side decides: a 100 by 100 target in a 400 by 800 viewport gives min(4, 8) = 4,
    // then limited to the allowed range.
    const double scale = std::clamp(std::min(bounds.width() / rect.width(), bounds.height() / rect.height()),
                                    m_minimumZoomScale, upper);
    const QSizeF zoomed = m_compoundFrame.size() * scale;
    const double h = zoomed.width() < bounds.width() ? (bounds.width() - zoomed.width()) * 0.5 : 0;
    const double v = zoomed.height() < bounds.height() ? (bounds.height() - zoomed.height()) * 0.5 : 0;
    QPointF offset(rect.center().x() * scale - bounds.width() / 2, rect.center().y() * scale - bounds.height() / 2);
    // The range runs from the negative inset to the far end of the content. Content 1600 wide in a
    // viewport of 400 may sit at 0 to 1200; content 300 wide has an inset of 50 and both ends meet
    // at -50, which keeps it centred. The inner max keeps the upper limit from falling below the
    // lower.
    offset.setX(std::clamp(offset.x(), -h, std::max(zoomed.width() + h - bounds.width(), -h)));
    offset.setY(std::clamp(offset.y(), -v, std::max(zoomed.height() + v - bounds.height(), -v)));
    for (PVPageView *view : visiblePageViews())
        view->scrollViewWillZoomToScale(this, scale, animated);
    beginZooming();
    // A view that is not visible takes the direct way too, so the zoom is complete when the call
    // returns.
    if (!animated || !isVisible()) {
        applyZoomScale(scale, offset);
        for (PVPageView *view : visiblePageViews())
            view->scrollViewDidZoom(this);
        endZooming();
        for (PVPageView *view : visiblePageViews())
            view->updateRenderView();
        return;
    }
    if (!m_zoomAnimation) {
        m_zoomAnimation = new QVariantAnimation(this);
        m_zoomAnimation->setDuration(250);
        m_zoomAnimation->setEasingCurve(QEasingCurve::OutCubic);
    }
    m_zoomAnimation->stop();
    // The connections of the previous run hold its own target scale and offset. Left in place,
    // they would pull each tick and the end of this run towards the old target.
    m_zoomAnimation->disconnect(this);
    const double startScale = m_zoomScale;
    const QPointF startOffset = contentOffset();
    m_zoomAnimation->setStartValue(0.0);
    m_zoomAnimation->setEndValue(1.0);
    connect(m_zoomAnimation, &QVariantAnimation::valueChanged, this, [=, this](const QVariant &value) {
        const double t = value.toDouble();
        // Scale and offset move in step from where they were at the start, so the view glides from
        // one to the other.
        applyZoomScale(startScale + (scale - startScale) * t, startOffset + (offset - startOffset) * t);
    });
    connect(m_zoomAnimation, &QVariantAnimation::finished, this, [=, this] {
        // Sets the exact target once more at the end, before the pages are told and the session
        // closes.
        applyZoomScale(scale, offset);
        for (PVPageView *view : visiblePageViews())
            view->scrollViewDidZoom(this);
        endZooming();
    });
    m_zoomAnimation->start();
}

// Zooms about the middle of the visible area by handing zoomToRect the part that would be visible
// at the new scale. In a 400 by 800 viewport at offset 0, going from 1 to 2 gives the rectangle
// 100,200 with size 200 by 400. The limits are applied there. A scale of 0 is refused, since the
// size is divided by it.
void PVScrollView::setZoomScale(double scale, bool animated)
{
    if (scale == 0)
        return;
    m_animatingZoomIn = m_zoomScale < scale;
    const QSizeF bounds = boundsSizeOfViewport();
    // Keep the middle of the visible area where it is.
    const QPointF centre = (contentOffset() + QPointF(bounds.width() / 2, bounds.height() / 2)) / m_zoomScale;
    const QSizeF size(bounds.width() / scale, bounds.height() / scale);
    if (!m_isSettingUpPage) {
        for (PVPageView *view : visiblePageViews())
            view->scrollViewWillZoomToScale(this, scale, animated);
    }
    zoomToRect(QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height()), animated);
}

// Beyond the base class's move, a jump without animation has the visible pages update their
// rendering at once. Code here that moves in many small steps calls the base version directly to
// avoid that work.
void PVScrollView::setContentOffset(const QPointF &offset, bool animated)
{
    PVBaseScrollView::setContentOffset(offset, animated);
    if (!animated) {
        for (PVPageView *view : visiblePageViews())
            view->updateRenderView();
    }
}

// Zooms so that the content under the given point stays under it. From scale 1 and offset 0,
// doubling around 100,50 asks for the offset 100,50. The edges may still shift it, as
// applyZoomScale clamps the offset. At a limit nothing changes and no page is told. Callers wrap
// it in beginZooming and endZooming.
void PVScrollView::zoomAround(double scale, const QPointF &viewportPoint)
{
    const double upper = std::max(m_minimumZoomScale, m_maximumZoomScale);
    scale = std::clamp(scale, m_minimumZoomScale, upper);
    if (scale == m_zoomScale)
        return;
    const QPointF contentPoint = (contentOffset() + viewportPoint) / m_zoomScale;
    applyZoomScale(scale, contentPoint * scale - viewportPoint);
    for (PVPageView *view : visiblePageViews())
        view->scrollViewDidZoom(this);
}

void PVScrollView::scrollViewDidScroll()
{
    for (PVPageView *view : visiblePageViews())
        view->scrollViewDidScroll(this);
}

// Ends the zoom-in state as well, since a scrolling animation may finish without endZooming being
// called.
void PVScrollView::scrollViewDidEndScrollingAnimation()
{
    m_animatingZoomIn = false;
    for (PVPageView *view : visiblePageViews())
        view->scrollViewDidEndScrollingAnimation(this);
    if (m_pdfController)
        m_pdfController->delegateDidEndPageScrollingAnimation(this);
}

void PVScrollView::scrollViewDidEndDecelerating()
{
    for (PVPageView *view : visiblePageViews())
        view->scrollViewDidEndDecelerating(this);
}

// ---- Taps ----

void PVScrollView::singleTapped(const QPointF &point)
{
    if (!m_pdfController)
        return;
    PVPageView *pageView = pageViewForPoint(point);
    // Off every page the delegate gets a null page view and the point as it came, in this view's
    // coordinates.
    const QPointF inPage = pageView ? QPointF(pageView->mapFrom(this, point.toPoint())) / m_zoomScale : point;
    if (m_pdfController->delegateDidTapOnPageView(pageView, inPage))
        return;
    // A tap lets a text selection go (and its menu).
    bool discarded = false;
    for (PVPageView *view : visiblePageViews()) {
        PVTextSelectionView *selection = PVTextSelectionView::selectionViewForPageView(view, false);
        if (selection && selection->hasSelection()) {
            selection->discardSelection();
            discarded = true;
        }
    }
    if (discarded) {
        PVMenuController::sharedMenuController()->setMenuVisible(false, true);
        // The tap is spent on the selection, so a closing of the menu by the same press is taken
        // here and not left for the next tap to find.
        PVMenuController::sharedMenuController()->takeClosedByPress();
        return;
    }
    if (pageView && pageView->singleTappedAtViewPoint(inPage))
        return;
    // A tap on an annotation drawn into the page shows its menu; elsewhere the menu goes, and a
    // tap that only closed the menu does nothing more.
    PVMenuController *menu = PVMenuController::sharedMenuController();
    const bool closedMenu = menu->takeClosedByPress();
    if (pageView && pageView->hasLoadedAnnotations() && PVAnnotationMenu::showMenuForAnnotationAtPoint(pageView, inPage))
        return;
    if (closedMenu || menu->isMenuVisible()) {
        menu->setMenuVisible(false, true);
        if (pageView)
            PVAnnotationMenu::setMenuAnnotation(pageView, nullptr);
        return;
    }
    if (m_zoomScale == 1) {
        // Turning the page may hand this scroll view to another page (or let it go): the reader
        // is held on to here.
        const QPointer<PVViewController> reader = m_pdfController;
        // The edges are those of the reader, not of this view. With a margin of 50 in a reader 800
        // wide, a tap at 30 turns back and one at 770 turns forward, while 750 is exactly 50 from
        // the edge and goes to the HUD. A zoomed page does not turn this way.
        const double x = mapTo(reader->rootView(), point.toPoint()).x();
        const double width = reader->rootView()->width();
        const double margin = reader->documentController()->scrollOnTapPageEndMargin();
        const bool animated = reader->documentController()->isScrollOnTapPageEndAnimationEnabled();
        bool tried = false;
        bool changed = false;
        if (x < margin && m_scrollOnTapPageEndEnabled) {
            tried = true;
            changed = reader->scrollToPreviousPageAnimated(animated);
        } else if (width - x < margin && m_scrollOnTapPageEndEnabled) {
            tried = true;
            changed = reader->scrollToNextPageAnimated(animated);
        }
        if (tried) {
            if (!reader)
                return;
            // A turn hides the controls. A tap at the edge that could not turn, for example with
            // no page left on that side, falls back to toggling them like a tap in the middle.
            if (changed)
                reader->hud()->hideControlsAnimated(true);
            else
                reader->hud()->toggleControlsAnimated(true);
            return;
        }
    }
    // When the HUD does not carry out the toggle, observers are told by a notification.
    if (!m_pdfController->hud()->toggleControlsAnimated(true))
        OVNotificationCenter::defaultCenter()->postNotification(hudNotHiddenNotification(), this);
}

// Chooses what a double tap zooms to, in unzoomed compound coordinates. With smart zoom it is the
// first text block of fair size under the finger; otherwise it is a square around it. When the
// block already fills enough of the view, zoomOut is set and an empty rectangle comes back, so the
// caller must test the flag first.
QRectF PVScrollView::doubleTapTargetRect(const QPointF &point, bool *zoomOut) const
{
    *zoomOut = false;
    const bool pad = OVIsPadIdiom();
    QRectF target;
    PVPageView *view = pageViewForPoint(point);
    if (m_pdfController && m_pdfController->documentController()->isSmartZoomEnabled() && view && view->document() && view->pageInfo()) {
        const QPointF inView = QPointF(view->mapFrom(const_cast<PVScrollView *>(this), point.toPoint())) / m_zoomScale;
        const auto info = view->pageInfo();
        const QRectF viewBounds = view->bounds();
        // The text blocks are found in PDF space, so the tap is converted there with the page's
        // rotation, and the block found is converted back to view space below.
        const QPointF pdfPoint = PVConvertViewPointToPDFPoint(int(info->pageRotation()), inView, info->pageRect(), viewBounds);
        const QVariantMap options{{kPVObjectsTextBlocks, true}, {kPVObjectsTextBlocksIgnoreLarge, true}, {kPVObjectsSmartSort, true}};
        const PVPageObjects objects = view->document()->objectsAtPDFPoint(pdfPoint, view->page(), options);
        const QRectF rotated = info->rotatedPageRect();
        if (objects.textBlocks) {
            for (const PVTextBlockRef &block : *objects.textBlocks) {
                const QRectF frame = block->frame();
                if (frame.width() < rotated.width() * 0.1 && frame.height() < rotated.height() * 0.1)
                    continue;
                QRectF rect = PVConvertPDFRectToViewRect(int(info->pageRotation()), frame, info->pageRect(), viewBounds);
                const double grow = pad ? 8 : 4;
                rect.adjust(-grow, -grow, grow, grow);
                // A column more than twice as tall as wide would be shrunk to fit its height. It
                // is replaced by a slice of its full width with the viewport's proportions,
                // centred on the tap: 100 wide in a 400 by 800 viewport gives a height of 200.
                if (rect.height() > 2 * rect.width()) {
                    const QSizeF bounds = boundsSizeOfViewport();
                    const double height = bounds.height() * rect.width() / bounds.width();
                    rect = QRectF(rect.x(), inView.y() - height / 2, rect.width(), height);
                }
                // Moves the rectangle from the page's own coordinates to those of the compound
                // view, which matters for the right page of a pair and for a vertically centred
                // one.
                target = rect.translated(view->frame().topLeft());
                break;
            }
        }
    }
    const QSizeF bounds = boundsSizeOfViewport();
    const QRectF visible(contentOffset() / m_zoomScale, bounds / m_zoomScale);
    const QRectF intersection = target.intersected(visible);
    // Above zoom 1.4, a block of which more than 80 percent of the width and 60 percent of the
    // height is on screen counts as already zoomed to, so the double tap goes back out. The square
    // further down is chosen after this test and does not lead to zooming out.
    if (m_zoomScale > 1.4 && !target.isEmpty() && intersection.width() > 0 && intersection.height() > 0
        && intersection.width() > 0.8 * target.width() && intersection.height() > 0.6 * target.height()) {
        *zoomOut = true;
        return QRectF();
    }
    if (target.isEmpty()) {
        // The square has a side of 350 on a pad and 100 elsewhere, and is held at zero near the
        // left and top edges. On a phone a tap at 30,200 gives the square at 0,150.
        const double side = pad ? 350 : 100;
        const double half = pad ? 175 : 50;
        const double x = std::trunc(point.x()) < half ? 0 : std::trunc(point.x()) - half;
        const double y = std::trunc(point.y()) < half ? 0 : std::trunc(point.y()) - half;
        target = QRectF(x, y, side, side);
    }
    return target;
}

void PVScrollView::doubleTapped(const QPointF &point)
{
    if (!m_zoomingEnabled)
        return;
    bool out = false;
    const QRectF target = doubleTapTargetRect(point, &out);
    if (out) {
        zoomOut();
        return;
    }
    PVLog(QStringLiteral("pointed: %1,%2 zooming to rect: %3,%4 %5x%6")
              .arg(point.x()).arg(point.y()).arg(target.x()).arg(target.y()).arg(target.width()).arg(target.height()));
    zoomToRect(target, true);
}

// Runs when a press has been held for 350 ms. A press on a selected mark's frame may turn into an
// edit; any other press goes to the delegate, then to the page, and then starts a text selection.
// A press that has become a drag is dropped.
void PVScrollView::longPressed()
{
    // A frame drag begun by an earlier long press is left out, as that hold has already had its
    // effect.
    if (m_frameDrag && !m_frameDragByLongPress) {
        // The press on the selected mark's frame stood still: an edit in place takes it over.
        const QPointer<PVResizableView> frame = m_frameDrag;
        PVPageView *pageView = frame->pageView();
        if (pageView && m_frameMenuShownAtPress)
            pageView->longPressedOnSelectedAnnotation([this, frame] {
                // Once the edit takes over, the drag is let go before it is ended, and the flag
                // makes the move and release handlers swallow the rest of this press. The guarded
                // pointer covers a frame that was deleted in the meantime.
                m_frameDrag = nullptr;
                m_pressTakenByEdit = true;
                if (frame)
                    frame->endDrag();
            });
        return;
    }
    m_pressed = m_pressed && !m_dragStarted;
    if (!m_pdfController || !m_pressed)
        return;
    PVPageView *pageView = pageViewForPoint(m_pressPoint);
    const QPointF inPage = pageView ? QPointF(pageView->mapFrom(this, m_pressPoint.toPoint())) / m_zoomScale : m_pressPoint;
    // Set before anyone is asked, so that the release is not taken for a tap even when the
    // delegate handles the press.
    m_longPressed = true;
    endLinkPress();
    if (m_pdfController->delegateDidLongPressOnPageView(pageView, inPage))
        return;
    if (!pageView)
        return;
    if (pageView->longPressedAtViewPoint(inPage, m_zoomScale)) {
        // A mark selected by the press to move it: the rest of the press drags it.
        PVResizableView *frame = pageView->resizableView();
        if (frame && frame->isVisible() && frame->mode() == PVResizableView::ModeMove && frame->parentWidget()) {
            // From here the press belongs to the frame. m_pressed is cleared because the move and
            // release handlers recognise a frame drag by m_frameDrag, and the release then shows
            // the mark's menu.
            m_frameDrag = frame;
            m_frameDragByLongPress = true;
            m_pressed = false;
            // The drag works in the coordinates of the frame's parent, the same space moveDrag is
            // given later. It starts from where the press began.
            frame->beginDrag(QPointF(frame->parentWidget()->mapFrom(this, m_pressPoint.toPoint())));
        }
        return;
    }
    // Text under the finger is picked under the loupe; the end of the press decides the menu.
    PVLoupeView::sharedLoupe()->setReferenceView(this);
    // From now on the selection view owns the press: the move and release handlers pass events to
    // it as long as this pointer and m_longPressed are both set.
    m_selectionPress = PVTextSelectionView::selectionViewForPageView(pageView);
    m_selectionPress->longPress(PVTextSelectionView::PressState::Began, inPage, this, m_pressPoint);
}

void PVScrollView::endLinkPress()
{
    // The member is emptied before the link is told, so the link hears of the end once even if
    // this is called again. It may be called at any time: without a held link, or with one deleted
    // meanwhile, nothing happens.
    if (const QPointer<PVLinkAnnotationView> link = std::exchange(m_pressedLink, nullptr))
        link->touchesEnded();
}

// Forgets a press without ending it as a tap or a long press. Unless an edit or a frame drag holds
// the press, its later release finds m_pressed unset and goes to the base class.
void PVScrollView::cancelRunningPress()
{
    endLinkPress();
    m_longPressTimer->stop();
    m_pressed = false;
    m_longPressed = false;
    m_dragStarted = false;
}

// Passes a later stage of a selection press on to the selection view. Changed keeps the press
// going, and any other state ends it here. Returns false when there is no selection press or its
// page has gone.
bool PVScrollView::selectionPressEvent(QMouseEvent *event, int state)
{
    PVTextSelectionView *selection = m_selectionPress;
    if (!selection || !selection->pageView())
        return false;
    PVPageView *pageView = selection->pageView();
    const QPointF inPage = QPointF(pageView->mapFrom(this, event->position().toPoint())) / m_zoomScale;
    const auto pressState = PVTextSelectionView::PressState(state);
    if (pressState == PVTextSelectionView::PressState::Changed) {
        selection->longPress(pressState, inPage, this, event->position());
        return true;
    }
    // Cleared before the last call, so whatever that call sets off already finds the press over.
    m_selectionPress = nullptr;
    // Read before the press is ended, since ending it may let go of the handle. Without this, a
    // handle drag could not be told from a press on empty space.
    const bool wasHandleDrag = selection->isDragHandleSelected();
    const QPointF began = QPointF(pageView->mapFrom(this, m_pressPoint.toPoint())) / m_zoomScale;
    // The page answers whether something was shown. If not, and nothing is selected, the menu for
    // new annotations opens where the press began, not where the finger was lifted. A press that
    // ended in another state, such as a cancelled one, does not offer it.
    const bool shown = selection->longPress(pressState, inPage, this, event->position());
    // A press on empty space (no word, no picture) offers the new annotations.
    if (!shown && !wasHandleDrag && !selection->hasSelection() && m_pdfController && m_pdfController->documentController()->isCreateAnnotationMenuEnabled()
        && pressState == PVTextSelectionView::PressState::Ended)
        PVAnnotationMenu::showCreateMenuAtPoint(pageView, began);
    return true;
}

// ---- Input ----

PVPagingScrollView *PVScrollView::pagingScrollView() const
{
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto *paging = qobject_cast<PVPagingScrollView *>(ancestor))
            return paging;
    }
    return nullptr;
}

// Decides who gets the press, in this order: the frame of a selected annotation, a handle of the
// text selection, and then an ordinary press that may become a tap, a long press or a drag. The
// first two return early, so the link and velocity set-up below them does not run.
void PVScrollView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return PVKeyboardAvoidingScrollView::mousePressEvent(event);
    m_pressTakenByEdit = false;
    // A press on a selected annotation's frame moves or resizes it; elsewhere it lets it go.
    if (PVPageView *pageView = pageViewForPoint(event->position()); pageView && pageView->resizableView()
        && pageView->resizableView()->isVisible()) {
        PVResizableView *frame = pageView->resizableView();
        const QPointF local = QPointF(frame->mapFrom(this, event->position().toPoint()));
        if (frame->pressShouldHandleImmediately(local)) {
            m_frameDrag = frame;
            m_frameDragByLongPress = false;
            const bool moving = frame->mode() == PVResizableView::ModeMove;
            // The press closed the mark's menu on its way here, or it still shows.
            PVMenuController *menu = PVMenuController::sharedMenuController();
            // Kept for longPressed: holding the mark begins an edit only if its menu was up when
            // the press came.
            m_frameMenuShownAtPress = menu->takeClosedByPress() || menu->isMenuVisible();
            frame->beginDrag(frame->mapToParent(local));
            // Held still on the mark itself, the press may begin its edit.
            m_pressPoint = event->position();
            // A press that resizes gets no timer, so holding a corner still does not begin an
            // edit. The timer is also left out when the built-in tap gestures are switched off.
            if (moving && (!m_pdfController || m_pdfController->documentController()->internalTapGesturesEnabled()))
                m_longPressTimer->start(350);
            event->accept();
            return;
        }
        // The press missed the frame, so the mark is deselected, but the press goes on below as an
        // ordinary one.
        pageView->setSelectedAnnotation(nullptr);
    }
    // A press on a selection handle drags it at once.
    if (PVPageView *pageView = pageViewForPoint(event->position())) {
        PVTextSelectionView *selection = PVTextSelectionView::selectionViewForPageView(pageView, false);
        const QPointF inPage = QPointF(pageView->mapFrom(this, event->position().toPoint())) / m_zoomScale;
        if (selection && selection->pressRecognizerShouldHandlePressImmediately(inPage)) {
            PVMenuController::sharedMenuController()->setMenuVisible(false, true);
            PVLoupeView::sharedLoupe()->setReferenceView(this);
            m_selectionPress = selection;
            m_pressed = true;
            // A handle needs no hold: marking the press as long already sends the next move
            // straight to the selection and keeps the release from becoming a tap.
            m_longPressed = true;
            m_dragStarted = false;
            m_pressPoint = event->position();
            event->accept();
            return;
        }
    }
    const bool tapsOn = !m_pdfController || m_pdfController->documentController()->internalTapGesturesEnabled();
    m_pressed = true;
    m_longPressed = false;
    m_dragStarted = false;
    m_pressPoint = event->position();
    // A link under the finger darkens while it is held.
    endLinkPress();
    if (PVPageView *pageView = pageViewForPoint(m_pressPoint); pageView && tapsOn) {
        m_pressedLink = pageView->linkViewAtViewPoint(QPointF(pageView->mapFrom(this, m_pressPoint.toPoint())) / m_zoomScale);
        if (m_pressedLink)
            m_pressedLink->touchesBegan();
    }
    m_lastMovePoint = m_pressPoint;
    m_velocity = QPointF();
    m_moveTimer.start();
    // A new press catches a page that is still gliding from the last drag.
    stopScrollAnimation();
    if (tapsOn)
        m_longPressTimer->start(350);
    event->accept();
}

// Tests the owners of the press in the same order as the release handler. An ordinary press stays
// a possible tap until it leaves the slop, and from then on it drags the page.
void PVScrollView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressTakenByEdit) {
        event->accept();
        return;
    }
    if (m_frameDrag) {
        // Moving away stops the timer, so a frame being dragged does not turn into an edit. The
        // frame itself follows from the first move, without waiting for the slop.
        const QPointF moved = event->position() - m_pressPoint;
        if (std::hypot(moved.x(), moved.y()) > kScrollViewTapSlop)
            m_longPressTimer->stop();
        m_frameDrag->moveDrag(QPointF(m_frameDrag->parentWidget()->mapFrom(this, event->position().toPoint())));
        event->accept();
        return;
    }
    if (!m_pressed)
        return;
    if (m_longPressed && m_selectionPress) {
        selectionPressEvent(event, int(PVTextSelectionView::PressState::Changed));
        event->accept();
        return;
    }
    const QPointF position = event->position();
    if (!m_dragStarted) {
        // The distance is a straight line from the press: a move of 3,4 is 5 and still a tap,
        // while 5,5 is about 7.1 and starts a drag.
        const QPointF moved = position - m_pressPoint;
        if (std::hypot(moved.x(), moved.y()) <= kScrollViewTapSlop)
            return;
        m_dragStarted = true;
        // The drag rules out the other meanings of the press: the long press can no longer fire,
        // and a darkened link is let go.
        m_longPressTimer->stop();
        endLinkPress();
        setDragging(true);
        for (PVPageView *view : visiblePageViews())
            view->scrollViewWillBeginDragging(this);
        if (m_pdfController)
            m_pdfController->delegateDidBeginPageDragging(this);
        if (PVPagingScrollView *paging = pagingScrollView())
            paging->beginDrag();
    }
    // Last minus current, because content moves against the offset: a finger going left raises it.
    const QPointF delta = m_lastMovePoint - position;
    // At least one millisecond is assumed, so two events at the same time do not divide by zero.
    // The speed is in points per second.
    const double elapsed = std::max<qint64>(m_moveTimer.restart(), 1) / 1000.0;
    // Smooths the speed, weighting the latest move more. Moves of 10 points in 20 ms are 500 per
    // second and give 350 after the first and 455 after the second, so one uneven event does not
    // decide the fling.
    m_velocity = m_velocity * 0.3 + (delta / elapsed) * 0.7;
    m_lastMovePoint = position;
    // The zoomed page takes what it can; the rest turns the pages.
    const QPointF wanted = contentOffset() + delta;
    const QPointF taken = isScrollEnabled() ? clampedContentOffset(wanted) : contentOffset();
    if (taken != contentOffset())
        PVBaseScrollView::setContentOffset(taken, false);
    // The part the page could not take. At offset 390 of at most 400, a move of 30 wants 420: the
    // page takes 10 and the paging view gets 20. A page that fits the viewport passes everything
    // on.
    const QPointF rest = wanted - taken;
    PVPagingScrollView *paging = pagingScrollView();
    if (paging && (!m_pdfController || m_pdfController->isScrollingEnabled()))
        paging->dragBy(rest);
    event->accept();
}

void PVScrollView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_pressTakenByEdit && event->button() == Qt::LeftButton) {
        m_pressTakenByEdit = false;
        event->accept();
        return;
    }
    if (m_frameDrag && event->button() == Qt::LeftButton) {
        m_longPressTimer->stop();
        // A guarded copy, because the member is cleared first and the frame could be deleted while
        // its drag ends. Whether the drag changed the frame is asked after endDrag, and the menu
        // is shown for a mark that was merely tapped or was picked up by a long press.
        const QPointer<PVResizableView> frame = m_frameDrag;
        m_frameDrag = nullptr;
        frame->endDrag();
        // Let go after the long press that moved it, or after a tap on it: the mark's menu.
        if (frame && (std::exchange(m_frameDragByLongPress, false) || !frame->lastDragChangedFrame()))
            PVAnnotationMenu::showMenuIfSelected(frame->pageView(), true);
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton || !m_pressed)
        return PVKeyboardAvoidingScrollView::mouseReleaseEvent(event);
    m_pressed = false;
    m_longPressTimer->stop();
    endLinkPress();
    if (m_longPressed && m_selectionPress) {
        selectionPressEvent(event, int(PVTextSelectionView::PressState::Ended));
        // Both ways out of an ordinary press clear this, or the next single tap would be taken for
        // the end of a double click.
        m_secondClick = false;
        event->accept();
        return;
    }
    if (m_dragStarted) {
        setDragging(false);
        // The timer restarts with each move of the drag, so more than 100 ms means the finger
        // rested before lifting, and the page does not fly on.
        if (m_moveTimer.elapsed() > 100)
            m_velocity = QPointF();
        // The page glides on as far as its speed would carry it in a quarter of a second: 800
        // points per second gives 200, held within the content.
        const QPointF target = clampedContentOffset(contentOffset() + m_velocity * 0.25);
        for (PVPageView *view : visiblePageViews())
            view->scrollViewWillEndDragging(this, m_velocity, target);
        // At an edge, or without speed, the target is where the page already is, and no
        // deceleration is started or announced.
        const bool decelerate = target != contentOffset();
        for (PVPageView *view : visiblePageViews())
            view->scrollViewDidEndDragging(this, decelerate);
        if (decelerate)
            decelerateToContentOffset(target);
        // The paging view is told even when the page itself glides, as its beginDrag needs an end.
        if (PVPagingScrollView *paging = pagingScrollView())
            paging->endDrag(m_velocity);
    } else if (m_longPressed) {
        // The press was a long press: no tap follows it.
    } else if (!m_secondClick && (!m_pdfController || m_pdfController->documentController()->internalTapGesturesEnabled())) {
        // The tap is held back for the double click interval; mouseDoubleClickEvent stops the
        // timer if a second click comes.
        m_tapPoint = event->position();
        m_tapTimer->start(QApplication::doubleClickInterval());
    }
    m_secondClick = false;
    event->accept();
}

void PVScrollView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends this in place of the second press, after the first release has started the tap
    // timer. Stopping the timer drops the pending single tap.
    m_tapTimer->stop();
    // The release that follows also belongs to the double click; this keeps it from starting a
    // tap. m_pressed is set so that the release is handled here and not by the base class.
    m_secondClick = true;
    m_pressed = true;
    m_dragStarted = false;
    m_pressPoint = event->position();
    const bool locked = m_pdfController && m_pdfController->locks()->isViewLockEnabled();
    if ((!m_pdfController || m_pdfController->documentController()->internalTapGesturesEnabled()) && !locked)
        doubleTapped(event->position());
    event->accept();
}

void PVScrollView::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        if (!m_zoomingEnabled)
            return;
        // One notch of a usual wheel is 120, so each notch forward multiplies the scale by 1.25
        // and each notch back by 0.8. Each wheel event is a zoom session of its own.
        const double steps = event->angleDelta().y() / 120.0;
        beginZooming();
        zoomAround(m_zoomScale * std::pow(1.25, steps), event->position());
        endZooming();
        event->accept();
        return;
    }
    // Exact pixels are used when the device gives them. Otherwise half the angle serves, which
    // makes 60 points of one notch.
    const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() / 2 : event->pixelDelta();
    const QPointF wanted = contentOffset() - QPointF(delta);
    const QPointF taken = clampedContentOffset(wanted);
    // The override is used here, so the pages update their rendering with each wheel step.
    if (taken != contentOffset()) {
        setContentOffset(taken, false);
        event->accept();
        return;
    }
    // Nothing moved, as the page fits or is at its edge. Ignoring the event lets a parent widget
    // use it.
    event->ignore();
}

bool PVScrollView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Gesture && m_zoomingEnabled) {
        auto *gestureEvent = static_cast<QGestureEvent *>(event);
        if (auto *pinch = static_cast<QPinchGesture *>(gestureEvent->gesture(Qt::PinchGesture))) {
            if (pinch->state() == Qt::GestureStarted)
                beginZooming();
            // Qt reports the centre of a pinch in screen coordinates, while zoomAround needs the
            // viewport's.
            const QPointF centre = viewport()->mapFromGlobal(pinch->centerPoint().toPoint());
            // scaleFactor is the change since the last event, not since the start, so it is
            // multiplied onto the current scale.
            zoomAround(m_zoomScale * pinch->scaleFactor(), centre);
            // A cancelled pinch closes the session as well; otherwise m_zooming would stay set and
            // later zooms would go unannounced. The scale reached is kept.
            if (pinch->state() == Qt::GestureFinished || pinch->state() == Qt::GestureCanceled)
                endZooming();
            gestureEvent->accept(pinch);
            return true;
        }
    }
    return PVKeyboardAvoidingScrollView::viewportEvent(event);
}

// The page shadow: the shape of the page or the pair, 12 points up and left and 6 wider and
// higher, cast 10 points down and right (8 on a phone) with a soft edge, at opacity 0.7.
void PVScrollView::paintEvent(QPaintEvent *)
{
    // Painted on the viewport, beneath its child widgets, so the pages cover most of the shape and
    // what sticks out past them is the shadow.
    if (!m_shadowEnabled || !m_document || !m_document->isValid() || m_compoundFrame.isEmpty())
        return;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF offset = OVIsPadIdiom() ? QPointF(10, 10) : QPointF(8, 8);
    QPainterPath shape;
    for (PVPageView *view : {m_leftPage, m_rightPage}) {
        if (!view || view->isHidden() || !view->document())
            continue;
        // A page's position is relative to the compound view, so that view's own position is added
        // to get viewport coordinates. Both already include the zoom.
        const QRectF frame(m_compoundView->pos() + view->pos(), QSizeF(view->size()));
        // On a pad a page from 50 to 150 gives 38 to 144 and, once shifted by 10, 48 to 154: 2
        // points show on the left and 4 on the right.
        shape.addRect(frame.adjusted(-12, -12, -6, -6).translated(offset));
    }
    // The pages of a pair overlap by a unit. With the default odd-even rule that strip would be
    // left unfilled; winding fill makes it part of the shape.
    shape.setFillRule(Qt::WindingFill);
    const double radius = 4;
    // Draws from the widest rectangle inwards, each filled with a faint alpha of 17. The inner
    // ones lie on the outer, so the darkness builds up towards the page and the edge looks soft.
    // The shape itself follows on top with an alpha of 89.
    for (int step = int(radius); step >= 1; --step) {
        QPainterPath ring;
        ring.addRoundedRect(shape.boundingRect().adjusted(-step, -step, step, step), step, step);
        painter.fillPath(ring, QColor(0, 0, 0, int(0.7 * 255 / (radius + 1) / 2)));
    }
    painter.fillPath(shape.simplified(), QColor(0, 0, 0, int(0.7 * 255 / 2)));
}
