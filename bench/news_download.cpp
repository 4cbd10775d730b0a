// 300 news entries with files of 200 kB from the loopback server's news service: a whole run of
// the news synchronizer on a device that holds the entries but none of their files (the change
// checks, the list read again, each file received into a temporary file, checked against its MD5,
// put in place and recorded) against curl fetching the same files in one process over one reused
// connection followed by md5sum over them. Both go through the loopback server as their HTTP
// proxy, so they name the same per-tenant host.
#include "core/OVPathUtilities.h"
#include "model/CoreDataHelper.h"
#include "model/OVNews.h"
#include "model/OVPersistency.h"
#include "module/OVSyncState.h"
#include "news/OVNewsSynchronizer.h"
#include "platform/store/OVManagedObjectContext.h"
#include "support/BenchAppHome.h"
#include "support/BenchDownloads.h"
#include "support/TestModuleRunRecorder.h"
#include "support/TestSignIn.h"
#include "support/TestWait.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

namespace {

constexpr int newsBenchCount = 300;
constexpr int newsBenchSize = 200 * 1024;
const QString newsBenchHost = QStringLiteral("news.acme.ops.example.test");

struct NewsBenchSetup : BenchDownloadSetup // files by version id
{
    NewsBenchSetup()
    {
        nlohmann::json list = nlohmann::json::array();
        for (int i = 0; i < newsBenchCount; ++i) {
            const QByteArray bytes = benchPatternFile(i, newsBenchSize);
            const QString version = QStringLiteral("v-%1").arg(i);
            files.insert(version, bytes);
            list.push_back({{"guid", "n-" + std::to_string(i)},
                            {"title", "News " + std::to_string(i)},
                            {"sort_order", i},
                            {"versions",
                             {{{"guid", version.toStdString()},
                               {"state", "prod"},
                               {"news_guid", "n-" + std::to_string(i)},
                               {"created_at", "2026-01-01T00:00:00.000+0000"},
                               {"file_hash", QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toStdString()},
                               {"file_name", "news.html"},
                               {"file_size", newsBenchSize}}}}});
        }
        server->on("GET", "/news", LocalHttpResponse::json(QByteArray::fromStdString(nlohmann::json{{"news", list}}.dump())));
        server->on("GET", "/changes/check", LocalHttpResponse::text("true"));
        server->onRegex("GET", QStringLiteral("/news/[^/]+/versions/([^/]+)/download"), [this](const LocalHttpRequest &request) {
            return LocalHttpResponse::bytes(files.value(request.pathCaptures.value(0)));
        });
        useServerAsProxy();
        TestSignIn::signInSecondGeneration(QStringLiteral("http://ops.example.test"));
    }
};

NewsBenchSetup &newsBenchSetup()
{
    static NewsBenchSetup instance;
    return instance;
}

void BM_NewsRunDownloads(benchmark::State &state)
{
    newsBenchSetup();
    for (auto _ : state) {
        state.PauseTiming();
        benchClearFolder(OVPathUtilities::orvantaNewsFolderPath());
        OVNewsSynchronizer synchronizer;
        TestModuleRunRecorder end;
        synchronizer.setDelegate(&end);
        synchronizer.resetReleaseID();
        TestWait::processEventsFor(10);
        state.ResumeTiming();
        synchronizer.synchronize();
        TestWait::until([&end] { return end.ended(); }, 600000);
        state.PauseTiming();
        const QList<OVNews *> news = CoreDataHelper::allNewsInManagedObjectContext(OVPersistency::sharedPersistency()->managedObjectContext());
        int downloaded = 0;
        for (OVNews *entry : news)
            downloaded += entry->isDownloaded() ? 1 : 0;
        if (end.lastError() || downloaded != newsBenchCount) {
            state.SkipWithError("a news download failed");
            break;
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * qint64(newsBenchCount) * newsBenchSize);
}

void BM_NewsCurlPlusMd5sum(benchmark::State &state)
{
    NewsBenchSetup &s = newsBenchSetup();
    QStringList outputs;
    QList<QPair<QString, QString>> fetches;
    for (int i = 0; i < newsBenchCount; ++i) {
        outputs.append(s.curlTarget.filePath(QStringLiteral("%1.html").arg(i)));
        fetches.append({QStringLiteral("http://%1/news/n-%2/versions/v-%2/download").arg(newsBenchHost).arg(i), outputs.last()});
    }
    s.runCurl(state, QStringLiteral("curl.config"), fetches, outputs);
    state.SetBytesProcessed(state.iterations() * qint64(newsBenchCount) * newsBenchSize);
}

BENCHMARK(BM_NewsRunDownloads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_NewsCurlPlusMd5sum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

} // namespace
