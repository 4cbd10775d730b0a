// The second yardstick of the resident memory benchmark (bench/startup.cpp): a bare web engine
// view showing the news page of an app home (its "newsticker.html" with the "news.json" beside
// it, as the app's first start left them), at the size of the home screen's news panel, and
// nothing else. It links Qt's web engine widgets only, says when the page has loaded ("page
// loaded", or "page failed") and stays until it is ended.
#include <QApplication>
#include <QUrl>
#include <QWebEngineView>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s NEWSTICKER_HTML\n", argv[0]);
        return 2;
    }
    QWebEngineView view;
    view.resize(822, 631);
    QObject::connect(&view, &QWebEngineView::loadFinished, [](bool ok) {
        std::printf(ok ? "page loaded\n" : "page failed\n");
        std::fflush(stdout);
    });
    view.setUrl(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
    view.show();
    return app.exec();
}
