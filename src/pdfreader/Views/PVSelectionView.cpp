/*
 * Turns mouse and single-finger input into drags and taps for a delegate, and paints the selection
 * rectangles it is given. event() translates Qt events into touchBegan(), touchMoved(),
 * touchEnded() and touchCancelled(), which share the start point and the tracking and moved flags.
 * A press has to begin before the other three do anything, and ending or cancelling it stops the
 * tracking. The dragged rectangle is a child widget, while the rectangle lists are painted by this
 * view itself.
 */
#include "pdfreader/Views/PVSelectionView.h"

#include "pdf/Helper/PVColor.h"
#include "pdf/Helper/PVGeometry.h"
#include "pdfreader/Views/PVPointerPassage.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTouchEvent>

namespace {

// A press that moves less than this far stays a tap.
constexpr double kSelectionViewTapSlop = 6;

}

PVSelectionView::PVSelectionView(PVSelectionViewDelegate *delegate, QWidget *parent) : QWidget(parent), m_delegate(delegate)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_AcceptTouchEvents);
    m_selectionColor = PVColor::selectionColor().toQColor();
    m_selectionColor.setAlphaF(0.3);
    m_selectionRectView = new QWidget(this);
    m_selectionRectView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_selectionRectView->setAutoFillBackground(true);
    // Needs the child widget to exist, because it colours that widget's palette as well as this
    // view.
    setSelectionColor(m_selectionColor);
    m_selectionRectView->hide();
    // Over a page, drags and taps are this view's and not the zoom view's below.
    new PVPointerPassage(this);
}

void PVSelectionView::setSelectionColor(const QColor &color)
{
    m_selectionColor = color;
    QPalette palette = m_selectionRectView->palette();
    palette.setColor(QPalette::Window, color);
    m_selectionRectView->setPalette(palette);
    update();
}

void PVSelectionView::setRects(const QList<QRectF> &rects)
{
    m_rects = rects;
    m_rawRects.clear();
    update();
}

void PVSelectionView::setRawRects(QList<QRectF> rects)
{
    m_rawRects = std::move(rects);
    // An empty raw list leaves the other list in place, so paintEvent() falls back to it.
    if (!m_rawRects.isEmpty())
        m_rects.clear();
    update();
}

void PVSelectionView::touchBegan(const QPointF &point)
{
    m_touchStartPoint = point;
    m_tracking = true;
    m_moved = false;
    // Without a delegate the start is accepted. A refusal does not stop tracking: it just keeps
    // the dragged rectangle hidden.
    m_acceptedStartPoint = !m_delegate || m_delegate->selectionViewShouldStartSelectionAtPoint(this, point);
}

void PVSelectionView::touchMoved(const QPointF &point)
{
    if (!m_tracking)
        return;
    // The distance is the sum of both axes, so 3 right and 3 down reaches the limit of 6. Once
    // set, the flag stays set, and dragging back to the start does not turn the press into a tap
    // again.
    if ((point - m_touchStartPoint).manhattanLength() >= kSelectionViewTapSlop)
        m_moved = true;
    if (!m_moved)
        return;
    const QRectF rect = PVRectFromTwoPoints(m_touchStartPoint, point);
    if (m_acceptedStartPoint) {
        m_selectionRectView->setGeometry(rect.toAlignedRect());
        m_selectionRectView->show();
    }
    if (m_delegate)
        m_delegate->selectionViewUpdateSelectedRect(this, rect);
}

void PVSelectionView::touchEnded(const QPointF &point)
{
    if (!m_tracking)
        return;
    m_tracking = false;
    m_selectionRectView->hide();
    const QRectF rect = PVRectFromTwoPoints(m_touchStartPoint, point);
    if (!m_moved) {
        // A tap: the touch is taken by the tap, as the system's recogniser does.
        if (m_delegate) {
            // The delegate hears the cancellation before the tap, so it can drop any drag state
            // first.
            m_delegate->selectionViewCancelledWithSelectedRect(this, rect);
            m_delegate->selectionViewSingleTapped(this, m_touchStartPoint);
        }
        return;
    }
    if (m_delegate)
        m_delegate->selectionViewFinishedWithSelectedRect(this, rect);
}

void PVSelectionView::touchCancelled(const QPointF &point)
{
    if (!m_tracking)
        return;
    m_tracking = false;
    m_selectionRectView->hide();
    if (m_delegate)
        m_delegate->selectionViewCancelledWithSelectedRect(this, PVRectFromTwoPoints(m_touchStartPoint, point));
}

bool PVSelectionView::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            touchBegan(static_cast<QMouseEvent *>(event)->position());
        // Other buttons are swallowed too, but start no tracking, so their moves and releases have
        // no effect.
        return true;
    case QEvent::MouseMove:
        touchMoved(static_cast<QMouseEvent *>(event)->position());
        return true;
    case QEvent::MouseButtonRelease:
        touchEnded(static_cast<QMouseEvent *>(event)->position());
        return true;
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        auto *touch = static_cast<QTouchEvent *>(event);
        // A touch event may carry no points; the start point then stands in, which gives an empty
        // rectangle.
        const QPointF point = touch->points().isEmpty() ? m_touchStartPoint : mapFromGlobal(touch->points().first().globalPosition());
        // A second finger cancels the drag, and later updates are ignored until a new touch
        // begins.
        if (event->type() == QEvent::TouchCancel || touch->points().size() > 1)
            touchCancelled(point);
        else if (event->type() == QEvent::TouchBegin)
            touchBegan(point);
        else if (event->type() == QEvent::TouchUpdate)
            touchMoved(point);
        else
            touchEnded(point);
        return true;
    }
    default:
        return QWidget::event(event);
    }
}

void PVSelectionView::paintEvent(QPaintEvent *)
{
    // A non-empty raw list takes precedence.
    const QList<QRectF> &rects = m_rawRects.isEmpty() ? m_rects : m_rawRects;
    if (rects.isEmpty())
        return;
    QPainter painter(this);
    for (const QRectF &rect : rects)
        painter.fillRect(rect, m_selectionColor);
}
