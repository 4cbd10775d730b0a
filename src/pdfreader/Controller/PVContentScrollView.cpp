/*
 * Zooms and scrolls one hosted view and passes the base scroll view's events on as signals. The
 * scroll, resize and release overrides run the base handling first and then signal, so a listener
 * reads the state the base has left. A zoom reaches the hosted view and the page views before it
 * is signalled, and keys go to the installed handler before they scroll.
 */
#include "pdfreader/Controller/PVContentScrollView.h"

#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Views/PVPageView.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

PVContentScrollView::PVContentScrollView(QWidget *parent) : PVScrollView(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void PVContentScrollView::setHostedView(QWidget *view)
{
    if (m_hostedView == view)
        return;
    m_hostedView = view;
    if (view) {
        view->setParent(compoundView());
        view->move(0, 0);
        view->resize(compoundView()->size());
        // setParent hides a widget, so it has to be shown again. As a child of the compound the
        // view is deleted with it.
        view->show();
    }
}

void PVContentScrollView::setUnzoomedContentSize(const QSizeF &size)
{
    setCompoundFrame(QRectF(QPointF(0, 0), size));
}

void PVContentScrollView::zoomScaleDidApply(double scale)
{
    if (m_hostedView)
        m_hostedView->resize(compoundView()->size());
    for (PVPageView *view : visiblePageViews())
        view->setZoomScale(scale);
    Q_EMIT didZoom(scale);
}

void PVContentScrollView::scrollViewDidScroll()
{
    PVScrollView::scrollViewDidScroll();
    // A drag is announced once, at its first scroll rather than at the press, and before that
    // scroll's didScroll; the release clears the mark for the next drag.
    if (isDragging() && !m_dragReported) {
        m_dragReported = true;
        Q_EMIT willBeginDragging();
    }
    Q_EMIT didScroll();
}

void PVContentScrollView::scrollViewDidEndScrollingAnimation()
{
    PVScrollView::scrollViewDidEndScrollingAnimation();
    Q_EMIT didEndScrollingAnimation();
}

void PVContentScrollView::scrollViewDidEndDecelerating()
{
    PVScrollView::scrollViewDidEndDecelerating();
    Q_EMIT didEndDecelerating();
}

void PVContentScrollView::resizeEvent(QResizeEvent *event)
{
    PVScrollView::resizeEvent(event);
    Q_EMIT boundsSizeChanged();
}

void PVContentScrollView::mouseReleaseEvent(QMouseEvent *event)
{
    // Read before the base handling, which may end the drag; isDecelerating is read after it, so
    // the signal tells whether the content is still moving.
    const bool wasDragging = isDragging();
    PVScrollView::mouseReleaseEvent(event);
    if (wasDragging) {
        m_dragReported = false;
        Q_EMIT didEndDragging(isDecelerating());
    }
}

// The arrows move by a line, Page Up and Down and the space bar by a screen less a line, Home
// and End to the ends of the strip.
void PVContentScrollView::keyPressEvent(QKeyEvent *event)
{
    if (m_keyHandler && m_keyHandler(event)) {
        event->accept();
        return;
    }
    const QSizeF bounds = boundsSizeOfViewport();
    const double line = 40;
    QPointF delta;
    switch (event->key()) {
    case Qt::Key_Down:
        delta = QPointF(0, line);
        break;
    case Qt::Key_Up:
        delta = QPointF(0, -line);
        break;
    case Qt::Key_Right:
        delta = QPointF(line, 0);
        break;
    case Qt::Key_Left:
        delta = QPointF(-line, 0);
        break;
    case Qt::Key_PageDown:
    case Qt::Key_Space:
        // A 600 point high viewport moves 560, keeping a line of the last screen in view. Content
        // no taller than the viewport moves sideways instead.
        delta = contentSize().height() > bounds.height() ? QPointF(0, bounds.height() - line) : QPointF(bounds.width() - line, 0);
        break;
    case Qt::Key_PageUp:
        delta = contentSize().height() > bounds.height() ? QPointF(0, line - bounds.height()) : QPointF(line - bounds.width(), 0);
        break;
    case Qt::Key_Home:
        setContentOffset(minimumContentOffset(), false);
        event->accept();
        return;
    case Qt::Key_End:
        setContentOffset(maximumContentOffset(), false);
        event->accept();
        return;
    default:
        PVScrollView::keyPressEvent(event);
        return;
    }
    setContentOffset(clampedContentOffset(contentOffset() + delta), false);
    event->accept();
}
