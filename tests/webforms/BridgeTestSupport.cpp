/*
 * Delivers synthetic mouse and key events to a widget and moves test bytes to and from disk. The
 * events go through sendEvent, which returns once they are handled, so a test can check results
 * right after a helper.
 */
#include "BridgeTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

bool writeTestFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as failure too, since write returns the number of bytes it took.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QByteArray readTestFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads the same as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void clickWidget(QWidget *widget, const QPoint &at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    // The button set is already empty on release, while the button argument still names the one
    // that changed.
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

void clickWidget(QWidget *widget)
{
    clickWidget(widget, widget->rect().center());
}

void pressKey(QWidget *widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}
