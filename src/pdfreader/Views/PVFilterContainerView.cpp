/*
 * Decides which mouse events a header keeps and which fall through to its parent. The view is as
 * tall as the larger of its band and its content's lower edge, so its bounds can reach below the
 * band; pointInside tells the zones apart and event() accepts or ignores accordingly.
 */
#include "pdfreader/Views/PVFilterContainerView.h"

#include <QMouseEvent>

PVFilterContainerView::PVFilterContainerView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PVFilterContainerView"));
}

void PVFilterContainerView::setBandHeight(int height)
{
    m_bandHeight = std::max(0, height);
    resize(width(), std::max(m_bandHeight, firstSubview() ? firstSubview()->geometry().bottom() + 1 : 0));
}

void PVFilterContainerView::placeContent(const QRect &frame)
{
    if (QWidget *content = firstSubview()) {
        content->setGeometry(frame);
        // QRect::bottom() is top + height - 1, hence the + 1: a frame at y 30 with height 32 has
        // its bottom at 61, so with a band of 44 the view becomes 62 tall.
        resize(width(), std::max(m_bandHeight, frame.bottom() + 1));
    }
}

QWidget *PVFilterContainerView::firstSubview() const
{
    // The order of children() changes when a child is raised or lowered, so with several subviews
    // the first one can change.
    for (QObject *child : children())
        if (auto *widget = qobject_cast<QWidget *>(child); widget && !widget->isWindow())
            return widget;
    return nullptr;
}

bool PVFilterContainerView::pointInside(const QPoint &point) const
{
    if (QWidget *content = firstSubview(); content && content->isVisible() && content->geometry().contains(point))
        return true;
    return point.x() >= 0 && point.x() < width() && point.y() >= 0 && point.y() < m_bandHeight;
}

bool PVFilterContainerView::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        // Only presses that reach the header itself come here (the switch takes its own): the
        // band keeps them, the overhang hands them to the grid underneath.
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (pointInside(mouse->position().toPoint())) {
            event->accept();
            return true;
        }
        event->ignore();
        return false;
    }
    default:
        return QWidget::event(event);
    }
}
