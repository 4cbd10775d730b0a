#include "core/OVOrvantaAppCore.h"
#include "core/OrvantaAppDelegate.h"
#include "platform/application/OVSingleInstance.h"
#include "platform/application/OVUserNotificationCenter.h"

#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QTimer>
#include <QUrl>

namespace {

// Links of the app's scheme and files named on the command line (the desktop passes the link of
// an "orvanta:" URL or the file to open as an argument).
QList<QUrl> urlsFromArguments(const QStringList &arguments)
{
    QList<QUrl> urls;
    for (const QString &argument : arguments.mid(1)) {
        if (argument.startsWith(QLatin1String("--")))
            continue;
        const QUrl url(argument);
        if (url.scheme().toLower().startsWith(QLatin1String("orvanta")) || url.isLocalFile())
            urls.append(url);
        else if (QFileInfo(argument).isFile())
            urls.append(QUrl::fromLocalFile(QFileInfo(argument).absoluteFilePath()));
    }
    return urls;
}

}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvanta"));
    QApplication::setOrganizationName(QStringLiteral("orvanta"));

    const QList<QUrl> urls = urlsFromArguments(app.arguments());
    OVSingleInstance instance;
    if (!instance.listen()) {
        QStringList texts;
        for (const QUrl &url : urls)
            texts.append(url.toString(QUrl::FullyEncoded));
        if (OVSingleInstance::sendToRunningInstance(instance.serverName(), texts))
            return 0;
        // Nobody took the links: this launch carries on by itself.
    }

    OrvantaAppDelegate *delegate = OrvantaAppDelegate::shared();
    OVUserNotificationCenter::currentNotificationCenter()->setDelegate(delegate);
    delegate->didFinishLaunching();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Orvanta"));
    window.resize(1024, 768);
    window.show();

    QObject::connect(&instance, &OVSingleInstance::urlReceived, &window, [&window, delegate](const QString &text) {
        window.raise();
        window.activateWindow();
        delegate->openURL(QUrl(text));
    });

    const bool quitAfterStart = app.arguments().contains(QStringLiteral("--quit-after-start"));
    // The rest of start-up runs once the window is up; links arrive after it.
    QTimer::singleShot(0, &app, [urls, delegate, quitAfterStart] {
        OVOrvantaAppCore::shared()->configureCore();
        for (const QUrl &url : urls)
            delegate->openURL(url);
        if (quitAfterStart)
            QTimer::singleShot(0, qApp, &QApplication::quit);
    });
    return app.exec();
}
