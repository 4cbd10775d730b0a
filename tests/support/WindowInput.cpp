#include "support/WindowInput.h"

#include <QApplication>
#include <QTest>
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

// Through QtTest's window functions, which hand the events to the application as the platform
// does: Qt's hit-testing, modal blocking, press grabs and double-click detection all apply.
bool sendMouse(QWidget *widget, const QPoint &at, bool twice)
{
    QWindow *window = WindowInput::windowOf(widget);
    if (!window)
        return false;
    const bool blocked = windowInputBlocked(widget->window());
    const QPoint point = WindowInput::pointInWindow(widget, at);
    // A double click is two clicks in a row, the second of which Qt reports as a double click.
    if (twice)
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, point);
    else
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, point);
    return !blocked;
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
    return sendMouse(widget, at, false);
}

bool doubleClick(QWidget *widget, const QPoint &at)
{
    return sendMouse(widget, at, true);
}

bool keyToFocusWindow(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWindow *window = QGuiApplication::focusWindow();
    if (!window)
        return false;
    QTest::keyClick(window, key, modifiers);
    return true;
}

}
