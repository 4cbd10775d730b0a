#pragma once

// Presses, keys and wheel turns as the crew's: sent to the top-level window's QWindow, at the
// point where the widget shows, so that Qt's own hit-testing (and the focus, for keys) decides
// which widget gets them.

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

namespace EpubWindowInput {

inline QWindow *windowOf(QWidget *widget)
{
    return widget && widget->window() ? widget->window()->windowHandle() : nullptr;
}

inline void mouse(QWidget *widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QWindow *window = windowOf(widget);
    if (!window)
        return;
    const QPointF inWindow = widget->mapTo(widget->window(), at);
    QMouseEvent event(type, inWindow, inWindow, widget->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    // Each press far apart from the last in the events' own time: two taps never make a double
    // click, however fast the test sends them.
    static quint64 clock = 0;
    clock += type == QEvent::MouseButtonPress ? quint64(QApplication::doubleClickInterval()) * 10 : 1;
    event.setTimestamp(clock);
    QApplication::sendEvent(window, &event);
}

// A press and a release at the point (the widget's centre when none is given).
inline void click(QWidget *widget, QPoint at = QPoint(-1, -1))
{
    if (at == QPoint(-1, -1))
        at = widget->rect().center();
    QPointer<QWidget> guard(widget);
    mouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    if (guard)
        mouse(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

// A key pressed and let go in the window of the widget: the window's focus widget gets it.
inline void key(QWidget *inWindow, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWindow *window = windowOf(inWindow);
    if (!window)
        return;
    QKeyEvent press(QEvent::KeyPress, code, modifiers);
    QApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, code, modifiers);
    QApplication::sendEvent(window, &release);
}

// One notch of a mouse wheel (downwards for a negative delta) over the point.
inline void wheel(QWidget *widget, QPoint at, QPoint angleDelta = QPoint(0, -120))
{
    QWindow *window = windowOf(widget);
    if (!window)
        return;
    const QPointF inWindow = widget->mapTo(widget->window(), at);
    QWheelEvent event(inWindow, widget->mapToGlobal(QPointF(at)), QPoint(), angleDelta, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(window, &event);
}

}
