#include "pdfreader/PVHUDView.h"

#include <QChildEvent>
#include <QRegion>

PVHUDView::PVHUDView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    updateMask();
}

bool PVHUDView::pointInside(const QPoint &point) const
{
    const auto children = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (const QWidget *child : children) {
        if (!child->isHidden() && child->isEnabled() && !child->testAttribute(Qt::WA_TransparentForMouseEvents)
            && child->geometry().contains(point))
            return true;
    }
    return false;
}

void PVHUDView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateMask();
}

void PVHUDView::childEvent(QChildEvent *event)
{
    QWidget::childEvent(event);
    if (event->added() && event->child()->isWidgetType())
        event->child()->installEventFilter(this);
    updateMask();
}

// The mask follows the children as they move, resize, show and hide.
bool PVHUDView::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        updateMask();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Qt hands a press to the widget under it; a mask of the children's areas lets presses between
// them fall through to the pages, which is what pointInside promises.
void PVHUDView::updateMask()
{
    QRegion region;
    const auto children = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (const QWidget *child : children) {
        if (!child->isHidden() && child->isEnabled())
            region += child->geometry();
    }
    if (region.isEmpty())
        region = QRegion(-1, -1, 1, 1);
    setMask(region);
}
