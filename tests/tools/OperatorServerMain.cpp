// The fake operator server as a program of its own, so a person can point the app at it and
// watch a synchronisation: it serves the fixtures of tests/data/operator on 127.0.0.1 under the
// host name "localhost" until it is stopped (Ctrl-C). The first generation answers at
// http://localhost:PORT; the second generation's services at http://<service>.<tenant>.localhost:PORT,
// where the resolver maps such names to the loopback address. The user is "jdoe", password "s3cret".
//
//   orvanta_operator_server [--tenant acme]
#include "support/operator/OperatorServer.h"

#include <QCoreApplication>
#include <QCommandLineParser>
#include <QNetworkProxy>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Fake operator server for Orvanta"));
    parser.addHelpOption();
    const QCommandLineOption tenant(QStringLiteral("tenant"), QStringLiteral("The tenant (default acme)."),
                                    QStringLiteral("name"), QStringLiteral("acme"));
    parser.addOption(tenant);
    parser.process(app);

    OperatorServer::setHost(QStringLiteral("localhost"));
    OperatorServer server(parser.value(tenant));
    // The server is only reached directly here: no proxy of its own process is needed.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    if (!server.isListening()) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(server.http().errorString()));
        return 1;
    }
    std::fprintf(stdout, "Operator server on http://localhost:%u (tenant %s, user jdoe, password s3cret)\n",
                 unsigned(server.http().port()), qPrintable(server.tenant()));
    std::fflush(stdout);
    return app.exec();
}
