// The second device of the transfer tests (see support/peer/TransferPeer.h).
#include "support/TestSession.h"
#include "support/peer/TransferPeer.h"

#include <QApplication>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the app starts: the web engine of the form merge page shares the GL context the
    // on-demand module makes as it loads.
    QApplication app(argc, argv);
    // What the root fills for the app, for a process that makes no root.
    TestSession::provideTheAppsSession();
    int result = 0;
    {
        TransferPeer peer(app.arguments());
        peer.start();
        result = app.exec();
    }
    return result;
}
