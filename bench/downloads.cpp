// 200 files of 1 MB from the loopback server: the download manager against curl fetching the
// same files in one process, one at a time (curl without --parallel, the manager's width of 1).
// And one file of 1 GB, to show that a download's memory does not grow with the file: the
// counter peak_rss_MB is the process's peak resident size while that file streams to disk (the
// loopback server runs in this process and counts too). largest_piece_KB is the most that
// Qt held at once before the session took it.
#include "authentication/OVAuthenticationController.h"
#include "network/OVDownloadManager.h"
#include "network/OVServerTrust.h"
#include "support/BenchAppHome.h"
#include "support/LocalHttpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

constexpr int fileCount = 200;
constexpr int fileSize = 1024 * 1024;
constexpr qint64 largeFileSize = 1024LL * 1024 * 1024;

struct Setup
{
    QTemporaryDir home;
    QTemporaryDir target;
    std::unique_ptr<LocalHttpServer> server;
    QByteArray body;

    Setup()
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
        qputenv("ORVANTA_MANAGED_CONFIGURATION", QFile::encodeName(home.filePath("none.plist")));
        qputenv("ORVANTA_SECRET_BACKEND", "file");
        body.resize(fileSize);
        for (int i = 0; i < fileSize; ++i)
            body[i] = char(i * 31 % 251);
        server = std::make_unique<LocalHttpServer>();
        server->onPrefix("GET", "/files/", LocalHttpResponse::bytes(body));
        server->on("GET", "/large.bin", LocalHttpResponse::generated(largeFileSize));
    }

    QUrl url(int i) const { return server->url(QStringLiteral("/files/%1.bin").arg(i)); }
    QString destination(int i) const { return target.filePath(QStringLiteral("%1.bin").arg(i)); }
    void clearTarget() const
    {
        QDir dir(target.path());
        for (const QString &name : dir.entryList(QDir::Files))
            dir.remove(name);
    }
};

Setup &setup()
{
    static Setup instance;
    return instance;
}

void BM_DownloadManager(benchmark::State &state)
{
    Setup &s = setup();
    for (auto _ : state) {
        state.PauseTiming();
        s.clearTarget();
        state.ResumeTiming();
        std::atomic_bool done{false};
        std::atomic_int failures{0};
        auto manager = std::make_shared<OVDownloadManager>([&](const std::optional<OVError> &) { done = true; });
        for (int i = 0; i < fileCount; ++i) {
            manager->createDownloadOperation(s.url(i), QUrl::fromLocalFile(s.destination(i)), nullptr,
                                             [&](const OVDownloadResult &result) {
                                                 if (result.error())
                                                     ++failures;
                                             });
        }
        manager.reset();
        while (!done)
            QThread::usleep(200);
        if (failures)
            state.SkipWithError("a download failed");
    }
    state.SetBytesProcessed(state.iterations() * qint64(fileCount) * fileSize);
}

void BM_DownloadOneGigabyte(benchmark::State &state)
{
    Setup &s = setup();
    const QString destination = s.target.filePath(QStringLiteral("large.bin"));
    qint64 peakKilobytes = 0;
    qint64 startKilobytes = 0;
    // The largest piece handed over at once: what Qt held before the session took it.
    std::atomic<qint64> largestPiece{0};
    for (auto _ : state) {
        state.PauseTiming();
        s.clearTarget();
        benchResetPeakResidentSize();
        startKilobytes = benchProcessStatusKiB("VmRSS");
        state.ResumeTiming();
        std::atomic_bool done{false};
        std::atomic_bool failed{false};
        auto manager = std::make_shared<OVDownloadManager>([&](const std::optional<OVError> &) { done = true; });
        manager->createDownloadOperation(
            s.server->url(QStringLiteral("/large.bin")), QUrl::fromLocalFile(destination),
            [&largestPiece](qint64 written, qint64, qint64, double) {
                largestPiece = qMax<qint64>(largestPiece, written);
            },
            [&](const OVDownloadResult &result) { failed = bool(result.error()); });
        manager.reset();
        while (!done)
            QThread::usleep(1000);
        state.PauseTiming();
        peakKilobytes = qMax(peakKilobytes, benchProcessStatusKiB("VmHWM"));
        if (failed || QFileInfo(destination).size() != largeFileSize)
            state.SkipWithError("the download failed");
        s.clearTarget();
        state.ResumeTiming();
    }
    state.counters["peak_rss_MB"] = double(peakKilobytes) / 1024;
    state.counters["start_rss_MB"] = double(startKilobytes) / 1024;
    state.counters["largest_piece_KB"] = double(largestPiece) / 1024;
    state.SetBytesProcessed(state.iterations() * largeFileSize);
}

void BM_CurlOneProcess(benchmark::State &state)
{
    Setup &s = setup();
    const QString config = s.home.filePath(QStringLiteral("curl.config"));
    {
        QFile file(config);
        file.open(QIODevice::WriteOnly);
        for (int i = 0; i < fileCount; ++i)
            file.write(QStringLiteral("url = \"%1\"\noutput = \"%2\"\n").arg(s.url(i).toString(), s.destination(i)).toUtf8());
    }
    for (auto _ : state) {
        state.PauseTiming();
        s.clearTarget();
        state.ResumeTiming();
        const int exitCode = QProcess::execute(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-f"),
                                                                       QStringLiteral("-K"), config});
        if (exitCode != 0)
            state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(state.iterations() * qint64(fileCount) * fileSize);
}

// One batch per repetition; compare the medians (the machine's load varies between batches).
BENCHMARK(BM_DownloadManager)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_CurlOneProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_DownloadOneGigabyte)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

}
