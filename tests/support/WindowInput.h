#pragma once

#include <QPoint>
#include <Qt>

class QWidget;
class QWindow;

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
