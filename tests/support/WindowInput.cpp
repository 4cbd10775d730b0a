#include "support/WindowInput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

bool windowIsAbove(QWidget *window, QWidget *ancestor)
{
    for (QWidget *owner = window->parentWidget(); owner; owner = owner->parentWidget())
        if (owner->window() == ancestor)
            return true;
    return false;
}

// A window takes no input under an application-modal window that is not its own owner's, nor
// under a window-modal window it owns.
bool windowInputBlocked(QWidget *top)
{
    for (QWidget *other : QApplication::topLevelWidgets()) {
        if (other == top || !other->isVisible() || !other->isModal())
            continue;
        if (other->windowModality() == Qt::ApplicationModal ? !windowIsAbove(top, other) : windowIsAbove(other, top))
            return true;
    }
    return false;
}

bool sendMouse(QWidget *widget, const QPoint &at, const QList<QEvent::Type> &types)
{
    QWindow *window = WindowInput::windowOf(widget);
    if (!window)
        return false;
    QWidget *top = widget->window();
    if (windowInputBlocked(top))
        return false;
    const QPointF point(WindowInput::pointInWindow(widget, at));
    const QPointF global(top->mapToGlobal(point.toPoint()));
    QPointer<QWindow> guard(window);
    for (const QEvent::Type type : types) {
        if (!guard)
            break;
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, point, point, global, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(window, &event);
    }
    return true;
}

}

namespace WindowInput {

QWindow *windowOf(QWidget *widget)
{
    if (!widget)
        return nullptr;
    QWidget *top = widget->window();
    if (!top->windowHandle())
        top->winId();
    return top->windowHandle();
}

QPoint pointInWindow(QWidget *widget, const QPoint &at)
{
    const QPoint local = at.isNull() ? widget->rect().center() : at;
    return widget->mapTo(widget->window(), local);
}

QWidget *widgetUnder(QWidget *widget, const QPoint &at)
{
    QWidget *top = widget->window();
    QWidget *hit = top->childAt(pointInWindow(widget, at));
    return hit ? hit : top;
}

bool click(QWidget *widget, const QPoint &at)
{
    return sendMouse(widget, at, {QEvent::MouseButtonPress, QEvent::MouseButtonRelease});
}

bool doubleClick(QWidget *widget, const QPoint &at)
{
    return sendMouse(widget, at,
                     {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease});
}

bool keyToFocusWindow(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QPointer<QWindow> window = QGuiApplication::focusWindow();
    if (!window)
        return false;
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(window, &press);
    if (window) {
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(window, &release);
    }
    return true;
}

}
