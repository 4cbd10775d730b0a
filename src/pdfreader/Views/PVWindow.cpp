/*
 * Sets up a frameless, see-through tool window that lets input pass, sized either to the primary
 * screen, whose geometry changes it then follows, or to a frame that stays as given.
 */
#include "pdfreader/Views/PVWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

PVWindow::PVWindow(QWidget *parent) : QWidget(parent)
{
    // Goes before setGeometry(): the Qt::Tool flag makes this a window even with a parent, so the
    // rectangle counts in screen coordinates.
    setUp();
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        setGeometry(screen->geometry());
        followScreen(screen);
    }
}

PVWindow::PVWindow(const QRect &frame, QWidget *parent) : QWidget(parent)
{
    setUp();
    setGeometry(frame);
}

void PVWindow::setUp()
{
    setObjectName(QStringLiteral("PVWindow"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput
                   | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
}

void PVWindow::followScreen(QScreen *screen)
{
    connect(screen, &QScreen::geometryChanged, this, [this](const QRect &geometry) { setGeometry(geometry); });
}
