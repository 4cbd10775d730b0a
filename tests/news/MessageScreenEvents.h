#pragma once

#include "support/TestWait.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

// A person's input on the message screens, delivered through the application, and what the
// screens painted: shared by the message centre tests.
namespace MessageScreenEvents {

inline void mouse(QWidget *widget, QEvent::Type type, const QPoint &at, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void click(QWidget *widget, const QPoint &at)
{
    mouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton);
    mouse(widget, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

inline void click(QWidget *widget) { click(widget, widget->rect().center()); }

// Until a row's cell stands where its list lays the row out: after rows went, the list lays its
// rows out again a turn of the event loop later, and a finger only ever meets the new places.
inline void waitUntilInPlace(QWidget *cell)
{
    QWidget *viewport = cell ? cell->parentWidget() : nullptr;
    auto *view = viewport ? qobject_cast<QAbstractItemView *>(viewport->parentWidget()) : nullptr;
    if (!view)
        return;
    TestWait::until([&] {
        const QModelIndex index = view->indexAt(cell->geometry().center());
        return index.isValid() && view->indexWidget(index) == cell && view->visualRect(index) == cell->geometry();
    });
}

// A finger's swipe to the left across the widget, from near its trailing edge.
inline void swipeLeft(QWidget *widget)
{
    waitUntilInPlace(widget);
    const QPoint from(widget->width() - 40, widget->height() / 2);
    const QPoint to = from - QPoint(140, -2);
    mouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton);
    mouse(widget, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    mouse(widget, QEvent::MouseMove, to, Qt::LeftButton);
    mouse(widget, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

inline void secondaryClick(QWidget *widget)
{
    waitUntilInPlace(widget);
    const QPoint at = widget->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
}

// Whether some pixel of the image is within the tolerance of the colour on every channel.
inline bool paints(const QImage &image, const QColor &color, int tolerance = 40)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (qAbs(pixel.red() - color.red()) < tolerance && qAbs(pixel.green() - color.green()) < tolerance
                && qAbs(pixel.blue() - color.blue()) < tolerance)
                return true;
        }
    }
    return false;
}

// Saves a grab under the build folder for a person to look at.
inline void savePicture(QWidget *widget, const QString &name)
{
    TestWait::processEventsFor(100);
    const QString folder = QDir::current().absoluteFilePath(QStringLiteral("message-screens"));
    QDir().mkpath(folder);
    widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

}
