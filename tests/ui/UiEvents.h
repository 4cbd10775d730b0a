#pragma once

#include "support/TestWait.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <functional>

// Drives widgets as a person would, without the Qt test library: presses, drags and releases
// of the left button, delivered through the application like real input.
namespace UiEvents {

inline void send(QWidget *widget, QEvent::Type type, const QPointF &position, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, position, widget->mapToGlobal(position), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void press(QWidget *widget, const QPointF &position) { send(widget, QEvent::MouseButtonPress, position, Qt::LeftButton); }
inline void move(QWidget *widget, const QPointF &position) { send(widget, QEvent::MouseMove, position, Qt::LeftButton); }
inline void release(QWidget *widget, const QPointF &position) { send(widget, QEvent::MouseButtonRelease, position, Qt::NoButton); }

inline void click(QWidget *widget, const QPointF &position)
{
    press(widget, position);
    release(widget, position);
}
inline void click(QWidget *widget) { click(widget, QRectF(widget->rect()).center()); }

// Runs the event loop until the condition holds or five seconds pass; answers the condition.
inline bool waitFor(const std::function<bool()> &condition) { return TestWait::until(condition, 5000); }

}
