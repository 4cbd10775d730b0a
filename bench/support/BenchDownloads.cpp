/*
 * Gives a download benchmark its app home and loopback server, and times curl with md5sum fetching
 * the same files through that server.
 */
#include "support/BenchDownloads.h"

#include "support/BenchAppHome.h"

#include <QNetworkProxy>
#include <QProcess>
#include <benchmark/benchmark.h>

BenchDownloadSetup::BenchDownloadSetup()
    : server(std::make_unique<LocalHttpServer>())
{
    benchUseAppHome(home);
}

void BenchDownloadSetup::useServerAsProxy()
{
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), server->port()));
}

void BenchDownloadSetup::runCurl(benchmark::State &state, const QString &configName, const QList<QPair<QString, QString>> &fetches,
                                 const QStringList &outputs, const QStringList &extraArguments)
{
    const QString config = home.filePath(configName);
    benchWriteCurlConfig(config, fetches);
    // With -f curl exits non-zero on an HTTP error status, so a refused fetch fails the round
    // instead of passing as a quick download.
    QStringList arguments{QStringLiteral("-s"), QStringLiteral("-f")};
    arguments << extraArguments << QStringLiteral("--proxy") << QStringLiteral("http://127.0.0.1:%1").arg(server->port())
              << QStringLiteral("-K") << config;
    for (auto _ : state) {
        // Deleting the last round's outputs stays out of the measured time, while md5sum's reading
        // below counts towards it.
        state.PauseTiming();
        benchClearFolder(curlTarget.path());
        state.ResumeTiming();
        const int curl = QProcess::execute(QStringLiteral("curl"), arguments);
        if (curl != 0 || (!outputs.isEmpty() && !benchMd5sum(outputs)))
            state.SkipWithError("curl or md5sum failed");
    }
}
