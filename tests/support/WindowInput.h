#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QPoint>
#include <QPointingDevice>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <Qt>
#include <utility>

// Input as a crew member gives it: every press, release and key goes to a top-level window's
// QWindow, so that Qt's own hit-testing decides which widget takes it (a widget covered by a
// sheet, an overlay or a sibling does not get it, nor one in a window a modal alert blocks).
// Main thread only.
namespace WindowInput {

// The QWindow of the widget's top-level window (made when missing); null when it has none.
QWindow *windowOf(QWidget *widget);
// The point of the widget (its centre when at is null) in its top-level window.
QPoint pointInWindow(QWidget *widget, const QPoint &at = QPoint());
// The widget that Qt's hit-testing finds at that point of the widget's window.
QWidget *widgetUnder(QWidget *widget, const QPoint &at = QPoint());

// A click at the point of the widget (its centre when at is null), through its window; false
// when the window is blocked by a modal window of the app and so ignores it.
bool click(QWidget *widget, const QPoint &at = QPoint());
bool doubleClick(QWidget *widget, const QPoint &at = QPoint());
// A key with modifiers, pressed and released, to the window that has the keyboard focus, as a
// keyboard gives it; false when no window has it.
bool keyToFocusWindow(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

}

// Qt's own ways in for input as the window system delivers it (qt_handleKeyEvent and
// qt_handleTouchEvent, which its test library declares): keys go to shortcuts first, touches are
// turned into events (and into mouse events where no widget takes them) as a real screen's would be.
// A touch screen exists for Qt once the window system has named it: touches of another are dropped.
class QWindowSystemInterface
{
public:
    static void registerInputDevice(const QInputDevice *device);
};

// Presses, moves, drags and touches at a point of the widget (in its own coordinates), handed to
// its top-level window in the same way.
namespace WindowInput {

inline void mouse(QWidget *widget, QEvent::Type type, const QPointF &at)
{
    QWidget *top = widget->window();
    const QPointF local = widget->mapTo(top, at);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, local, top->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(top->windowHandle(), &event);
}

inline void click(QWidget *widget, const QPointF &at)
{
    mouse(widget, QEvent::MouseButtonPress, at);
    mouse(widget, QEvent::MouseButtonRelease, at);
    QApplication::processEvents();
}

// A press, moves in eight steps, and a release.
inline void drag(QWidget *widget, const QPointF &from, const QPointF &to)
{
    mouse(widget, QEvent::MouseButtonPress, from);
    for (int step = 1; step <= 8; ++step)
        mouse(widget, QEvent::MouseMove, from + (to - from) * (step / 8.0));
    mouse(widget, QEvent::MouseButtonRelease, to);
    QApplication::processEvents();
}

inline const QPointingDevice *touchScreen()
{
    static const QPointingDevice *screen = [] {
        auto *device = new QPointingDevice(QStringLiteral("test touch screen"), 4711, QInputDevice::DeviceType::TouchScreen,
                                           QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 10, 0);
        QWindowSystemInterface::registerInputDevice(device);
        return device;
    }();
    return screen;
}

// One frame of a touch: the state and the widget's point of each finger, in finger order.
inline void touch(QWidget *widget, const QList<std::pair<QEventPoint::State, QPointF>> &fingers)
{
    QWidget *top = widget->window();
    QList<QEventPoint> points;
    for (qsizetype finger = 0; finger < fingers.size(); ++finger) {
        const QPointF local = widget->mapTo(top, fingers.at(finger).second);
        points << QEventPoint(int(finger + 1), fingers.at(finger).first, local, top->mapToGlobal(local));
    }
    qt_handleTouchEvent(top->windowHandle(), touchScreen(), points);
    QApplication::processEvents();
}

// One finger down, moved in eight steps, lifted.
inline void touchDrag(QWidget *widget, const QPointF &from, const QPointF &to)
{
    touch(widget, {{QEventPoint::State::Pressed, from}});
    for (int step = 1; step <= 8; ++step)
        touch(widget, {{QEventPoint::State::Updated, from + (to - from) * (step / 8.0)}});
    touch(widget, {{QEventPoint::State::Released, to}});
}

// A key with modifiers, pressed and released on the widget's top-level window.
inline void key(QWidget *widget, int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
        qt_handleKeyEvent(widget->window()->windowHandle(), type, key, modifiers, text);
}

}
