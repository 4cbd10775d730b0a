// A start of the app as app/main.cpp makes it (OVAppRoot), in the home its parent gives through
// the environment, that stops at its first paint as `orvanta --quit-after-start` does and saves
// the main window as it then is to the PNG file named by its one argument. The clocks (which tick
// between two starts) are painted over in one colour. Exits 0 once the file is written, 1 when the
// window could not be grabbed or saved, 2 without a file name. With "--fonts-on-gui-thread" after
// the file name, no font worker is started: the GUI thread reads the font configuration and fills
// the font database itself, when its first font needs them.
#include "platform/application/OVFontConfigurationLoader.h"
#include "shell/OVAppRoot.h"
#include "shell/SceneDelegate.h"
#include "ui/OVUTCTimeView.h"

#include <QApplication>
#include <QMainWindow>
#include <QPainter>
#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    const bool fontsOnGuiThread = argc == 3 && std::strcmp(argv[2], "--fonts-on-gui-thread") == 0;
    if (argc != 2 && !fontsOnGuiThread) {
        std::fprintf(stderr, "usage: %s GRAB.png [--fonts-on-gui-thread]\n", argv[0]);
        return 2;
    }
    if (!fontsOnGuiThread)
        OVFontConfigurationLoader::startLoading();
    // As the app starts: no shared GL context before the first paint (the on-demand module makes
    // it when a web page first needs it).
    QApplication app(argc, argv);
    const OVFontConfigurationLoader::ApplicationScope fontDatabaseFill;
    QApplication::setApplicationName(QStringLiteral("orvanta"));
    QApplication::setOrganizationName(QStringLiteral("orvanta"));
    OVAppRoot root;
    root.start();
    root.scene()->setQuitsAfterFirstPaint(true);
    app.exec();
    QMainWindow *window = root.window();
    QImage grab = window ? window->grab().toImage() : QImage();
    if (!grab.isNull()) {
        QPainter painter(&grab);
        for (OVUTCTimeView *clock : window->findChildren<OVUTCTimeView *>()) {
            if (clock->isVisible())
                painter.fillRect(QRect(clock->mapTo(window, QPoint()), clock->size()), Qt::magenta);
        }
    }
    const bool saved = !grab.isNull() && grab.save(QString::fromLocal8Bit(argv[1]), "PNG");
    root.shutDown();
    return saved ? 0 : 1;
}
