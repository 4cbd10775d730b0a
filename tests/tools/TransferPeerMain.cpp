// The second device of the transfer tests (see support/peer/TransferPeer.h).
#include "support/peer/TransferPeer.h"

#include <QApplication>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The web engine (the form merge page) needs shared contexts set before the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    int result = 0;
    {
        TransferPeer peer(app.arguments());
        peer.start();
        result = app.exec();
    }
    return result;
}
