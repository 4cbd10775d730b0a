/*
 * Shows pages as sheets that turn like paper, one at a time or in pairs, and keeps the reader's
 * current page in step. PVPageViewController chooses the single-page controllers through its
 * transition helper and lays them out on PVPageCurlView, the view hosted in its zoom scroll view.
 * A drag or a programmatic page change starts a turn there: both page sets are laid out and
 * pictured, an overlay paints the fold, and a timer carries the sheet to its end. Each finished
 * turn comes back through didFinishTurn, which hands the unused controllers to the helper for
 * reuse. While a turn runs, the list of shown controllers holds the old and the target pages
 * together.
 */
#include "pdfreader/Controller/PVPageViewController.h"

#include "pdf/PVDocument.h"
#include "pdf/PVGlobals.h"
#include "pdfreader/Controller/PVContentScrollView.h"
#include "pdfreader/Controller/PVReaderHUD.h"
#include "pdfreader/Controller/PVReaderLocks.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Controller/PVViewControllerView.h"
#include "pdfreader/PVHUDView.h"
#include "pdfreader/Views/PVPageView.h"
#include "platform/foundation/OVClock.h"

#include <QLinearGradient>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include "pdf/Helper/PVGeometry.h"

#include <cmath>
#include <functional>

namespace {

// The layer over the pages that shows a turn while it runs.
class PVPageCurlOverlay : public QWidget
{
public:
    PVPageCurlOverlay(QWidget *parent, std::function<void(QPainter &)> paint) : QWidget(parent), m_paint(std::move(paint))
    {
        // Mouse events pass through to PVPageCurlView, which must keep getting the moves and the
        // release of the drag while the overlay covers it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_paint(painter);
    }

private:
    // Called on every paint without a check, so it must hold a function; calling an empty
    // std::function throws.
    std::function<void(QPainter &)> m_paint;
};

// A horizontal move of up to this distance from the press point still counts as a tap; only a
// longer one starts a turn.
constexpr double kCurlDragSlop = 10;

} // namespace

// ---- Page-turn view ----

PVPageCurlView::PVPageCurlView(PVPageViewController *controller, QWidget *parent) : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("PVPageCurlView"));
    m_ticker = new QTimer(this);
    // The interval only sets how often the picture changes; the speed of a turn comes from the
    // clock read in tick().
    m_ticker->setInterval(16);
    connect(m_ticker, &QTimer::timeout, this, [this] { tick(); });
    // One routine paints both directions: m_fromImage holds the earlier pages and m_toImage the
    // later ones, and progress 0 shows the first flat, 1 the second. A backward turn is the same
    // picture with progress running from 1 to 0.
    auto *overlay = new PVPageCurlOverlay(this, [this](QPainter &painter) {
        const double w = width(), h = height();
        const bool pair = m_controller->isPairLayout();
        const double left = pair ? std::floor(w / 2) : 0, right = w;
        // In a single layout 400 wide, progress 0.25 puts the fold at 300: the strip from 300 to
        // 400 shows the revealed page, and the lifted part lies folded over 200 to 300.
        const double fold = foldPosition(m_progress);
        const QRectF all(0, 0, w, h);
        painter.fillRect(all, Qt::transparent);
        // What stays: the left page of a pair, the revealed page beneath, the flat part.
        if (pair)
            painter.drawImage(QRectF(0, 0, left, h), m_fromImage, QRectF(0, 0, left, h));
        painter.drawImage(QRectF(fold, 0, right - fold, h), m_toImage, QRectF(fold, 0, right - fold, h));
        painter.drawImage(QRectF(left, 0, fold - left, h), m_fromImage, QRectF(left, 0, fold - left, h));
        // The shadow the lifted sheet casts on the page beneath.
        const double lifted = right - fold;
        // The shadow is never wider than the lifted part, so it grows from nothing as the sheet
        // leaves the edge: 10 wide when 10 is lifted, 40 from there on.
        QLinearGradient shadow(fold, 0, fold + std::min(40.0, lifted), 0);
        shadow.setColorAt(0, QColor(0, 0, 0, 110));
        shadow.setColorAt(1, QColor(0, 0, 0, 0));
        painter.fillRect(QRectF(fold, 0, std::min(40.0, lifted), h), shadow);
        // The lifted part, folded over: its back, mirrored about the fold for a single sheet;
        // for a pair the next left page, which lands flat at the spine.
        const QRectF back(std::max(0.0, 2 * fold - right), 0, fold - std::max(0.0, 2 * fold - right), h);
        // With the fold at the right edge nothing is folded over, and a single sheet has nothing
        // left to show at the left edge either; the fold line is skipped too.
        if (back.width() <= 0)
            return;
        painter.save();
        // The clip is set before the mirroring below, so it stays in plain view coordinates and
        // keeps the shifted or mirrored picture inside the folded part.
        painter.setClipRect(back);
        if (pair) {
            // The next left page moves twice as far as the fold. In a pair 800 wide with the fold
            // at 600 it is drawn from 400 and clipped at 600; when the fold reaches the spine at
            // 400 it is drawn from 0, its resting place.
            painter.drawImage(QPointF(2 * (fold - left), 0), m_toImage, QRectF(0, 0, left, h));
        } else {
            // Together with the scale this maps x to 2 * fold - x: with the fold at 300, the
            // sheet's right edge at 400 lands on 200.
            painter.translate(2 * fold, 0);
            painter.scale(-1, 1);
            painter.drawImage(QPointF(0, 0), m_fromImage);
            // The paper's back lightens the sheet only, not the background around it.
            for (PVSinglePageViewController *sheet : m_forward ? m_current : m_target) {
                // The sheets gone through here are those pictured in m_fromImage, and the painter
                // is still mirrored, so their unmirrored rectangles fall exactly on the folded
                // picture.
                if (!sheet->isBlank())
                    painter.fillRect(QRectF(sheet->pageView()->geometry()).translated(sheet->pos()), QColor(255, 255, 255, 150));
            }
            // The shading below uses the rectangle of the folded part in view coordinates, so the
            // mirroring has to end here; the clip stays in force.
            painter.resetTransform();
        }
        QLinearGradient shade(back.left(), 0, back.right(), 0);
        shade.setColorAt(0, QColor(0, 0, 0, 0));
        shade.setColorAt(0.8, QColor(0, 0, 0, 40));
        shade.setColorAt(1, QColor(0, 0, 0, 90));
        painter.fillRect(back, shade);
        painter.restore();
        painter.setPen(QPen(QColor(0, 0, 0, 60), 1));
        painter.drawLine(QPointF(fold, 0), QPointF(fold, h));
    });
    // The other methods find the overlay by this name, so it must match the name they look up.
    overlay->setObjectName(QStringLiteral("PVPageCurlOverlay"));
}

// Turns progress into the x of the fold, from the right edge at 0 to the left edge, or the spine
// of a pair, at 1. In a pair 800 wide, progress 0.5 gives 600.
double PVPageCurlView::foldPosition(double progress) const
{
    const bool pair = m_controller->isPairLayout();
    const double left = pair ? std::floor(width() / 2.0) : 0, right = width();
    return right - (right - left) * std::clamp(progress, 0.0, 1.0);
}

QImage PVPageCurlView::grabPages(const QList<PVSinglePageViewController *> &controllers) const
{
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    // The picture starts transparent and only the children are rendered, without the controllers'
    // own window background, so areas with no page content can stay see-through.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (PVSinglePageViewController *controller : controllers)
        controller->render(&painter, controller->pos(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Starts a turn without moving it: returns false, with nothing changed, for an empty target or
// while another turn runs. The caller then drives it with setProgress and must end it through
// finishTurn, or m_turning stays set and blocks further turns.
bool PVPageCurlView::beginTurn(const QList<PVSinglePageViewController *> &to, bool forward)
{
    if (to.isEmpty() || m_turning)
        return false;
    // Set before showControllers is called, which must not resize the view to the page sizes while
    // a turn is on.
    m_turning = true;
    m_forward = forward;
    m_target = to;
    // The target pages are laid out beneath, then both sets are pictured.
    m_controller->showControllers(m_controller->viewControllers() + to);
    // The controller's list now holds the old pages followed by the targets, so cutting the
    // targets off the end gives the old ones: from [4, 5, 6, 7] with targets [6, 7], [4, 5] is
    // left.
    m_current = m_controller->viewControllers().mid(0, m_controller->viewControllers().size() - to.size());
    refreshPictures();
    QWidget *overlay = findChild<QWidget *>(QStringLiteral("PVPageCurlOverlay"));
    overlay->setGeometry(rect());
    overlay->raise();
    overlay->show();
    // A backward turn starts fully turned, with the target pages in m_fromImage still folded away,
    // and unrolls them towards 0.
    setProgress(forward ? 0 : 1);
    return true;
}

void PVPageCurlView::refreshPictures()
{
    m_fromImage = grabPages(m_forward ? m_current : m_target);
    m_toImage = grabPages(m_forward ? m_target : m_current);
}

// Moves the fold. During a turn both page sets are pictured again at each step, so content that
// changes in the pages meanwhile appears on the moving sheet.
void PVPageCurlView::setProgress(double progress)
{
    m_progress = std::clamp(progress, 0.0, 1.0);
    if (m_turning)
        refreshPictures();
    if (QWidget *overlay = findChild<QWidget *>(QStringLiteral("PVPageCurlOverlay")))
        overlay->update();
}

void PVPageCurlView::animateTurn(const QList<PVSinglePageViewController *> &to, bool forward)
{
    if (!beginTurn(to, forward)) {
        // When no turn can begin, the pages are reported as turned at once, so a target that is
        // not empty is shown without animation.
        m_controller->didFinishTurn(to, true);
        return;
    }
    m_animationFrom = m_progress;
    m_animationTo = forward ? 1 : 0;
    m_animationCompletes = true;
    m_animationStart = OVClock::now();
    m_ticker->start();
}

void PVPageCurlView::tick()
{
    const double elapsed = double(m_animationStart.msecsTo(OVClock::now()));
    const double t = std::clamp(elapsed / kTurnDurationMs, 0.0, 1.0);
    // Progress follows the elapsed time, not the number of ticks, so late ticks make larger steps
    // but do not lengthen the turn. From 0.6 towards 1, half the duration gives 0.8; a short
    // remaining way takes the full duration as well.
    setProgress(m_animationFrom + (m_animationTo - m_animationFrom) * t);
    if (t >= 1)
        finishTurn(m_animationCompletes);
}

void PVPageCurlView::finishTurn(bool completed)
{
    m_ticker->stop();
    // Cleared before didFinishTurn is called, because showControllers there may resize the view
    // again only when no turn is running.
    m_turning = false;
    if (QWidget *overlay = findChild<QWidget *>(QStringLiteral("PVPageCurlOverlay")))
        overlay->hide();
    // Kept in a local copy because the members are emptied before the controller is told, which
    // leaves this view ready for a new turn during that call.
    const QList<PVSinglePageViewController *> target = m_target;
    m_target.clear();
    m_current.clear();
    m_fromImage = QImage();
    m_toImage = QImage();
    m_controller->didFinishTurn(target, completed);
}

void PVPageCurlView::mousePressEvent(QMouseEvent *event)
{
    // Zoomed in, under the view lock or while a sheet is still moving, the press is ignored, and
    // Qt offers it to the parent widget.
    if (event->button() != Qt::LeftButton || m_turning || !m_controller->gestureRecognizerShouldBegin()) {
        event->ignore();
        return;
    }
    m_pressed = true;
    m_dragging = false;
    m_pressPoint = event->position();
    event->accept();
}

// The first move beyond the slop fixes the direction: leftwards goes forward, rightwards back.
// From then on the distance from the press point sets the progress.
void PVPageCurlView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed) {
        event->ignore();
        return;
    }
    const double dx = event->position().x() - m_pressPoint.x();
    if (!m_dragging) {
        if (std::abs(dx) <= kCurlDragSlop)
            return;
        const bool forward = dx < 0;
        const QList<PVSinglePageViewController *> to = forward ? m_controller->controllersAfter() : m_controller->controllersBefore();
        if (to.isEmpty() || !beginTurn(to, forward)) {
            // With no page on that side the rest of the gesture is dropped; clearing the flag also
            // keeps the release from counting as a tap.
            m_pressed = false;
            return;
        }
        m_dragging = true;
    }
    // The sheet travels its own width, which is half the view in a pair. A drag of 100 to the left
    // gives progress 0.25 on a single page 400 wide and on a pair 800 wide; a backward drag of 100
    // gives 0.75.
    const double span = m_controller->isPairLayout() ? width() / 2.0 : width();
    const double moved = std::clamp(std::abs(dx) / span, 0.0, 1.0);
    setProgress(m_forward ? moved : 1 - moved);
    event->accept();
}

void PVPageCurlView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed) {
        event->ignore();
        return;
    }
    m_pressed = false;
    if (!m_dragging) {
        // A tap: the zoom scroll view decides (a page edge turns, elsewhere the bars toggle).
        if (PVContentScrollView *scroll = m_controller->scrollView())
            scroll->singleTapped(mapTo(scroll, event->position().toPoint()));
        // No turn has begun at this point, so there is nothing to animate or to finish.
        return;
    }
    m_dragging = false;
    // Past half way the turn completes, else the sheet falls back.
    const bool completes = m_forward ? m_progress > 0.5 : m_progress < 0.5;
    m_animationFrom = m_progress;
    // Forward and completing, or backward and falling back, both end at 1; the other two cases end
    // at 0. A backward drag released at 0.3 completes and runs to 0, while one released at 0.7
    // returns to 1. Exactly 0.5 falls back in both directions.
    m_animationTo = (m_forward == completes) ? 1 : 0;
    m_animationCompletes = completes;
    m_animationStart = OVClock::now();
    // m_turning stays set until the ticker reaches finishTurn, so presses are refused while the
    // sheet settles.
    m_ticker->start();
    event->accept();
}

// Qt sends a press and a release before the double click, so at zoom 1 the first click has already
// been passed on as a single tap. m_pressed is not set here, so the second release is ignored.
void PVPageCurlView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (PVContentScrollView *scroll = m_controller->scrollView())
        scroll->doubleTapped(mapTo(scroll, event->position().toPoint()));
    event->accept();
}

// ---- Content controller ----

PVPageViewController::PVPageViewController(PVViewController *pdfController) : QObject(pdfController), m_pdfController(pdfController)
{
    m_scrollView = new PVContentScrollView(pdfController->rootView());
    m_scrollView->setObjectName(QStringLiteral("PVContentScrollView"));
    m_scrollView->setPdfController(pdfController);
    m_scrollView->updateAllowedZoomScale();
    m_curlView = new PVPageCurlView(this);
    m_scrollView->setHostedView(m_curlView);
    m_transitionHelper = std::make_unique<PVTransitionHelper>(this);
    // A new viewport size runs the same layout path as a call from the reader.
    connect(m_scrollView, &PVContentScrollView::boundsSizeChanged, this, [this] { viewWillLayoutSubviews(); });
    // At zoom 1 the keys turn the pages; zoomed in they move the page.
    m_scrollView->setKeyHandler([this](QKeyEvent *event) {
        // This is the same gate as for a mouse press, so the view lock stops key turns as well.
        if (!m_pdfController || !gestureRecognizerShouldBegin())
            return false;
        switch (event->key()) {
        case Qt::Key_Right:
        case Qt::Key_Down:
        case Qt::Key_PageDown:
        case Qt::Key_Space:
            m_pdfController->scrollToNextPageAnimated(true);
            return true;
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_PageUp:
            m_pdfController->scrollToPreviousPageAnimated(true);
            return true;
        default:
            return false;
        }
    });
}

PVPageViewController::~PVPageViewController()
{
    m_transitionHelper.reset();
    // The scroll view's parent is the reader's root view, not this object, so it would outlive the
    // controller if it were not deleted here. Deleting a null pointer does nothing.
    delete m_scrollView.data();
}

int PVPageViewController::splineLocationForPDFController(PVViewController *pdfController)
{
    // The reader has no left-to-right page-curl setting: the spine is at the left.
    Q_UNUSED(pdfController);
    return 1;
}

// A document of one page is shown singly even in double page mode, as it has nothing to pair.
bool PVPageViewController::isDouble() const
{
    return m_pdfController && m_pdfController->isDoublePageMode() && m_pdfController->document()
           && m_pdfController->document()->pageCount() > 1;
}

void PVPageViewController::setPdfController(PVViewController *controller)
{
    if (m_pdfController == controller)
        return;
    m_pdfController = controller;
    if (m_scrollView)
        m_scrollView->setPdfController(controller);
    for (PVSinglePageViewController *shown : std::as_const(m_viewControllers))
        shown->setPdfController(controller);
    // The helper is replaced along with the reader and is null without one, which is why the
    // methods below test it before use.
    m_transitionHelper = controller ? std::make_unique<PVTransitionHelper>(this) : nullptr;
}

void PVPageViewController::reloadData()
{
    if (!m_scrollView || !m_pdfController)
        return;
    // The geometry comes first because updateViewSize takes its size from the viewport.
    m_scrollView->setGeometry(m_pdfController->boundsForPagingScrollView().toRect());
    m_scrollView->stackUnder(m_pdfController->HUDView());
    m_scrollView->show();
    updateViewSize();
    // 2 stands for a pair with the spine in the middle, 1 for a single page with the spine at the
    // left.
    m_splineLocation = isDouble() ? 2 : splineLocationForPDFController(m_pdfController);
    const QList<PVSinglePageViewController *> old = m_viewControllers;
    // The shown controllers are laid out here because setupViewControllersDoubleSided returns
    // early when the page set stays the same, and a reload would not reach them.
    for (PVSinglePageViewController *shown : old)
        shown->layoutPage();
    setupPageViewControllersDualPaged(m_splineLocation);
}

void PVPageViewController::setupPageViewControllersDualPaged(int splineLocation)
{
    if (!m_pdfController || !m_transitionHelper)
        return;
    // The helper's page must be set before the call below, which reads it from the helper to pick
    // the controllers.
    if (splineLocation == 2)
        m_transitionHelper->setPageInternal(m_transitionHelper->fixPageNumberForDoublePageMode(m_pdfController->page(), true));
    else
        m_transitionHelper->setPageInternal(m_pdfController->page());
    setupViewControllersDoubleSided(splineLocation == 2, false, true);
}

void PVPageViewController::setupViewControllersDoubleSided(bool doubleSided, bool animated, bool forward)
{
    PVLogVerbose(QStringLiteral("setupViewControllersDoubleSided:%1 animated:%2 direction:%3").arg(doubleSided).arg(animated).arg(forward ? 0 : 1));
    const quint64 page = m_transitionHelper->page();
    QList<PVSinglePageViewController *> list{m_transitionHelper->singlePageControllerForPage(page)};
    if (doubleSided)
        list.append(m_transitionHelper->singlePageControllerForPage(page + 1));
    // The lists compare by pointer, so equal means these very controllers are already on show and
    // nothing is laid out again.
    if (list == m_viewControllers)
        return;
    // A turn needs a visible view, no other turn under way and pages to turn away from; otherwise
    // the new pages simply replace the old ones.
    if (animated && m_curlView->isVisible() && !m_curlView->isTurning() && !m_viewControllers.isEmpty()) {
        // Set before the call because animateTurn can reach didFinishTurn directly, and that reads
        // the flag.
        m_animatingProgrammaticPageChange = true;
        m_curlView->animateTurn(list, forward);
        return;
    }
    showControllers(list);
}

// Makes the given controllers the shown ones: those dropped go back to the helper, the rest are
// placed and laid out. During a turn the list holds old and target pages together, so nothing is
// handed back yet.
void PVPageViewController::showControllers(const QList<PVSinglePageViewController *> &controllers)
{
    for (PVSinglePageViewController *old : std::as_const(m_viewControllers)) {
        if (!controllers.contains(old))
            m_transitionHelper->pvSinglePageViewControllerReadyForReuse(old);
    }
    m_viewControllers = controllers;
    // Clipped to its pages, the view takes the size of the pages now shown (not mid-turn).
    if (!m_curlView->isTurning() && m_pdfController && m_pdfController->clipToPageBoundaries())
        updateViewSize();
    // Read only after the possible resize above, so the pages get the new size.
    const QSize size = m_curlView->size();
    // A pair meets at the spine; a turn lays its target pages in the same places.
    const bool pair = isPairLayout();
    for (qsizetype i = 0; i < controllers.size(); ++i) {
        PVSinglePageViewController *controller = controllers[i];
        controller->setParent(m_curlView);
        controller->setUseSolidBackground(m_useSolidBackground);
        // Even positions go left and odd ones right, so the four controllers of a turning pair
        // land in slots 0, 1, 0, 1. At an odd width of 801 the left page gets 400 and the right
        // one 401.
        const int slot = pair ? int(i % 2) : 0;
        if (pair)
            controller->setGeometry(slot == 0 ? 0 : size.width() / 2, 0, slot == 0 ? size.width() / 2 : size.width() - size.width() / 2,
                                    size.height());
        else
            controller->setGeometry(0, 0, size.width(), size.height());
        controller->layoutPage();
        // Qt hides a widget when its parent changes, so it has to be shown again.
        controller->show();
    }
}

QList<PVSinglePageViewController *> PVPageViewController::controllersAfter()
{
    if (m_viewControllers.isEmpty())
        return {};
    PVSinglePageViewController *next = m_transitionHelper->viewControllerAfterViewController(m_viewControllers.last());
    if (!next)
        return {};
    QList<PVSinglePageViewController *> list{next};
    if (m_viewControllers.size() == 2) {
        PVSinglePageViewController *second = m_transitionHelper->viewControllerAfterViewController(next);
        // A pair needs two controllers even when nothing follows the next page: if that is page 4,
        // the other side is asked for as page 5.
        if (!second)
            second = m_transitionHelper->singlePageControllerForPage(next->page() + 1);
        list.append(second);
    }
    return list;
}

QList<PVSinglePageViewController *> PVPageViewController::controllersBefore()
{
    if (m_viewControllers.isEmpty())
        return {};
    PVSinglePageViewController *previous = m_transitionHelper->viewControllerBeforeViewController(m_viewControllers.first());
    if (!previous)
        return {};
    if (m_viewControllers.size() == 2) {
        PVSinglePageViewController *first = m_transitionHelper->viewControllerBeforeViewController(previous);
        if (!first)
            return {};
        // Found walking backwards but returned in reading order: from a shown pair 4 and 5 the
        // walk finds 3, then 2, and the result is 2, 3. Unless both sides exist there is no turn.
        return {first, previous};
    }
    return {previous};
}

bool PVPageViewController::gestureRecognizerShouldBegin() const
{
    return m_scrollView && m_scrollView->zoomScale() == 1 && m_pdfController && !m_pdfController->locks()->isViewLockEnabled();
}

// Ends every turn, dragged or programmatic. Completed, the targets become the shown pages;
// otherwise they are released and the pages from before the turn are laid out again.
void PVPageViewController::didFinishTurn(const QList<PVSinglePageViewController *> &controllers, bool completed)
{
    PVLogVerbose(QStringLiteral("finished animating:1 transitionCompleted:%1").arg(completed));
    const bool programmatic = m_animatingProgrammaticPageChange;
    m_animatingProgrammaticPageChange = false;
    if (completed && !controllers.isEmpty()) {
        const QList<PVSinglePageViewController *> current = m_viewControllers;
        for (PVSinglePageViewController *old : current) {
            if (!controllers.contains(old))
                m_transitionHelper->pvSinglePageViewControllerReadyForReuse(old);
        }
        // The old controllers have just been handed back; with the list emptied, showControllers
        // cannot hand them back a second time.
        m_viewControllers.clear();
        showControllers(controllers);
        // The helper keeps the blank page before the cover as it is (the pair's visible pages
        // follow from it); the reader hears of page 0.
        m_transitionHelper->setPageInternal(controllers.first()->page());
        // For a programmatic turn setPage tells the reader the page itself, so only a dragged turn
        // reports it here.
        if (m_pdfController && !programmatic) {
            const quint64 page = controllers.first()->page();
            m_pdfController->setPageInternal(page == kPVBlankPageBeforeCover ? 0 : page);
        }
    } else {
        // The list holds both sets, so taking out the targets leaves the earlier pages: [4, 5, 6,
        // 7] without [6, 7] is [4, 5].
        QList<PVSinglePageViewController *> kept = m_viewControllers;
        for (PVSinglePageViewController *target : controllers) {
            kept.removeAll(target);
            m_transitionHelper->pvSinglePageViewControllerReadyForReuse(target);
        }
        m_viewControllers.clear();
        showControllers(kept);
    }
    if (m_pdfController) {
        m_pdfController->hud()->hideControlsAnimated(true);
        if (programmatic)
            m_pdfController->delegateDidEndPageScrollingAnimation(m_scrollView);
    }
}

void PVPageViewController::transitionHelperChangedToPage(PVTransitionHelper *, quint64, bool doublePageMode, bool forward, bool animated)
{
    // The page argument is not needed, since the call reads the page from the helper. A pair is
    // laid out only if the document can also be shown as one.
    setupViewControllersDoubleSided(doublePageMode && isDouble(), animated, forward);
}

void PVPageViewController::setPage(quint64 page, bool animated)
{
    if (!m_transitionHelper || !m_pdfController)
        return;
    // Back to zoom 1 without animation first, because updateViewSize does nothing at any other
    // zoom.
    if (m_scrollView && m_scrollView->zoomScale() != 1)
        m_scrollView->setZoomScale(1, false);
    m_transitionHelper->setPage(page, animated);
    // The reader gets the page as it was asked for, without waiting for an animated turn to end.
    m_pdfController->setPageInternal(page);
}

QList<quint64> PVPageViewController::visiblePageNumbers() const
{
    return m_transitionHelper ? m_transitionHelper->visiblePageNumbers() : QList<quint64>();
}

PVPageView *PVPageViewController::pageViewForPage(quint64 page) const
{
    return m_transitionHelper ? m_transitionHelper->pageViewForPage(page) : nullptr;
}

// While a turn runs this includes the pages leaving as well as those arriving; blank sides are
// left out.
QList<PVPageView *> PVPageViewController::visiblePageViews() const
{
    QList<PVPageView *> views;
    for (PVSinglePageViewController *shown : m_viewControllers) {
        if (!shown->isBlank())
            views.append(shown->pageView());
    }
    return views;
}

// Without clipping to the pages, the view is the whole area.
QSizeF PVPageViewController::clippedViewSize(const QList<QSizeF> &pageBoxes, const QSizeF &available, bool zoomingSmallDocuments)
{
    // Each page of a pair is fitted into half the width; then the widths add up and the larger
    // height counts. Two 600 x 800 pages in 1000 x 600 get 500 x 600 each; at a scale of 0.75 they
    // measure 450 x 600, together 900 x 600.
    QSizeF space = available;
    if (pageBoxes.size() == 2)
        space.setWidth(std::floor(space.width() / 2));
    QSizeF total(0, 0);
    for (const QSizeF &box : pageBoxes) {
        const double scale = PVScaleForSizeWithinSizeWithOptions(box, space, zoomingSmallDocuments, false);
        const QSizeF size(std::round(box.width() * scale), std::round(box.height() * scale));
        // A page with just one side rounded to nothing voids the whole result: the default QSizeF
        // counts as empty, and updateViewSize then keeps the size it had. A box of 0 x 0 passes
        // and adds nothing.
        if ((size.width() <= 0 || size.height() <= 0) && size.width() + size.height() > 0)
            return {};
        total.setWidth(total.width() + size.width());
        total.setHeight(std::max(total.height(), size.height()));
    }
    return total;
}

void PVPageViewController::updateViewSize()
{
    if (!m_scrollView || m_scrollView->zoomScale() != 1)
        return;
    QSizeF size = m_scrollView->boundsSizeOfViewport();
    const std::shared_ptr<PVDocument> document = m_pdfController ? m_pdfController->document() : nullptr;
    if (m_pdfController && m_pdfController->clipToPageBoundaries() && document && document->isValid() && !m_viewControllers.isEmpty()) {
        // A blank side of a pair takes its partner's page.
        QList<QSizeF> boxes;
        for (qsizetype i = 0; i < m_viewControllers.size(); ++i) {
            // With 5 pages, numbered from 0, a last pair of 4 and 5 has no page 5, so the box of
            // page 4 is used for both sides. If the partner is out of range too, no box is added.
            quint64 page = m_viewControllers[i]->page();
            if (page >= document->pageCount())
                page = m_viewControllers[i == 0 ? m_viewControllers.size() - 1 : 0]->page();
            if (page < document->pageCount())
                boxes.append(document->rectBoxForPage(page).size());
        }
        const QMarginsF margin = m_pdfController->documentController()->margin();
        const QSizeF available(m_pdfController->rootView()->width() - margin.left() - margin.right(),
                               m_pdfController->rootView()->height() - margin.top() - margin.bottom());
        const QSizeF clipped = clippedViewSize(boxes, available, m_pdfController->documentController()->isZoomingSmallDocumentsEnabled());
        // With no usable page box the content size stays as it was.
        if (clipped.isEmpty())
            return;
        size = clipped;
    }
    m_scrollView->setUnzoomedContentSize(size);
    m_scrollView->ensureContentIsCentered();
}

void PVPageViewController::viewWillLayoutSubviews()
{
    // During a rotation the layout is left alone.
    if (!m_scrollView || !m_pdfController || m_rotationActive)
        return;
    m_scrollView->setGeometry(m_pdfController->boundsForPagingScrollView().toRect());
    // Content that already fills the viewport needs no new layout, and a running turn keeps the
    // size its pictures were taken at.
    if (m_scrollView->unzoomedContentSize() == m_scrollView->boundsSizeOfViewport() || m_curlView->isTurning())
        return;
    updateViewSize();
    // Passing the list that is already shown releases nothing; it only places the same controllers
    // again at the curl view's present size.
    showControllers(m_viewControllers);
}
