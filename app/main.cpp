#include <QApplication>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvanta"));
    QApplication::setOrganizationName(QStringLiteral("orvanta"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Orvanta"));
    window.resize(1024, 768);
    window.show();

    if (app.arguments().contains(QStringLiteral("--quit-after-start")))
        QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
}
