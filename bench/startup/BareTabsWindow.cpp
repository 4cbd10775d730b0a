// The yardstick of the start-up benchmark (bench/startup.cpp): a bare Qt Widgets window with the
// app's ten tabs, of the app's size, that quits once it has painted and says when, as `orvanta
// --quit-after-start` does. It links Qt Widgets only. With "--share-gl-contexts" it sets
// Qt::AA_ShareOpenGLContexts first, the second yardstick: what that attribute alone costs a start.
// With "--stay" it says when it painted and stays, until it is ended (the memory of a settled start).
#include "BareTabTitles.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QTabWidget>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

class BareWindowFirstPaint : public QObject
{
public:
    using QObject::QObject;
    // Stays after the first paint instead of quitting.
    bool stays = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // Said as `orvanta --quit-after-start` says it, and at the same moment: posted behind
            // this paint, so that the whole window is painted and flushed first.
            QCoreApplication::postEvent(this, new QEvent(painted()), Qt::HighEventPriority);
        }
        return QObject::eventFilter(watched, event);
    }

    void customEvent(QEvent *event) override
    {
        if (event->type() != painted()) {
            QObject::customEvent(event);
            return;
        }
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf("first paint at %lld ns\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        std::fflush(stdout);
        if (!stays)
            QCoreApplication::exit(0);
    }

private:
    static QEvent::Type painted()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    bool m_seen = false;
};

}

int main(int argc, char *argv[])
{
    bool stays = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--share-gl-contexts") == 0)
            QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        stays = stays || std::strcmp(argv[i], "--stay") == 0;
    }
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Orvanta"));
    window.resize(1280, 800); // the app's first window where the screen's free area is not known
    auto *tabs = new QTabWidget;
    tabs->setTabPosition(QTabWidget::South);
    for (const char *title : kBareTabTitles)
        tabs->addTab(new QLabel(QString::fromLatin1(title)), QString::fromLatin1(title));
    window.setCentralWidget(tabs);
    BareWindowFirstPaint firstPaint;
    firstPaint.stays = stays;
    tabs->installEventFilter(&firstPaint);
    window.show();
    return app.exec();
}
