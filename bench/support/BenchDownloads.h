#pragma once

#include "support/LocalHttpServer.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace benchmark {
class State;
}

// What a download benchmark sets up once: an app home, the loopback server the app and curl both
// reach as their HTTP proxy (so they name the same per-tenant host), the files it serves and a
// folder curl writes into.
struct BenchDownloadSetup
{
    QTemporaryDir home;
    QTemporaryDir curlTarget;
    std::unique_ptr<LocalHttpServer> server;
    QHash<QString, QByteArray> files;

    BenchDownloadSetup();

    // Makes the server the app's HTTP proxy; routes are added before.
    void useServerAsProxy();

    // The benchmark round of the outside tool: curl fetches each address into its output in one
    // process over one reused connection (plus extraArguments), then md5sum reads the outputs
    // unless outputs is empty. Each round starts with an empty target folder.
    void runCurl(benchmark::State &state, const QString &configName, const QList<QPair<QString, QString>> &fetches,
                 const QStringList &outputs, const QStringList &extraArguments = {});
};
